/*
 * Runs the opening as one coroutine, started by the flow's broadcast. TutorialStart places the
 * player, shows the synopsis canvas and gives the wake-up camera the view; OpeningCroutine then
 * waits for a dismissal, plays the wake-up animation, removes that camera, queues the first hint
 * lines and puts the player in play. Skip destroys the whole object instead. The skip flag links
 * the screen's button to the waiting coroutine, and _awake tells observers that the opening has
 * run to its end.
 */
#include "puzzles/Tutorial.h"

#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "player/VantorInputs.h"
#include "ui/StaticUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(Tutorial)

namespace {
constexpr float kSynopsisMinSeconds = 1.0f;  // game time before the synopsis can be dismissed
constexpr int kWakeUpPriority = 10;
constexpr float kLineSeconds = 7.0f;
constexpr float kOpeningVolume = 1.3f;  // × the volume setting
constexpr float kWakeUpVolume = 0.8f;
const char* const kSkipHint = " [E] Or [Click] is Skip.... ";

// Escape closes the synopsis like every other screen. The player's controller takes the key
// for itself while the player is out of play, so it is read from the action.
bool EscapePressed() {
    const InputAction* esc = World::Get().GetSubsystem<InputSystem>().Action("ESC");
    return esc && esc->WasPressedThisFrame();
}
}  // namespace

void Tutorial::Reflect(TypeBuilder<Tutorial>& t) {
    t.Field("SpawnPosition", &Tutorial::SpawnPosition)
        .Field("clip_WakeUp", &Tutorial::clip_WakeUp)
        .Field("canvas", &Tutorial::canvas)
        .Field("txt", &Tutorial::txt)
        .Field("_inputs", &Tutorial::_inputs)
        .Method("SkipButton", &Tutorial::SkipButton)
        .Method("Skip", &Tutorial::Skip);
}

void Tutorial::Awake() {
    FlowEvents& events = FlowEvents::Get();
    // Subscribed in Awake rather than Start, because the game may be started from another object's
    // Start, as TutorialStarter does.
    events.Action_TutorialStart.Add(this, &Tutorial::TutorialStart);
    events.Action_TutorialSkip.Add(this, &Tutorial::Skip);
    _source = GetComponent<AudioSource>();
}

void Tutorial::Start() { RequireReferences(this, {{"SpawnPosition", SpawnPosition}, {"canvas", canvas}, {"txt", txt}}); }

// Removed during the synopsis (a skip, a scene change): the pointer it showed goes away with it.
void Tutorial::OnDestroy() {
    // The opening clears this flag once it has hidden the pointer itself, so a later removal does
    // not hide a pointer that something else has shown.
    if (!_cursorShown) return;
    if (GameManager* gm = GameManager::Instance.get()) gm->CursorHide();
}

void Tutorial::TutorialStart() {
    Log::Info("Tutorial Start");
    if (PlayerEvent* player = PlayerEvent::instance.get()) {
        if (SpawnPosition) {
            // A player with a FirstPersonController is moved through it; the bare transform is set
            // only when there is none.
            if (auto* fpc = player->GetComponent<FirstPersonController>()) fpc->SetPosition(SpawnPosition->position());
            else player->transform()->SetPosition(SpawnPosition->position());
            player->SetRotation(SpawnPosition->rotation());
        }
    } else {
        Log::Warning("Tutorial :: 플레이어가 없어 시작 위치로 옮기지 않습니다.");
    }
    if (canvas) canvas->SetActive(true);
    VirtualCamera = GetComponentInChildren<exposure::VirtualCamera>(true);
    if (VirtualCamera) {
        VirtualCamera->priority = kWakeUpPriority;
        // The animator is looked for on the camera's own object. Without a camera the opening
        // still runs, and a null animator skips the wake-up wait.
        animator = VirtualCamera->GetComponent<Animator>();
    } else {
        Log::Warning("Tutorial :: 기상 카메라가 없습니다.");
    }
    StartCoroutine(OpeningCroutine());
}

Sequence Tutorial::OpeningCroutine() {
    LocalLanguageSetting& lang = LocalLanguageSetting::Instance();
    if (txt) txt->text = lang.GetLocalText("Story", "Synopsis") + "\n\n\n" + kSkipHint;
    // Cleared before the minimum wait, not after it, so a press of the button during that second
    // still counts and ends the synopsis at the first check. Escape is tested per frame, so a
    // press during that second is lost.
    skip = false;
    if (!_inputs) _inputs = FindObjectOfType<VantorInputs>();
    _waiting = true;
    co_await WaitForSeconds(kSynopsisMinSeconds);  // game time

    if (GameConfig::IsPc()) {
        if (GameManager* gm = GameManager::Instance.get()) gm->CursorShow();
        _cursorShown = true;
    }
    // May still be null if no VantorInputs was found; the button and Escape then remain as ways
    // out.
    Ref<VantorInputs> inputs = _inputs;
    co_await WaitUntil([this, inputs] { return skip || (inputs && inputs->funtion) || EscapePressed(); });  // checked every frame
    _waiting = false;

    // Consumes the key press that closed the synopsis, so it does not stay set for whatever reads
    // the flag next.
    if (inputs) inputs->funtion = false;
    RenderSettings::ambientLight = DataSet::Instance().Color_Evening;
    if (_cursorShown) {
        if (GameManager* gm = GameManager::Instance.get()) gm->CursorHide();
        _cursorShown = false;
    }
    Log::Warning("튜토리얼 대기 시간 종료");
    if (canvas) canvas->SetActive(false);
    // Read after the synopsis and used for both sounds: a setting of 0.5 gives 0.65 for the
    // opening and 0.4 for the wake-up clip.
    const float volume = DataSet::Instance().SettingValue.Volume;
    if (_source) {
        _source->volume = volume * kOpeningVolume;
        _source->Play();
    }
    // The wait below tests this reference each time, so it also ends when the animator is
    // destroyed or disabled, and the opening cannot hang on a missing camera.
    Ref<Animator> wake = animator;
    if (wake && wake->enabled()) {
        wake->Rebind();
        wake->SetTrigger("WakeUp");
        // The clip holds its last pose; once it has played through the player is up.
        co_await WaitUntil([wake] { return !wake || !wake->enabled() || wake->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1.0f; });
        if (!wake) Log::Warning("Tutorial :: 기상 카메라가 사라졌습니다.");
    }

    if (Ref<exposure::VirtualCamera> cam = VirtualCamera) {
        // Dropped from 10 to -1 before the destruction, so the camera gives up the view even while
        // it still exists.
        cam->priority = -1;
        Destroy(cam->gameObject());
    }
    if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) {
        for (const char* key : {"Tutorial1", "Tutorial2", "Tutorial3"}) lines->EnterLine(lang.GetLocalText("Main", key), kLineSeconds, false);
        lines->ShowLine();
    }
    if (_source && clip_WakeUp) _source->PlayOneShot(clip_WakeUp, volume * kWakeUpVolume);
    // Comes after the camera is gone and the lines are queued, so the player enters play with the
    // normal view. The _awake flag follows even when there is no player.
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->isDead = false;
    _awake = true;
}

// Started without the tutorial: the room's objects are not needed at all.
void Tutorial::Skip() { Destroy(gameObject()); }
