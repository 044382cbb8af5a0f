#pragma once
// The wire-box panel on the equipment layer: a dot circles the gauge and the player presses the
// grab input while it passes the highlighted arc. Three hits repair the box; three misses make the
// player faint. It runs while the game is frozen, so every duration here is real time.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AudioClip;
class AudioSource;
class Button;
class Image;
class RectTransform;
}  // namespace exposure
class VantorInputs;

class WireBox : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<WireBox>& t);

    // Boxes repaired so far, all boxes together; only a third hit changes it.
    static inline int16_t SuccessCount = 0;

    // Required: the arc, the dot, the gauge and the sound.
    exposure::Ref<exposure::Image> img_Boundary;         // radial 360, child of the gauge
    exposure::Ref<exposure::Image> img_dot;
    exposure::Ref<exposure::RectTransform> rect_GageParent;
    std::shared_ptr<exposure::AudioClip> clip_CheckIn;   // a hit
    std::shared_ptr<exposure::AudioClip> clip_CheckOut;  // a miss
    exposure::Ref<exposure::AudioSource> source;
    // Optional: the phone's on-screen button and the PC's key hint.
    exposure::Ref<exposure::Button> btn;
    exposure::Ref<exposure::GameObject> Icon_Text;
    float dotSpeed = 3.0f;         // the difficulty's speed, kept for show; the motion reads _applyDotSpeed
    float offsetBoundary = 20.0f;  // screen pixels added to the dot's ring
    std::vector<float> rangeBoundary{0.18f, 0.12f, 0.07f};  // arc fraction after 0, 1 and 2 hits
    exposure::Ref<VantorInputs> _inputs;  // optional: else the scene's

    // Run-time state of the current opening.
    float _applyDotSpeed = 0.0f;  // degrees per second of real time
    float _randomAngle = 0.0f;    // the gauge's turn and the upper edge of the hit window, degrees
    float _randomRange = 0.0f;    // fraction of the circle the arc covers
    float _dotAngle = 0.0f;       // the dot's polar angle about the screen centre, [0, 360)
    int32_t _successCount = 0;
    int32_t _failedCount = 0;
    // Totals of the run, for the run report.
    int32_t hits = 0;
    int32_t misses = 0;
    int32_t faints = 0;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Keeps the opener's handler of the result (true: repaired).
    void SetEvent(std::function<void(bool)> action);
    // Hides the panel.
    void Close();
    // Judges one press.
    void ButtonAction();
    // Whether a press now would hit.
    bool CheckInRange() const;
    void RandomBoundary();
    void DotRotate();
    void CheckInSuccess();
    void CheckInFailed();
    exposure::Sequence GageScaleChangeCroutine(int32_t repeat);
    // One of the hints after a faint.
    void ShowText();

    bool hasSuccessAction() const { return static_cast<bool>(_successAction); }

private:
    void PlaceDot(float ringFactor);
    std::function<void(bool)> _successAction;
};
