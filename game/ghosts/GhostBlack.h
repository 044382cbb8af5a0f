#pragma once
// The black ghost: the second hunter. It neither sees nor kills; it lives in a cycle of a
// dormant phase (a footstep and a footprint half-way through) and an active phase in which it
// walks straight at the player and keeps calling the ghost there with loud noises, until the
// flashlight's beam has burned it for five seconds.
//
// A small state machine: each phase is entered and left explicitly, and runs as one timed
// sequence on the object that is stopped when the phase is left (or the object switched off).
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ghosts/GhostEffect.h"
#include "player/FlashLight.h"

namespace exposure {
class AudioClip;
class AudioSource;
class BoxCollider;
class NavMeshAgent;
class ParticleSystem;
}  // namespace exposure

class GhostBlack : public exposure::Behaviour, public LightSensitive {
public:
    enum class State { None, Dormant, Active };

    static void Reflect(exposure::TypeBuilder<GhostBlack>& t);

    // In the active phase (the death scene shows the black painting then).
    static inline bool activation = false;

    float ActiveCycle = 60.0f;  // mean dormant phase, s (the difficulty's at creation)
    float occurSoundCycle = 4.0f;
    float exposeLightTime = 5.0f;
    std::shared_ptr<exposure::AudioClip> clip_Footstep;
    exposure::Ref<exposure::GameObject> go_ParticleEmber;
    exposure::Ref<exposure::AudioSource> source1;       // its voice
    exposure::Ref<exposure::AudioSource> source2;       // ambience while active
    exposure::Ref<exposure::AudioSource> source3_Walk;  // its walking
    float distance = 5.0f;   // path distance that drives the HUD's black overlay
    float DelayTime = 0.1f;  // period of the overlay update
    // Length of the first dormant phase, s. 0 (the game's way) draws it from the difficulty's
    // cycle; a demo house sets a short one so a visitor need not wait minutes for it.
    float firstDormantTime = 0.0f;
    // The visible body: shown only while active. Left unset, it is the object of the body's
    // effect found among the children.
    exposure::Ref<exposure::GameObject> go_Body;
    // The premonitory footprint at the player's feet half-way through a dormant phase: the
    // effects manager's "FootPrint" when the scene has one, otherwise this one of its own.
    exposure::Ref<exposure::ParticleSystem> ps_FootPrint;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    void HitTheLight() override;
    void EscapeTheLight() override;

    // Read by tests and the run report.
    State state() const { return _state; }
    float applyActiveCycle() const { return _applyActiveCycle; }
    float applyCurrentCycle() const { return _applyCurrentCycle; }
    bool premonitorySymptom() const { return _premonitorySymptom; }
    bool hitTheLight() const { return _hitTheLight; }
    // In the beam with nothing solid between the light and its body: the beam's volume goes
    // through walls and floors, the light does not.
    bool Lit() const;
    float bodyRot() const { return _rot; }
    GhostEffect* ghostEffect() const { return _ghostEffect.get(); }

private:
    void ChangeState(State next);
    void Enter(State s);
    void Leave(State s);
    exposure::Sequence DormantSequence();
    exposure::Sequence ActiveSequence();
    // One frame of each phase.
    void DormantTick(float dt);
    void HuntTick(float dt);
    void ExposureTick(float dt);
    void OverlayTick(float dt);
    // Player dead or all movement held: everything waits.
    bool Held() const;
    float DrawCycle() const;
    float EffectsVolume() const;
    void SendToPlayer();
    void ShowFootPrint();
    // The body's bend, which its effect trembles around.
    void SetRot(float rot);

    State _state = State::None;
    exposure::Coroutine _stateSequence;
    exposure::Ref<GhostEffect> _ghostEffect;
    float _delayTime = 0.0f;
    float _applyActiveCycle = 0.0f;
    float _applyCurrentCycle = 0.0f;
    float _applyOccurSoundCycle = 0.0f;
    exposure::Ref<exposure::NavMeshAgent> _agent;
    bool _premonitorySymptom = false;
    exposure::Ref<exposure::BoxCollider> _collider;
    bool _hitTheLight = false;
    exposure::Ref<FlashLight> _light;  // the beam it stands in
    float _applyExposeLightTime = 0.0f;
    float _rot = 0.0f;
};
