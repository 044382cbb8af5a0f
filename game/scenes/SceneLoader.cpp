#include "scenes/SceneLoader.h"

#include <algorithm>
#include <cctype>

#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "core/Setting.h"
#include "engine/core/Random.h"
#include "engine/render/Animation.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Subsystem.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/Fade.h"

using namespace exposure;

EXPOSURE_REGISTER(SceneLoader)

namespace {
// The bar climbs at most this much per real second while the load runs, so the loader shows
// for a while even when the target is ready at once.
constexpr float kBarRate = 0.333f;
constexpr float kBarHeldAt = 0.89f;
constexpr float kBarFinishFrom = 0.9f;
constexpr float kRevealSeconds = 1.0f;
constexpr float kFinishSeconds = 1.0f;
const Color kRevealColour{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};

// A load that failed, said: its end action goes (its scene never came) and, unless it is the
// title that failed, the request turns to the title, which shows a notice for the place that was
// asked for. False when there is nothing left to go back to.
bool TurnToTitle(const std::string& name, const std::string& reason, bool titleFailed) {
    SceneInformation& info = ::SceneLoader::sceneInformation;
    Log::Error("씬을 불러오지 못했습니다 : {0} ({1})", name, reason);
    info.SceneEndAction = nullptr;
    if (titleFailed) return false;
    ::SceneLoader::failedScene = info.SceneName.empty() ? std::string(::SceneLoader::kTitleScene) : info.SceneName;
    info.SceneName = ::SceneLoader::kTitleScene;
    return true;
}

// A request is over, arrived or given up: the controller takes escape again (unless a newer
// request is on its way) and the game runs at full speed.
void EndRequest(bool newerRequest = false) {
    if (!newerRequest) ::SceneLoader::sceneInformation.SceneLoading = false;
    Time::timeScale = 1.0f;
}

// The switch to the loader scene itself is made in place; when its file is missing or damaged
// the request would stand for ever behind the requester's fade. This hears of it and goes to
// the title instead, or stays put, revealed, when the title cannot be loaded either.
class LoaderSceneWatch : public Subsystem {
public:
    using Subsystem::Subsystem;
    void OnSceneLoadFailed(const std::string& name, const std::string& reason) override {
        SceneInformation& info = ::SceneLoader::sceneInformation;
        if (!info.SceneLoading) return;
        const bool loader = ::SceneLoader::SameScene(name, ::SceneLoader::kLoaderScene);
        const bool title = _toTitle && ::SceneLoader::SameScene(name, ::SceneLoader::kTitleScene);
        if (!loader && !title) return;
        if (TurnToTitle(name, reason, !(loader && !_toTitle))) {
            // The request stands until the title is in.
            _toTitle = true;
            SceneManager::LoadScene(::SceneLoader::kTitleScene);
            return;
        }
        // Nothing to go to: the player stays where they were, with the screen shown again.
        ::SceneLoader::failedScene.clear();
        info = {};
        _toTitle = false;
        Fade::FadeSetting(false, kRevealSeconds, kBlack);
    }
    void OnSceneLoaded(Scene&) override {
        if (!_toTitle) return;
        _toTitle = false;
        EndRequest();  // as on any arrival through the loader
    }

private:
    bool _toTitle = false;  // the title was asked for in place of the loader
};
}  // namespace

bool SceneLoader::SameScene(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

void SceneLoader::Reflect(TypeBuilder<SceneLoader>& t) {
    t.Field("txt_tip", &SceneLoader::txt_tip)
        .Field("img_progress", &SceneLoader::img_progress)
        .Field("anim_dot", &SceneLoader::anim_dot);
}

void SceneLoader::LoadLoaderScene(const std::string& _name, std::function<void()> _action) {
    World::Get().GetSubsystem<LoaderSceneWatch>();
    sceneInformation.SceneName = _name;
    sceneInformation.SceneEndAction = std::move(_action);
    sceneInformation.SceneLoading = true;
    ++_requests;
    // Last: a loader scene that is not there is reported (and fallen back from) at once.
    SceneManager::LoadScene(kLoaderScene);
}

void SceneLoader::Start() {
    RequireReferences(this, {{"txt_tip", txt_tip}, {"img_progress", img_progress}});
    DontDestroyOnLoad(gameObject());
    StartCoroutine(SceneLoad());
    Setting::Action_SoundChanger().Clear();
    Log::Warning("씬이 전환되어 사운드 체인저를 비워줬음");
}

void SceneLoader::Fill(float amount) {
    if (img_progress) img_progress->fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

Sequence SceneLoader::LoadHeld(std::shared_ptr<AsyncOperation> op) {
    op->allowSceneActivation = false;
    float shown = 0.0f;
    Fill(shown);
    while (shown < kBarHeldAt && !op->failed()) {
        // The bar never runs ahead of the real load.
        if (shown <= op->progress()) {
            shown += kBarRate * Time::unscaledDeltaTime;
            Fill(shown);
        }
        co_await NextFrame();
    }
}

Sequence SceneLoader::SceneLoad() {
    Log::Warning("씬을 불러오는 중.....");
    Fade::FadeSetting(false, kRevealSeconds, kRevealColour);
    co_await WaitUntil([] { return Fade::b_faded; });

    if (txt_tip)
        txt_tip->text = LocalLanguageSetting::Instance().GetLocalText("Tip", fmt::format("Loading{0}", Random::Range(1, 3)));
    if (anim_dot) anim_dot->Play();

    // Opened on its own (a test, --scene LoadScene), the loader has only the title to go to.
    if (sceneInformation.SceneName.empty()) sceneInformation.SceneName = kTitleScene;
    std::shared_ptr<AsyncOperation> op;
    for (;;) {
        op = SceneManager::LoadSceneAsync(sceneInformation.SceneName);
        _loading = op;
        Coroutine held = StartCoroutine(LoadHeld(op));
        co_await held;
        if (!op->failed()) break;
        // A missing or damaged scene: back to the title with a notice rather than a loader that
        // never ends. The title itself failing leaves nothing to go back to.
        if (!TurnToTitle(sceneInformation.SceneName, op->error(), SameScene(sceneInformation.SceneName, kTitleScene))) {
            EndRequest();
            Destroy(gameObject());
            co_return;
        }
    }

    for (float elapsed = 0.0f; elapsed < kFinishSeconds;) {
        elapsed += Time::unscaledDeltaTime;
        Fill(kBarFinishFrom + (1.0f - kBarFinishFrom) * std::min(elapsed / kFinishSeconds, 1.0f));
        co_await NextFrame();
    }

    op->allowSceneActivation = true;
    while (!op->isDone()) {
        Log::Info("맵을 불러오고 있습니다.");
        co_await NextFrame();
    }

    Fade::FadeSetting(false, kRevealSeconds, kRevealColour);
    const std::string arrived = sceneInformation.SceneName;
    const unsigned request = _requests;
    // Taken first: the action may itself request the next change of scene.
    if (std::function<void()> action = std::move(sceneInformation.SceneEndAction)) {
        sceneInformation.SceneEndAction = nullptr;
        action();
    }
    Log::Info("씬을 로드에 성공했습니다. : {0}", arrived);
    // A change of scene asked for meanwhile is still loading: it keeps the flag.
    EndRequest(_requests != request);
    Destroy(gameObject());
}
