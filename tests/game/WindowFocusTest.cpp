// The window losing the focus: the sound pauses and, in play, the in-game menu opens, as the
// player chose on the settings page (on by default). The focus events are the ones the input
// service sends for the window's.
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "core/PrefsStore.h"
#include "engine/scene/WorldScheduler.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "settings/InGameSetting.h"
#include "settings/OtherSetting.h"
#include "settings/WindowFocus.h"
#include "ui/Semi_StaticUI.h"
#include "world/Paper.h"

using namespace exposure;

namespace {

struct Away : player_test::PlayerHouse {
    AudioSource* radio = nullptr;
    AudioSource* stopped = nullptr;
    Away() {
        radio = Source("Radio");
        radio->Play();
        stopped = Source("Stopped");
        stopped->Play();
        stopped->Pause();  // paused by the game itself: it must stay so
        tw.Step();
    }
    AudioSource* Source(const char* name) {
        auto* s = tw.Create(name)->AddComponent<AudioSource>();
        s->clip = AudioClip::FromSamples(name, std::vector<int16_t>(48000 * 4, 1000), 1, 48000);
        s->loop = true;
        s->playOnAwake = false;
        return s;
    }
    void Focus(bool has) {
        WorldScheduler::Of(tw.world()).SendApplicationFocus(has);
        tw.Step();
    }
    bool menuShown() { return CustomUI::UI::topUI->setting_Canvas->enabled(); }
};

}  // namespace

TEST(WindowFocus, LosingItPausesTheSoundAndOpensTheMenuWhichStaysWhenItReturns) {
    Away a;
    ASSERT_TRUE(WindowFocus::PauseOnFocusLoss()) << "on by default";
    EXPECT_EQ(PrefsStore::GetInt(std::string(WindowFocus::kStoreKey), -1), 1) << "the default is in the store";
    a.Focus(false);
    EXPECT_FALSE(a.radio->isPlaying());
    EXPECT_TRUE(a.menuShown());
    EXPECT_TRUE(a.gm->FrozenGame);
    a.Focus(true);
    EXPECT_TRUE(a.radio->isPlaying());
    EXPECT_FALSE(a.stopped->isPlaying()) << "what the game had paused stays paused";
    EXPECT_TRUE(a.menuShown()) << "the player closes the menu";
    // Lost again while the menu is open: the sound pauses, nothing else changes.
    a.Focus(false);
    EXPECT_FALSE(a.radio->isPlaying());
    EXPECT_TRUE(a.menuShown());
    a.Focus(true);
    EXPECT_TRUE(a.radio->isPlaying());
}

TEST(WindowFocus, OverAPanelOnlyTheSoundPauses) {
    Away a;
    auto* note = a.tw.Add<Paper>("Note");
    a.tw.Step();
    note->Func();
    a.tw.Step();
    a.Focus(false);
    EXPECT_FALSE(a.radio->isPlaying());
    EXPECT_FALSE(a.menuShown()) << "the note keeps the freeze and its close action";
    EXPECT_TRUE(CustomUI::UI::semiStaticUI->paperShown());
    a.Focus(true);
    EXPECT_TRUE(a.radio->isPlaying());
}

TEST(WindowFocus, SwitchedOffOnTheSettingsPageNothingHappens) {
    Away a;
    a.input.KeyDown("Escape");
    a.tw.Step();
    a.input.KeyUp("Escape");
    a.tw.Step();
    ASSERT_TRUE(a.menuShown());
    // The settings page shows the stored choice and stores the new one on apply.
    auto* menu = CustomUI::UI::topUI->setting_Canvas->GetComponent<InGameSetting>();
    menu->_ButtonSetting();
    a.tw.Step();
    OtherSetting* page = FindObjectOfType<OtherSetting>(true);
    ASSERT_TRUE(page);
    page->Active(true);
    ASSERT_TRUE(page->toggle_FocusPause);
    EXPECT_TRUE(page->toggle_FocusPause->isOn());
    page->toggle_FocusPause->SetIsOn(false);
    page->Apply();
    EXPECT_EQ(PrefsStore::GetInt(std::string(WindowFocus::kStoreKey), -1), 0);
    a.gm->FrozenOffGame();
    a.tw.Step();
    ASSERT_FALSE(a.menuShown());

    a.Focus(false);
    EXPECT_TRUE(a.radio->isPlaying());
    EXPECT_FALSE(a.menuShown());
    a.Focus(true);
    page->Active(true);
    EXPECT_FALSE(page->toggle_FocusPause->isOn());
}
