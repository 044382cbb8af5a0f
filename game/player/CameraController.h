#pragma once
// The camera kit on the player's view: raising and lowering the photo camera, the flashlight
// and the detectors' help videos. For now each acts at once (no animation or video clip yet;
// those come with the camera equipment's work), with the sounds and broadcasts that go with it.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "player/VideoType.h"

class CameraController : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<CameraController>& t);
    exposure::Ref<exposure::GameObject> go_FlashLight;  // optional: a kit without a light

    void Start() override;
    // Toggles the camera: lowers it when raised, raises it when lowered.
    bool EquipCamera();
    void FlashLight(bool active);
    // Closes the help video on screen, or opens video `number`.
    void VideoPlayer(VideoType number);

    bool flashLightOn() const { return _flashOn; }

private:
    void ResetKit();
    bool _flashOn = false;
};
