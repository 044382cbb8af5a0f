#pragma once
// The closing scene after the last soul: black, the outro camera, the ghost's three steps
// towards the lens, the door closing, the demon and the hat knocked off, a last line, and the
// player back in the house for the epilogue (the line triggers and, above the easiest
// difficulty, the music box's celebration).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Animator;
class AudioClip;
class AudioSource;
class ReportValue;
class VirtualCamera;
}  // namespace exposure
class EndingCollider;
class EndingDance;
class EndingMuse;

class Outro : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Outro>& t);

    exposure::Ref<exposure::Animator> animator_Ghost;  // triggers Step1, Step2, Step3
    exposure::Ref<exposure::Animator> animator_Door;   // trigger Close
    exposure::Ref<exposure::VirtualCamera> virtualCamera;
    exposure::Ref<exposure::GameObject> hat;  // a rigid body, knocked away at the end
    exposure::Ref<exposure::Transform> demon;
    std::vector<exposure::Ref<exposure::GameObject>> particles;    // 0 at the first step, 1 at the third
    std::vector<exposure::Ref<exposure::GameObject>> destroyItem;  // removed when the outro starts
    std::shared_ptr<exposure::AudioClip> Devil1, CloseDoor, Joker1, BGM;
    exposure::Ref<exposure::AudioSource> source;
    exposure::Ref<EndingDance> cs_EndingDance;

    void Awake() override;
    void Start() override;

    void OutroStart(std::function<void()> endAction);
    exposure::Sequence OutroCoutine(std::function<void()> endAction);
    // A camera shake of `n` seconds (scene animations may start it).
    void Shaking(float n);

    // The run report's "outro" section: reached, the steps done, the epilogue lines shown and
    // how far the celebration came.
    exposure::ReportValue Section() const;
    const std::vector<std::string>& steps() const { return _steps; }

private:
    exposure::Sequence ShakingCroutine(float n);
    // Rebinds `animator`, sets `trigger`, logs `line` and waits (game time) until the state it
    // enters has played through, or the animator is gone.
    exposure::Sequence PlayStep(exposure::Ref<exposure::Animator> animator, const char* trigger, const char* line);
    bool SetLost(const char* what) const;
    void HandBack(const std::function<void()>& endAction);
    void ShowParticle(size_t i, bool active);
    bool _reached = false;
    std::vector<std::string> _steps;
    std::vector<exposure::Ref<EndingCollider>> _lines;
    std::vector<std::string> _lineKeys;
    exposure::Ref<EndingMuse> _muse;
};
