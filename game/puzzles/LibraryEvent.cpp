#include "puzzles/LibraryEvent.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "scenes/SceneLoader.h"
#include "ui/ActivityUI.h"
#include "ui/DeviceHints.h"
#include "ui/Fade.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"
#include "world/Door.h"
#include "world/EffectManager.h"
#include "world/InteractionObjects.h"

using namespace exposure;

EXPOSURE_REGISTER(LibraryEvent)
EXPOSURE_REGISTER(TotemShrine)

namespace {
constexpr float kCountStartPitch = 0.8f;  // the count's pitch at the start; +1 by the end
constexpr float kHalfTime = 0.5f;         // share of the time at which the first line comes
constexpr float kNearEnd = 0.95f;         // ... and the second
constexpr float kLineSeconds = 4.0f;
constexpr int kStartLines = 3;            // "LibraryStart0" .. "LibraryStart2"

constexpr float kStartShakeSeconds = 1.5f, kStartShakeForce = 0.1f;
constexpr float kGasVolume = 1.2f;        // times the effects volume
constexpr float kScreamVolume = 1.3f;

// The shelf's scene.
constexpr int kShelfCamera = 2, kPlayerCamera = 0;
constexpr float kSceneFadeSeconds = 0.5f;
constexpr float kSceneFadeWait = 0.6f;
constexpr float kOpenShakeSeconds = 3.0f, kOpenShakeForce = 0.025f;
constexpr float kShelfOpenDegrees = 95.0f;
constexpr float kShelfSwingRate = 0.333f;  // share of the swing per second (about 3 s)
constexpr float kAfterSwingSeconds = 2.0f;
constexpr float kAfterCameraSeconds = 1.0f;
constexpr float kShiftTipSeconds = 5.0f, kClearLineSeconds = 10.0f, kClearNoticeSeconds = 15.0f;
constexpr int kHardDifficulty = 2;

// A failure.
constexpr float kTinnitusVolume = 0.6f;
constexpr float kRedFadeSeconds = 2.0f;
constexpr float kFailWaitSeconds = 1.0f;
constexpr float kDeadLineSeconds = 3.0f, kTipAfterDeadSeconds = 5.0f, kFinallySeconds = 5.0f;

const Color kBlack(0, 0, 0, 1);
const Color kRed(1, 0, 0, 1);

std::string LocalText(const char* table, const std::string& key) { return LocalLanguageSetting::Instance().GetLocalText(table, key); }

void PlayEffect(const char* name, float volume) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound(name, volume, false);
}

// A totem is the fixture the matches are used on; the trial reaches it only through what every
// fixture answers and its "LightOFF" message, so the two never include each other.
bool IsTotem(const Ref<GameObject>& go) { return go && go->GetComponent<ExpandObject>(); }

void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

void CameraChange(int num) {
    if (GameManager* gm = GameManager::Instance.get()) gm->CameraChange(num);
}

void SetDontMove(bool dontMove) {
    if (GameManager* gm = GameManager::Instance.get()) gm->DontMove = dontMove;
}
}  // namespace

void LibraryEvent::Reflect(TypeBuilder<LibraryEvent>& t) {
    t.Field("BookShelf", &LibraryEvent::BookShelf)
        .Field("ActiveTotemNum", &LibraryEvent::ActiveTotemNum)
        .Field("Duration", &LibraryEvent::Duration)
        .Field("applyDuration", &LibraryEvent::applyDuration)
        .Field("isActivation", &LibraryEvent::isActivation)
        .Field("SoulsScream", &LibraryEvent::SoulsScream)
        .Field("ghost", &LibraryEvent::ghost)
        .Field("GhostSpawnPosition", &LibraryEvent::GhostSpawnPosition)
        .Field("openParticle", &LibraryEvent::openParticle)
        .Field("ActivatedTotem", &LibraryEvent::ActivatedTotem)
        .Field("go_totems", &LibraryEvent::go_totems)
        .Field("tf_totemLamp", &LibraryEvent::tf_totemLamp)
        .Field("go_totem", &LibraryEvent::go_totem)
        .Field("clip_GasLeak", &LibraryEvent::clip_GasLeak)
        .Field("source", &LibraryEvent::source)
        .Field("door", &LibraryEvent::door)
        .Field("go_FxSmoke", &LibraryEvent::go_FxSmoke)
        .Field("go_FxHard", &LibraryEvent::go_FxHard)
        .Field("go_Paper", &LibraryEvent::go_Paper)
        .Field("deadCount", &LibraryEvent::deadCount)
        .Field("maxLife", &LibraryEvent::maxLife);
    t.Method("EventStart", &LibraryEvent::EventStart).Method("Init", &LibraryEvent::Init).Method("DeadDelay", &LibraryEvent::DeadDelay);
}

void TotemShrine::Reflect(TypeBuilder<TotemShrine>& t) { t.Base<LibraryEvent>(); }

void LibraryEvent::Start() {
    source = GetComponent<AudioSource>();
    RequireReferences(this, {{"BookShelf", BookShelf}, {"GhostSpawnPosition", GhostSpawnPosition}, {"source (an AudioSource on its object)", source}});
    if (go_totems.empty()) Log::Error("{0} (LibraryEvent): 'go_totems' is empty: no totem can be lit and the trial can only fail", ObjectPath(this));
    for (size_t i = 0; i < go_totems.size(); ++i)
        if (!IsTotem(go_totems[i]))
            Log::Error("{0} (LibraryEvent): 'go_totems[{1}]' is not a totem; it is never shown", ObjectPath(this), i);
    Init();
    SetShown(ghost, false);
    SetShown(openParticle, false);
    SetShown(go_Paper, false);
    SetShown(go_FxHard, false);
}

void LibraryEvent::OnDisable() {
    // Put away mid-attempt (its object switched off or destroyed): nothing is left to count, to
    // fail or to reset the room, so its doors are opened to the hand rather than left locked on
    // the player. A failure cut short before its faint gives the player back, not left out of
    // play behind the red.
    const bool failureCut = _failing && !_gameOver.IsRunning();
    if (isActivation || failureCut) {
        Log::Warning("LibraryEvent: the trial was put away during an attempt; its doors are unlocked");
        isActivation = false;
        applyDuration = 0.0f;
        if (source) source->Stop();
        DoorLock(false);
    }
    if (failureCut) {
        _failing = false;
        if (PlayerEvent* player = PlayerEvent::instance.get()) player->isDead = false;
        Fade::FadeSetting(false, kSceneFadeSeconds, kRed);
    }
    // The shelf's scene cut short (its object switched off or destroyed): the player, the view
    // and the doors are handed back rather than left held on the shelf's camera, locked in.
    if (!_opening) return;
    _opening = false;
    Log::Warning("LibraryEvent: the shelf's scene was cut short; the player, the view and the doors are released");
    SetDontMove(false);
    CameraChange(kPlayerCamera);
    DoorLock(false);
}

void LibraryEvent::OnDestroy() { Activation = false; }

void LibraryEvent::Init() {
    SetShown(go_FxSmoke, false);
    Activation = false;
    if (source) source->pitch = 1.0f;
    first = second = false;

    if (go_totem && tf_totemLamp) {
        Transform* lamp = go_totem->transform();
        lamp->SetPosition(tf_totemLamp->position());
        lamp->SetLocalRotation(Quaternion::identity());
        // Put back at rest, not flying on with the speed it was dropped at.
        if (Rigidbody* body = go_totem->GetComponent<Rigidbody>()) {
            body->SetVelocity(Vector3::zero());
            body->SetAngularVelocity(Vector3::zero());
        }
    }
    if (BookShelf) BookShelf->transform()->SetLocalRotation(Quaternion::identity());

    ActivatedTotem = 0;
    const std::vector<GameObject*> distinct = DistinctTotems();
    const int usable = static_cast<int>(distinct.size());
    for (GameObject* go : distinct) {
        // Put out by message: only a lit totem, which is always shown, has anything to put out.
        if (go->activeInHierarchy()) go->SendMessage("LightOFF");
        go->SetActive(false);
    }
    const bool firstUsable = !go_totems.empty() && IsTotem(go_totems[0]);
    if (firstUsable) go_totems[0]->SetActive(true);

    const int souls = EventManager::instance ? EventManager::instance->GetActivationSouls() : 0;
    // One totem per soul; never fewer than the first one shown (a house without souls would
    // otherwise need none lit and could never be cleared), never more than can be shown (the
    // draw below would never end).
    ActiveTotemNum = std::clamp(souls, usable > 0 ? 1 : 0, usable);
    if (souls > usable)
        Log::Error("{0} (LibraryEvent): {1} souls but only {2} totems: every totem is shown", ObjectPath(this), souls, usable);
    if (!firstUsable && usable > 0) {
        // Without its first totem the draw shows them all from the random picks alone.
        Log::Error("{0} (LibraryEvent): 'go_totems[0]' is not a totem", ObjectPath(this));
    }

    if (ActiveTotemNum < 2 && firstUsable) return;
    int shown = firstUsable ? 1 : 0;
    const int count = static_cast<int>(go_totems.size());
    while (shown < ActiveTotemNum) {
        const Ref<GameObject>& go = go_totems[static_cast<size_t>(Random::Range(0, count))];
        if (!IsTotem(go) || go->activeSelf()) continue;
        go->SetActive(true);
        ++shown;
    }
}

std::vector<GameObject*> LibraryEvent::DistinctTotems() const {
    // Each totem once, however often it is listed: an entry repeated would count as a totem the
    // draw in Init could never show, and the draw would never end.
    std::vector<GameObject*> distinct;
    for (const Ref<GameObject>& go : go_totems)
        if (IsTotem(go) && std::find(distinct.begin(), distinct.end(), go.get()) == distinct.end()) distinct.push_back(go.get());
    return distinct;
}

int LibraryEvent::ShownTotems() const {
    const std::vector<GameObject*> distinct = DistinctTotems();
    return static_cast<int>(std::count_if(distinct.begin(), distinct.end(), [](const GameObject* go) { return go->activeSelf(); }));
}

void LibraryEvent::ShowLine(const char* table, const std::string& key, float seconds, bool now) const {
    CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get();
    if (!lines) return;
    lines->EnterLine(LocalText(table, key), seconds, false);
    if (now) lines->ShowLine();
}

void LibraryEvent::EventStart() {
    if (clear) return;
    Log::Info("LibraryEvent: the trial starts ({0} totems, {1} s)", ActiveTotemNum, Duration);
    isActivation = true;
    SetShown(go_FxSmoke, true);

    const float volume = DataSet::Instance().SettingValue.Volume;
    if (source) {
        source->pitch = 1.0f;
        source->volume = volume;
        source->Play();
    }
    PlayEffect("JokerLaugh3", 0.8f);
    if (source && clip_GasLeak) source->PlayOneShot(clip_GasLeak, volume * kGasVolume);
    PlayEffect("DoorClose_Metal", 1.5f);
    if (EventManager* hub = EventManager::instance.get()) hub->CameraShake(kStartShakeSeconds, kStartShakeForce);
    DoorLock(true);
    ShowLine("Story", fmt::format("LibraryStart{0}", Random::Range(0, kStartLines)), kLineSeconds);
}

void LibraryEvent::DoorLock(bool Lock) {
    for (const Ref<Door>& d : door) {
        if (!d) continue;
        if (Lock) {
            // Slammed shut first: a locked door refuses the function input.
            d->SlamShut();
            d->isLocked = true;
        } else {
            d->isLocked = false;
        }
    }
}

void LibraryEvent::Update() {
    if (!isActivation) return;
    const PlayerEvent* player = PlayerEvent::instance.get();
    if (player && player->isDead) {
        AbandonAttempt();
        return;
    }
    applyDuration += Time::deltaTime;  // game time: a frozen game pauses the count
    const float r = applyDuration / Duration;
    if (source) source->pitch = r + kCountStartPitch;
    if (r > kHalfTime && !first) {
        first = true;
        ShowLine("Story", "LibraryLine1", kLineSeconds);
    } else if (r > kNearEnd && !second) {
        second = true;
        ShowLine("Story", "LibraryLine2", kLineSeconds);
    } else if (r > 1.0f) {
        _gameOver = StartCoroutine(GameOverCroutine());
    }
}

void LibraryEvent::AbandonAttempt() {
    Log::Warning("LibraryEvent: the player is out of play during the trial; the room is reset");
    isActivation = false;
    applyDuration = 0.0f;
    if (source) source->Stop();
    Init();
    DoorLock(false);
}

void LibraryEvent::ActiveTotem() {
    ++ActivatedTotem;
    if (ActivatedTotem != ActiveTotemNum) return;
    clear = true;
    PlayEffect("DeepAmbient", 1.0f);
    PlayerEvent* player = PlayerEvent::instance.get();
    if (EffectManager* effects = EffectManager::instance.get())
        effects->ActiveParticle("ScreenDistortion", player ? player->GetPosition() : transform()->position());
    PlayerEvent::Action_Init.Invoke();
    if (PlayerEvent* p = PlayerEvent::instance.get()) p->StopPlayerAnimation();
    if (source) source->pitch = 1.0f;
    StartCoroutine(OpenBookShelfCroutine());
}

Sequence LibraryEvent::OpenBookShelfCroutine() {
    if (source) source->Stop();
    isActivation = false;
    _opening = true;
    SetDontMove(true);
    Fade::FadeSetting(true, kSceneFadeSeconds, kBlack);
    co_await WaitForSeconds(kSceneFadeWait);  // game time

    if (CustomUI::ActivityUI* activity = CustomUI::UI::activityUI.get()) activity->DeActiveCursor();
    CameraChange(kShelfCamera);
    Fade::FadeSetting(false, kSceneFadeSeconds, kBlack);
    co_await WaitForSeconds(kSceneFadeWait);  // game time

    if (EventManager* hub = EventManager::instance.get()) hub->CameraShake(kOpenShakeSeconds, kOpenShakeForce);
    if (source) source->Stop();
    SetShown(openParticle, true);
    if (source && SoulsScream) source->PlayOneShot(SoulsScream, DataSet::Instance().SettingValue.Volume * kScreamVolume);

    // The swing, frame by frame in game time; a shelf gone meanwhile ends the swing, not the scene.
    for (float t = 0.0f;;) {
        if (!BookShelf) {
            Log::Warning("LibraryEvent: the bookshelf is gone; its swing is skipped");
            break;
        }
        BookShelf->transform()->SetLocalRotation(Quaternion::Euler(0.0f, kShelfOpenDegrees * std::clamp(t, 0.0f, 1.0f), 0.0f));
        t += Time::deltaTime * kShelfSwingRate;
        if (t >= 1.0f) break;
        co_await NextFrame();
    }

    Log::Warning("Library 이벤트가 완료되었습니다.");
    Log::Warning("-----------영혼과 악마를 활성화합니다.-------------");
    SetShown(openParticle, true);
    SetShown(ghost, false);
    co_await WaitForSeconds(kAfterSwingSeconds);  // game time

    _opening = false;
    SetDontMove(false);
    CameraChange(kPlayerCamera);
    if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get())
        lines->EnterLine(DeviceHints::LocalText("Tip", "Shift", "Shift"), kShiftTipSeconds, false);
    ShowLine("Story", "LibraryClear", kClearLineSeconds);
    co_await WaitForSeconds(kAfterCameraSeconds);  // game time

    if (EventManager* hub = EventManager::instance.get()) {
        if (GhostSpawnPosition) hub->ActiveSouls(GhostSpawnPosition->position());
        else Log::Warning("LibraryEvent: no 'GhostSpawnPosition'; the ghost and the souls stay asleep");
    } else {
        Log::Warning("LibraryEvent: no event hub in the scene; the ghost and the souls stay asleep");
    }
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->ShowNotice(LocalText("Tip", "LibraryClear"), true, kClearNoticeSeconds);
    DoorLock(false);
    SetShown(go_FxSmoke, false);
    SetShown(go_Paper, true);

    if (DataSet::Instance().SettingValue.CurrentDiff == kHardDifficulty) {
        SetShown(go_FxHard, true);
        if (source && clip_GasLeak) source->PlayOneShot(clip_GasLeak, DataSet::Instance().SettingValue.Volume * kGasVolume);
    }
    Activation = true;
    SetEnabled(false);
}

Sequence LibraryEvent::GameOverCroutine() {
    if (!isActivation) co_return;
    isActivation = false;
    _failing = true;
    applyDuration = 0.0f;
    if (source) source->Stop();
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->isDead = true;

    const bool last = deadCount >= maxLife;
    Log::Warning("LibraryEvent: the time is up ({0} of {1} failures survived)", deadCount, maxLife);
    ShowLine("Story", last ? "LibraryFinally" : "LibraryPaint", kLineSeconds);
    PlayEffect("Tinnitus", kTinnitusVolume);
    Fade::FadeSetting(true, kRedFadeSeconds, kRed);
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->StopPlayerAnimation();
    co_await WaitForSeconds(kFailWaitSeconds);  // game time

    _failing = false;
    if (last) {
        SceneLoader::LoadLoaderScene(SceneLoader::kTitleScene, nullptr);
        co_return;
    }
    // Counted before the faint: its wake-up lines go by the new count, and a player without a
    // body to faint wakes (and speaks them) at once.
    ++deadCount;
    if (PlayerEvent* player = PlayerEvent::instance.get()) {
        player->PlayerFaint([self = Ref<LibraryEvent>(this)] {
            if (self) self->DeadDelay();
        });
    } else {
        Log::Warning("LibraryEvent: no player to faint; the room is reset all the same");
    }
    // After the faint, which makes the player let go of what it holds: the light goes home.
    Init();
    DoorLock(false);
}

void LibraryEvent::DeadDelay() {
    switch (deadCount) {
        case 1:
            ShowLine("Story", "LibraryDead1-1", kDeadLineSeconds, false);
            ShowLine("Tip", "Lamp", kTipAfterDeadSeconds, false);
            break;
        case 2:
            ShowLine("Story", "LibraryDead2-1", kDeadLineSeconds, false);
            ShowLine("Tip", "Candle", kTipAfterDeadSeconds, false);
            break;
        case 3: ShowLine("Story", "LibraryDead3-1", kDeadLineSeconds, false); break;
        default: ShowLine("Story", "LibraryFinally", kFinallySeconds, false); break;
    }
    if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) lines->ShowLine();
    SetShown(ghost, false);
}
