#include "flow/GameManager.h"

#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/LocalLanguageSetting.h"
#include "core/Setting.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "flow/IntroSystem.h"

using namespace exposure;

EXPOSURE_REGISTER(GameManager)

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
    t.Field("DontUseCamera", &GameManager::DontUseCamera)
        .Field("DontUseFlashLight", &GameManager::DontUseFlashLight)
        .Field("DontUseGhostBall", &GameManager::DontUseGhostBall)
        .Field("DontUseGhostMeter", &GameManager::DontUseGhostMeter)
        .Field("virtualCamera", &GameManager::virtualCamera)
        .Field("cs_Tutorial", &GameManager::cs_Tutorial)
        .Field("cs_IntroSystem", &GameManager::cs_IntroSystem)
        .Field("cs_Outro", &GameManager::cs_Outro)
        .Method("GameStart", &GameManager::GameStart)
        .Method("SkipTutorial", &GameManager::SkipTutorial)
        .Method("SetIntroStep", &GameManager::SetIntroStep)
        .Method("FrozenOffGame", &GameManager::FrozenOffGame)
        .Method("CursorShow", &GameManager::CursorShow)
        .Method("CursorHide", &GameManager::CursorHide)
        .Method("CameraChange", &GameManager::CameraChange);
}

namespace {
// The wake-up line after fainting into the main game.
constexpr float kWakeLineSeconds = 6.0f;
constexpr float kClearTimeTrustSeconds = 300.0f;  // shorter records are not taken as a best time
constexpr float kDeepAmbientVolume = 1.2f;

void HideItemButtons() {
    if (GameConfig::IsPc()) return;
    FlowEvents::Get().Action_HideItemButtons.Invoke();
}

void SetPlayerOutOfPlay() { FlowEvents::Get().Action_PlayerOutOfPlay.Invoke(); }
}  // namespace

void GameManager::Awake() {
    SingletonBehaviour::Awake();
    GameStarted = false;
    // The intro's end starts the main game (only for the registered manager).
    if (isRegistered()) FlowEvents::Get().Action_IntroEnd.Add(this, &GameManager::SkipTutorial);
}

void GameManager::Start() {
    SingletonBehaviour::Start();
    StartCoroutine(StartCroutine());
}

void GameManager::OnDestroy() { SingletonBehaviour::OnDestroy(); }

Sequence GameManager::StartCroutine() {
    if (auto* hub = EventManager::instance.get()) {
        // Ghost, souls and black ghost stay off until the library event wakes them.
        hub->DeactiveSouls();
        _allSoulsCount = hub->GetActivationSouls();
    }
    Log::Warning("현재 존재하는 영혼의 수 : {}", _allSoulsCount);
    HideItemButtons();
    co_await NextFrame();
    Setting::LoadInitializeSetting();
    CursorHide();
    if (cs_Outro) cs_Outro->gameObject()->SetActive(false);
}

void GameManager::GameStart(bool tutorial) {
    FlowEvents::Get().Action_GameStart.Invoke(tutorial);
    if (tutorial) TutorialStart();
    else SkipTutorial();
}

void GameManager::TutorialStart() {
    SetPlayerOutOfPlay();
    DontUseCamera = DontUseFlashLight = DontUseGhostBall = DontUseGhostMeter = true;
    IntroSystem::Active = false;
    // Switched on first, so a tutorial that was off since the load is awake to hear it.
    if (cs_Tutorial) cs_Tutorial->gameObject()->SetActive(true);
    FlowEvents& events = FlowEvents::Get();
    // With no tutorial in the scene nothing would ever let the player back into play.
    if (events.Action_TutorialStart.empty()) {
        Log::Warning("GameManager :: 튜토리얼이 없어 바로 본 게임을 시작합니다.");
        SkipTutorial();
        return;
    }
    events.Action_TutorialStart.Invoke();
}

void GameManager::SkipTutorial() {
    // Items found in the tutorial are locked again: the mansion hands them out anew.
    SetPlayerOutOfPlay();
    DontUseCamera = DontUseFlashLight = DontUseGhostBall = DontUseGhostMeter = true;
    DataSet& data = DataSet::Instance();
    RenderSettings::ambientLight = data.GetDefaultColor();
    data.SettingValue.IntroClear = true;
    data.Save();

    // The player wakes to a line and a camera battery as good as new.
    FlowEvents& events = FlowEvents::Get();
    // No player awake to faint: nobody wakes to the line or the fresh battery.
    if (events.Action_PlayerFaint.empty()) Log::Warning("GameManager :: 기절시킬 플레이어가 없습니다.");
    events.Action_PlayerFaint.Invoke([] {
        FlowEvents& woke = FlowEvents::Get();
        woke.Action_ShowLine.Invoke(LocalLanguageSetting::Instance().GetLocalText("Story", "Paint1"), kWakeLineSeconds);
        woke.Action_CameraBatteryRestore.Invoke();
    });
    if (cs_Tutorial) cs_Tutorial->gameObject()->SetActive(true);
    events.Action_TutorialSkip.Invoke();
    if (cs_IntroSystem) cs_IntroSystem->Skip();
    events.Action_PlayBGM.Invoke("AmbientScary");
    HideItemButtons();
    GameStarted = true;
}

void GameManager::SetIntroStep(int step) {
    if (!cs_IntroSystem) return;
    cs_IntroSystem->gameObject()->SetActive(true);
    cs_IntroSystem->IntroStep(step);
}

void GameManager::Ascention() {
    ++_ascendedSoul;
    if (_ascendedSoul < _allSoulsCount) {
        // From half of the souls on, every ascension pokes the black ghost; the hub ignores repeats.
        if (_ascendedSoul >= _allSoulsCount / 2) {
            Log::Info("영혼 절반을 정화했습니다. 검은 악귀를 활성화 합니다.");
            if (auto* hub = EventManager::instance.get()) hub->ActiveGhostBlack();
        }
        FlowEvents::Get().Action_SoulAscended.Invoke();
        return;
    }
    Log::Info("모든 영혼을 정화했습니다.");
    GameEnd();
}

void GameManager::GameEnd() {
    Log::Info("게임 엔딩");
    FlowEvents& events = FlowEvents::Get();
    PlayTimerQuery timer;
    events.Action_QueryPlayTimer.Invoke(timer);
    DataSet& data = DataSet::Instance();
    int diff = data.SettingValue.CurrentDiff;
    if (!timer.answered) {
        // Without a player there is no play time: storing 0 would wipe a best time.
        Log::Error("플레이어가 없어 클리어 시간을 기록하지 않습니다.");
    } else if (diff < 0 || diff >= static_cast<int>(data.SettingValue.ClearTime.size())) {
        Log::Error("난이도 {0}에 해당하는 클리어 시간 기록이 없습니다.", diff);
    } else {
        float& stored = data.SettingValue.ClearTime[static_cast<size_t>(diff)];
        // Records of 300 s or less are not trusted as a best time, so any run replaces them.
        bool keep = stored > kClearTimeTrustSeconds && stored < timer.seconds;
        if (!keep) stored = timer.seconds;
        data.Save();
    }

    DontMove = true;
    SetPlayerOutOfPlay();
    Time::timeScale = 1.0f;
    // Switched on first, so an outro that was off since the start is awake to hear the end.
    if (cs_Outro) cs_Outro->gameObject()->SetActive(true);
    events.Action_GameEnd.Invoke();  // the outro starts
    events.Action_PlayEffect.Invoke("DeepAmbient", kDeepAmbientVolume, false);
    events.Action_PlayerStop.Invoke();  // animations stopped, equipment and HUD reset
}

void GameManager::FrozenOnGame(std::function<void()> action) {
    Time::timeScale = 0.0f;
    FrozenGame = true;
    // A new close action replaces the stored one; an empty one keeps it (a screen opened on top
    // of another without its own close action).
    if (action) action_frozen = std::move(action);
}

void GameManager::FrozenOffGame() {
    Time::timeScale = 1.0f;
    FrozenGame = false;
    // Taken out before it runs: an action that freezes again (a panel opening another panel)
    // stores the new panel's close action, which must survive.
    std::function<void()> action = std::move(action_frozen);
    action_frozen = nullptr;
    if (action) action();
    // A panel opened by the action shows its own cursor.
    if (!FrozenGame) CursorHide();
}

void GameManager::CursorShow() {
    Cursor::visible = true;
    Cursor::lockState = CursorLockMode::Confined;
}

void GameManager::CursorHide() {
    Cursor::visible = false;
    Cursor::lockState = CursorLockMode::Locked;
}

int GameManager::CountingChance() { return --_remainChance; }

float GameManager::GetRemainSoulsRatio() const {
    // No souls counted (yet): nothing remains.
    if (_allSoulsCount == 0) return 0.0f;
    return static_cast<float>(_allSoulsCount - _ascendedSoul) / static_cast<float>(_allSoulsCount);
}

void GameManager::CameraChange(int num) {
    if (virtualCamera.empty()) {
        Log::Error("변경을 위한 가상 카메라가 없습니다.");
        return;
    }
    int count = static_cast<int>(virtualCamera.size());
    // List order is the fallback order; the chosen one goes on top.
    for (int i = 0; i < count; ++i)
        if (VirtualCamera* cam = virtualCamera[static_cast<size_t>(i)].get()) cam->priority = count - i;
    if (num >= 0 && num < count)
        if (VirtualCamera* cam = virtualCamera[static_cast<size_t>(num)].get()) cam->priority = count + 1;
}
