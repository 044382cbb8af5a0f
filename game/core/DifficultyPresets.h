#pragma once
// The three difficulty presets, read from content/difficulty.json:
//
//   { "easy": { "GhostInitSpeedRate": 0.55, ... }, "normal": { ... }, "hard": { ... } }
//
// Each preset is a GameDifficulty record (fields by name; a field left out keeps the
// record's constructor value). The title screen makes one of them DataSet's GameDifficulty.
#include <array>
#include <filesystem>
#include <string>

#include "core/DataSet.h"

class DifficultyPresets {
public:
    // In the order of SettingValue.CurrentDiff.
    static constexpr std::array<const char*, 3> kNames{"easy", "normal", "hard"};
    using Table = std::array<GameDifficulty, 3>;

    // A file that cannot be read or parsed, or a preset that is missing or damaged, is logged
    // as an error naming the file, the position and the field; each preset not read keeps the
    // constructor values, and the others are still taken.
    static Table Load();
    static Table Load(const std::filesystem::path& file);
    static Table Parse(const std::string& text, const std::string& label);
};
