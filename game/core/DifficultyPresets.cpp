/*
 * Reads the difficulty table from JSON so that bad data costs as little as possible. Both Load
 * overloads end in Parse, which starts from a table of default records and overwrites only the
 * entries it reads completely. Failures are logged and never thrown for SceneLoadError, so callers
 * get a full table of three.
 */
#include "DifficultyPresets.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/SceneLoader.h"

using namespace exposure;

namespace {
void ReportUnreadable(const std::string& what) { Log::Error("난이도 설정을 읽을 수 없어 기본값을 사용합니다: {0}", what); }
}  // namespace

DifficultyPresets::Table DifficultyPresets::Load() { return Load(Paths::Content("difficulty.json")); }

DifficultyPresets::Table DifficultyPresets::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ReportUnreadable(file.string() + ": the file cannot be read");
        return Table{};
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

DifficultyPresets::Table DifficultyPresets::Parse(const std::string& text, const std::string& label) {
    Table presets{};
    ParsedFile file;
    try {
        file = SceneLoader::ParseText(text, label);  // a syntax error names its line and column
    } catch (const SceneLoadError& e) {
        ReportUnreadable(e.what());
        return presets;
    }
    // The root is a view into the document held by file, which is therefore declared outside the
    // try block.
    const Value root(file.document.get());
    if (!root.isObject()) {
        ReportUnreadable(label + ": expected an object with the presets " + kNames[0] + ", " + kNames[1] + " and " +
                         kNames[2]);
        return presets;
    }
    for (const std::string& key : root.Keys()) {
        bool known = false;
        for (const char* name : kNames) known = known || key == name;
        // An unknown key, such as a misspelt preset name, is only reported; the known presets are
        // still read.
        if (!known) ReportUnreadable(label + ": " + key + ": unknown preset");
    }
    for (size_t i = 0; i < kNames.size(); ++i) {
        const char* name = kNames[i];
        if (!root.Has(name)) {
            ReportUnreadable(label + ": the preset '" + name + "' is missing");
            continue;
        }
        LoadContext ctx(label);
        // Puts the preset's name into the error position, so a bad field can be traced to its
        // preset.
        ctx.PushPath(name);
        try {
            // Read into a local first: if a later field throws, the half-filled record is
            // discarded and presets[i] keeps its defaults.
            GameDifficulty read;
            Codec<GameDifficulty>::Read(root[name], read, ctx);
            presets[i] = read;
        } catch (const SceneLoadError& e) {
            ReportUnreadable(e.what());
        }
    }
    return presets;
}
