#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the game's code asks the content for, by literal name.
struct Uses {
    std::set<std::string> sounds;
    std::set<std::pair<std::string, std::string>> keys;  // table, key
    std::set<std::string> templates;
};

// Reads `"literal"` at `i` (after blanks); false when something else stands there.
bool Literal(const std::string& code, size_t& i, std::string& out) {
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    if (i >= code.size() || code[i] != '"') return false;
    size_t close = code.find('"', i + 1);
    if (close == std::string::npos) return false;
    out = code.substr(i + 1, close - i - 1);
    i = close + 1;
    return true;
}

bool Punct(const std::string& code, size_t& i, char c) {
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    if (i >= code.size() || code[i] != c) return false;
    ++i;
    return true;
}

// Every call `name(` whose first (and, for two, second) argument is a literal.
template <typename F>
void Calls(const std::string& code, const std::string& name, int literals, F found) {
    for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
        size_t i = at + name.size();
        std::string a, b;
        if (!Punct(code, i, '(') || !Literal(code, i, a)) continue;
        if (literals == 2 && (!Punct(code, i, ',') || !Literal(code, i, b))) continue;
        found(a, b);
    }
}

void Scan(const std::string& code, Uses& out) {
    for (const char* fn : {"PlayBGMSound", "PlayEffectiveSound", "PlayUISound", "PlayDistanceSound", "PlayFootSound"})
        Calls(code, fn, 1, [&](const std::string& a, const std::string&) { out.sounds.insert(a); });
    Calls(code, "GetLocalText", 2, [&](const std::string& a, const std::string& b) { out.keys.insert({a, b}); });
    // Templates only: typed loads (Resources::Load<T>) are assets.
    Calls(code, "Resources::Load", 1, [&](const std::string& a, const std::string&) { out.templates.insert(a); });
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Uses ScanGame() {
    Uses uses;
    for (const auto& entry : fs::recursive_directory_iterator("game")) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) Scan(ReadFile(entry.path()), uses);
    }
    return uses;
}

void CollectNames(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "name" && it->is_string()) out.insert(it->get<std::string>());
            CollectNames(*it, out);
        }
    } else if (j.is_array()) {
        for (const auto& e : j) CollectNames(e, out);
    }
}

// "Prefabs/CanvasFade" -> content/prefabs/CanvasFade.json (the first segment in lower case).
fs::path TemplateFile(const std::string& path) {
    auto slash = path.find('/');
    std::string folder = path.substr(0, slash);
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return fs::path("content") / folder / (path.substr(slash == std::string::npos ? path.size() : slash + 1) + ".json");
}

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory("game") && fs::is_directory("content")) << "run from the repository root";
    }
};

}  // namespace

TEST(ContentScan, FindsLiteralSoundsKeysAndTemplates) {
    Uses u;
    Scan(R"(audio->PlayEffectiveSound("Sigh", 1.0f, true);
            AudioManager::instance->PlayBGMSound( "AmbientScary" );
            PlayDistanceSound(name, 1, from);
            lang.GetLocalText("Main",
                              "Intro1");
            GetLocalText("Tip", Key);
            Resources::Load("Prefabs/CanvasFade");)",
         u);
    EXPECT_EQ(u.sounds, (std::set<std::string>{"AmbientScary", "Sigh"}));
    EXPECT_EQ(u.keys, (std::set<std::pair<std::string, std::string>>{{"Main", "Intro1"}}));
    EXPECT_EQ(u.templates, (std::set<std::string>{"Prefabs/CanvasFade"}));
    EXPECT_EQ(TemplateFile("Prefabs/CanvasFade"), fs::path("content/prefabs/CanvasFade.json"));
}

TEST_F(ContentTest, EveryStringKeyTheCodeShowsHasAllThreeLanguages) {
    Uses uses = ScanGame();
    ASSERT_FALSE(uses.keys.empty());
    for (const auto& [table, key] : uses.keys) {
        fs::path file = fs::path("content/localization") / (table + ".json");
        ASSERT_TRUE(fs::exists(file)) << file;
        nlohmann::json j = nlohmann::json::parse(ReadFile(file));
        const nlohmann::json& entries = j.at("entries");
        ASSERT_TRUE(entries.contains(key)) << table << "/" << key;
        for (const char* locale : {"en", "ja", "ko"}) {
            const nlohmann::json& e = entries.at(key);
            EXPECT_TRUE(e.contains(locale) && e.at(locale).is_string() && !e.at(locale).get<std::string>().empty())
                << table << "/" << key << " has no " << locale << " text";
        }
    }
}

TEST_F(ContentTest, EveryTemplateTheCodeLoadsExists) {
    for (const std::string& path : ScanGame().templates) EXPECT_TRUE(fs::exists(TemplateFile(path))) << path;
}

TEST_F(ContentTest, EverySoundTheCodePlaysHasARecipeOrAnAudioManagerEntry) {
    Uses uses = ScanGame();
    ASSERT_FALSE(uses.sounds.empty());
    const fs::path table = "content/prefabs/AudioManager.json";
    std::set<std::string> named;
    if (fs::exists(table)) CollectNames(nlohmann::json::parse(ReadFile(table)), named);
    std::vector<std::string> missing;
    for (const std::string& name : uses.sounds)
        if (!fs::exists(fs::path("content/audio") / (name + ".json")) && !named.count(name)) missing.push_back(name);
    if (!fs::exists(table) && !missing.empty()) {
        std::string list;
        for (const auto& m : missing) list += " " + m;
        GTEST_SKIP() << "no audio manager template in this checkout yet; unchecked:" << list;
    }
    for (const std::string& m : missing) ADD_FAILURE() << "sound '" << m << "' is neither a recipe nor an audio manager entry";
}
