/*
 * Checks how translated text is loaded and looked up, first with small tables written in the code
 * and then with the project's own files. LoadTable turns JSON into entries and collects messages,
 * and its return value says whether the table as a whole was taken. Lookups then go by table, key
 * and locale index, where 0 is English, 1 Japanese and 2 Korean.
 */
#include <gtest/gtest.h>

#include "engine/core/Paths.h"
#include "engine/platform/StringTables.h"

namespace exposure {
namespace {

// The entries differ in which languages they have: all three, English only, or Japanese only. The
// last one leaves the fallback nothing to find.
const char* kTip = R"({
  "table": "Tip",
  "entries": {
    "Both": { "en": "Hello", "ja": "こんにちは", "ko": "안녕하세요" },
    "EnglishOnly": { "en": "Only English" },
    "JapaneseOnly": { "ja": "日本語だけ" }
  }
})";

TEST(StringTables, LookupFallsBackToEnglishThenToAMarker) {
    StringTables t;
    std::vector<std::string> errors;
    ASSERT_TRUE(t.LoadTable(kTip, "Tip.json", errors, "Tip"));
    EXPECT_TRUE(errors.empty());
    struct Case {
        const char* key;
        size_t locale;
        const char* text;
        bool entry;
    } cases[] = {
        {"Both", 0, "Hello", true},
        {"Both", 1, "こんにちは", true},
        {"Both", 2, "안녕하세요", true},
        {"EnglishOnly", 2, "Only English", true},
        {"JapaneseOnly", 1, "日本語だけ", true},
        {"JapaneseOnly", 0, "[Tip/JapaneseOnly]", false},
        {"Missing", 1, "[Tip/Missing]", false},
    };
    // EnglishOnly in Korean gives the English text, but JapaneseOnly in English gives the marker,
    // because the fallback goes to English and not to just any language present. GetEntry returns
    // null in the same cases where GetString returns the marker.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " in " + std::to_string(c.locale));
        EXPECT_EQ(t.GetString("Tip", c.key, c.locale), c.text);
        const StringTableEntry* e = t.GetEntry("Tip", c.key, c.locale);
        EXPECT_EQ(e != nullptr, c.entry);
        if (e) {
            EXPECT_EQ(e->key(), c.key);
        }
    }
    // An unknown table gives the same kind of marker as an unknown key.
    EXPECT_EQ(t.GetString("Nope", "Both", 0), "[Nope/Both]");
}

TEST(StringTables, DamagedFilesNameFileAndLine) {
    // Broken syntax, a wrong shape of "entries" and a table name that differs from the expected
    // one refuse the whole table. A fault inside one entry is reported, yet the table is accepted.
    struct Case {
        const char* text;
        bool accepted;
        const char* message;  // expected prefix of the first error
    } cases[] = {
        {"{\n  \"entries\": {\n    \"A\": { \"en\": \"x\" },,\n  }\n}", false, "Tip.json:3: not valid JSON"},
        {"{\n  \"entries\": [1, 2]\n}", false, "Tip.json:2: \"entries\" must be"},
        {"{\n  \"entries\": {\n    \"Good\": { \"en\": \"x\" },\n    \"Bad\": { \"en\": 5 }\n  }\n}", true,
         "Tip.json:4: entry 'Bad': text for 'en' must be a string"},
        {"{\n  \"entries\": {\n    \"Odd\": { \"fr\": \"x\" }\n  }\n}", true, "Tip.json:3: entry 'Odd': unknown locale 'fr'"},
        {"{ \"table\": \"Main\", \"entries\": {} }", false, "Tip.json:1: \"table\" says 'Main'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StringTables t;
        std::vector<std::string> errors;
        EXPECT_EQ(t.LoadTable(c.text, "Tip.json", errors, "Tip"), c.accepted);
        ASSERT_FALSE(errors.empty());
        // rfind with position 0 tests only for a prefix, so the rest of the message may vary.
        EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << errors[0];
    }
    // A bad entry drops only itself.
    StringTables t;
    std::vector<std::string> errors;
    // The third case has a good and a bad entry side by side.
    t.LoadTable(cases[2].text, "Tip.json", errors, "Tip");
    EXPECT_EQ(t.GetString("Tip", "Good", 0), "x");
    EXPECT_EQ(t.GetEntry("Tip", "Bad", 0), nullptr);
}

TEST(StringTables, ProjectTablesLoadCleanly) {
    StringTables t;
    auto errors = t.LoadFolder(Paths::ContentRoot() / "localization");
    // The message is evaluated only when the check fails, so errors[0] is not touched on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors[0];
    for (const char* table : {"Main", "Tip", "Story"}) {
        EXPECT_TRUE(t.HasTable(table)) << table;
        EXPECT_GT(t.EntryCount(table), 0u) << table;
    }
    // Fatal, because the lines below index three locales. Their order is what gives the numeric
    // locale indices their meaning.
    ASSERT_EQ(t.locales().size(), 3u);
    EXPECT_EQ(t.locales()[0].code, "en");
    EXPECT_EQ(t.locales()[1].code, "ja");
    EXPECT_EQ(t.locales()[2].code, "ko");
}

}  // namespace
}  // namespace exposure
