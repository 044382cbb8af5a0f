#include "core/GameManager.h"

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/EventManager.h"
#include "core/GameConfig.h"
#include "core/IntroSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "ghosts/Ghost.h"
#include "player/PlayerEvent.h"
#include "puzzles/Outro.h"
#include "puzzles/Tutorial.h"
#include "settings/LocalLanguageSetting.h"
#include "settings/Setting.h"
#include "ui/MobileControllerUI.h"
#include "ui/StaticUI.h"

using namespace exposure;

EXPOSURE_REGISTER(GameManager)

namespace {
// A stored clear time at or below this is not taken as a best time.
constexpr float kTrustedClearTimeSeconds = 300.0f;
}  // namespace

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
    t.Field("virtualCamera", &GameManager::virtualCamera)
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
void HideItemButtons() {
    if (GameConfig::IsPc()) return;
    if (auto* touch = CustomUI::UI::mobileControllerUI.get()) touch->AllDeactiveItem();
}

void SetPlayerOutOfPlay() {
    if (auto* player = PlayerEvent::instance.get()) player->isDead = true;
}
}  // namespace

void GameManager::Awake() {
    if (!Instance) Instance = this;
    GameStarted = false;
}

void GameManager::Start() { StartCoroutine(StartCroutine()); }

void GameManager::OnDestroy() {
    // The next game scene registers its own manager.
    if (GameManager* registered = Instance.get(); registered && registered != this) Destroy(registered);
    Instance = nullptr;
}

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
    if (tutorial) TutorialStart();
    else SkipTutorial();
}

void GameManager::TutorialStart() {
    SetPlayerOutOfPlay();
    DontUseCamera = DontUseFlashLight = DontUseGhostBall = DontUseGhostMeter = true;
    IntroSystem::Active = false;
    if (cs_Tutorial) cs_Tutorial->TutorialStart();
}

void GameManager::SkipTutorial() {
    // Items found in the tutorial are locked again: the mansion hands them out anew.
    SetPlayerOutOfPlay();
    DontUseCamera = DontUseFlashLight = DontUseGhostBall = DontUseGhostMeter = true;
    DataSet& data = DataSet::Instance();
    RenderSettings::ambientLight = data.GetDefaultColor();
    data.SettingValue.IntroClear = true;
    data.Save();

    if (auto* player = PlayerEvent::instance.get()) {
        Ref<PlayerEvent> who = player;
        player->PlayerFaint([who] {
            if (auto* lines = CustomUI::UI::staticUI.get()) {
                lines->EnterLine(LocalLanguageSetting::Instance().GetLocalText("Story", "Paint1"), 6.0f, false);
                lines->ShowLine();
            }
            if (PlayerEvent* p = who.get()) {
                p->camBattery = 100.0f;
                p->camPermanentDamage = 0.0f;
            }
        });
    }
    if (cs_Tutorial) cs_Tutorial->Skip();
    if (cs_IntroSystem) cs_IntroSystem->Skip();
    if (auto* audio = AudioManager::instance.get()) audio->PlayBGMSound("AmbientScary");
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
        if (auto* hub = EventManager::instance.get(); hub && hub->cs_Ghost) hub->cs_Ghost->AscensededSoul();
        return;
    }
    Log::Info("모든 영혼을 정화했습니다.");
    GameEnd();
}

void GameManager::GameEnd() {
    Log::Info("게임 엔딩");
    DataSet& data = DataSet::Instance();
    PlayerEvent* player = PlayerEvent::instance.get();
    int diff = data.SettingValue.CurrentDiff;
    if (!player) {
        // Without the play timer a clear time of 0 would replace any best time.
        Log::Error("플레이어가 없어 클리어 시간을 기록하지 않습니다.");
    } else if (diff < 0 || diff >= static_cast<int>(data.SettingValue.ClearTime.size())) {
        // A damaged difficulty must not write outside the table.
        Log::Error("난이도 {0}에 해당하는 클리어 시간 기록이 없습니다.", diff);
        data.Save();
    } else {
        const float newTime = player->Timer;
        float& stored = data.SettingValue.ClearTime[static_cast<size_t>(diff)];
        // Records of five minutes or less are not trusted as a best time, so any run replaces them.
        bool keep = stored > kTrustedClearTimeSeconds && stored < newTime;
        if (!keep) stored = newTime;
        data.Save();
    }

    DontMove = true;
    SetPlayerOutOfPlay();
    Time::timeScale = 1.0f;
    if (cs_Outro) {
        cs_Outro->gameObject()->SetActive(true);
        cs_Outro->OutroStart(nullptr);
    }
    if (auto* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("DeepAmbient", 1.2f, false);
    if (player) player->StopPlayerAnimation();
    PlayerEvent::Action_Init.Invoke();
}

void GameManager::FrozenOnGame(std::function<void()> action) {
    Time::timeScale = 0.0f;
    FrozenGame = true;
    // A screen opened on top of another keeps the first screen's close action.
    if (action) action_frozen = std::move(action);
}

void GameManager::FrozenOffGame() {
    Time::timeScale = 1.0f;
    FrozenGame = false;
    // Taken out before running, so an action that freezes again keeps its own close action.
    if (std::function<void()> action = std::move(action_frozen)) {
        action_frozen = nullptr;
        action();
    }
    action_frozen = nullptr;
    CursorHide();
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
