/*
 * Decides what the ghost can hear, keeps the list of souls that can be picked in view, and
 * switches the monster and soul objects. Noises come in two kinds: a local one is held for a short
 * time or until it is fetched, while global sources queue by name and block new local noises as
 * long as one is the target. Calls to other systems leave through the FlowEvents actions, so those
 * systems must have subscribed before a broadcast to receive it.
 */
#include "flow/EventManager.h"

#include <algorithm>
#include <limits>

#include "core/Calculator.h"
#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "flow/FlowEvents.h"

using namespace exposure;

EXPOSURE_REGISTER(EventManager)

namespace {
constexpr float kNoiseHoldSeconds = 1.0f;  // game time a heard noise stays the ghost's target
}  // namespace

void ObjectInfo::Reflect(TypeBuilder<ObjectInfo>& t) { t.Field("Name", &ObjectInfo::Name).Field("Trans", &ObjectInfo::Trans); }

void EventManager::Reflect(TypeBuilder<EventManager>& t) {
    t.Field("GhostWrap", &EventManager::GhostWrap)
        .Field("SoulWrap", &EventManager::SoulWrap)
        .Field("go_GhostBlack", &EventManager::go_GhostBlack)
        .Method("DeactiveSouls", &EventManager::DeactiveSouls)
        .Method("ActiveGhostBlack", &EventManager::ActiveGhostBlack)
        .Method("DeActiveGhost", &EventManager::DeActiveGhost);
}

void EventManager::Start() {
    // This hub registers in Awake, the default of its base, so the base's Start does nothing here.
    SingletonBehaviour::Start();
    RequireReferences(this, {{"GhostWrap", GhostWrap}, {"SoulWrap", SoulWrap}});
}

void EventManager::OnDestroy() { SingletonBehaviour::OnDestroy(); }

// ---- Sound -----------------------------------------------------------------------------

Vector3 EventManager::GetMonsterPosition() const {
    // The ghost counts only while its own reference and an active GhostWrap are both there.
    Behaviour* ghost = FlowEvents::Get().ghost.get();
    if (ghost && GhostWrap && GhostWrap->activeSelf()) return ghost->transform()->position();
    // No ghost about: infinitely far from every noise.
    return Vector3(0, std::numeric_limits<float>::infinity(), 0);
}

bool EventManager::EventSound(Transform* _target, float _distance) {
    if (!_target) return false;
    // A playing music box drowns out every local noise.
    if (GlobalSoundTarget) return false;
    float d = Vector3::Distance(GetMonsterPosition(), _target->position());
    // With sensitivity 1.5 and distance 10, a noise is heard below 15 units and not at exactly 15.
    // An absent ghost is infinitely far away, so the test fails for whatever range is given.
    if (!(d < DataSet::Instance().GameDifficulty.SoundSensitivity * _distance)) return false;
    LocalSoundTarget = _target;
    // The older timer has to stop before a new one starts, or it would clear this newer target
    // before its full hold time.
    StopSoundTimeout();
    EventSoundTimeout = StartCoroutine(EventSoundTimeoutCroutine());
    return true;
}

Sequence EventManager::EventSoundTimeoutCroutine() {
    // Game time: a frozen game keeps the noise where it was.
    co_await WaitForSeconds(kNoiseHoldSeconds);
    LocalSoundTarget = nullptr;
    // Drops the handle of the finished coroutine so that StopSoundTimeout has nothing to stop.
    EventSoundTimeout = {};
}

void EventManager::StopSoundTimeout() {
    if (EventSoundTimeout) StopCoroutine(EventSoundTimeout);
    EventSoundTimeout = {};
}

Vector3 EventManager::GetLocalSoundTarget() {
    // Zero is the answer when no noise is waiting, also when its object was destroyed in the
    // meantime.
    if (!LocalSoundTarget) return Vector3::zero();
    Vector3 p = LocalSoundTarget->position();
    // Each noise reaches the ghost once.
    LocalSoundTarget = nullptr;
    StopSoundTimeout();
    Log::Info("EventMAnager :: 사운드 근원지 반환 및 초기화");
    return p;
}

// Only the timer ends. The target stays until GetLocalSoundTarget takes it or a later noise
// replaces it.
void EventManager::CancleLocalSoundDelay() { StopSoundTimeout(); }

bool EventManager::FindObject(const std::string& Name) const {
    return std::any_of(objInfo.begin(), objInfo.end(), [&](const ObjectInfo& o) { return o.Name == Name; });
}

// Sources are told apart by Name alone, so a second one with a name already queued is ignored.
void EventManager::ActiveTheHightestPrioritySound(const ObjectInfo& obj) {
    if (FindObject(obj.Name)) return;
    StopSoundTimeout();
    // The first box to play is the target; later ones queue behind it.
    if (objInfo.empty()) GlobalSoundTarget = obj.Trans;
    objInfo.push_back(obj);
}

void EventManager::DeActiveTheHightestPrioritySound(const ObjectInfo& obj) {
    auto it = std::find_if(objInfo.begin(), objInfo.end(), [&](const ObjectInfo& o) { return o.Name == obj.Name; });
    if (it != objInfo.end()) objInfo.erase(it);
    // The front of the queue is the target again: with A and B queued, removing A hands over to B,
    // and removing B leaves A. Once the queue is empty, EventSound accepts local noises again.
    GlobalSoundTarget = objInfo.empty() ? Ref<Transform>() : objInfo.front().Trans;
}

// ---- Souls and monsters ----------------------------------------------------------------

namespace {
constexpr float kBlackNoticeSeconds = 5.0f;
// A soul is aimed at a little above its feet, at its glowing body.
const Vector3 kSoulBodyOffset(0, 0.8f, 0);

// Compares by address. Callers turn away null first, because a destroyed entry reads as null and
// would match it.
auto SameSoul(const Behaviour* soul) {
    return [soul](const Ref<Behaviour>& r) { return r.get() == soul; };
}
}  // namespace

void EventManager::SaveAscentionSoul(Behaviour* _soul) {
    if (!_soul) return;
    if (std::find_if(list_Soul.begin(), list_Soul.end(), SameSoul(_soul)) != list_Soul.end()) {
        Log::Info("승천 가능한 영혼이 이미 존재합니다.");
        return;
    }
    list_Soul.emplace_back(_soul);
}

void EventManager::DeleteAscentionSoul(Behaviour* _soul) {
    if (!_soul) return;
    auto it = std::find_if(list_Soul.begin(), list_Soul.end(), SameSoul(_soul));
    if (it == list_Soul.end()) return;
    Log::Info("승천가능 영혼 목록에서 제거합니다.");
    list_Soul.erase(it);
}

// Scans the whole list and returns null when no registered soul is in view. Destroyed entries are
// skipped but not removed.
Behaviour* EventManager::NearestSoulInView(Vector3 currentPosition) {
    Behaviour* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const Ref<Behaviour>& ref : list_Soul) {
        Behaviour* soul = ref.get();
        if (!soul) continue;  // destroyed since it registered
        Vector3 position = soul->transform()->position();
        if (!Calculator::ObjectInViewport(position + kSoulBodyOffset)) continue;
        Log::Info("카메라 내부에 영혼이 위치합니다.");
        // The view test uses the raised body point, the distance the soul's own position.
        float d = Vector3::Distance(position, currentPosition);
        if (d < bestDistance) {  // strict: the earlier soul wins a tie
            bestDistance = d;
            best = soul;
        }
    }
    return best;
}

void EventManager::DeactiveSouls() {
    Log::Warning("악귀와 영혼들이 비활성화됩니다.");
    if (GhostWrap) GhostWrap->SetActive(false);
    if (SoulWrap) SoulWrap->SetActive(false);
    if (go_GhostBlack) go_GhostBlack->SetActive(false);
}

// Leaves go_GhostBlack alone, although DeactiveSouls switches it off; that one returns only
// through ActiveGhostBlack.
void EventManager::ActiveSouls(Vector3 ghostPosition) {
    Log::Warning("악귀와 영혼들이 활성화됩니다.");
    // Switched on first: the ghost wakes (and subscribes) before it is told where to start.
    if (GhostWrap) GhostWrap->SetActive(true);
    // Sent even when GhostWrap is not set, so subscribers hear the start position in either case.
    FlowEvents::Get().Action_GhostActivation.Invoke(ghostPosition);
    if (SoulWrap) SoulWrap->SetActive(true);
}

int EventManager::GetActivationSouls() {
    // Counts the children of SoulWrap, not the entries of list_Soul; without a wrapper the count
    // is 0.
    int count = SoulWrap ? SoulWrap->transform()->childCount() : 0;
    Log::Error("EventManager : 현재 영혼 수를 반환합니다. {0}", count);
    return count;
}

void EventManager::ActiveGhostBlack() {
    // An active black ghost ends the call here, so repeated calls do not replay the effects or the
    // notice.
    if (!go_GhostBlack || go_GhostBlack->activeSelf()) return;
    // Easy has no black ghost at all.
    if (DataSet::Instance().SettingValue.CurrentDiff == 0) return;
    Log::Warning("검은 악귀를 활성화합니다.");
    go_GhostBlack->SetActive(true);
    FlowEvents& events = FlowEvents::Get();
    events.Action_PlayEffect.Invoke("GhostBlack", 1.0f, false);
    events.Action_PlayEffect.Invoke("ScaryImpact1", 1.0f, false);
    events.Action_ShowNotice.Invoke(LocalLanguageSetting::Instance().GetLocalText("Tip", "ActiveBlack2"), false,
                                    kBlackNoticeSeconds);
}

// Switches off the same three objects as DeactiveSouls, without the log line. Neither touches
// list_Soul or the sound targets.
void EventManager::DeActiveGhost() {
    if (go_GhostBlack) go_GhostBlack->SetActive(false);
    if (GhostWrap) GhostWrap->SetActive(false);
    if (SoulWrap) SoulWrap->SetActive(false);
}

void EventManager::AscendedSoul() { FlowEvents::Get().Action_SoulAscended.Invoke(); }

// ---- Broadcasts ------------------------------------------------------------------------

void EventManager::CameraShake(float t, float force) { FlowEvents::Get().Action_CameraShake.Invoke(t, force); }

void EventManager::MusicBoxDestroy() { FlowEvents::Get().Action_MusicBoxDestroy.Invoke(); }

void EventManager::DestroyMusicboxSpawner() { FlowEvents::Get().Action_DestroyMusicboxSpawner.Invoke(); }
