/*
 * Runs the black ghost as two alternating phases, each a coroutine that ticks once per frame and
 * skips its work while Held() is true. ChangeState is the one way between phases: Leave undoes
 * what Enter set up, and the ticks themselves ask for the change when the dormant countdown is
 * spent or the light has burned long enough. Beam callbacks from the flashlight only record flags
 * and looks; the active ticks read them through Lit(). Destination, voice, walking sound, bend and
 * HUD overlay are all driven from the active ticks, so they stand still with the phase.
 */
#include "ghosts/GhostBlack.h"

#include <limits>

#include "audio/AudioManager.h"
#include "core/Calculator.h"
#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "ghosts/GhostEffect.h"
#include "player/PlayerEvent.h"
#include "ui/ActivityUI.h"
#include "ui/UI.h"
#include "world/EffectManager.h"

using namespace exposure;

EXPOSURE_REGISTER(GhostBlack)

namespace {
constexpr float kCycleMin = 0.7f;
constexpr float kCycleMax = 1.2f;
constexpr float kHuntSpeed = 8.0f;
constexpr float kNoiseReach = 20.0f;
constexpr float kFootPrintLift = 0.25f;
constexpr float kWakeVolume = 0.8f;
// Its body's bend: walking, standing, burning.
constexpr float kRotWalking = 10.0f;
constexpr float kRotStill = 0.0f;
constexpr float kRotBurning = 20.0f;
constexpr float kVoicePitch = 0.8f;
constexpr float kBurningPitch = 3.0f;
constexpr float kVanishedPitch = 2.0f;
constexpr int kLightBlockers = 1;      // layer "Default": walls, floors and ceilings
const Vector3 kBodyCentre(0, 1.0f, 0);  // where the light must reach, above its feet

void SetShown(const Ref<GameObject>& go, bool shown) {
    if (go) go->SetActive(shown);
}
}  // namespace

void GhostBlack::Reflect(TypeBuilder<GhostBlack>& t) {
    t.Field("ActiveCycle", &GhostBlack::ActiveCycle)
        .Field("occurSoundCycle", &GhostBlack::occurSoundCycle)
        .Field("exposeLightTime", &GhostBlack::exposeLightTime)
        .Field("clip_Footstep", &GhostBlack::clip_Footstep)
        .Field("go_ParticleEmber", &GhostBlack::go_ParticleEmber)
        .Field("source1", &GhostBlack::source1)
        .Field("source2", &GhostBlack::source2)
        .Field("source3_Walk", &GhostBlack::source3_Walk)
        .Field("distance", &GhostBlack::distance)
        .Field("DelayTime", &GhostBlack::DelayTime)
        .Field("firstDormantTime", &GhostBlack::firstDormantTime)
        .Field("go_Body", &GhostBlack::go_Body)
        .Field("ps_FootPrint", &GhostBlack::ps_FootPrint);
}

// Finds its parts, chooses the first dormant length, hides everything the active phase shows and
// then starts the cycle. The change of state comes last, since it starts the countdown over the
// lengths set here.
void GhostBlack::Awake() {
    _ghostEffect = GetComponentInChildren<GhostEffect>(true);
    if (!go_Body && _ghostEffect) go_Body = _ghostEffect->gameObject();
    _agent = GetComponent<NavMeshAgent>();
    _collider = GetComponent<BoxCollider>();
    // Replaces whatever value the field held, and has to come before DrawCycle, which scales its
    // draw by it.
    ActiveCycle = DataSet::Instance().GameDifficulty.GhostBlackCycleTime;
    // The first dormant phase is drawn without the souls' share; drawn even when the house
    // sets its own, so the knob leaves every later random draw of the run as it was.
    const float drawn = DrawCycle();
    _applyActiveCycle = firstDormantTime > 0.0f ? firstDormantTime : drawn;
    // Total and remainder start equal: DormantTick finds the half-way point by comparing the two.
    _applyCurrentCycle = _applyActiveCycle;
    SetShown(go_Body, false);
    SetShown(go_ParticleEmber, false);
    if (_collider) _collider->SetEnabled(false);
    ChangeState(State::Dormant);
}

void GhostBlack::OnEnable() {
    // Switched off and on again (the hub does at the start): the phase goes on where it was.
    if (_state == State::None) return;
    // Stopping first keeps a single sequence per phase. Two running at once would count dt twice
    // and halve the phase.
    StopCoroutine(_stateSequence);
    // A fresh sequence loses nothing, because the progress lives in the fields and not in the
    // coroutine.
    _stateSequence = StartCoroutine(_state == State::Dormant ? DormantSequence() : ActiveSequence());
}

// The flag is static and outlives the object: destroyed in mid-hunt, the ghost would otherwise
// leave it true for the next scene.
void GhostBlack::OnDestroy() { activation = false; }

// ---- states ----------------------------------------------------------------------------

void GhostBlack::ChangeState(State next) {
    // Asking for the current phase is no restart: counters, sounds and sequence stay untouched.
    if (next == _state) return;
    Leave(_state);
    _state = next;
    Enter(next);
}

void GhostBlack::Enter(State s) {
    switch (s) {
        case State::Dormant:
            // The countdown resumes from the length chosen when it last appeared.
            _stateSequence = StartCoroutine(DormantSequence());
            break;
        case State::Active: {
            // Appear.
            activation = true;
            SetShown(go_Body, true);
            if (_collider) _collider->SetEnabled(true);
            // Sets the first destination at once; after this it is renewed only with each noise in
            // HuntTick.
            SendToPlayer();
            const float volume = EffectsVolume();
            if (source1) {
                source1->volume = volume * 0.7f;
                source1->pitch = kVoicePitch;
                source1->Play();
            }
            if (source2) {
                source2->volume = volume * 0.7f;
                source2->Play();
            }
            if (source3_Walk) {
                source3_Walk->volume = volume * 1.2f;
                source3_Walk->Play();
            }
            if (_ghostEffect) _ghostEffect->UpdateNextMonement();
            SetRot(kRotWalking);
            _stateSequence = StartCoroutine(ActiveSequence());
            break;
        }
        case State::None: break;
    }
}

// Stops the phase's sequence whatever the state was, then takes back what Active switched on.
// Leaving None or Dormant has nothing more to undo.
void GhostBlack::Leave(State s) {
    StopCoroutine(_stateSequence);
    _stateSequence = {};
    if (s != State::Active) return;
    // Vanish.
    activation = false;
    SetShown(go_Body, false);
    SetShown(go_ParticleEmber, false);
    if (CustomUI::ActivityUI* hud = CustomUI::UI::activityUI.get()) hud->AroundBlack(0.0f);
    if (source1) {
        source1->Stop();
        // This pitch stays on the source through the dormant phase, which plays its half-way
        // footstep from the same source; Enter sets the voice's own pitch again.
        source1->pitch = kVanishedPitch;
    }
    if (source2) source2->Stop();
    if (source3_Walk) source3_Walk->Stop();
    // The collider goes off below, so the flag is cleared here instead of waiting for
    // EscapeTheLight. Left set, it could make the next appearance count as standing in the beam.
    _hitTheLight = false;
    if (_collider) _collider->SetEnabled(false);
}

Sequence GhostBlack::DormantSequence() {
    for (;;) {
        co_await NextFrame();
        if (Held()) continue;
        DormantTick(Time::deltaTime);
        // The tick may have changed the phase and started the other sequence; this one must then
        // end and not tick again.
        if (_state != State::Dormant) co_return;
    }
}

Sequence GhostBlack::ActiveSequence() {
    for (;;) {
        co_await NextFrame();
        if (Held()) continue;
        const float dt = Time::deltaTime;
        HuntTick(dt);
        ExposureTick(dt);
        // Checked before the overlay: Leave has just set the HUD's darkness to 0, and one more
        // OverlayTick could darken it again with no ghost about.
        if (_state != State::Active) co_return;
        OverlayTick(dt);
    }
}

// Held still in both phases: no countdown runs and it makes no sound of walking.
void GhostBlack::Update() {
    // HuntTick starts the walking sound again once the hold is over and the ghost walks.
    if (Held() && source3_Walk && source3_Walk->isPlaying()) source3_Walk->Stop();
}

// ---- one frame of a phase --------------------------------------------------------------

void GhostBlack::DormantTick(float dt) {
    if (_applyCurrentCycle <= 0.0f) {
        // Drawn now, this is the length of the next dormant phase: fewer souls, sooner.
        float ratio = 0.0f;
        if (GameManager* gm = GameManager::Instance.get()) ratio = gm->GetRemainSoulsRatio();
        // The share of souls scales the draw around one half: a draw of 60 s gives 120 s at ratio
        // 1, 60 s at 0.5 and 30 s at 0.25. At ratio 0 the next dormant phase has no length, so the
        // ghost wakes on its first tick, without a footstep.
        _applyActiveCycle = DrawCycle() * ratio * 2.0f;
        _applyCurrentCycle = _applyActiveCycle;
        _premonitorySymptom = false;
        if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GhostBlack", kWakeVolume, false);
        ChangeState(State::Active);
        Log::Warning("검은 악귀가 활성화됩니다.");
        // The counter already holds the next phase's length and must not lose this frame's dt.
        return;
    }
    _applyCurrentCycle -= dt;
    // With a phase of 60 s the sign comes on the tick that brings the remainder below 30 s. The
    // flag keeps it to one sign per phase and is cleared on waking.
    if (_premonitorySymptom || _applyCurrentCycle >= _applyActiveCycle * 0.5f) return;
    // Half-way: a single step close by, and its print at the player's feet.
    _premonitorySymptom = true;
    if (source1 && clip_Footstep) {
        source1->volume = EffectsVolume();
        source1->PlayOneShot(clip_Footstep);
    }
    ShowFootPrint();
}

void GhostBlack::ShowFootPrint() {
    PlayerEvent* player = PlayerEvent::instance.get();
    if (!player) return;
    const Vector3 at = player->GetPosition() + Vector3(0, kFootPrintLift, 0);
    if (EffectManager* effects = EffectManager::instance.get()) {
        effects->ActiveParticle("FootPrint", at);
        return;
    }
    if (!ps_FootPrint) return;
    ps_FootPrint->transform()->SetPosition(at);
    // Switched on before Play, as the object may be lying inactive in the scene.
    ps_FootPrint->gameObject()->SetActive(true);
    ps_FootPrint->Play();
}

// One frame of the hunt: keeps the voice going, freezes or frees the agent, calls the other ghost
// at intervals, then sets pose and walking sound. Light stops the walk but not the calls, as the
// noise part runs before the return for a lit ghost.
void GhostBlack::HuntTick(float dt) {
    const float volume = EffectsVolume();
    if (source1 && !source1->isPlaying()) {
        source1->volume = volume * 1.2f;
        source1->Play();
    }
    const bool lit = Lit();
    // Only the speed is set to zero, so the destination is kept and the walk resumes by itself
    // when the light is gone.
    if (_agent) _agent->speed = lit ? 0.0f : kHuntSpeed;
    if (lit && source3_Walk) source3_Walk->Stop();

    // Not reset between phases: the first appearance calls the ghost on its first frame.
    if (_applyOccurSoundCycle > 0.0f) {
        _applyOccurSoundCycle -= dt;
    } else {
        Log::Warning("검은 악귀가 사운드 이벤트를 발생시켰습니다.");
        _applyOccurSoundCycle = occurSoundCycle;
        PlayerEvent* player = PlayerEvent::instance.get();
        EventManager* hub = EventManager::instance.get();
        if (player && hub) hub->EventSound(player->transform(), kNoiseReach);
        // The destination is where the player stands at this moment. Between two calls the ghost
        // walks to that spot even if the player has moved on.
        SendToPlayer();
    }
    if (lit) return;

    // A path still being computed is no arrival, since its remaining distance does not yet
    // describe the new destination.
    const bool arrived = _agent && _agent->isOnNavMesh() && !_agent->pathPending() &&
                         _agent->stoppingDistance >= _agent->remainingDistance();
    if (arrived) {
        SetRot(kRotStill);
        // Muted, not stopped: the next walking frame raises the volume again.
        if (source3_Walk) source3_Walk->volume = 0.0f;
        return;
    }
    if (source3_Walk) {
        if (!source3_Walk->isPlaying()) source3_Walk->Play();
        source3_Walk->volume = volume * 1.3f;
    }
    SetRot(kRotWalking);
    if (_ghostEffect) _ghostEffect->UpdateNextMonement();
}

// Adds up the time spent lit. A wall between light and body only pauses the count: 3 s burned, 1 s
// in shadow and 2 s more reach a limit of 5 s. Only a new HitTheLight sets it back to zero.
void GhostBlack::ExposureTick(float dt) {
    if (!Lit()) return;
    _applyExposeLightTime += dt;
    if (_applyExposeLightTime < exposeLightTime) return;
    ChangeState(State::Dormant);
}

// Every DelayTime seconds turns the walking distance to the player into darkness on the HUD: with
// a distance of 5, a path of 1 gives 0.8 and a path of 4 gives 0.2. The period spares a path
// search on every frame.
void GhostBlack::OverlayTick(float dt) {
    _delayTime += dt;
    if (_delayTime <= DelayTime) return;
    _delayTime = 0.0f;
    PlayerEvent* player = PlayerEvent::instance.get();
    if (!player) return;
    const float d = Calculator::GetPathDistance(transform()->position(), player->GetPosition());
    if (!(d < distance)) return;  // also no path (+infinity)
    // Darker the nearer it walks; beyond the distance the overlay keeps its last (faint) value.
    if (CustomUI::ActivityUI* hud = CustomUI::UI::activityUI.get()) hud->AroundBlack(1.0f - d / distance);
}

// ---- the beam --------------------------------------------------------------------------

bool GhostBlack::Lit() const {
    if (!_hitTheLight) return false;
    if (!_light) return true;  // a beam with no light to trace from burns as it is
    return !Physics::Linecast(_light->transform()->position(), transform()->position() + kBodyCentre, kLightBlockers,
                              QueryTriggerInteraction::Ignore);
}

void GhostBlack::HitTheLight() {
    _hitTheLight = true;
    _light = FindObjectOfType<FlashLight>();
    if (source1) source1->pitch = kBurningPitch;
    // HuntTick returns before its own SetRot while the ghost is lit, so it does not overwrite this
    // bend.
    SetRot(kRotBurning);
    _applyExposeLightTime = 0.0f;  // every entry into the beam starts the count anew
    SetShown(go_ParticleEmber, true);
}

// The bend and the burn count are left alone: the next walking or standing frame sets the bend,
// and the next entry into the beam resets the count.
void GhostBlack::EscapeTheLight() {
    _hitTheLight = false;
    if (source1) source1->pitch = kVoicePitch;
    SetShown(go_ParticleEmber, false);
}

// ---- helpers ---------------------------------------------------------------------------

bool GhostBlack::Held() const {
    const PlayerEvent* player = PlayerEvent::instance.get();
    const GameManager* gm = GameManager::Instance.get();
    return (player && player->isDead) || (gm && gm->DontMove);
}

void GhostBlack::SetRot(float rot) {
    _rot = rot;
    if (_ghostEffect) _ghostEffect->rot = rot;
}

// Uniform around the mean: an ActiveCycle of 60 gives 42 to 72 s.
float GhostBlack::DrawCycle() const { return Random::Range(kCycleMin * ActiveCycle, kCycleMax * ActiveCycle); }

float GhostBlack::EffectsVolume() const { return DataSet::Instance().SettingValue.Volume; }

void GhostBlack::SendToPlayer() {
    PlayerEvent* player = PlayerEvent::instance.get();
    // Off the navigation mesh no destination can be set, so the agent keeps what it had until a
    // later call succeeds.
    if (!player || !_agent || !_agent->isOnNavMesh()) return;
    _agent->SetDestination(player->GetPosition());
}
