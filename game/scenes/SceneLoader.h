#pragma once
// The one way the game changes scenes: switch to the loader scene, load the target behind its
// progress bar with activation held back, then activate it and run the end action the
// requester left. (The engine's scene-file reader is exposure::SceneLoader.)
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Text;
class Image;
class Animation;
class AsyncOperation;
}  // namespace exposure

// The one request in flight; a second request overwrites it (and its end action is lost).
struct SceneInformation {
    std::string SceneName;
    std::function<void()> SceneEndAction;
    // From the request until the target is active; the controller ignores escape meanwhile.
    bool SceneLoading = false;
};

class SceneLoader : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<SceneLoader>& t);

    // The loader scene and the scene every failed load returns to.
    static constexpr const char* kLoaderScene = "LoadScene";
    static constexpr const char* kTitleScene = "TitleScene";

    static void LoadLoaderScene(const std::string& _name, std::function<void()> _action);
    // Scene names match without regard to case ("titleScene" is the title).
    static bool SameScene(const std::string& a, const std::string& b);

    static inline SceneInformation sceneInformation;
    static inline std::string& SceneName = sceneInformation.SceneName;
    static inline std::function<void()>& SceneEndAction = sceneInformation.SceneEndAction;
    static inline bool& SceneLoading = sceneInformation.SceneLoading;
    // Set when a scene could not be loaded and the game went back to the title; the title
    // shows it once and clears it.
    static inline std::string failedScene;

    exposure::Ref<exposure::Text> txt_tip;
    exposure::Ref<exposure::Image> img_progress;
    exposure::Ref<exposure::Animation> anim_dot;  // optional

    void Start() override;
    exposure::Sequence SceneLoad();
    // The background load behind the bar, once it has started.
    const exposure::AsyncOperation* loading() const { return _loading.get(); }

private:
    void Fill(float amount);
    // Loads SceneName behind the bar up to held activation; false when the load failed.
    exposure::Sequence LoadHeld(std::shared_ptr<exposure::AsyncOperation> op);
    // Counts requests, so an end action that asks for the next change of scene is noticed.
    static inline unsigned _requests = 0;
    std::shared_ptr<exposure::AsyncOperation> _loading;
};
