#include "scenes/SceneLoader.h"

#include "engine/scene/Engine.h"

using namespace exposure;

void SceneLoader::LoadLoaderScene(const std::string& _name, std::function<void()> _action) {
    ::SceneLoader::SceneName = _name;
    ::SceneLoader::SceneEndAction = std::move(_action);
    ::SceneLoader::SceneLoading = true;
    Log::Warning("씬을 불러오는 중.....");
    World& world = World::Get();
    // One shot: the handler removes itself once the target is live.
    auto handle = std::make_shared<ActionHandle>();
    *handle = world.sceneLoaded.Add([handle, &world](Scene&) {
        world.sceneLoaded.Remove(*handle);
        ::SceneLoader::SceneLoading = false;
        Time::timeScale = 1.0f;
        std::function<void()> action = std::move(::SceneLoader::SceneEndAction);
        ::SceneLoader::SceneEndAction = nullptr;
        if (action) action();
        Log::Info("씬을 로드에 성공했습니다. : {0}", ::SceneLoader::SceneName);
    });
    SceneManager::LoadScene(_name);
}
