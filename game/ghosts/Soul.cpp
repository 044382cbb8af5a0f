/*
 * Moves a soul through the house with a small state machine and removes it once it ascends. Each
 * Update tries fleeing from the ghost, then going to the box that bound it, then wandering, and
 * passes the chosen target to the nav agent. Binding comes from outside through ActiveMusicbox and
 * DeActiveMusicbox, which switch the particle layer and tell the hub as well as setting or
 * clearing musicbox. Ascention enters a last state that stops all movement, breaks the bound box
 * and starts the farewell coroutine, which destroys the object.
 */
#include "ghosts/Soul.h"

#include <cmath>

#include <fmt/format.h>

#include "core/Calculator.h"
#include "core/LocalLanguageSetting.h"
#include "core/Setting.h"
#include "engine/audio/Audio.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/render/Animation.h"
#include "engine/render/ParticleSystem.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "ghosts/MusicBox.h"
#include "player/PlayerEvent.h"
#include "ui/StaticUI.h"
#include "ui/UI.h"
#include "world/EffectManager.h"
#include "world/map/MapManager.h"

using namespace exposure;

EXPOSURE_REGISTER(Soul)

namespace {
constexpr float kFarewellSeconds = 5.0f;    // game time from the ascension to the soul's removal
constexpr float kFarewellLineSeconds = 5.0f;
constexpr int kFarewellLines = 5;           // "Soul_Line1" .. "Soul_Line5"
constexpr float kWhisperVolume = 0.8f;      // share of the effects volume
constexpr float kSameDestinationSqr = 1e-10f;

std::string HexRGB(const Color& c) {
    // Clamping before scaling keeps each channel to two digits: (1, 0.5, 0) becomes 255, 128, 0
    // and so FF8000.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return fmt::format("{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

// The layer on an object and every active object below it.
void SetLayerActive(GameObject* go, int layer) {
    go->SetLayer(layer);
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        // An inactive child is passed over with everything below it and keeps its old layer.
        if (child->activeSelf()) SetLayerActive(child, layer);
    }
}
}  // namespace

void Soul::Reflect(TypeBuilder<Soul>& t) {
    t.Field("DontMove", &Soul::DontMove)
        .Field("RangeMonster", &Soul::RangeMonster)
        .Field("traversalLocationName", &Soul::traversalLocationName)
        .Field("chaseDelayTime", &Soul::chaseDelayTime)
        .Field("defaultSpeed", &Soul::defaultSpeed)
        .Field("runSpeed", &Soul::runSpeed)
        .Field("SoulColor", &Soul::SoulColor)
        .Field("layer_Default", &Soul::layer_Default)
        .Field("layer_ViewSoul", &Soul::layer_ViewSoul)
        .Field("particle_Soul", &Soul::particle_Soul)
        .Field("particles_Ascended", &Soul::particles_Ascended)
        .Field("particles", &Soul::particles)
        .Field("source_Whisper", &Soul::source_Whisper)
        .Field("source_Divine", &Soul::source_Divine)
        .Field("go_Soul", &Soul::go_Soul);
}

void Soul::Awake() {
    Log::Info("영혼을 설정합니다.  {0}", gameObject()->name());
    anim = GetComponent<Animator>();
    nav = GetComponent<NavMeshAgent>();
    SetSoulLayer(layer_Default);
    for (const Ref<ParticleSystem>& p : particles)
        if (p) p->startColor = SoulColor;
    for (const Ref<GameObject>& go : particles_Ascended)
        if (go) go->SetActive(false);
    if (DontMove && nav) {
        Destroy(nav.get());
        nav = nullptr;
    }
    ChasingByGhost = DataSet::Instance().GameDifficulty.SoulRun;
    Setting::Action_SoundChanger().Add(this, &Soul::SoundChange);
    SoundChange();
    // Raised last, so listeners such as GhostReport get a soul that is already set up.
    Action_Raised.Invoke(this);
}

void Soul::OnDestroy() {
    Setting::Action_SoundChanger().Remove(this, &Soul::SoundChange);
    Log::Error("제거 Soul {0}", gameObject()->name());
}

void Soul::SoundChange() {
    Log::Warning("{0} 영혼 소리 설정 등록.", gameObject()->name());
    if (source_Whisper) source_Whisper->volume = DataSet::Instance().SettingValue.Volume * kWhisperVolume;
}

Vector3 Soul::GetPosition() const { return transform()->position(); }

void Soul::SetSoulLayer(LayerType type) {
    // Once ascending, the layer is frozen: the box's release during Ascention would otherwise put
    // the particles back on the default layer.
    if (Ascending || !particle_Soul) return;
    SetLayerActive(particle_Soul.get(), DataSet::Instance().Layers.GetLayerTypeToLayer(type));
}

// ---- The state machine -----------------------------------------------------------------

void Soul::ChangeState(SoulState next) {
    // Leaving comes first, so the old state's sequence is stopped before the next one may start
    // its own. Afterwards at most one chaseState flag is set, and none for None or Ascending.
    LeaveState(_state);
    _state = next;
    chaseState = {};
    if (next != SoulState::None && next != SoulState::Ascending) chaseState[static_cast<size_t>(next)] = true;
    EnterState(next);
}

float Soul::DelayFor(SoulState s) const {
    // The state's number is the index; a list too short for it means no wait.
    auto i = static_cast<size_t>(s);
    return i < chaseDelayTime.size() ? chaseDelayTime[i] : 0.0f;
}

void Soul::EnterState(SoulState s) {
    switch (s) {
        case SoulState::Flee:
            if (nav) nav->speed = runSpeed;
            deleyTime = DelayFor(s);
            break;
        case SoulState::MusicBox:
        case SoulState::Wander:
            if (nav) nav->speed = defaultSpeed;
            deleyTime = DelayFor(s);
            break;
        case SoulState::Ascending:
            Ascending = true;
            _stateSequence = StartCoroutine(FarewellCroutine());
            break;
        case SoulState::None:
            break;
    }
}

void Soul::LeaveState(SoulState) {
    // Only Ascending starts a sequence. Another change of state during the farewell would stop it
    // here and the soul would not be removed, which is one reason Update returns early while
    // Ascending.
    if (_stateSequence) StopCoroutine(_stateSequence);
    _stateSequence = {};
}

void Soul::Update() {
    if (Ascending || DontMove) return;
    if (GameManager* gm = GameManager::Instance.get(); gm && gm->DontMove) return;
    // The order is the priority. Fleeing beats a box, so a flight can take a bound soul out of the
    // box's range, and the box then lets it go.
    if (!ChasingGhost() && !ChasingMusicBox()) Traversal();
    // A squared distance of 1e-10 is 0.00001 m; an unchanged target is not sent to the agent again
    // every frame.
    if (nav && (target - nav->destination()).sqrMagnitude() >= kSameDestinationSqr) nav->SetDestination(target);
}

// True once the target is reached and the state's delay has run out. The delay counts down only on
// calls made within the stopping distance, so the walk takes nothing from it; without an agent the
// answer is yes at once.
bool Soul::Arrived() {
    if (!nav) return true;
    if (nav->remainingDistance() > nav->stoppingDistance) return false;
    if (deleyTime > 0.0f) {
        deleyTime -= Time::deltaTime;
        return false;
    }
    return true;
}

bool Soul::ChasingGhost() {
    if (!ChasingByGhost) return false;
    // A flight runs to its end without looking at the ghost again. On arrival this returns false
    // with the state still Flee, so the box or the wandering takes over in the same frame and the
    // ghost is checked anew in the next.
    if (_state == SoulState::Flee) return !Arrived();
    EventManager* hub = EventManager::instance.get();
    if (!hub) return false;
    // An inactive ghost reports an infinite height: nobody flees from it.
    Vector3 ghost = hub->GetMonsterPosition();
    Vector3 self = GetPosition();
    if (!Calculator::GetBetweenHeight(ghost, self) || !(Vector3::Distance(ghost, self) < RangeMonster)) return false;
    target = WanderPoint();
    ChangeState(SoulState::Flee);
    return true;
}

bool Soul::ChasingMusicBox() {
    MusicBox* box = musicbox.get();
    if (!box) return false;
    // A second box that binds it draws it to itself.
    if (_state != SoulState::MusicBox || _goingTo.get() != box) {
        _goingTo = box;
        // Read when the soul turns to this box, not followed afterwards.
        target = box->transform()->position();
        ChangeState(SoulState::MusicBox);
    }
    // It stays with the box: no arrival here.
    return true;
}

void Soul::Traversal() {
    // In any other state, as after a flight or a release, a new point is picked at once.
    if (_state == SoulState::Wander && !Arrived()) return;
    target = WanderPoint();
    ChangeState(SoulState::Wander);
}

Vector3 Soul::WanderPoint() const {
    MapManager* map = MapManager::instance.get();
    // With no places named or no map, the soul's own position keeps it where it is.
    if (traversalLocationName.empty() || !map) return GetPosition();
    int pick = Random::Range(0, static_cast<int>(traversalLocationName.size()));
    return map->GetLocationByName(traversalLocationName[static_cast<size_t>(pick)]);
}

// ---- Binding and ascension -------------------------------------------------------------

bool Soul::ActiveMusicbox(MusicBox* musicBox, bool empty) {
    if (!CanAscention()) {
        Log::Info("오르골이 활성화되지 못했습니다.");
        return false;
    }
    Log::Info("영혼 오르골이 활성화되었습니다.");
    isEmpty = empty;
    // A binding without a box leaves musicbox as it was, so it does not itself change where the
    // soul goes.
    if (!empty) musicbox = musicBox;
    SetSoulLayer(layer_ViewSoul);
    if (EventManager* hub = EventManager::instance.get()) hub->SaveAscentionSoul(this);
    return true;
}

void Soul::DeActiveMusicbox() {
    Log::Info("오르골이 DeActiveMusicbox()");
    SetSoulLayer(layer_Default);
    if (EventManager* hub = EventManager::instance.get()) hub->DeleteAscentionSoul(this);
    // With this cleared ChasingMusicBox returns false and the soul goes back to wandering.
    musicbox = nullptr;
}

bool Soul::Ascention() {
    if (!CanAscention()) return false;
    Log::Info("승천합니다.");
    if (go_Soul) go_Soul->SetActive(false);
    if (particle_Soul) {
        Transform* t = particle_Soul->transform();
        t->SetLocalRotation(Quaternion::LookRotation(t->forward(), Vector3::up()));
    }
    if (anim) anim->SetTrigger("Ascension");
    for (const Ref<GameObject>& go : particles_Ascended)
        if (go) go->SetActive(true);
    if (source_Divine) {
        source_Divine->volume = DataSet::Instance().SettingValue.Volume;
        source_Divine->Play();
    }
    // The state changes before the box is told, because the box's break calls back into
    // DeActiveMusicbox: Ascending must be set by then to hold the layer, and musicbox is cleared
    // on the way.
    ChangeState(SoulState::Ascending);
    if (!isEmpty)
        if (MusicBox* box = musicbox.get()) box->AscendedSoul();
    // A soul bound without a box has no release to do this for it.
    if (EventManager* hub = EventManager::instance.get()) hub->DeleteAscentionSoul(this);
    if (GameManager* gm = GameManager::Instance.get()) gm->Ascention();
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->SetCameraUnEquip();
    if (EffectManager* fx = EffectManager::instance.get()) fx->ActiveParticle("UpStar", GetPosition());
    return true;
}

Sequence Soul::FarewellCroutine() {
    co_await WaitForSeconds(kFarewellSeconds);
    Log::Warning("{0} 영혼이 제거됩니다.", gameObject()->name());
    GameManager* gm = GameManager::Instance.get();
    // When no souls remain, or there is no game manager, the soul goes without a line.
    if (gm && gm->GetRemainSouls() > 0) {
        std::string key = fmt::format("Soul_Line{0}", Random::Range(1, kFarewellLines + 1));
        std::string line = "<color=#" + HexRGB(SoulColor) + ">" + LocalLanguageSetting::Instance().GetLocalText("Story", key) + "</color>";
        if (CustomUI::StaticUI* ui = CustomUI::UI::staticUI.get()) {
            ui->EnterLine(line, kFarewellLineSeconds, false);
            ui->ShowLine();
        }
    }
    Destroy(gameObject());
}
