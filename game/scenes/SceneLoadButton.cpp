/*
 * Turns a click into a change of scene followed by the start of the game. OnClick decides whether
 * an advertisement comes first, SceneLoad fades out and hands the loader an end action, and that
 * action calls Enter once the target has arrived. Enter is static, so it works after the button
 * has been destroyed with its scene.
 */
#include "scenes/SceneLoadButton.h"

#include "core/GameConfig.h"
#include "flow/GameManager.h"
#include "online/GoogleManager.h"
#include "scenes/SceneLoader.h"
#include "ui/Fade.h"
#include "engine/ui/Selectable.h"

using namespace exposure;

EXPOSURE_REGISTER(SceneLoadButton)

namespace {
constexpr float kFadeOutSeconds = 1.0f;
}  // namespace

void SceneLoadButton::Reflect(TypeBuilder<SceneLoadButton>& t) {
    t.Field("LoadSceneName", &SceneLoadButton::LoadSceneName)
        .Field("Tutorial", &SceneLoadButton::Tutorial)
        .Field("isAd", &SceneLoadButton::isAd)
        .Field("button", &SceneLoadButton::button);
    t.Method("SceneLoad", &SceneLoadButton::SceneLoad).Method("EnterTheMain", &SceneLoadButton::EnterTheMain);
}

void SceneLoadButton::Start() {
    if (!button) button = GetComponent<Button>();
    if (button) button->onClick.AddListener(this, &SceneLoadButton::OnClick);
}

void SceneLoadButton::OnClick() {
    // The advertisement needs both a platform other than PC and isAd; otherwise loading begins
    // directly.
    if (GameConfig::IsPc() || !isAd) {
        SceneLoad();
        return;
    }
    // A title without the online services still starts the game.
    if (!GoogleManager::instance) {
        Log::Warning("GoogleManager 가 없어 광고 없이 시작합니다.");
        SceneLoad();
        return;
    }
    // The advertisement may end after the button is gone; the reference is then empty and nothing
    // is loaded.
    Ref<SceneLoadButton> self(this);
    GoogleManager::instance->ShowAd([self] {
        if (self) self->SceneLoad();
    });
}

void SceneLoadButton::SceneLoad() {
    Fade::FadeSetting(true, kFadeOutSeconds, Color(0, 0, 0, 1));
    // The button is gone with the title by the time the game scene is active: the action keeps
    // its own copy of what it needs.
    const std::string name = LoadSceneName;
    const bool tutorial = Tutorial;
    SceneLoader::LoadLoaderScene(name, [name, tutorial] { Enter(name, tutorial); });
}

// Starts the game without loading anything, so the game scene's GameManager must already exist.
void SceneLoadButton::EnterTheMain() { Enter(LoadSceneName, Tutorial); }

void SceneLoadButton::Enter(const std::string& name, bool tutorial) {
    // Other scenes are loaded without starting a game. The comparison ignores case, so "main"
    // counts too.
    if (!SceneLoader::SameScene(name, "Main")) return;
    if (!GameManager::Instance) {
        Log::Error("SceneLoadButton : GameManager 가 없어 게임을 시작할 수 없습니다.");
        return;
    }
    GameManager::Instance->GameStart(tutorial);
}
