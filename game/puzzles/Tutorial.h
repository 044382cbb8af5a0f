#pragma once
// The tutorial's opening: the synopsis screen, then the player waking up in the tutorial room.
// The flow starts it (or removes it when the game starts without it) through its broadcasts.
#include <memory>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Animator;
class AudioClip;
class AudioSource;
class Text;
class VirtualCamera;
}  // namespace exposure
class VantorInputs;

class Tutorial : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Tutorial>& t);

    exposure::Ref<exposure::Transform> SpawnPosition;  // where the player wakes (position and rotation)
    exposure::Ref<exposure::Animator> animator;        // the wake-up camera's, found at the start
    exposure::Ref<exposure::VirtualCamera> VirtualCamera;  // the first among the children
    std::shared_ptr<exposure::AudioClip> clip_WakeUp;  // optional: played once the player is up
    exposure::Ref<exposure::GameObject> canvas;        // the synopsis screen
    exposure::Ref<exposure::Text> txt;                 // the synopsis text
    exposure::Ref<VantorInputs> _inputs;               // optional: without it only the button skips
    bool skip = false;

    // True while the synopsis waits for the player (tests and the run report read it).
    bool waitingForSynopsis() const { return _waiting; }
    bool awake() const { return _awake; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void TutorialStart();
    void SkipButton() { skip = true; }
    void Skip();

private:
    exposure::Sequence OpeningCroutine();
    exposure::Ref<exposure::AudioSource> _source;
    bool _waiting = false;
    bool _cursorShown = false;
    bool _awake = false;
};
