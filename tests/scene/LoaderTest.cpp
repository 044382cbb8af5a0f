/*
 * Loads scenes and templates from JSON text into live objects and checks both what a sound file
 * yields and how a damaged one is refused. The small component types below describe their fields
 * through Reflect and are registered by name, which lets the loader fill them from JSON keys.
 * Tests feed text to a TestWorld and then search the scene for the result, or catch the
 * SceneLoadError and look for a piece of its message. For templates, TemplateFolder points the
 * content root at a temporary folder, so the files named in a test are the ones loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/Paths.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/SceneLoader.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace loader_test {

enum class Mood { Calm, Uneasy, Terrified };
// The macro sees just the strings, so they must stay in the order of the enumerators; with the
// second and third swapped, "Terrified" would load as Uneasy.
EXPOSURE_ENUM(Mood, "Calm", "Uneasy", "Terrified")

struct Step {
    // A plain struct, not a component: it needs no registration of its own and is reached through
    // Config's list, which is why its errors read "Config.m_Steps[0].delay".
    static void Reflect(TypeBuilder<Step>& t) { t.Field("delay", &Step::delay).Field("target", &Step::target); }
    float delay = 0;
    Ref<GameObject> target;
};

struct Lamp : Behaviour {
    static void Reflect(TypeBuilder<Lamp>& t) { t.Field("m_Intensity", &Lamp::m_Intensity); }
    float m_Intensity = 1;
};

struct Config : Behaviour {
    // The strings are the JSON keys. A key in the file that no Field call names is an error, not
    // ignored, so a new member has to be added here before a scene can set it.
    static void Reflect(TypeBuilder<Config>& t) {
        t.Field("m_Speed", &Config::m_Speed)
            .Field("m_Count", &Config::m_Count)
            .Field("m_On", &Config::m_On)
            .Field("m_Text", &Config::m_Text)
            .Field("m_Offset", &Config::m_Offset)
            .Field("m_Tint", &Config::m_Tint)
            .Field("m_Mood", &Config::m_Mood)
            .Field("m_Mask", &Config::m_Mask)
            .Field("m_Weights", &Config::m_Weights)
            .Field("m_Steps", &Config::m_Steps)
            .Field("go_Target", &Config::go_Target)
            .Field("tf_Anchor", &Config::tf_Anchor)
            .Field("cs_Lamp", &Config::cs_Lamp);
    }
    float m_Speed = 0;
    int m_Count = 0;
    bool m_On = false;
    std::string m_Text;
    Vector3 m_Offset;
    Color m_Tint;
    Mood m_Mood = Mood::Calm;
    LayerMask m_Mask;
    std::vector<float> m_Weights;
    std::vector<Step> m_Steps;
    Ref<GameObject> go_Target;
    Ref<Transform> tf_Anchor;
    Ref<Lamp> cs_Lamp;
};

struct Gauge : Behaviour {
    static void Reflect(TypeBuilder<Gauge>& t) { t.Field("m_Level", &Gauge::m_Level).Field("m_Big", &Gauge::m_Big); }
    uint8_t m_Level = 0;
    int64_t m_Big = 0;
};

struct Special : Config {
    // Base pulls in the fields of Config; without it, keys such as m_Speed in the scene below
    // would be unknown to Special.
    static void Reflect(TypeBuilder<Special>& t) { t.Base<Config>().Field("m_Extra", &Special::m_Extra); }
    int m_Extra = 0;
};

}  // namespace loader_test

EXPOSURE_REGISTER(loader_test::Lamp)
EXPOSURE_REGISTER(loader_test::Config)
EXPOSURE_REGISTER(loader_test::Special)
EXPOSURE_REGISTER(loader_test::Gauge)

using namespace loader_test;

namespace {
// References come in two forms: "hall" is an object's id, while "Hall/Lamp" is a path of object
// names. Anchor is inactive and Brain's component disabled, so the scene also shows that neither
// state keeps a reference or a field from being filled.
const char* kGoodScene = R"({
  "settings": { "ambient": [0.1, 0.1, 0.1] },
  "objects": [
    { "id": "hall", "name": "Hall", "tag": "Player", "layer": "UI", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "children": [
        { "name": "Lamp", "components": [ { "type": "Lamp", "m_Intensity": 2.5 } ] },
        { "name": "Anchor", "active": false }
      ] },
    { "name": "Brain", "components": [ { "type": "Special", "enabled": false, "m_Extra": 7,
        "m_Speed": 1.5, "m_Count": 3, "m_On": true, "m_Text": "울음소리", "m_Offset": [0, 1, 0],
        "m_Tint": "#ff8000", "m_Mood": "Terrified", "m_Mask": ["Default", "UI"], "m_Weights": [0.25, 0.75],
        "m_Steps": [ { "delay": 1, "target": "hall" }, { "delay": 2, "target": "Hall/Lamp" } ],
        "go_Target": "hall", "tf_Anchor": "Hall/Anchor", "cs_Lamp": "Hall/Lamp" } ] }
  ]
})";
}  // namespace

TEST(Loader, ReadsEveryValueKindAndResolvesReferences) {
    TestWorld tw;
    Scene& s = tw.LoadSceneText(kGoodScene);
    EXPECT_EQ(s.GetRootGameObjects().size(), 2u);
    EXPECT_NE(s.settingsJson().find("ambient"), std::string::npos);
    GameObject* hall = GameObject::Find("Hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->tag(), "Player");
    // The name "UI" stands for layer 5 in the layer table; the mask further down therefore becomes
    // bit 0 plus bit 5, which is 33.
    EXPECT_EQ(hall->layer(), 5);
    EXPECT_TRUE(hall->transform()->position() == Vector3(1, 2, 3));
    auto* sp = FindObjectOfType<Special>();
    ASSERT_NE(sp, nullptr);
    EXPECT_FALSE(sp->enabled());
    EXPECT_EQ(sp->m_Extra, 7);
    EXPECT_EQ(sp->m_Speed, 1.5f);
    EXPECT_EQ(sp->m_Count, 3);
    EXPECT_TRUE(sp->m_On);
    EXPECT_EQ(sp->m_Text, "울음소리");
    // Hex 80 is 128 of 255, and a colour written with six digits gets full alpha.
    EXPECT_TRUE(sp->m_Tint == Color(1, 128.0f / 255.0f, 0, 1));
    EXPECT_EQ(sp->m_Mood, Mood::Terrified);
    EXPECT_EQ(sp->m_Mask.value, (1 << 0) | (1 << 5));
    EXPECT_EQ(sp->m_Weights, (std::vector<float>{0.25f, 0.75f}));
    ASSERT_EQ(sp->m_Steps.size(), 2u);
    EXPECT_EQ(sp->m_Steps[0].target.get(), hall);
    EXPECT_EQ(sp->m_Steps[1].target->name(), "Lamp");
    EXPECT_EQ(sp->go_Target.get(), hall);
    EXPECT_EQ(sp->tf_Anchor->gameObject()->name(), "Anchor");
    ASSERT_TRUE(sp->cs_Lamp);
    EXPECT_EQ(sp->cs_Lamp->m_Intensity, 2.5f);
}

TEST(Loader, DamagedFilesNameFileObjectAndFieldAndLoadNothing) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"objects": [ {"name": "A", } ]})", "Bad.json:1:"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Ghostly"} ]} ]})",
         "Bad.json: object 'A': Ghostly: unknown component type 'Ghostly'"},
        {R"({"objects": [ {"name": "A", "children": [ {"name": "B", "components": [ {"type": "Lamp", "m_Glow": 1} ]} ]} ]})",
         "Bad.json: object 'A/B': Lamp.m_Glow: unknown field"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Config", "m_Speed": "fast"} ]} ]})",
         "object 'A': Config.m_Speed: expected a number, found text"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Config", "go_Target": "nowhere"} ]} ]})",
         "object 'A': Config.go_Target: dangling reference 'nowhere'"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Config", "cs_Lamp": "A"} ]} ]})",
         "Config.cs_Lamp: reference 'A': object 'A' has no"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Config", "m_Mood": "Happy"} ]} ]})",
         "unknown value 'Happy' (one of: Calm, Uneasy, Terrified)"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Config", "m_Steps": [ {"delay": true} ]} ]} ]})",
         "Config.m_Steps[0].delay: expected a number, found a boolean"},
        {R"({"objects": [ {"name": "A", "tag": "Ghost"} ]})", "unknown tag 'Ghost'"},
        {R"({"objects": [ {"name": "A", "colour": 1} ]})", "unknown key 'colour'"},
        {R"({"objects": {}})", "\"objects\" must be a list"},
        {R"({"objects": [ {"name": "A", "position": [1e99999, 0, 0]} ]})", "Bad.json:1:42: number overflow parsing '1e99999'"},
    };
    for (const auto& c : cases) {
        TestWorld tw;
        tw.Create("Survivor");
        try {
            tw.LoadSceneText(c.json, "Bad");
            ADD_FAILURE() << "loaded: " << c.json;
        } catch (const SceneLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The failed load left the current scene alone.
        EXPECT_NE(GameObject::Find("Survivor"), nullptr);
        // Object A is sound in several cases and only its component is bad, so finding it here
        // would mean a half-loaded scene.
        EXPECT_EQ(GameObject::Find("A"), nullptr);
    }
}

TEST(Loader, InstantiateClonesWithInternalReferencesRemapped) {
    TestWorld tw;
    tw.LoadSceneText(kGoodScene);
    GameObject* hall = GameObject::Find("Hall");
    auto* brain = FindObjectOfType<Special>();
    // Moves Brain inside the tree to be cloned. References are remapped when their target is
    // cloned too, and here the hall, its Lamp and its Anchor all are.
    brain->transform()->SetParent(hall->transform());
    brain->go_Target = hall;
    GameObject* copy = Instantiate(hall);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Hall(Clone)");
    auto* copied = copy->GetComponentInChildren<Special>(true);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, brain);
    EXPECT_EQ(copied->go_Target.get(), copy);  // points into the clone
    EXPECT_EQ(copied->m_Text, "울음소리");
    EXPECT_NE(copied->cs_Lamp.get(), brain->cs_Lamp.get());
    EXPECT_EQ(copied->cs_Lamp->gameObject()->transform()->parent(), copy->transform());
}

TEST(Loader, TemplatesInstantiateByResourcePath) {
    TestWorld tw;
    auto t = Resources::Load("Prefabs/CoreDemoSpark");
    ASSERT_NE(t, nullptr);
    GameObject* a = Instantiate(*t, Vector3(1, 0, 0), Quaternion::identity());
    GameObject* b = Instantiate(*t);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->transform()->position() == Vector3(1, 0, 0));
    // A missing template gives null and a log line rather than an exception, so callers have to
    // test the pointer.
    EXPECT_EQ(Resources::Load("Prefabs/Missing"), nullptr);
    EXPECT_TRUE(tw.log().Contains("template 'Prefabs/Missing' not found"));
}

TEST(SceneManager, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    TestWorld tw;
    GameObject* keeper = tw.Create("Keeper");
    DontDestroyOnLoad(keeper);
    tw.Create("Temporary");
    auto op = SceneManager::LoadSceneAsync("coredemo");  // any letter case
    // Set before the first step, as a finished load would otherwise activate the scene during one
    // of the steps below.
    op->allowSceneActivation = false;
    for (int i = 0; i < 10; ++i) tw.Step();
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(GameObject::Find("Temporary"), nullptr);
    op->allowSceneActivation = true;
    tw.Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "CoreDemo");
    EXPECT_EQ(GameObject::Find("Temporary"), nullptr);
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);  // survives the change

    auto bad = SceneManager::LoadSceneAsync("NoSuchScene");
    // Fails at the call itself, with no step in between, and counts as done, so waiting on isDone
    // alone does not tell success from failure.
    EXPECT_TRUE(bad->isDone());
    EXPECT_TRUE(bad->failed());
    EXPECT_TRUE(tw.log().Contains("Scene 'NoSuchScene' couldn't be loaded"));
}

namespace {

// A content folder of the test's own with the given template files (and the real layer table),
// in force while it lives.
struct TemplateFolder {
    std::filesystem::path root;
    explicit TemplateFolder(const std::vector<std::pair<std::string, std::string>>& templates) {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("exposure-templates-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(root / "prefabs");
        // Has to come before SetContentRoot, since ContentRoot() must still name the folder to
        // copy from.
        std::filesystem::copy_file(Paths::ContentRoot() / "layers.json", root / "layers.json");
        for (const auto& [name, json] : templates) std::ofstream(root / "prefabs" / (name + ".json")) << json;
        Paths::SetContentRoot(root);
        // Templates cached from the previous root would otherwise answer for files of the same
        // name here.
        Resources::ClearCache();
    }
    ~TemplateFolder() {
        // No earlier root is remembered, so two of these must not be alive at once: the first to
        // go would end the other's root as well.
        Paths::SetContentRoot({});
        Resources::ClearCache();
        std::error_code ec;
        // The overload with an error code reports trouble without throwing, which in a destructor
        // would end the process.
        std::filesystem::remove_all(root, ec);
    }
};

// `levels` objects each the only child of the one before; the innermost uses `leafTemplate`.
std::string Chain(int levels, const std::string& leafTemplate = "") {
    // Chain(2) gives L holding L holding {}, so the result is one object deeper than levels. With
    // a leafTemplate that innermost object is the template's root, which is how chains in several
    // files join.
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"name": "L", "children": [)";
    s += leafTemplate.empty() ? "{}" : R"({"template": ")" + leafTemplate + R"("})";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
}

// Turns a refused load into its message and a good one into "(loaded)". Other exception types are
// not caught here and fail the test.
std::string LoadError(TestWorld& tw, const std::string& json, const std::string& name = "Bad") {
    try {
        tw.LoadSceneText(json, name);
    } catch (const SceneLoadError& e) {
        return e.what();
    }
    return "(loaded)";
}

}  // namespace

TEST(Loader, TemplatesThatIncludeThemselvesAreRefusedWithTheChain) {
    TemplateFolder folder({
        {"Self", R"({"object": {"name": "Self", "children": [ {"template": "Prefabs/Self"} ]}})"},
        {"A", R"({"object": {"name": "A", "children": [ {"template": "Prefabs/B"} ]}})"},
        // Another spelling of the same file is still the same template.
        {"B", R"({"object": {"name": "B", "children": [ {"name": "Deeper", "template": "prefabs/A"} ]}})"},
        {"Leaf", R"({"object": {"name": "Leaf"}})"},
        {"Pair", R"({"object": {"name": "Pair", "children": [ {"template": "Prefabs/Leaf"}, {"template": "Prefabs/Leaf"} ]}})"},
    });
    TestWorld tw;
    tw.Create("Survivor");
    EXPECT_NE(LoadError(tw, R"({"objects": [ {"template": "Prefabs/Self"} ]})").find("Self.json: object 'Self': template cycle: Prefabs/Self -> Prefabs/Self"),
              std::string::npos)
        << LoadError(tw, R"({"objects": [ {"template": "Prefabs/Self"} ]})");
    std::string viaOther = LoadError(tw, R"({"objects": [ {"name": "Top", "children": [ {"template": "Prefabs/A"} ]} ]})");
    // The error names the file where the chain closes, B.json, and prints each link as it was
    // written; the match itself looks past the spelling, or "prefabs/A" would not count as
    // "Prefabs/A".
    EXPECT_NE(viaOther.find("B.json: object 'B': template cycle: Prefabs/A -> Prefabs/B -> prefabs/A"), std::string::npos) << viaOther;
    EXPECT_NE(GameObject::Find("Survivor"), nullptr);
    EXPECT_EQ(GameObject::Find("Self"), nullptr);

    // Instantiating one at run time is refused the same way, with nothing created.
    auto self = Resources::Load("Prefabs/Self");
    // Loading a template alone does not report the cycle; it comes to light at Instantiate, which
    // logs it and returns null.
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(Instantiate(*self), nullptr);
    EXPECT_TRUE(tw.log().Contains("template cycle: Prefabs/Self -> Prefabs/Self"));
    EXPECT_EQ(GameObject::Find("Self"), nullptr);

    // Using a template more than once, side by side or in several others, is no cycle.
    Scene& s = tw.LoadSceneText(R"({"objects": [ {"template": "Prefabs/Pair"}, {"template": "Prefabs/Pair"}, {"template": "Prefabs/Leaf"} ]})");
    ASSERT_EQ(s.GetRootGameObjects().size(), 3u);
    // Leaf appears five times in this scene, twice in each Pair and once on its own. Only a
    // template found again among those it is being expanded inside counts as a cycle.
    EXPECT_EQ(s.GetRootGameObjects()[1]->transform()->childCount(), 2);
}

TEST(Loader, NestingDeeperThanTheStackCanTakeIsRefused) {
    TestWorld tw;
    tw.Create("Survivor");
    // Deep enough to exhaust the stack of a recursive reader that set no limit. The limit is tried
    // by two routes: plain arrays in the settings here, and child objects further down.
    const std::string deepArray = std::string(100000, '[') + std::string(100000, ']');
    std::string settings = LoadError(tw, R"({"settings": {"a": )" + deepArray + R"(}, "objects": []})");
    EXPECT_EQ(settings.rfind("Bad.json:1:", 0), 0u) << settings;
    EXPECT_NE(settings.find("nested deeper than 256 levels"), std::string::npos) << settings;
    std::string children = LoadError(tw, R"({"objects": [)" + Chain(100000) + "]}");
    EXPECT_NE(children.find("nested deeper than 256 levels"), std::string::npos) << children;
    EXPECT_NE(GameObject::Find("Survivor"), nullptr);

    // Each file within the limit, but templates that use templates add up past it.
    TemplateFolder folder({{"T0", R"({"object": )" + Chain(100, "Prefabs/T1") + "}"},
                           {"T1", R"({"object": )" + Chain(100, "Prefabs/T2") + "}"},
                           {"T2", R"({"object": )" + Chain(100) + "}"}});
    // T0 and T1 bring 100 objects each and T2 101, 301 in all, so the limit is crossed in T2 at
    // its 57th object. Each file alone nests about 200 brackets, two for each object, and stays
    // under 256.
    std::string stacked = LoadError(tw, R"({"objects": [ {"template": "Prefabs/T0"} ]})");
    EXPECT_NE(stacked.find("objects nest deeper than 256 levels"), std::string::npos) << stacked.substr(0, 200);
    EXPECT_NE(stacked.find("T2.json: object 'L/"), std::string::npos) << stacked.substr(0, 200);  // the 257th object's file
    // Two of them, 201 objects one inside the other, are fine.
    Scene& s = tw.LoadSceneText(R"({"objects": [ {"template": "Prefabs/T1"} ]})");
    int depth = 0;
    // Counts steps from parent to child, one fewer than the objects: 100 from T1 and 101 from T2
    // make 201, so 200 steps.
    for (Transform* t = s.GetRootGameObjects()[0]->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
    EXPECT_EQ(depth, 200);
}

TEST(Loader, WholeNumbersOutsideTheFieldsRangeAreErrorsNotWrapped) {
    struct Case {
        const char* component;
        const char* field;
        const char* value;
        const char* message;  // empty: accepted
    };
    // The values go into the JSON unquoted, just as written. Several would look harmless if cut to
    // 32 bits: 4294967296 would become 0, and 4294967298 would become 2, the valid mood Terrified.
    // A number written as 3.0 still counts as whole.
    const Case cases[] = {
        {"Config", "m_Count", "4294967296", "Config.m_Count: expected a whole number from -2147483648 to 2147483647, found 4294967296"},
        {"Config", "m_Count", "-2147483649", "found -2147483649"},
        {"Config", "m_Count", "1e30", "Config.m_Count: expected a whole number from"},
        {"Config", "m_Count", "18446744073709551615", "found 18446744073709551615"},
        {"Config", "m_Count", "2.5", "Config.m_Count: expected a whole number, found 2.5"},
        {"Config", "m_Count", "2147483647", ""},
        {"Config", "m_Count", "-2147483648", ""},
        {"Config", "m_Count", "3.0", ""},
        {"Gauge", "m_Level", "256", "Gauge.m_Level: expected a whole number from 0 to 255, found 256"},
        {"Gauge", "m_Level", "-1", "from 0 to 255, found -1"},
        {"Gauge", "m_Level", "255", ""},
        {"Gauge", "m_Big", "9223372036854775808", "from -9223372036854775808 to 9223372036854775807"},
        {"Gauge", "m_Big", "-9223372036854775808", ""},
        {"Config", "m_Mask", "4294967296", "Config.m_Mask: expected a whole number from -2147483648 to 4294967295"},
        {"Config", "m_Mask", "4294967295", ""},
        {"Config", "m_Mood", "4294967298", "enum value 4294967298 is out of range"},
    };
    for (const auto& c : cases) {
        TestWorld tw;
        std::string json = std::string(R"({"objects": [ {"name": "A", "components": [ {"type": ")") + c.component + R"(", ")" +
                           c.field + R"(": )" + c.value + "} ]} ]}";
        std::string error = LoadError(tw, json);
        if (*c.message == '\0') {
            EXPECT_EQ(error, "(loaded)") << json;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << json << " -> " << error;
        }
    }
    {
        TestWorld tw;
        tw.LoadSceneText(R"({"objects": [ {"name": "A", "components": [ {"type": "Config", "m_Mask": 4294967295, "m_Count": 3.0} ]} ]})");
        auto* config = FindObjectOfType<Config>();
        ASSERT_NE(config, nullptr);
        // All 32 bits set read as -1 in the signed value, which is why the mask's range runs up to
        // 4294967295 where m_Count's stops at 2147483647.
        EXPECT_EQ(config->m_Mask.value, -1);  // every layer
        EXPECT_EQ(config->m_Count, 3);
        // An object's layer read narrow would have been layer 0.
        EXPECT_NE(LoadError(tw, R"({"objects": [ {"name": "B", "layer": 4294967296} ]})").find("object 'B': unknown layer 4294967296"),
                  std::string::npos);
    }
}

TEST(SceneManager, AMissingSceneSaysWhichContentFolderWasSearched) {
    TestWorld tw;
    // Unlike LoadSceneText this does not throw; the failure is to be found in the log, with no
    // step needed.
    SceneManager::LoadScene("NoSuchScene");
    EXPECT_TRUE(tw.log().Contains("Scene 'NoSuchScene' couldn't be loaded: there is no scenes/NoSuchScene.json (content folder " +
                                  Paths::ContentRoot().string() + ")"));
}

TEST(Loader, OverridesSetFieldsOfATemplatesComponentsWithReferencesOfTheScene) {
    TemplateFolder folder(std::vector<std::pair<std::string, std::string>>{
        {"Lantern", R"({"object": {"name": "Lantern", "components": [ {"type": "Config", "m_Count": 1, "m_Text": "dim"} ],
                        "children": [ {"name": "Wick", "components": [ {"type": "Lamp", "m_Intensity": 1} ]} ]}})"},
    });
    TestWorld tw;
    // Target is an object of the scene that the template knows nothing of, so overrides have to
    // resolve their references against the scene. The child key picks an object below the
    // template's root; without it the root itself is meant.
    Scene& s = tw.LoadSceneText(R"({"objects": [
        {"name": "Target"},
        {"template": "Prefabs/Lantern", "name": "Bright", "overrides": [
            {"type": "Config", "m_Text": "bright", "go_Target": "Target"},
            {"type": "Lamp", "child": "Wick", "m_Intensity": 4} ]},
        {"template": "Prefabs/Lantern"} ]})");
    ASSERT_EQ(s.GetRootGameObjects().size(), 3u);
    GameObject* bright = s.GetRootGameObjects()[1];
    EXPECT_EQ(bright->name(), "Bright");
    ASSERT_NE(bright, nullptr);
    auto* config = bright->GetComponent<Config>();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->m_Text, "bright");
    EXPECT_EQ(config->m_Count, 1);  // fields not overridden keep the template's values
    ASSERT_TRUE(config->go_Target);
    EXPECT_EQ(config->go_Target->name(), "Target");
    // An override must change the component the template made; adding another Config would leave
    // the old values beside the new.
    EXPECT_EQ(bright->GetComponents<Config>().size(), 1u);  // no second component added
    EXPECT_FLOAT_EQ(bright->transform()->Find("Wick")->gameObject()->GetComponent<Lamp>()->m_Intensity, 4.0f);
    // The other copy of the same template is untouched.
    GameObject* plain = s.GetRootGameObjects()[2];
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetComponent<Config>()->m_Text, "dim");

    // In the first case the Lamp exists but sits on Wick, so an override without the child key
    // finds none on the root. The last shows that overrides on an object without a template are
    // refused even when they set nothing.
    for (const auto& [scene, message] : std::vector<std::pair<std::string, std::string>>{
             {R"({"objects": [ {"template": "Prefabs/Lantern", "overrides": [ {"type": "Lamp", "m_Intensity": 2} ]} ]})",
              "the template made no component 'Lamp' here"},
             {R"({"objects": [ {"template": "Prefabs/Lantern", "overrides": [ {"type": "Lamp", "child": "Flame", "m_Intensity": 2} ]} ]})",
              "no child 'Flame' in the template"},
             {R"({"objects": [ {"template": "Prefabs/Lantern", "overrides": [ {"type": "Config", "m_Nothing": 2} ]} ]})",
              "object 'Lantern': overrides/Config.m_Nothing: unknown field"},
             {R"({"objects": [ {"name": "Plain", "overrides": [ {"type": "Config"} ]} ]})",
              "belong to an object made from a template"},
         }) {
        std::string error = LoadError(tw, scene);
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}
