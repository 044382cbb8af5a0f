#pragma once
// A soul bound to the mansion. It wanders between named places of the house, runs from the
// ghost on the settings that say so, walks to a playing music box that binds it and shows
// itself while bound; a picture then frees it (it ascends and is gone a few seconds later).
//
// What it is doing is one state at a time (SoulState); chaseState mirrors the pursuit for the
// callers that read it. Entering a state sets its speed and stay; the ascension's farewell is
// the one timed sequence, started on entering Ascending (which is never left).
#include <array>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/core/Color.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ghosts/IMusicBox.h"

namespace exposure {
class Animator;
class AudioSource;
class NavMeshAgent;
class ParticleSystem;
}  // namespace exposure

enum class SoulState { None = -1, Flee = 0, MusicBox = 1, Wander = 2, Ascending = 3 };

class Soul : public exposure::Behaviour, public IMusicBox {
public:
    static void Reflect(exposure::TypeBuilder<Soul>& t);

    // Tuning.
    bool DontMove = false;      // never moves: its agent is removed at creation
    float RangeMonster = 5.0f;  // m from the ghost at which it flees
    std::vector<std::string> traversalLocationName;  // location sets it wanders between
    std::vector<float> chaseDelayTime = {0.0f, 0.0f, 0.0f};  // s at the goal: flee, music box, wander
    float defaultSpeed = 1.5f;
    float runSpeed = 3.0f;
    exposure::Color SoulColor = exposure::Color(1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f);
    LayerType layer_Default = LayerType::Default;
    LayerType layer_ViewSoul = LayerType::Soul;
    // References, all optional: a soul without its visuals or sounds still plays its part.
    exposure::Ref<exposure::GameObject> particle_Soul;  // the visual whose layer shows the binding
    std::vector<exposure::Ref<exposure::GameObject>> particles_Ascended;
    std::vector<exposure::Ref<exposure::ParticleSystem>> particles;  // tinted with SoulColor
    exposure::Ref<exposure::AudioSource> source_Whisper;
    exposure::Ref<exposure::AudioSource> source_Divine;
    exposure::Ref<exposure::GameObject> go_Soul;  // the body, hidden when it ascends

    // Run-time state.
    std::array<bool, 3> chaseState{};  // 0 fleeing, 1 going to its music box, 2 wandering
    bool ChasingByGhost = false;       // from the difficulty at creation
    exposure::Vector3 target;
    exposure::Ref<exposure::NavMeshAgent> nav;
    bool Ascending = false;
    float deleyTime = 0.0f;
    exposure::Ref<MusicBox> musicbox;
    bool isEmpty = false;  // bound without a music box (the well)
    exposure::Ref<exposure::Animator> anim;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    bool ActiveMusicbox(MusicBox* musicBox, bool empty) override;
    void DeActiveMusicbox() override;
    exposure::Vector3 GetPosition() const override;
    // Not fleeing and not already ascending.
    bool CanAscention() const { return !chaseState[0] && !Ascending; }
    bool Ascention();
    void SoundChange();

    SoulState state() const { return _state; }

    // Said by every soul as it wakes (a spawner's or a scene's loaded later), for whoever
    // keeps a list of them.
    static inline exposure::Action<Soul*> Action_Raised;

private:
    void ChangeState(SoulState next);
    void EnterState(SoulState s);
    void LeaveState(SoulState s);
    bool ChasingGhost();
    bool ChasingMusicBox();
    void Traversal();
    bool Arrived();
    exposure::Vector3 WanderPoint() const;
    float DelayFor(SoulState s) const;
    void SetSoulLayer(LayerType type);
    exposure::Sequence FarewellCroutine();

    SoulState _state = SoulState::None;
    exposure::Coroutine _stateSequence;  // the running state's timed sequence
    exposure::Ref<MusicBox> _goingTo;    // the box it walks to
};
