#include "ghosts/Ghost.h"

#include <cmath>

#include "core/Calculator.h"
#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "ghosts/GhostBlack.h"
#include "ghosts/GhostEffect.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "world/map/MapManager.h"

using namespace exposure;

EXPOSURE_REGISTER(Ghost)

void Ghost::Reflect(TypeBuilder<Ghost>& t) {
    t.Field("chaseTheta", &Ghost::chaseTheta)
        .Field("chaseRange", &Ghost::chaseRange)
        .Field("chaseDeadRange", &Ghost::chaseDeadRange)
        .Field("researchTime", &Ghost::researchTime)
        .Field("playerChaseDelayTime", &Ghost::playerChaseDelayTime)
        .Field("localSoundChaseDelayTime", &Ghost::localSoundChaseDelayTime)
        .Field("traversalChaseDelayTime", &Ghost::traversalChaseDelayTime)
        .Field("visualUpdateDistancePlayer", &Ghost::visualUpdateDistancePlayer)
        .Field("visualUpdateDistanceMovement", &Ghost::visualUpdateDistanceMovement)
        .Field("ghostEffect", &Ghost::ghostEffect)
        .Field("sightBlockers", &Ghost::sightBlockers)
        .Field("eyeHeight", &Ghost::eyeHeight);
}

namespace {
constexpr float kAppearShakeSeconds = 2.0f;
constexpr float kGlobalShakeSeconds = 1.0f;
constexpr float kScreamShakeForce = 0.25f;
constexpr float kSpeedUpPerAscension = 1.15f;
constexpr float kAppearScreamVolume = 1.1f;
constexpr float kGlobalScreamVolume = 1.0f;
constexpr float kAscensionScreamVolume = 0.7f;
constexpr float kStandingBodyUpdate = 0.5f;  // seconds between body steps while the agent stands
constexpr float kSameGoal = 1e-10f;          // squared distance below which the goal is unchanged
// The agent stops where its remaining distance meets the stopping distance, give or take a
// rounding error either way: within this much it has arrived.
constexpr float kArrivalSlack = 0.02f;  // m

void Scream(float volume) {
    if (auto* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GhostScream", volume, true);
}
void Shake(float seconds) {
    if (auto* hub = EventManager::instance.get()) hub->CameraShake(seconds, kScreamShakeForce);
}
Vector3 Flat(Vector3 v) {
    v.y = 0;
    const float m = v.magnitude();
    return m > 0 ? v / m : Vector3();
}
}  // namespace

void Ghost::Awake() {
    nav = GetComponent<NavMeshAgent>();
    FlowEvents& events = FlowEvents::Get();
    events.ghost = this;
    events.Action_GhostActivation.Add(this, &Ghost::Activation);
    events.Action_SoulAscended.Add(this, &Ghost::AscensededSoul);
}

void Ghost::Update() {
    const PlayerEvent* player = PlayerEvent::instance.get();
    if (player && player->isDead) return;
    if (const GameManager* gm = GameManager::Instance.get(); gm && gm->DontMove) return;
    if (!nav || !nav->enabled()) return;

    if (!SightOfPlayer() && !GlobalSound() && !LocalSound()) Patrol();
    BodyUpdate(chaseState[0]);
    // A goal is planned once; the agent keeps walking it until it changes.
    if ((targetPosition - nav->destination()).sqrMagnitude() >= kSameGoal) nav->SetDestination(targetPosition);
}

// ---- the pursuit -----------------------------------------------------------------------

void Ghost::SetPursuit(Pursuit p) {
    if (_pursuit != Pursuit::None) Leave(_pursuit);
    chaseState.fill(false);
    _pursuit = p;
    if (p != Pursuit::None) {
        chaseState[static_cast<size_t>(p)] = true;
        Enter(p);
    }
}

void Ghost::Enter(Pursuit p) {
    switch (p) {
        case Pursuit::Player: chaseDelayTime = playerChaseDelayTime; break;
        case Pursuit::LocalSound: chaseDelayTime = localSoundChaseDelayTime; break;
        case Pursuit::Patrol: chaseDelayTime = traversalChaseDelayTime; break;
        case Pursuit::GlobalSound:  // stays while the music plays: no stay to count
        case Pursuit::None: break;
    }
}

void Ghost::Leave(Pursuit) { chaseDelayTime = 0.0f; }

bool Ghost::Arrival(Pursuit p) {
    if (nav->remainingDistance() > nav->stoppingDistance + kArrivalSlack) return true;
    chaseDelayTime -= Time::deltaTime;
    if (chaseDelayTime >= 0) return true;
    BodyUpdate(chaseState[0]);
    if (_pursuit == p) SetPursuit(Pursuit::None);
    return false;
}

bool Ghost::SightOfPlayer() {
    applyResearchTime -= Time::deltaTime;
    if (applyResearchTime < 0) {
        // Holding the breath hides the player outright; the countdown stays run out, so the
        // ghost looks again the moment the player breathes.
        const PlayerEvent* player = PlayerEvent::instance.get();
        if (player && player->GetHoldOnBreath()) return false;
        applyResearchTime = researchTime;
        if (SightTest()) {
            targetPosition = player->GetPosition();
            if (_pursuit == Pursuit::Player) chaseDelayTime = playerChaseDelayTime;
            else SetPursuit(Pursuit::Player);
            return true;
        }
    }
    if (_pursuit == Pursuit::Player) return Arrival(Pursuit::Player);
    return false;
}

bool Ghost::SightTest() {
    PlayerEvent* player = PlayerEvent::instance.get();
    if (!player) return false;
    const Vector3 me = transform()->position();
    const Vector3 them = player->GetPosition();
    if (!Calculator::GetBetweenHeight(me, them)) return false;
    const float d = Vector3::Distance(me, them);
    if (d > chaseRange) return false;
    // Straight above or below (same floor, no horizontal offset) there is no bearing to
    // test: the player is right on top of the ghost and counts as seen.
    const Vector3 toPlayer = Flat(them - me);
    const bool onTop = toPlayer.sqrMagnitude() == 0;
    const float cosine = Mathf::Clamp(Vector3::Dot(Flat(transform()->forward()), toPlayer), -1.0f, 1.0f);
    if (!onTop && std::acos(cosine) * Mathf::Rad2Deg > chaseTheta) return false;
    // Walls hide the player: the ghost looks from its eyes to the player's chest.
    const Vector3 eye = me + Vector3(0, eyeHeight, 0);
    const Vector3 chest = them + Vector3(0, player->GetViewHeight() - them.y > 0.1f ? (player->GetViewHeight() - them.y) * 0.75f : 1.0f, 0);
    if (Physics::Linecast(eye, chest, sightBlockers, QueryTriggerInteraction::Ignore)) return false;
    if (d < chaseDeadRange) {
        const bool alive = !player->isDead;
        player->PlayerDeadSecene(!GhostBlack::activation);  // caught while the black ghost is out: the black painting
        if (alive && player->isDead) ++_catches;
    }
    return true;
}

bool Ghost::GlobalSound() {
    EventManager* hub = EventManager::instance.get();
    Transform* target = hub ? hub->GlobalSoundTarget.get() : nullptr;
    if (!target) {
        beforePosition_global = Vector3();
        return false;
    }
    const Vector3 p = target->position();
    if (p.x != beforePosition_global.x || p.y != beforePosition_global.y || p.z != beforePosition_global.z) {
        // Once per new (or moved) music box.
        Shake(kGlobalShakeSeconds);
        Scream(kGlobalScreamVolume);
        beforePosition_global = p;
    }
    targetPosition = p;
    if (_pursuit != Pursuit::GlobalSound) SetPursuit(Pursuit::GlobalSound);
    return true;
}

bool Ghost::LocalSound() {
    EventManager* hub = EventManager::instance.get();
    const bool heard = hub && hub->LocalSoundTarget;
    if (!heard) return _pursuit == Pursuit::LocalSound ? Arrival(Pursuit::LocalSound) : false;
    targetPosition = hub->GetLocalSoundTarget();
    // A second noise moves the goal and restarts the stay.
    if (_pursuit == Pursuit::LocalSound) chaseDelayTime = localSoundChaseDelayTime;
    else SetPursuit(Pursuit::LocalSound);
    Log::Warning("Ghost 새로운 사운드를 전달 받습니다");
    return true;
}

void Ghost::Patrol() {
    if (_pursuit == Pursuit::Patrol) {
        Arrival(Pursuit::Patrol);
        return;
    }
    const char* where = Random::Range(0, 2) == 1 ? "Outside" : "Inside";
    MapManager* map = MapManager::instance.get();
    targetPosition = map ? map->GetLocationByName(where) : Vector3();
    SetPursuit(Pursuit::Patrol);
}

void Ghost::BodyUpdate(bool chasingPlayer) {
    applyVisualUpdateRate -= Time::deltaTime;
    if (applyVisualUpdateRate >= 0) return;
    if (ghostEffect) ghostEffect->Movement(transform()->position(), transform()->forward());
    const float speed = nav ? nav->speed : 0.0f;
    // One step per couple of metres of travel, whatever the speed.
    applyVisualUpdateRate = speed == 0 ? kStandingBodyUpdate : (chasingPlayer ? visualUpdateDistancePlayer : visualUpdateDistanceMovement) / speed;
}

// ---- waking and speeding up ------------------------------------------------------------

void Ghost::Activation(Vector3 position) {
    // The agent is off while we teleport, or it would re-plan from the old spot.
    if (nav) nav->SetEnabled(false);
    transform()->SetPosition(position);
    if (nav) {
        if (const auto* fpc = FindObjectOfType<FirstPersonController>())
            nav->speed = fpc->MoveSpeed * DataSet::Instance().GameDifficulty.GhostInitSpeedRate;
        else
            Log::Warning("Ghost :: 플레이어 컨트롤러가 없어 에이전트 속도를 유지합니다.");
    }
    Shake(kAppearShakeSeconds);
    Scream(kAppearScreamVolume);
    if (nav) nav->SetEnabled(true);
}

void Ghost::AscensededSoul() {
    Log::Info("영혼이 승천을 하여 속도가 빨라집니다.");
    // Compounds: every ascension that keeps the game going makes it 15% faster.
    if (nav) nav->speed *= kSpeedUpPerAscension;
    Scream(kAscensionScreamVolume);
}
