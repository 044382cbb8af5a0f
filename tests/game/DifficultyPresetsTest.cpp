/*
 * Checks the difficulty table, both as shipped and as read from damaged input. Load reads a file
 * and Parse takes the text itself plus the name that its messages begin with; both return the
 * presets in the order easy, normal, hard. Input that cannot be used leaves default records in the
 * table and a message in the log, which the tests read through TestWorld.
 */
#include <gtest/gtest.h>

#include "core/DifficultyPresets.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

TEST(DifficultyPresets, TheShippedPresetsRunFromEasyToHardAroundTheDefaults) {
    TestWorld tw;
    const DifficultyPresets::Table presets = DifficultyPresets::Load();
    // The words mean "difficulty setting"; the shipped file must load without a message that holds
    // them.
    EXPECT_FALSE(tw.log().Contains("난이도 설정"));
    const GameDifficulty& easy = presets[0];
    const GameDifficulty& normal = presets[1];
    const GameDifficulty& hard = presets[2];
    // Normal keeps the record's own values except the permanent damage: with the record's 1 the
    // first picture already loses a game of seven souls.
    GameDifficulty expectedNormal;
    // Copying this one field makes the comparison below cover the rest of the record, so a change
    // to another value of normal fails here.
    expectedNormal.BatteryPermanentDamageRate = normal.BatteryPermanentDamageRate;
    EXPECT_EQ(normal, expectedNormal);
    EXPECT_LT(easy.BatteryPermanentDamageRate, normal.BatteryPermanentDamageRate);
    EXPECT_LT(normal.BatteryPermanentDamageRate, hard.BatteryPermanentDamageRate);
    // Every preset can be won: after the first picture (one soul freed) the loss rule,
    // (100 - D - (15 - P*R + 1)) / (P*R) with D = P*R and P = 15, still covers the souls left.
    for (const GameDifficulty& d : presets) {
        // R cancels out of the numerator: 100 - 15R - (16 - 15R) = 84. With R = 1 that gives 84 /
        // 15 = 5.6, too few for the six souls left of seven; R = 0.9 gives 84 / 13.5 = 6.2, which
        // is enough.
        const float perPicture = 15.0f * d.BatteryPermanentDamageRate;
        EXPECT_GE(84.0f / perPicture, static_cast<float>(d.SoulCount - 1)) << d.BatteryPermanentDamageRate;
    }
    EXPECT_LT(easy.GhostInitSpeedRate, normal.GhostInitSpeedRate);
    EXPECT_GT(hard.GhostInitSpeedRate, normal.GhostInitSpeedRate);
    EXPECT_LT(easy.BatterryUsePerSec, normal.BatterryUsePerSec);
    EXPECT_GT(hard.BatterryUsePerSec, normal.BatterryUsePerSec);
    EXPECT_GT(easy.CameraRecovery, hard.CameraRecovery);
    EXPECT_FALSE(easy.SoulRun);
    EXPECT_TRUE(hard.SoulRun);
    EXPECT_LT(easy.SoulCount, hard.SoulCount);
}

TEST(DifficultyPresets, DamagedPresetsKeepTheDefaultsAndSayWhere) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> messages;  // each appears in the error log
        // 7 is the default count. A syntax error discards the whole text, even the 3 already read,
        // while a bad field costs just its own preset: easy falls back from 3 to 7 and the others
        // keep 4 and 5.
        std::array<int32_t, 3> soulCounts;  // what each preset ends with
    };
    const std::vector<Case> cases = {
        {"bad syntax", "{\n  \"easy\": { \"SoulCount\": 3 ", {"presets.json:2:"}, {7, 7, 7}},
        {"not an object", "[1, 2, 3]", {"presets.json: expected an object"}, {7, 7, 7}},
        {"wrong value type",
         R"({"easy": {"SoulCount": 3, "SoulRun": 2}, "normal": {"SoulCount": 4}, "hard": {"SoulCount": 5}})",
         {"presets.json: easy.SoulRun: expected"},
         {7, 4, 5}},
        {"unknown field", R"({"easy": {"SoulCount": 3}, "normal": {"SoulCont": 4}, "hard": {"SoulCount": 5}})",
         {"presets.json: normal.SoulCont: unknown field"},
         {3, 7, 5}},
        {"missing and unknown presets", R"({"easy": {"SoulCount": 3}, "medium": {"SoulCount": 4}})",
         {"presets.json: medium: unknown preset", "the preset 'normal' is missing", "the preset 'hard' is missing"},
         {3, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so that a message from an earlier one cannot satisfy this
        // one.
        TestWorld tw;
        const DifficultyPresets::Table presets = DifficultyPresets::Parse(c.text, "presets.json");
        for (const std::string& m : c.messages) EXPECT_TRUE(tw.log().Contains(m)) << m;
        for (size_t i = 0; i < presets.size(); ++i) {
            EXPECT_EQ(presets[i].SoulCount, c.soulCounts[i]) << DifficultyPresets::kNames[i];
            EXPECT_FLOAT_EQ(presets[i].HoldOnBreath, GameDifficulty{}.HoldOnBreath);  // untouched fields
        }
    }

    TestWorld tw;
    // An unreadable file is reported with its path and still yields a full table of defaults.
    const DifficultyPresets::Table none = DifficultyPresets::Load("/nonexistent/difficulty.json");
    EXPECT_TRUE(tw.log().Contains("/nonexistent/difficulty.json: the file cannot be read"));
    EXPECT_EQ(none[2], GameDifficulty{});
}
