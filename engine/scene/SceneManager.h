#pragma once
// Switching scenes. Scene names match content/scenes/<Name>.json without regard to case.
#include <memory>
#include <string>

#include "Scene.h"

namespace exposure {

class World;

class AsyncOperation {
public:
    // 0..0.9 while loading; holds at 0.9 until activation is allowed; 1 when done.
    float progress() const { return _progress; }
    bool isDone() const { return _done; }
    bool failed() const { return _failed; }
    const std::string& error() const { return _error; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return _name; }

private:
    friend class World;
    std::string _name;
    float _progress = 0.0f;
    bool _done = false;
    bool _failed = false;
    std::string _error;
    struct Work;
    std::shared_ptr<Work> _work;
};

class SceneManager {
public:
    // Replaces the active scene at the end of the frame.
    static void LoadScene(const std::string& name);
    // Parses on a worker thread and builds on the main thread in slices.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static Scene& GetActiveScene();
    // The file of a scene name, or empty when no such scene exists.
    static std::string ScenePath(const std::string& name);
};

}  // namespace exposure
