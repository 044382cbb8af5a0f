// libFuzzer target for templates as scenes use them: any template text becomes Prefabs/Fuzz
// and is placed in a scene twice, once with overrides and a position, once bare under a
// parent, with another object pointing at it. After a line "---" the input may carry the list
// of overrides; a list that sets fields of the probe and of its child is used otherwise.
// Every template either builds or is refused with a SceneLoadError that says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SceneFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exposure;
    static SceneFuzzWorld setup("template");
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string overrides = R"([ {"type": "Probe", "m_Count": 2, "go_Target": "watcher"},
                                 {"type": "Probe", "child": "Child", "m_Text": "over"} ])";
    if (auto split = text.find("\n---\n"); split != std::string::npos) {
        overrides = text.substr(split + 5);
        text.resize(split);
    }
    std::ofstream(setup.content / "prefabs" / "Fuzz.json") << text;
    const std::string scene = R"({"objects": [
        {"id": "made", "name": "Made", "template": "Prefabs/Fuzz", "position": [1, 2, 3], "overrides": )" +
                              overrides + R"(},
        {"id": "watcher", "name": "Watcher", "components": [ {"type": "Probe", "go_Target": "made"} ]},
        {"name": "Holder", "children": [ {"template": "prefabs/fuzz"} ]} ]})";
    setup.BuildScene(scene);
    return 0;
}
