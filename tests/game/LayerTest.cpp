#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The game layer's folders depend one way: the foundation (core) on nothing of the game, the
// flow (flow) on the foundation, the systems on both (and on each other), and nothing on the
// debug aids. The flow reaches the systems only through its broadcasts (flow/FlowEvents.h).

namespace {

namespace fs = std::filesystem;

// Which game folders a folder may include from. A folder not listed is a system.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"core", {"core"}},
    {"flow", {"core", "flow"}},
};
const std::string kDebug = "debug";

struct Violation {
    std::string file;
    std::string include;
};

// The folder of a game file ("flow/GameManager.cpp" → "flow").
std::string FolderOf(const std::string& relative) { return relative.substr(0, relative.find('/')); }

// The path of a `#include "..."` or `#include <...>` line (spaces allowed around the '#'),
// else empty.
std::string QuotedInclude(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    size_t open = line.find_first_not_of(" \t", i + 7);
    if (open == std::string::npos || (line[open] != '"' && line[open] != '<')) return {};
    size_t close = line.find(line[open] == '<' ? '>' : '"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// Checks one file's text; `relative` is its path under game/.
std::vector<Violation> CheckFile(const std::string& relative, const std::string& text, const std::set<std::string>& folders) {
    std::vector<Violation> out;
    std::string from = FolderOf(relative);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string path = QuotedInclude(line);
        if (path.empty()) continue;
        if (path.rfind("game/", 0) == 0) path = path.substr(5);
        while (path.rfind("../", 0) == 0) path = path.substr(3);  // from a subsystem folder up to game/
        if (path.find('/') == std::string::npos) continue;  // beside the file: its own folder
        std::string to = FolderOf(path);
        if (!folders.count(to) || to == from) continue;  // the engine, or the same folder
        bool ok;
        if (to == kDebug) ok = false;
        else if (auto it = kAllowed.find(from); it != kAllowed.end()) ok = it->second.count(to) > 0;
        else ok = from == kDebug || to != kDebug;
        if (!ok) out.push_back({relative, QuotedInclude(line)});
    }
    return out;
}

std::set<std::string> GameFolders(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(root))
        if (e.is_directory()) out.insert(e.path().filename().string());
    return out;
}

}  // namespace

TEST(GameLayers, TheCheckCatchesAReversedInclude) {
    const std::set<std::string> folders = {"core", "flow", "debug", "player", "ui"};
    struct Case {
        const char* file;
        const char* text;
        bool allowed;
    } cases[] = {
        {"core/DataSet.cpp", "#include \"flow/GameManager.h\"\n", false},
        {"core/DataSet.cpp", "#include \"player/PlayerEvent.h\"\n", false},
        {"core/DataSet.cpp", "#include <flow/GameManager.h>\n", false},
        {"core/DataSet.cpp", "#include \"../flow/GameManager.h\"\n", false},
        {"flow/GameManager.cpp", "#include \"player/PlayerEvent.h\"\n", false},
        {"flow/GameManager.cpp", "  #  include \"game/ui/TopUI.h\"\n", false},
        {"player/PlayerEvent.cpp", "#include \"debug/TestingGUI.h\"\n", false},
        {"flow/GameManager.cpp", "#include \"core/DataSet.h\"\n#include \"flow/FlowEvents.h\"\n", true},
        {"player/PlayerEvent.cpp", "#include \"flow/GameManager.h\"\n#include \"ui/TopUI.h\"\n", true},
        {"core/DataSet.cpp", "#include \"PrefsStore.h\"\n#include \"engine/scene/World.h\"\n", true},
        {"debug/TestingGUI.cpp", "#include \"player/PlayerEvent.h\"\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFile(c.file, c.text, folders).empty(), c.allowed) << c.file << ": " << c.text;
}

TEST(GameLayers, NoGameFileIncludesAgainstTheLayers) {
    const fs::path root = fs::path("game");
    ASSERT_TRUE(fs::is_directory(root)) << "run from the repository root";
    const std::set<std::string> folders = GameFolders(root);
    ASSERT_TRUE(folders.count("core") && folders.count("flow"));
    std::vector<Violation> all;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string relative = fs::relative(e.path(), root).generic_string();
        for (Violation& v : CheckFile(relative, text.str(), folders)) all.push_back(std::move(v));
    }
    for (const Violation& v : all) ADD_FAILURE() << "game/" << v.file << " includes \"" << v.include << "\" against the layers";
}
