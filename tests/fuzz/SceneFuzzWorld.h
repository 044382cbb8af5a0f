#pragma once
// The world the scene and template targets build into: a content folder of their own with
// the shipped layers and a few templates that include themselves, each other, and long
// chains, and a component with a field of every kind a scene can set.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace fuzz_scene {

enum class Mood { Calm, Uneasy };
EXPOSURE_ENUM(Mood, "Calm", "Uneasy")

struct Probe : exposure::Behaviour {
    static void Reflect(exposure::TypeBuilder<Probe>& t) {
        t.Field("m_Count", &Probe::m_Count)
            .Field("m_Byte", &Probe::m_Byte)
            .Field("m_Speed", &Probe::m_Speed)
            .Field("m_Text", &Probe::m_Text)
            .Field("m_List", &Probe::m_List)
            .Field("m_Mask", &Probe::m_Mask)
            .Field("m_Mood", &Probe::m_Mood)
            .Field("m_Offset", &Probe::m_Offset)
            .Field("m_Tint", &Probe::m_Tint)
            .Field("go_Target", &Probe::go_Target);
    }
    int m_Count = 0;
    uint8_t m_Byte = 0;
    float m_Speed = 0;
    std::string m_Text;
    std::vector<int> m_List;
    exposure::LayerMask m_Mask;
    Mood m_Mood = Mood::Calm;
    exposure::Vector3 m_Offset;
    exposure::Color m_Tint;
    exposure::Ref<exposure::GameObject> go_Target;
};

}  // namespace fuzz_scene

EXPOSURE_REGISTER(fuzz_scene::Probe)

namespace {

namespace fs = std::filesystem;

std::string Chain(int levels, const std::string& leafTemplate) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"name": "L", "children": [)";
    s += leafTemplate.empty() ? "{}" : R"({"template": ")" + leafTemplate + R"("})";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
}

struct SceneFuzzWorld {
    fs::path content;
    exposure::World* world = nullptr;

    explicit SceneFuzzWorld(const std::string& name) {
        exposure::Log::SetConsole(false);
        content = fs::temp_directory_path() / ("exposure-fuzz-" + name + "-" + std::to_string(::getpid()));
        fs::create_directories(content / "prefabs");
        std::error_code ec;
        fs::copy_file(exposure::Paths::ContentRoot() / "layers.json", content / "layers.json",
                      fs::copy_options::overwrite_existing, ec);
        auto put = [&](const std::string& name, const std::string& object) {
            std::ofstream(content / "prefabs" / (name + ".json")) << R"({"object": )" << object << "}";
        };
        put("Leaf", R"({"name": "Leaf", "components": [ {"type": "Probe", "m_Count": 1} ]})");
        put("Self", R"({"name": "Self", "children": [ {"template": "Prefabs/Self"} ]})");
        put("A", R"({"name": "A", "children": [ {"template": "Prefabs/B"} ]})");
        put("B", R"({"name": "B", "children": [ {"template": "prefabs/A"} ]})");
        put("Chain0", Chain(120, "Prefabs/Chain1"));
        put("Chain1", Chain(120, "Prefabs/Chain2"));
        put("Chain2", Chain(120, ""));
        exposure::Paths::SetContentRoot(content);
        exposure::WorldOptions o;
        o.headless = true;
        o.options.Set("headless", "1");
        o.options.Set("data-dir", (content / "data").string());
        world = new exposure::World(std::move(o));  // lives as long as the process
    }

    // Builds the scene text afresh (templates re-read): it is built, or refused with a
    // SceneLoadError that says why.
    void BuildScene(const std::string& scene) {
        using namespace exposure;
        Resources::ClearCache();
        try {
            ParsedFile file = SceneLoader::ParseText(scene, "fuzz.json");
            auto built = SceneLoader::Build(*world, "Fuzz", file);
            if (!built) std::abort();
        } catch (const SceneLoadError& e) {
            if (std::string(e.what()).empty()) std::abort();  // a refusal always says why
        }
    }
};

}  // namespace

