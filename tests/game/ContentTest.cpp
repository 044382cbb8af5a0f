/*
 * Checks that the names the game's sources write as string literals exist in the content files.
 * ScanGame reads the C++ files under game, and Scan picks literal arguments out of calls by plain
 * text search, filling one Uses with sounds, text keys and template paths. The ContentTest cases
 * look these up in the JSON under content, so they need the repository root as working directory.
 * The ContentScan cases run the same helpers on inline samples and read no files. Names passed as
 * variables are not seen by the scan.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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
    std::set<std::pair<std::string, std::string>> sounds;  // call, name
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
    // The search goes on one character after the last match and not after the whole call, so a
    // call nested in another's arguments is found too.
    for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
        // Drops matches that are the tail of a longer identifier: for PlayBGMSound,
        // MyPlayBGMSound( is skipped, while audio->PlayBGMSound( passes because '>' is no
        // identifier character.
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
        size_t i = at + name.size();
        std::string a, b;
        // Needing the parenthesis right after the name also rejects longer names and templates:
        // Resources::Load<T>( stops at '<'. A variable as first argument fails in Literal, and the
        // call is passed over.
        if (!Punct(code, i, '(') || !Literal(code, i, a)) continue;
        if (literals == 2 && (!Punct(code, i, ',') || !Literal(code, i, b))) continue;
        found(a, b);
    }
}

// The audio manager looks each call's name up in one table of its own; a name in another
// table is not found (a warning at run time, and silence).
const std::map<std::string, std::string> kSoundTables = {
    {"PlayEffectiveSound", "effectiveSound"}, {"StopEffectiveSound", "effectiveSound"},
    {"PlayUISound", "uiSound"},
    {"PlayBGMSound", "bgmSound"},
    {"PlayDistanceSound", "distanceSound"},   {"StopDistanceSound", "distanceSound"},
    {"PlayFootSound", "footSounds"},
    // The game flow plays through its broadcasts, which the audio manager turns into the calls above.
    {"Action_PlayEffect.Invoke", "effectiveSound"}, {"Action_PlayBGM.Invoke", "bgmSound"},
};

// Adds to out and clears nothing, so ScanGame can gather all its files in one Uses; the sets fold
// repeated calls into one entry.
void Scan(const std::string& code, Uses& out) {
    for (const auto& [fn, table] : kSoundTables)
        Calls(code, fn, 1, [&](const std::string& a, const std::string&) { out.sounds.insert({fn, a}); });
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
    // Relative to the working directory; the iterator throws when the folder is missing. The
    // sample calls in this test's own strings are not picked up, because it lies under tests and
    // not under game.
    for (const auto& entry : fs::recursive_directory_iterator("game")) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) Scan(ReadFile(entry.path()), uses);
    }
    return uses;
}

// The AudioManager component of a template, wherever it sits; null when there is none.
const nlohmann::json* AudioManagerComponent(const nlohmann::json& j) {
    // The result points into j, so the parsed document has to outlive it.
    if (j.is_object() && j.value("type", "") == "AudioManager") return &j;
    // Iterating a JSON string or number yields that value itself once, so without this stop the
    // recursion would never end.
    if (!j.is_object() && !j.is_array()) return nullptr;
    for (const auto& e : j)
        if (const nlohmann::json* found = AudioManagerComponent(e)) return found;
    return nullptr;
}

// The names of one table (distance entries keep theirs in "sound").
std::set<std::string> TableNames(const nlohmann::json& manager, const std::string& table) {
    std::set<std::string> names;
    // A missing table counts as an empty one: each name played from it is then reported.
    if (!manager.contains(table) || !manager.at(table).is_array()) return names;
    for (const auto& entry : manager.at(table)) {
        // value() returns a copy, so the conditional makes a temporary, which the reference keeps
        // alive for this pass of the loop. A distance entry without "sound" becomes an empty
        // object and adds no name.
        const nlohmann::json& named = table == "distanceSound" ? entry.value("sound", nlohmann::json::object()) : entry;
        if (named.is_object() && named.contains("name") && named.at("name").is_string())
            names.insert(named.at("name").get<std::string>());
    }
    return names;
}

// Every call whose name the table it plays from does not hold.
std::vector<std::string> Unplayable(const Uses& uses, const nlohmann::json& audioManagerTemplate) {
    const nlohmann::json* manager = AudioManagerComponent(audioManagerTemplate);
    std::vector<std::string> out;
    // The set is ordered by call and then by name, so the messages come out in a fixed order that
    // a test can compare.
    for (const auto& [call, name] : uses.sounds) {
        const std::string& table = kSoundTables.at(call);
        // Without a manager the first condition already decides, so the null pointer is not
        // followed and every call is reported.
        if (!manager || !TableNames(*manager, table).count(name))
            out.push_back(call + "(\"" + name + "\"): not in " + table);
    }
    return out;
}

// "Prefabs/CanvasFade" -> content/prefabs/CanvasFade.json (the first segment in lower case).
fs::path TemplateFile(const std::string& path) {
    auto slash = path.find('/');
    std::string folder = path.substr(0, slash);
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the first segment changes case: "Prefabs/UI/Fade" becomes content/prefabs/UI/Fade.json.
    // Without a slash the remainder starts at path.size() and is empty, since npos + 1 would wrap
    // to 0 and repeat the whole path.
    return fs::path("content") / folder / (path.substr(slash == std::string::npos ? path.size() : slash + 1) + ".json");
}

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a wrong folder gives
        // this message and no exception from the directory walk.
        ASSERT_TRUE(fs::is_directory("game") && fs::is_directory("content")) << "run from the repository root";
    }
};

}  // namespace

TEST(ContentScan, FindsLiteralSoundsKeysAndTemplates) {
    Uses u;
    // Has blanks and a line break around arguments, and two calls with a variable where a literal
    // is needed, PlayDistanceSound(name and GetLocalText("Tip", Key), which must leave no entry.
    Scan(R"(audio->PlayEffectiveSound("Sigh", 1.0f, true);
            AudioManager::instance->PlayBGMSound( "AmbientScary" );
            PlayDistanceSound(name, 1, from);
            lang.GetLocalText("Main",
                              "Intro1");
            GetLocalText("Tip", Key);
            Resources::Load("Prefabs/CanvasFade");)",
         u);
    EXPECT_EQ(u.sounds, (std::set<std::pair<std::string, std::string>>{{"PlayBGMSound", "AmbientScary"},
                                                                        {"PlayEffectiveSound", "Sigh"}}));
    Uses flow;
    Scan(R"(events.Action_PlayEffect.Invoke("DeepAmbient", kVolume, false);
            FlowEvents::Get().Action_PlayBGM.Invoke( "AmbientScary" );)",
         flow);
    EXPECT_EQ(flow.sounds, (std::set<std::pair<std::string, std::string>>{{"Action_PlayBGM.Invoke", "AmbientScary"},
                                                                           {"Action_PlayEffect.Invoke", "DeepAmbient"}}));
    EXPECT_EQ(u.keys, (std::set<std::pair<std::string, std::string>>{{"Main", "Intro1"}}));
    EXPECT_EQ(u.templates, (std::set<std::string>{"Prefabs/CanvasFade"}));
    EXPECT_EQ(TemplateFile("Prefabs/CanvasFade"), fs::path("content/prefabs/CanvasFade.json"));
}

TEST_F(ContentTest, EveryStringKeyTheCodeShowsHasAllThreeLanguages) {
    Uses uses = ScanGame();
    // An empty scan would let the loop below pass without checking a thing.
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
    // The range binds to a member of the returned Uses, which keeps the whole temporary alive for
    // the loop.
    for (const std::string& path : ScanGame().templates) EXPECT_TRUE(fs::exists(TemplateFile(path))) << path;
}

TEST(ContentScan, EachSoundIsLookedUpInTheTableOfItsCall) {
    Uses u;
    Scan(R"(audio->PlayEffectiveSound("Sigh");
            audio->PlayUISound("Sigh");
            audio->StopEffectiveSound("Creak");
            audio->PlayDistanceSound("Creak", 1.0f, from);
            audio->PlayFootSound("Untagged", false);
            audio->PlayBGMSound("Hint");)",
         u);
    const auto tables = nlohmann::json::parse(R"({"object": {"components": [{"type": "AudioManager",
        "effectiveSound": [{"name": "Sigh"}], "uiSound": [{"name": "Hint"}], "bgmSound": [],
        "distanceSound": [{"sound": {"name": "Creak"}}], "footSounds": [{"name": "Untagged"}]}]}})");
    // Being in some table is not enough: "Hint" is only a UI sound, "Sigh" only an effective one
    // and "Creak" only a distance one, so three of the six calls fail.
    EXPECT_EQ(Unplayable(u, tables), (std::vector<std::string>{R"(PlayBGMSound("Hint"): not in bgmSound)",
                                                                R"(PlayUISound("Sigh"): not in uiSound)",
                                                                R"(StopEffectiveSound("Creak"): not in effectiveSound)"}));
    // A template without the manager plays nothing.
    EXPECT_EQ(Unplayable(u, nlohmann::json::parse(R"({"object": {"components": []}})")).size(), u.sounds.size());
}

TEST_F(ContentTest, EverySoundTheCodePlaysIsInTheTableItPlaysFrom) {
    Uses uses = ScanGame();
    ASSERT_FALSE(uses.sounds.empty());
    const fs::path table = "content/prefabs/AudioManager.json";
    ASSERT_TRUE(fs::exists(table)) << table;
    for (const std::string& m : Unplayable(uses, nlohmann::json::parse(ReadFile(table)))) ADD_FAILURE() << m;
}
