/*
 * Runs a lock from scene start to removal. Init locks the door and reports scene data that would
 * keep the lock from working; Func then accepts the matching key name, but only while the static
 * LibraryEvent::Activation is true, and hands over to a coroutine. That coroutine plays the
 * animations, frees the door and removes the lock, so the door is still locked when Func returns
 * true. Key makes the reverse check, that some lock wants it, and LibraryCleared holds the shared
 * flag at true for as long as it exists.
 */
#include "world/Locking.h"

#include "audio/AudioManager.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/render/Animation.h"
#include "player/PlayerEvent.h"
#include "puzzles/LibraryEvent.h"
#include "ui/TopUI.h"
#include "ui/UI.h"
#include "world/Door.h"

using namespace exposure;

EXPOSURE_REGISTER(Locking)
EXPOSURE_REGISTER(Key)
EXPOSURE_REGISTER(LibraryCleared)

namespace {
constexpr float kNoticeSeconds = 5.0f;
constexpr float kAfterStepsSeconds = 1.0f;  // game time between the chain falling and the door freed
constexpr size_t kRemovedParts = 2;         // the padlock and the chain go with the lock
constexpr float kAmbientVolume = 1.0f;

// An empty name and "Self" both count as no key, in the start-up check as well as in Func, so an
// item called "Self" opens nothing.
bool NoKey(const std::string& name) { return name.empty() || name == "Self"; }
}  // namespace

void Locking::Reflect(TypeBuilder<Locking>& t) {
    t.Base<ExpandObject>()
        .Field("step", &Locking::step)
        .Field("playTime", &Locking::playTime)
        .Field("door", &Locking::door)
        .Field("source", &Locking::source);
}

void Locking::Init() {
    ExpandObject::Init();
    // The lookup replaces whatever the reflected source field held.
    source = GetComponent<AudioSource>();
    RequireReferences(this, {{"door", door}, {"source", source}});
    // Set here whatever state the door was saved in; OpenCroutine is what clears it again.
    if (door) door->isLocked = true;
    const std::string where = ObjectPath(this);
    if (NoKey(TargetObjectName)) {
        Log::Error("{0} (Locking): 'TargetObjectName' names no key; the lock cannot be opened", where);
    } else {
        bool found = false;
        // Inactive items are searched too, so a key that starts hidden counts. The lock is itself
        // an InteractionObjects and must not pass as its own key.
        for (InteractionObjects* item : FindObjectsOfType<InteractionObjects>(true))
            if (item != this && item->NAME == TargetObjectName) found = true;
        if (!found) Log::Error("{0} (Locking): no item in the scene is named '{1}' ('TargetObjectName')", where, TargetObjectName);
    }
    if (step.size() < kRemovedParts) Log::Error("{0} (Locking): 'step' needs at least {1} animations", where, kRemovedParts);
    if (playTime.size() != step.size())
        Log::Warning("{0} (Locking): 'playTime' has {1} entries for {2} animations; the missing ones take no time", where, playTime.size(),
                     step.size());
}

bool Locking::Func(const std::string& name) {
    // Tested before the name, so the notice appears whichever item is brought.
    if (!LibraryEvent::Activation) {
        Log::Info("도서관 이벤트가 활성화되지 않았습니다.");
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
            top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Tip", "LibraryNotActivation"), false, kNoticeSeconds);
        return false;
    }
    if (NoKey(TargetObjectName) || name != TargetObjectName) return false;
    // Done with: the lock can no longer be aimed at, and the key is used up.
    ApplyLayer(DataSet::Instance().Layers.Default);
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->DestroyGrabedItem();
    StartCoroutine(OpenCroutine());
    return true;
}

Sequence Locking::OpenCroutine() {
    if (source) source->Play();
    // Animations run one after another. With two steps and playTime {1.5}, the waits are 1.5 s and
    // 0 s, then one more second, so the door is freed after about 2.5 s.
    for (size_t i = 0; i < step.size(); ++i) {
        if (Animation* animation = step[i].get()) animation->Play();
        co_await WaitForSeconds(i < playTime.size() ? playTime[i] : 0.0f);
    }
    co_await WaitForSeconds(kAfterStepsSeconds);
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("DeepAmbient", kAmbientVolume, false);
    if (door) door->isLocked = false;
    // Only the first two animated objects go; later steps stay in the scene.
    for (size_t i = 0; i < step.size() && i < kRemovedParts; ++i)
        if (step[i]) Destroy(step[i]->gameObject());
    // Last, because the coroutine runs on this component. Only the component is removed, not its
    // object.
    Destroy(this);
}

// ---- Key ------------------------------------------------------------------------------

void Key::Reflect(TypeBuilder<Key>& t) { t.Base<ThrowingObject>(); }

void Key::Init() {
    ThrowingObject::Init();
    // One match is enough, and locks on inactive objects count. A key without a lock is only
    // logged.
    for (Locking* lock : FindObjectsOfType<Locking>(true))
        if (lock->TargetObjectName == NAME) return;
    Log::Error("{0} (Key): 'NAME' '{1}' opens no lock in the scene", ObjectPath(this), NAME);
}

void LibraryCleared::Awake() {
    // Saved before the overwrite, so a trial that was already cleared stays cleared after
    // OnDestroy.
    _before = LibraryEvent::Activation;
    LibraryEvent::Activation = true;
}

void LibraryCleared::OnDestroy() { LibraryEvent::Activation = _before; }
