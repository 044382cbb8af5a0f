// libFuzzer target for the scene and template reader: any scene text is either refused with a
// SceneLoadError that says why, or built into a scene, never a crash. An input may carry a
// template after a line "---"; it becomes Prefabs/Fuzz. The content folder also holds
// templates that include themselves, each other, and long chains, for scenes to use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SceneFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exposure;
    static SceneFuzzWorld setup("scene");
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string scene = text;
    if (auto split = text.find("\n---\n"); split != std::string::npos) {
        scene = text.substr(0, split);
        std::ofstream(setup.content / "prefabs" / "Fuzz.json") << text.substr(split + 5);
    } else {
        std::error_code ec;
        fs::remove(setup.content / "prefabs" / "Fuzz.json", ec);
    }
    setup.BuildScene(scene);
    return 0;
}
