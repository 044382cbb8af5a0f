#pragma once
// The camera kit on the player's view: raising and lowering the photo camera with its animation
// and sound, the culling switch between the bare-eye view and the view through the camera, the
// flashlight, the detectors' help videos on the camera's screen and the field of view that
// narrows as the ghost comes near.
#include <array>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Reflection.h"
#include "player/VideoType.h"

namespace exposure {
class Animator;
class Camera;
class Text;
class VirtualCamera;
}  // namespace exposure
class VideoController;

class CameraController : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<CameraController>& t);

    exposure::Ref<exposure::Animator> _anim;  // optional: found among the children
    float fov_default = 50.0f;                // degrees with no ghost near
    float fov_aroundMonster = 35.0f;          // degrees with the ghost at its closest
    bool _cameraEquipTimeOut = false;         // an equip or unequip sequence runs
    exposure::Ref<exposure::GameObject> go_FlashLight;  // optional: a kit without a light
    exposure::LayerMask layer_UnEquipCam = exposure::LayerMask::Everything();
    exposure::LayerMask layer_EquipCam = exposure::LayerMask::Everything();
    exposure::Ref<exposure::VirtualCamera> virtualCamera;  // optional: else the view camera's own lens
    exposure::Ref<exposure::Camera> m_Cam;
    exposure::Ref<VideoController> m_Player;  // optional: a kit without help videos
    exposure::Ref<exposure::Text> video_text; // optional: the caption under the help video
    std::array<int, 4> hash_state{};          // UnEquipCamera, EquipCamera, ShowVideo, HideVideo

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    // Toggles the camera: lowers it when raised, raises it when lowered. False while a
    // sequence still runs (the request is dropped).
    bool EquipCamera();
    void CameraOnOff(const std::string& soundName, float ratioAnim, bool active);
    // Closes the help video on screen, or opens video `number`.
    void VideoPlayer(VideoType number);
    // The ghost's closeness 0..1 narrows the view.
    void AroundMonster(float t);
    void FlashLight(bool active);

    bool flashLightOn() const { return go_FlashLight ? go_FlashLight->activeSelf() : _flashOn; }
    float fieldOfView() const;

private:
    exposure::Sequence CameraEquipCroutine(float t, bool equip);
    void SetFieldOfView(float fov);
    void ResetKit();
    bool _flashOn = false;  // kept for a kit without a light object
    exposure::Coroutine _raising;  // the raise that runs, if one does
};
