#pragma once
// The one way the game changes scenes. For now it loads the target at the end of the frame
// and runs the end action once that scene has woken; the loader scene with its progress bar
// comes with the scene loading work. (The engine's scene-file reader is exposure::SceneLoader.)
#include <functional>
#include <string>

class SceneLoader {
public:
    static void LoadLoaderScene(const std::string& _name, std::function<void()> _action);

    static inline std::string SceneName;
    static inline std::function<void()> SceneEndAction;
    static inline bool SceneLoading = false;
};
