// The title screen: the difficulty choice with its best times, the panels, the hover fill and
// the lamp, on the real title scene where it matters.
#include <gtest/gtest.h>

#include <string>

#include "core/DataSet.h"
#include "core/DifficultyPresets.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/Localization.h"
#include "engine/render/Light.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "settings/SettingMobile.h"
#include "core/Setting.h"
#include "engine/ui/Text.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "scenes/DifficultyButton.h"
#include "scenes/TitleButtons.h"
#include "scenes/TitleSceneBackground.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Fixture for the tests that need a saved state. The world is a member, so gtest builds it before
// SetUp and destroys it after TearDown; the resets on both sides keep one test's records from
// reaching the next.
class Title : public ::testing::Test {
protected:
    void SetUp() override { DataSet::ResetForTests(); }
    void TearDown() override { DataSet::ResetForTests(); }
    // The title as a new run opens it: the records read back from the store.
    DifficultyButton& OpenTitle() {
        // Drops the settings held in memory before the scene loads, so a caller has to Save()
        // whatever the title should find. Afterwards the tests fetch DataSet::Instance() again
        // instead of going through an earlier reference.
        DataSet::ResetForTests();
        tw.LoadScene("TitleScene");
        tw.Step(3);
        auto* button = FindObjectOfType<DifficultyButton>();
        EXPECT_NE(button, nullptr);
        return *button;
    }
    TestWorld tw;
};

TEST(ClearTime, WholeHoursAndMinutesThenSecondsToOneDecimal) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // 125.5 s is 2 whole minutes with 5.5 s left. 3661.25 s is one hour, one minute and 1.25 s, an
    // exact tie that must round up to 01.3. Whole seconds carry no decimal, as in 59 rather than
    // 59.0.
    for (const Case& c : {Case{0, "00 : 00 : 00"}, Case{125.5f, "00 : 02 : 05.5"}, Case{3599, "00 : 59 : 59"},
                          Case{3661.25f, "01 : 01 : 01.3"}, Case{36000, "10 : 00 : 00"}})
        EXPECT_EQ(DifficultyButton::FormatClearTime(c.seconds), c.shown) << c.seconds;
}

TEST(ClearTime, KeysOfTheThreeDifficulties) {
    EXPECT_EQ(DifficultyButton::GetKey(0), "Easy_");
    EXPECT_EQ(DifficultyButton::GetKey(1), "Normal_");
    EXPECT_EQ(DifficultyButton::GetKey(2), "Hard_");
    // An index outside 0..2 falls back to the normal key instead of failing.
    EXPECT_EQ(DifficultyButton::GetKey(7), "Normal_");
}

TEST_F(Title, OpensOnTheSavedDifficultyAndEachClickCyclesShowsAndSavesTheNext) {
    DataSet& data = DataSet::Instance();
    data.SettingValue.CurrentDiff = 2;
    // One best time for each difficulty, by index: 400 s for easy, none yet for normal, 125.5 s
    // for hard. The three differ, so a timer reading the wrong slot would show up in the checks
    // below.
    data.SettingValue.ClearTime = {400.0f, 0.0f, 125.5f};
    data.Save();
    const DifficultyPresets::Table presets = DifficultyPresets::Load();

    DifficultyButton& button = OpenTitle();
    EXPECT_EQ(button.index, 2);
    EXPECT_EQ(button.localizeString_Button->text(), "Hard");
    EXPECT_EQ(button.localizeString_TextArea->key, "Hard_Description");
    EXPECT_EQ(button.text_Timer->text, "00 : 02 : 05.5");
    EXPECT_EQ(DataSet::Instance().GameDifficulty, presets[2]);

    // No frame runs between the two clicks, so the second falls inside the guard time. From index
    // 2 one counted click wraps round to 0; if both counted, the index would be 1.
    button.OnClickButton();
    button.OnClickButton();  // within 0.1 s: counted once
    EXPECT_EQ(button.index, 0);
    EXPECT_EQ(button.localizeString_Button->text(), "Easy");
    EXPECT_EQ(button.text_Timer->text, "00 : 06 : 40");
    EXPECT_EQ(DataSet::Instance().GameDifficulty, presets[0]);

    // Kept across a restart.
    EXPECT_EQ(OpenTitle().index, 0);
    // Lets the click guard run out first, so that the next click is sure to count.
    tw.StepSeconds(0.2f);
    // Looked up again because OpenTitle has loaded the scene anew and the earlier button belongs
    // to the previous load.
    DifficultyButton& again = *FindObjectOfType<DifficultyButton>();
    again.OnClickButton();
    EXPECT_EQ(again.index, 1);
    // A difficulty without a record, stored as 0, shows zeros rather than an empty label.
    EXPECT_EQ(again.text_Timer->text, "00 : 00 : 00");
}

TEST_F(Title, NewBestTimeOfAGameIsShownForItsDifficultyAndASlowerOneIsNot) {
    DataSet& data = DataSet::Instance();
    data.SettingValue.CurrentDiff = 2;
    // Only hard has a record, 4000 s, and CurrentDiff 2 makes the games ended below count for
    // hard.
    data.SettingValue.ClearTime = {0.0f, 0.0f, 4000.0f};
    data.Save();
    auto* gm = tw.Add<GameManager>("GameManager");
    float played = 3725.5f;
    // Stands in for the play timer. It holds played by reference, so changing that variable
    // changes what the next GameEnd is told; answered marks the query as served.
    FlowEvents::Get().Action_QueryPlayTimer.Add([&](PlayTimerQuery& q) {
        q.answered = true;
        q.seconds = played;
    });
    tw.Step();
    gm->GameEnd();  // a new record
    played = 5000.0f;
    gm->GameEnd();  // slower: the record stays
    // 3725.5 s beats 4000 s and reads as 1 h, 2 min and 5.5 s. The later 5000 s must not replace
    // it, and since OpenTitle resets the data first, the time shown also proves that GameEnd saved
    // it.
    EXPECT_EQ(OpenTitle().text_Timer->text, "01 : 02 : 05.5");
}

TEST_F(Title, OpeningAPanelClosesTheOthersItListsAndASecondClickClosesIt) {
    OpenTitle();
    OnOffButton* start = nullptr;
    OnOffButton* settings = nullptr;
    // The conditional picks which pointer to assign. Whatever is not named "Start" lands in
    // settings, so with a third such button in the scene the last one found would win.
    for (OnOffButton* b : FindObjectsOfType<OnOffButton>()) (b->gameObject()->name() == "Start" ? start : settings) = b;
    ASSERT_TRUE(start && settings);
    EXPECT_FALSE(start->go_Panel->activeSelf()) << "panels start hidden";
    EXPECT_FALSE(settings->go_Panel->activeSelf());
    start->OnOff();
    EXPECT_TRUE(start->go_Panel->activeSelf());
    // Start's button is not touched here: its panel has to be closed by the settings button alone.
    settings->OnOff();
    EXPECT_TRUE(settings->go_Panel->activeSelf());
    EXPECT_FALSE(start->go_Panel->activeSelf());
    settings->OnOff();
    EXPECT_FALSE(settings->go_Panel->activeSelf());
}

TEST_F(Title, HoverFillGrowsWhileOverAndDrainsAtTheSameRateAfter) {
    OpenTitle();
    ButtonFocusEvent* focus = FindObjectOfType<ButtonFocusEvent>();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(focus->imageFill);
    EXPECT_EQ(focus->imageFill->fillAmount, 0.0f);
    PointerEventData e;
    focus->OnPointerEnter(e);
    // Short enough to catch the fill on its way up, since the rate can't be measured once it stops
    // at 1. The tolerance of 0.02 allows for time advancing in whole frames.
    tw.StepSeconds(0.1f);
    const float grown = focus->imageFill->fillAmount;
    EXPECT_NEAR(grown, focus->fillMultipleSec * 0.1f, 0.02f);
    tw.StepSeconds(2.0f);
    EXPECT_EQ(focus->imageFill->fillAmount, 1.0f) << "held within 0..1";
    // The drain starts from exactly 1, so after the same 0.1 s the fill should have lost what it
    // gained before: 1 - grown.
    focus->OnPointerExit(e);
    tw.StepSeconds(0.1f);
    EXPECT_NEAR(focus->imageFill->fillAmount, 1.0f - grown, 0.02f);
    tw.StepSeconds(2.0f);
    EXPECT_EQ(focus->imageFill->fillAmount, 0.0f);
}

TEST_F(Title, VersionLabelAndQuitButton) {
    OpenTitle();
    ASSERT_NE(FindObjectOfType<Version>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Version>()->GetComponent<Text>()->text, Application::version());
    // Quitting only raises a flag on the world, so the test can check it before and after the
    // click.
    EXPECT_FALSE(tw.world().quitRequested());
    FindObjectOfType<ExitButton>()->Exit();
    EXPECT_TRUE(tw.world().quitRequested());
}

// Presses and releases at the middle of a widget with the mouse or a finger, as a player would.
void PressOn(TestWorld& tw, const std::string& name, bool touch) {
    RectTransform* target = nullptr;
    for (RectTransform* r : FindObjectsOfType<RectTransform>())
        if (r->gameObject()->name() == name) target = r;
    // A failed ASSERT leaves only this helper, not the test that called it; the name in the
    // message tells which widget was missing.
    ASSERT_NE(target, nullptr) << name;
    const Vector2 at = target->ScreenRect().center();
    auto& input = tw.world().GetSubsystem<InputSystem>();
    if (touch) {
        input.TouchDown(0, at);
        tw.Step();
        input.TouchUp(0, at);
    } else {
        // The pointer moves a frame before the button goes down, and press and release get a frame
        // each, so the UI sees them as separate events. A finger needs no such move, as its
        // position comes with the touch.
        input.SetMousePosition(at);
        tw.Step();
        input.SetMouseButton(MouseButton::Left, true);
        tw.Step();
        input.SetMouseButton(MouseButton::Left, false);
    }
    tw.Step(2);
}

TEST(TitleInput, ButtonsWorkByMouseOnTheDesktopAndByTouchOnPhones) {
    for (const char* platform : {"desktop", "phone"}) {
        SCOPED_TRACE(platform);
        const bool phone = std::string(platform) == "phone";
        // This test does not use the fixture, so it clears the data itself, before each platform's
        // world is built and again at the end of the pass.
        DataSet::ResetForTests();
        TestWorld::Config config;
        config.platform = platform;
        TestWorld tw(config);
        tw.LoadScene("TitleScene");
        tw.StepSeconds(1.5f);  // on phones the update check's overlay holds input until it is done
        const int before = FindObjectOfType<DifficultyButton>()->index;
        PressOn(tw, "Difficulty", phone);
        // Relative to the index found, so the check holds whichever difficulty the title opens on;
        // from 2 it expects 0.
        EXPECT_EQ(FindObjectOfType<DifficultyButton>()->index, (before + 1) % 3);
        PressOn(tw, "Settings", phone);
        if (phone) {
            auto* page = FindObjectOfType<SettingMobile>();
            ASSERT_NE(page, nullptr) << "the phone's page opens";
            PressOn(tw, "Fps60", true);
            EXPECT_EQ(page->fps, 60);
        } else {
            EXPECT_NE(FindObjectOfType<Setting>(), nullptr) << "the desktop panel opens";
        }
        DataSet::ResetForTests();
    }
}

TEST(TitleLamp, FlickersWithinItsBoundsAndBlinksRedShowingTheFigureForOneSecond) {
    DataSet::ResetForTests();
    TestWorld tw;
    auto* lamp = tw.Add<Light>("Lamp");
    GameObject* figure = tw.Create("Figure");
    auto* background = tw.Add<TitleSceneBackground>("Background");
    // The fields are wired before the first frame. The lamp starts at the background's own base
    // intensity, which the bounds below are measured from.
    background->pointLight = lamp;
    background->character = figure;
    background->lightTime = 2.0f;
    lamp->intensity = background->lightIntensity;
    tw.Step(2);
    EXPECT_FALSE(figure->activeSelf());
    for (int i = 0; i < 100; ++i) {
        tw.Step();
        // The flicker may go from 20% below the base to 12% above it; 1e-5 absorbs float rounding.
        EXPECT_GE(lamp->intensity, 0.8f * background->lightIntensity - 1e-5f);
        EXPECT_LE(lamp->intensity, 1.12f * background->lightIntensity + 1e-5f);
    }
    tw.StepSeconds(1.0f);  // past lightTime: the blink is on
    // light_croutine is set while a blink runs and empty once it has ended, so it is checked
    // together with the figure and the colour.
    ASSERT_TRUE(background->light_croutine);
    EXPECT_TRUE(figure->activeSelf());
    EXPECT_EQ(lamp->color, Color(1, 0, 0, 1));
    // Slightly more than the blink's one second, so it has ended wherever in the blink the last
    // check fell.
    tw.StepSeconds(1.05f);
    EXPECT_FALSE(background->light_croutine);
    EXPECT_FALSE(figure->activeSelf());
    EXPECT_EQ(lamp->color, Color(1, 1, 1, 1));
    DataSet::ResetForTests();
}

}  // namespace
