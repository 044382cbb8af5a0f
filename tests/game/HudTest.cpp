/*
 * Runs the HUD prefab and checks texts, alphas and flags after measured stretches of time. The
 * lower layer, StaticUI, shows spoken lines and the battery; the upper one, TopUI, shows notices,
 * the dazzle burst, the settings panel and the last-chance prompt. A Hud instantiates the prefab
 * and steps one frame, so both layers are registered in UI before a test reaches them. Lines are
 * queued with EnterLine and wait for ShowLine, while a notice starts at once. Both hold in game
 * time, so a timeScale of 0 keeps them on screen, and PlayerEvent::Action_Init cancels them.
 */
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "online/LastChanceAds_Mobile.h"
#include "ui/CameraBattery.h"
#include "player/PlayerEvent.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"
#include "tests/support/TestWorld.h"

using namespace exposure;
using namespace CustomUI;

namespace {

// The HUD template as the game scene holds it.
struct Hud {
    TestWorld tw;
    explicit Hud(TestWorld::Config c = {}) : tw(c) {
        auto t = Resources::Load("Prefabs/HUD");
        // Googletest's fatal assertions cannot be used in a constructor, so a failed load is
        // recorded here and the next line keeps it from being dereferenced.
        EXPECT_TRUE(t);
        if (t) Instantiate(*t);
        tw.Step();  // first frame: the top layer registers
    }
    TopUI* top() { return UI::topUI.get(); }
    StaticUI* lines() { return UI::staticUI.get(); }
    CanvasGroup* lineGroup() { return lines()->line_Group.get(); }
    CanvasGroup* noticeGroup() { return top()->notice_group.get(); }
};

// Needs a living TestWorld to create the object in. The callers step once more before they look at
// the sources.
AudioManager* AddAudio() {
    auto t = Resources::Load("Prefabs/AudioManager");
    Instantiate(*t);
    return AudioManager::instance.get();
}

// uiSound and uiSource run in parallel: the name at index i belongs to the source at index i. An
// unknown name gives null.
AudioSource* UISource(AudioManager* am, const std::string& name) {
    for (size_t i = 0; i < am->uiSound.size(); ++i)
        if (am->uiSound[i].name == name) return am->uiSource[i].get();
    return nullptr;
}

}  // namespace

TEST(HudLayers, RegisterAndKeepOnlyThisPlatformsSettingsCanvas) {
    for (const char* platform : {"desktop", "phone"}) {
        SCOPED_TRACE(platform);
        Hud h(TestWorld::Config{.platform = platform});
        ASSERT_TRUE(h.top());
        ASSERT_TRUE(h.lines());
        const bool pc = std::string(platform) == "desktop";
        // The constructor has already run the first frame. One more passes before the test asks
        // which settings canvas is left.
        h.tw.Step();
        EXPECT_EQ(static_cast<bool>(h.top()->setting_Canvas), pc);
        EXPECT_EQ(static_cast<bool>(h.top()->setting_CanvasMobile), !pc);
        Canvas* kept = pc ? h.top()->setting_Canvas.get() : h.top()->setting_CanvasMobile.get();
        EXPECT_FALSE(kept->enabled());
        EXPECT_FALSE(h.noticeGroup()->gameObject()->activeSelf());
        EXPECT_FALSE(h.lineGroup()->gameObject()->activeSelf());
        EXPECT_FALSE(h.top()->image_dazzle->enabled());
    }
}

// --- lines ---

TEST(HudLines, LineTimingRules) {
    struct Case {
        float timeout;
        bool isShort;
        float shown;
    };
    // A line that is not short stays at least 7 s, so 3 becomes 7. A short one keeps its 3 s, and
    // 10 passes unchanged either way.
    for (Case c : {Case{3, false, 7}, Case{3, true, 3}, Case{10, false, 10}, Case{10, true, 10}}) {
        SCOPED_TRACE(testing::Message() << c.timeout << (c.isShort ? " short" : ""));
        Hud h;
        h.lines()->EnterLine("Who is there?", c.timeout, c.isShort);
        EXPECT_FALSE(h.lineGroup()->gameObject()->activeSelf());  // nothing shows before ShowLine
        h.lines()->ShowLine();
        EXPECT_EQ(h.lines()->list_Txt->text, "\"Who is there?\"");
        // The checks fall 0.1 s before the end of the line, then 0.5 s into the fade, then 1.1 s
        // after its start, when the group must be off.
        h.tw.StepSeconds(c.shown - 0.1f);
        EXPECT_FLOAT_EQ(h.lineGroup()->alpha, 1.0f);
        h.tw.StepSeconds(0.6f);
        EXPECT_GT(h.lineGroup()->alpha, 0.0f);
        EXPECT_LT(h.lineGroup()->alpha, 0.6f);
        h.tw.StepSeconds(0.6f);
        EXPECT_FALSE(h.lineGroup()->gameObject()->activeSelf());
        EXPECT_FALSE(h.lines()->showing());
    }
}

TEST(HudLines, TwoLinesInOrderThenOneFadeOutAndHoldWhileFrozen) {
    Hud h;
    h.lines()->EnterLine("first", 7, false);
    h.lines()->EnterLine("second", 3, true);
    h.lines()->ShowLine();
    // ShowLine takes over the whole queue at once, so the list is empty although the second line
    // has not been shown yet.
    EXPECT_TRUE(h.lines()->line_List.empty());
    h.tw.StepSeconds(6.9f);
    EXPECT_EQ(h.lines()->list_Txt->text, "\"first\"");
    Time::timeScale = 0.0f;  // frozen: the line stays
    h.tw.StepSeconds(20.0f);
    EXPECT_EQ(h.lines()->list_Txt->text, "\"first\"");
    Time::timeScale = 1.0f;
    // 6.9 + 0.2 = 7.1 s of game time, just past the first line's 7 s. The 20 frozen seconds add
    // nothing.
    h.tw.StepSeconds(0.2f);
    EXPECT_EQ(h.lines()->list_Txt->text, "\"second\"");
    EXPECT_FLOAT_EQ(h.lineGroup()->alpha, 1.0f);  // no fade between lines
    // 9.9 s in all, where the two lines end at 7 + 3 = 10 s. The next checks, at 10.4 s and 11.1
    // s, fall inside the fade and after it.
    h.tw.StepSeconds(2.8f);
    EXPECT_FLOAT_EQ(h.lineGroup()->alpha, 1.0f);
    h.tw.StepSeconds(0.5f);
    EXPECT_LT(h.lineGroup()->alpha, 1.0f);
    h.tw.StepSeconds(0.7f);
    EXPECT_FALSE(h.lineGroup()->gameObject()->activeSelf());
}

TEST(HudLines, ShowLineDuringAShowDropsTheUnshownLines) {
    Hud h;
    for (const char* t : {"one", "two", "three"}) h.lines()->EnterLine(t, 3, true);
    h.lines()->ShowLine();
    h.tw.StepSeconds(1.0f);
    // The first show already owns one, two and three. Starting another replaces that show, so two
    // and three are lost with it.
    h.lines()->EnterLine("four", 3, true);
    h.lines()->ShowLine();
    std::vector<std::string> seen;
    // Ten seconds at 60 frames each, noting every change of text. The first sample is taken before
    // any step, so four must already be on screen by then.
    for (int i = 0; i < 60 * 10; ++i) {
        if (seen.empty() || seen.back() != h.lines()->list_Txt->text) seen.push_back(h.lines()->list_Txt->text);
        h.tw.Step();
    }
    EXPECT_EQ(seen, std::vector<std::string>{"\"four\""});
    EXPECT_FALSE(h.lineGroup()->gameObject()->activeSelf());
}

TEST(HudLines, PlayerResetHidesTheLineAndAnEmptyShowFadesOut) {
    Hud h;
    h.lines()->EnterLine("gone", 7, false);
    h.lines()->ShowLine();
    h.tw.StepSeconds(1.0f);
    PlayerEvent::Action_Init.Invoke();
    EXPECT_FALSE(h.lineGroup()->gameObject()->activeSelf());
    EXPECT_FALSE(h.lines()->showing());

    // A new show right after is not hidden by the old one ending.
    h.lines()->EnterLine("next", 10, false);
    h.lines()->ShowLine();
    // The cancelled line had 6 s left plus a fade of about 1 s. Waiting 8 s passes the moment when
    // it would have hidden the group, yet stays inside the new line's 10 s.
    h.tw.StepSeconds(8.0f);
    EXPECT_TRUE(h.lineGroup()->gameObject()->activeSelf());
    EXPECT_EQ(h.lines()->list_Txt->text, "\"next\"");

    // LineInit leaves the text itself alone, which is why the empty show below still has something
    // to fade.
    h.lines()->LineInit();
    h.lines()->ShowLine();  // empty queue: the old text at full opacity, then a fade
    EXPECT_GT(h.lineGroup()->alpha, 0.95f);
    EXPECT_EQ(h.lines()->list_Txt->text, "\"next\"");
    h.tw.StepSeconds(1.1f);
    EXPECT_FALSE(h.lineGroup()->gameObject()->activeSelf());
}

// --- notices ---

TEST(HudNotice, FadesInHoldsInGameTimeAndFadesOut) {
    Hud h;
    h.top()->ShowNotice("Find the key", false, 5);
    EXPECT_TRUE(h.noticeGroup()->gameObject()->activeSelf());
    EXPECT_EQ(h.top()->notice_text->text, "[Find the key]");
    EXPECT_TRUE(h.top()->notice_text->enabled());
    h.tw.StepSeconds(0.25f);
    EXPECT_GT(h.noticeGroup()->alpha, 0.5f);  // front-loaded
    EXPECT_LT(h.noticeGroup()->alpha, 1.0f);
    h.tw.StepSeconds(0.8f);
    EXPECT_FLOAT_EQ(h.noticeGroup()->alpha, 1.0f);

    Time::timeScale = 0.0f;  // the settings panel is open: the notice waits
    h.tw.StepSeconds(30.0f);
    EXPECT_FLOAT_EQ(h.noticeGroup()->alpha, 1.0f);
    Time::timeScale = 1.0f;
    // Game time reaches 1.05 + 4.8 = 5.85 s, just short of a 1 s fade-in plus the 5 s hold. Half a
    // second later, about 0.35 s into the fade-out, alpha is already under half.
    h.tw.StepSeconds(4.8f);
    EXPECT_FLOAT_EQ(h.noticeGroup()->alpha, 1.0f);
    h.tw.StepSeconds(0.5f);
    EXPECT_LT(h.noticeGroup()->alpha, 0.5f);
    EXPECT_TRUE(h.top()->noticeRunning());
    h.tw.StepSeconds(0.8f);
    EXPECT_FALSE(h.noticeGroup()->gameObject()->activeSelf());
    EXPECT_FALSE(h.top()->noticeRunning());
}

TEST(HudNotice, FadeOutRunsWhileFrozen) {
    Hud h;
    h.top()->ShowNotice("x", false, 0.5f);
    // The 1 s fade-in and 0.5 s hold are over, so the fade-out has begun when time freezes. Unlike
    // the hold, it must finish without game time.
    h.tw.StepSeconds(1.6f);
    Time::timeScale = 0.0f;
    h.tw.StepSeconds(1.1f);
    EXPECT_FALSE(h.noticeGroup()->gameObject()->activeSelf());
}

TEST(HudNotice, HintOnlyWithIsSaveAndReShowIsSilent) {
    Hud h;
    AudioManager* am = AddAudio();
    h.tw.Step();
    AudioSource* hint = UISource(am, "Hint");
    ASSERT_NE(hint, nullptr);

    h.top()->ReShowNotice();  // nothing saved yet
    EXPECT_FALSE(h.top()->noticeRunning());

    // The second argument decides two things: true plays the hint sound and stores the text in
    // note(), while false does neither and leaves the stored text as it was.
    h.top()->ShowNotice("The library is locked", true, 3);
    EXPECT_TRUE(hint->isPlaying());
    EXPECT_EQ(h.top()->note(), "The library is locked");
    h.tw.StepSeconds(3.0f);
    // Stopped by hand so that isPlaying can be true below only if a later call starts the sound
    // again.
    hint->Stop();

    h.top()->ShowNotice("Something moved", false, 3);  // replaces the notice on screen
    EXPECT_EQ(h.top()->notice_text->text, "[Something moved]");
    EXPECT_FALSE(hint->isPlaying());
    EXPECT_EQ(h.top()->note(), "The library is locked");

    h.top()->ReShowNotice();
    EXPECT_EQ(h.top()->notice_text->text, "[The library is locked]");
    EXPECT_FALSE(hint->isPlaying());
    // The saved notice asked for 3 s and would be fading after 4 s. It is still full at 5.8 s, so
    // a re-show holds for about 5 s instead.
    h.tw.StepSeconds(1.0f + 4.8f);
    EXPECT_TRUE(h.noticeGroup()->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(h.noticeGroup()->alpha, 1.0f);
    h.tw.StepSeconds(1.3f);
    EXPECT_FALSE(h.noticeGroup()->gameObject()->activeSelf());
}

TEST(HudNotice, PlayerResetCancelsTheNotice) {
    Hud h;
    h.top()->ShowNotice("x", false, 5);
    h.tw.StepSeconds(0.5f);
    PlayerEvent::Action_Init.Invoke();
    EXPECT_FALSE(h.noticeGroup()->gameObject()->activeSelf());
    EXPECT_FALSE(h.top()->noticeRunning());
    PlayerEvent::Action_Init.Invoke();  // with nothing running: nothing
    h.top()->ShowNotice("y", false, 5);
    EXPECT_TRUE(h.top()->noticeRunning());
}

// --- dazzle ---

TEST(HudDazzle, TwiceInQuickSuccessionPlaysOneBurst) {
    Hud h;
    Image* img = h.top()->image_dazzle.get();
    h.top()->Dazzle(0.5f, 0.5f);
    EXPECT_TRUE(img->enabled());
    h.tw.StepSeconds(0.15f);
    EXPECT_FLOAT_EQ(img->transform()->localScale().x, h.top()->dazzle_maxScale);
    EXPECT_FLOAT_EQ(img->color.a, 1.0f);
    h.tw.StepSeconds(0.25f);
    h.top()->Dazzle(0.5f, 0.5f);  // not restarted
    // 0.8 s after the first call. The collapse squeezes the height first, so x keeps its full
    // scale while y has already dropped.
    h.tw.StepSeconds(0.4f);       // into the collapse
    EXPECT_FLOAT_EQ(img->transform()->localScale().x, h.top()->dazzle_maxScale);
    EXPECT_LT(img->transform()->localScale().y, h.top()->dazzle_maxScale);
    h.tw.StepSeconds(0.5f);  // 1.3 s after the first call: over
    EXPECT_FALSE(h.top()->dazzleRunning());
    EXPECT_FALSE(img->enabled());
}

TEST(HudDazzle, PlayerResetEndsABurstProperly) {
    Hud h;
    // A notice runs alongside the burst, so one reset has to end both.
    h.top()->ShowNotice("x", false, 5);
    h.top()->Dazzle(1.0f, 1.0f);
    h.tw.StepSeconds(0.3f);
    PlayerEvent::Action_Init.Invoke();
    EXPECT_FALSE(h.top()->image_dazzle->enabled());
    // Dazzle ignores calls while a burst is running. If the reset hid the image but left that
    // state set, this new burst would never start.
    h.top()->Dazzle(0.1f, 0.1f);
    EXPECT_TRUE(h.top()->dazzleRunning());
}

// --- settings panel and hooks ---

TEST(HudSettings, ShowSettingOpensThePlatformPanelAndHideClosesIt) {
    Hud h;
    AudioManager* am = AddAudio();
    h.tw.Step();
    h.top()->ShowSetting();
    EXPECT_TRUE(UISource(am, "Check")->isPlaying());
    // No platform was given, so this relies on the default Config keeping the desktop canvas.
    EXPECT_TRUE(h.top()->setting_Canvas->enabled());
    h.top()->HideSetting();
    EXPECT_FALSE(h.top()->setting_Canvas->enabled());
}

TEST(HudHooks, LastChanceShowsThePromptWithTheLatestAnswers) {
    Hud h(TestWorld::Config{.platform = "phone"});
    int yes = 0, no = 0;
    h.top()->LastChance([&] { ++yes; }, [&] { ++no; });
    // The different steps tell the pairs apart: 10 means only the newer answers ran, 1 only the
    // older ones, and 11 both.
    h.top()->LastChance([&] { yes += 10; }, [&] { no += 10; });
    ASSERT_TRUE(h.top()->LastChanceAds_Mobile);
    EXPECT_TRUE(h.top()->LastChanceAds_Mobile->gameObject()->activeSelf());
    h.top()->LastChanceAds_Mobile->btn_Yes->onClick.Invoke();
    h.top()->LastChanceAds_Mobile->btn_No->onClick.Invoke();
    EXPECT_EQ(yes, 10);
    EXPECT_EQ(no, 10);
    h.top()->LastChanceActive(false);
    EXPECT_FALSE(h.top()->LastChanceAds_Mobile->gameObject()->activeSelf());
}

TEST(HudHooks, BatteryForwardOnlyWhileTheDisplayIsActive) {
    Hud h;
    CameraBattery* battery = FindObjectOfType<CameraBattery>(true);
    ASSERT_NE(battery, nullptr);
    // The values are percentages, so 40 and 10 become fills of 0.4 and 0.1.
    h.lines()->SetBattery(40, 10);
    EXPECT_FLOAT_EQ(battery->img_BatteryCharge->fillAmount, 0.4f);
    EXPECT_FLOAT_EQ(battery->img_BatteryPermanentDamage->fillAmount, 0.1f);
    battery->gameObject()->SetActive(false);
    // With the display off the call is dropped, so the charge stays at 0.4 instead of moving to
    // 0.9.
    h.lines()->SetBattery(90, 20);
    EXPECT_FLOAT_EQ(battery->img_BatteryCharge->fillAmount, 0.4f);
}
