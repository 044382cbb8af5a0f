/*
 * Exercises how the game picks, switches and applies its language, and the wording and text size
 * that depend on the platform. Each test builds a TestWorld, sets a starting locale or platform,
 * steps frames so that components start and waiting changes run, then reads the result back.
 * GameConfig's statics outlive a world, so the fixture resets them around each test. Locale
 * indexes run 0 English, 1 Japanese, 2 Korean.
 */
#include <gtest/gtest.h>

#include "core/CoroutineHandler.h"
#include "core/GameConfig.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "core/LocalLanguageSetting.h"
#include "settings/LocalizationDropDown.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Only "Both" has a "_Mobile" twin, so "Plain" shows the fallback to the common wording on a
// phone. No entry has Japanese text, which is why the cases use locales 0 and 2 alone.
const char* kTable = R"({ "table": "TestTip", "entries": {
  "Both":        { "en": "Press E", "ko": "E를 누르세요" },
  "Both_Mobile": { "en": "Tap the button", "ko": "버튼을 누르세요" },
  "Plain":       { "en": "Find the key", "ko": "열쇠를 찾으세요" } } })";

// GameConfig's language choice is process-wide; start each test from a clean one. (The text
// lookup belongs to each test's own world.)
class TextLocale : public ::testing::Test {
protected:
    void SetUp() override {
        GameConfig::setting = false;
        GameConfig::currentLanguage.clear();
    }
    // Resetting afterwards too keeps a language chosen here from reaching later tests in the same
    // process.
    void TearDown() override { SetUp(); }
};

// Returns void because a failing ASSERT returns from the function it stands in; it ends this
// helper, not the calling test.
void LoadTestTable() {
    auto& loc = Localization::Get();
    loc.GetLocalizedString("Tip", "x");  // finish loading the content tables first
    std::vector<std::string> errors;
    ASSERT_TRUE(loc.tables().LoadTable(kTable, "TestTip.json", errors, "TestTip"));
    ASSERT_TRUE(errors.empty());
}

}  // namespace

TEST_F(TextLocale, PhonesPreferTheMobileWording) {
    struct Case {
        const char* platform;
        int locale;
        const char* key;
        const char* expected;
    };
    for (const auto& c : {Case{"desktop", 0, "Both", "Press E"}, Case{"phone", 0, "Both", "Tap the button"},
                          Case{"phone", 2, "Both", "버튼을 누르세요"}, Case{"desktop", 2, "Both", "E를 누르세요"},
                          Case{"phone", 0, "Plain", "Find the key"}, Case{"phone", 0, "Missing", "[TestTip/Missing]"}}) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.key);
        // The platform is fixed when the world is built, so each case needs its own world and must
        // load the table into it again.
        TestWorld tw({.platform = c.platform});
        LoadTestTable();
        Localization::Get().SetSelectedLocale(c.locale);
        EXPECT_EQ(LocalLanguageSetting::Instance().GetLocalText("TestTip", c.key), c.expected);
    }
}

TEST_F(TextLocale, GameStartFollowsTheSystemLanguageOncePerRun) {
    struct Case {
        const char* language;
        int locale;
    };
    // "fr" is no available language and falls back to locale 0.
    for (const auto& c : {Case{"ja", 1}, Case{"ko", 2}, Case{"en", 0}, Case{"fr", 0}}) {
        SCOPED_TRACE(c.language);
        // The previous case left the flag true, and a GameConfig that finds it set does not choose
        // a language.
        GameConfig::setting = false;
        TestWorld tw;
        tw.world().mutableOptions().options.Set("language", c.language);
        auto& loc = Localization::Get();
        // "ja" and "ko" start from 0, "en" and "fr" from 2, so a start that changed nothing would
        // fail each case.
        int other = c.locale == 0 ? 2 : 0;  // make the choice visible
        loc.SetSelectedLocale(other);
        tw.Add<GameConfig>("Config");
        tw.Step(3);
        EXPECT_EQ(loc.selectedLocaleIndex(), c.locale);
        EXPECT_TRUE(GameConfig::setting);
        EXPECT_EQ(GameConfig::currentLanguage, loc.selectedLocale().name);
        // The log names the language selected before the switch, hence `other` and not the case's
        // own locale.
        std::string want = "Game Config 설정 < Language" + loc.availableLocales()[static_cast<size_t>(other)].name + " | desktop>";
        EXPECT_TRUE(tw.log().Contains(want));
    }
    // A GameConfig of a later scene leaves the choice alone and removes itself.
    TestWorld tw;
    // The flag is still true from the loop's last case. Had this GameConfig followed the system
    // language, the locale would move from 1 to 2.
    tw.world().mutableOptions().options.Set("language", "ko");
    Localization::Get().SetSelectedLocale(1);
    // A Ref reads as false once its object is destroyed, so the removal can be tested without
    // touching a dead pointer.
    Ref<GameConfig> late(tw.Add<GameConfig>("LateConfig"));
    tw.Step(3);
    EXPECT_FALSE(late);
    EXPECT_EQ(Localization::Get().selectedLocaleIndex(), 1);
}

TEST_F(TextLocale, OnlyTheFirstOfTwoChangesInAFrameRuns) {
    TestWorld tw;
    auto& text = LocalLanguageSetting::Instance();
    text.ChangeLocale(2);
    // The flag goes up within the call, before a frame has passed; that is what turns the second
    // request away.
    EXPECT_TRUE(text.isChanging);
    text.ChangeLocale(1);
    // The change waits for the tables, even across a scene change.
    tw.world().ResetActiveScene("Elsewhere");
    tw.Step(3);
    auto& loc = Localization::Get();
    EXPECT_EQ(loc.selectedLocaleIndex(), 2);
    EXPECT_FALSE(text.isChanging);
    EXPECT_EQ(GameConfig::currentLanguage, loc.availableLocales()[2].name);
    EXPECT_TRUE(FindObjectsOfType<CoroutineHandler>().empty());  // its host is gone

    text.ChangeLocale(0);  // free again once the first has finished
    tw.Step(2);
    EXPECT_EQ(loc.selectedLocaleIndex(), 0);
}

TEST_F(TextLocale, AnIndexPastTheEndChangesNothingButStillFinishes) {
    TestWorld tw;
    auto& loc = Localization::Get();
    loc.SetSelectedLocale(1);
    auto& text = LocalLanguageSetting::Instance();
    // The size is the first index out of range.
    text.ChangeLocale(static_cast<int>(loc.availableLocales().size()));
    tw.Step(2);
    EXPECT_EQ(loc.selectedLocaleIndex(), 1);
    EXPECT_FALSE(text.isChanging);
    // The name is written even though no switch took place: SetUp left it empty, and it now holds
    // the locale that stayed selected.
    EXPECT_EQ(GameConfig::currentLanguage, loc.availableLocales()[1].name);
    EXPECT_TRUE(text.LoadEnd());
}

TEST_F(TextLocale, DropDownListsTheLocalesAndSwitchesAtOnce) {
    TestWorld tw;
    auto& loc = Localization::Get();
    loc.SetSelectedLocale(2);
    auto* dd = tw.Add<Dropdown>("Languages");
    auto* chooser = tw.Add<LocalizationDropDown>("Chooser");
    chooser->dropdown = dd;
    tw.Step(3);
    ASSERT_EQ(dd->options.size(), loc.availableLocales().size());
    for (size_t i = 0; i < dd->options.size(); ++i) EXPECT_EQ(dd->options[i].text, loc.availableLocales()[i].name);
    // The list opens on the current language, and filling it must not switch the locale by itself.
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(loc.selectedLocaleIndex(), 2);

    // A marker value: ChangeLocale would wait and then write the language name here, while the
    // drop-down selects the locale directly and leaves the name alone.
    GameConfig::currentLanguage = "unchanged";
    dd->SetValue(1);
    EXPECT_EQ(loc.selectedLocaleIndex(), 1);  // no wait
    EXPECT_EQ(GameConfig::currentLanguage, "unchanged");
}

TEST_F(TextLocale, TextSizeFollowsThePlatform) {
    for (const char* platform : {"desktop", "phone"}) {
        TestWorld tw({.platform = platform});
        GameObject* go = tw.Create("Label");
        auto* text = go->AddComponent<Text>();
        auto* size = go->AddComponent<TextSizeSet>();
        size->size_Default = 28;
        size->size_Mobile = 44;
        // Both sizes are set before this step, during which TextSizeSet picks one for the
        // platform.
        tw.Step();
        EXPECT_EQ(text->fontSize, std::string(platform) == "desktop" ? 28 : 44) << platform;
    }
}
