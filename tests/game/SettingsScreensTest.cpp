// The settings screens on the title: each page changes and saves its record, and a new run
// applies it; the phone page; the widgets of the screens.
#include <gtest/gtest.h>

#include <string>

#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/LocalLanguageSetting.h"
#include "core/Setting.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Localization.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "scenes/TitleButtons.h"
#include "scenes/TitleSceneBackground.h"
#include "settings/GraphicSetting.h"
#include "settings/InGameSetting.h"
#include "settings/OtherSetting.h"
#include "settings/SettingMobile.h"
#include "settings/SettingWidgets.h"
#include "scenes/SceneLoadButton.h"
#include "scenes/SceneLoader.h"
#include "ui/TopUI.h"
#include "world/Paper.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Each refused row breaks a single rule: 55, 64.5 and 144 Hz fail on rate alone, 2560x1080 and
// 1920x1200 on shape alone. The rate band includes both of its ends, 56 and 64. The shape needs
// some tolerance, because 1366 / 768 is about 1.7786 while 16 / 9 is about 1.7778.
TEST(GraphicModes, OnlySixteenByNineNearSixtyHertzIsOffered) {
    struct Case {
        int w, h;
        float hz;
        bool offered;
    };
    for (const Case& c : {Case{1920, 1080, 59.94f, true}, Case{1366, 768, 60, true}, Case{1280, 720, 56, true},
                          Case{1280, 720, 64, true}, Case{1280, 720, 55, false}, Case{1280, 720, 64.5f, false},
                          Case{2560, 1080, 60, false}, Case{1920, 1200, 60, false}, Case{1920, 1080, 144, false}})
        EXPECT_EQ(GraphicSetting::IsOffered(c.w, c.h, c.hz), c.offered) << c.w << "x" << c.h << "@" << c.hz;
}

// The two functions are inverses over options 0 to 2: option 2 gives 2^(2+1) = 8 samples, and 8
// samples gives option 2 again. A count outside that set, such as 0, maps to 3, one past the last
// of those options.
TEST(GraphicModes, AntiAliasingOptionsStandForTwoToThePowerOfOptionPlusOne) {
    EXPECT_EQ(GraphicSetting::AntiAliasingSamples(0), 2);
    EXPECT_EQ(GraphicSetting::AntiAliasingSamples(1), 4);
    EXPECT_EQ(GraphicSetting::AntiAliasingSamples(2), 8);
    EXPECT_EQ(GraphicSetting::AntiAliasingOption(8), 2);
    EXPECT_EQ(GraphicSetting::AntiAliasingOption(0), 3) << "any other count";
}

// Runs the real title scene in one world per test. The saved records live with that world while
// DataSet is the copy in memory, so dropping DataSet and loading the title again acts as a restart
// of the game with the same saves.
class SettingsScreens : public ::testing::Test {
protected:
    explicit SettingsScreens(const char* platform = "desktop") : tw(Config(platform)) {}
    // Static because it runs while the members are still being initialised, before `tw` exists.
    // Its argument is evaluated ahead of the world's constructor, so the old DataSet is gone
    // before the new world is built.
    static TestWorld::Config Config(const char* platform) {
        DataSet::ResetForTests();
        TestWorld::Config c;
        c.platform = platform;
        return c;
    }
    // Runs while the world is still alive. The frame rate cap is a process-wide static that the
    // pages write to, so it would otherwise carry over into later tests.
    void TearDown() override {
        QualitySettings::targetFrameRate = -1;
        DataSet::ResetForTests();
    }
    // A new run of the title with its settings panel open.
    void OpenSettings() {
        // Forgets the values in memory but not the saved ones, so the next use of DataSet has to
        // read the store. References into the old DataSet must not be used after this.
        DataSet::ResetForTests();
        tw.LoadScene("TitleScene");
        tw.Step(3);
        // The button is picked by its object's name. If none matches, nothing fails here: the
        // panel stays closed and the test finds no page.
        for (OnOffButton* b : FindObjectsOfType<OnOffButton>())
            if (b->gameObject()->name() == "Settings") b->OnOff();
        tw.Step(2);
    }
    // Searched anew on each call because loading the title replaces the panel. Call it only while
    // the desktop panel is open, since the result is dereferenced without a check.
    Setting& Panel() { return *FindObjectOfType<Setting>(); }
    TestWorld tw;
};

TEST_F(SettingsScreens, GraphicsPageStoresEveryFieldAndANewRunAppliesThem) {
    OpenSettings();
    ASSERT_NE(FindObjectOfType<Setting>(), nullptr);
    auto* page = FindObjectOfType<GraphicSetting>();
    ASSERT_NE(page, nullptr) << "the first tab opens with the panel";
    // The plain search skips inactive objects, so a null result means that the page is hidden, not
    // that it is absent from the scene.
    EXPECT_EQ(FindObjectOfType<OtherSetting>(), nullptr);
    // The drawing size is one of the offered modes, so it is the one selected.
    ASSERT_FALSE(page->resolutions.empty());
    EXPECT_EQ(page->width, Screen::width);
    EXPECT_EQ(page->dropdown_resolution->options[static_cast<size_t>(page->dropdown_resolution->value())].text,
              std::to_string(Screen::width) + " x " + std::to_string(Screen::height));

    // The quality option is the level index itself, while anti-aliasing option 1 means 4 samples.
    // The frame rate of 20 is below the lowest allowed value on purpose.
    page->dropdown_Quality->SetValue(2);
    page->dropdown_AntiAliasing->SetValue(1);
    page->toggle_Vsync->SetIsOn(false);
    page->slider_Brightness->SetValue(0.7f);
    page->slider_FPS->SetValue(20);
    // The panel passes the press on to the open page, which stores its fields. It then refuses
    // presses until its flash is over, so the second one must not save again.
    Panel().ApplyButton();
    Panel().ApplyButton();  // during the flash: ignored
    EXPECT_EQ(tw.log().Count("GraphicSetting 변경사항 저장"), 1);

    // A copy, not a reference: OpenSettings drops this DataSet, and the values are compared with
    // the new one afterwards.
    const GraphicSetValue stored = DataSet::Instance().GraphicSetValue;
    EXPECT_EQ(stored.Quality, 2);
    EXPECT_EQ(stored.AntiAliasing, 4);
    EXPECT_EQ(stored.VSync, 0);
    EXPECT_FLOAT_EQ(stored.Brightness, 0.7f);
    EXPECT_EQ(stored.FPS, 30) << "20 is held to 30";

    // A new run reads the store and the title applies it.
    QualitySettings::antiAliasing = 2;
    // Sample count and vertical sync are moved away from the saved 4 and 0, so the checks below
    // can pass only if the title applies the records.
    QualitySettings::vSyncCount = 1;
    OpenSettings();
    EXPECT_EQ(DataSet::Instance().GraphicSetValue, stored);
    EXPECT_EQ(QualitySettings::antiAliasing, 4);
    EXPECT_EQ(QualitySettings::vSyncCount, 0);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(QualitySettings::targetFrameRate, 30);
    EXPECT_EQ(RenderSettings::ambientLight, DataSet::Instance().Color_Default * 0.7f);
    // The earlier pointer belonged to the title that was replaced. The new page must turn 4
    // samples back into option 1.
    page = FindObjectOfType<GraphicSetting>();
    EXPECT_EQ(page->dropdown_AntiAliasing->value(), 1);
    EXPECT_FALSE(page->toggle_Vsync->isOn());
}

TEST_F(SettingsScreens, FrameRateSliderPastTheTopIsStoredAsTheTop) {
    OpenSettings();
    auto* page = FindObjectOfType<GraphicSetting>();
    page->slider_FPS->SetMaxValue(400);  // a slider laid out wider than the cap
    page->slider_FPS->SetValue(300);
    // Goes to the page directly, so the upper limit is shown to be the page's own work and not the
    // slider's or the panel's.
    page->Apply();
    EXPECT_EQ(DataSet::Instance().GraphicSetValue.FPS, 240);
}

TEST_F(SettingsScreens, ResolutionAndFullScreenGoToTheWindowNotTheRecords) {
    OpenSettings();
    auto* page = FindObjectOfType<GraphicSetting>();
    // Stays at -1 if the mode is not offered, which the assertion below catches before it is used
    // as an index.
    int fullHd = -1;
    for (size_t i = 0; i < page->resolutions.size(); ++i)
        if (page->resolutions[i].width == 1920 && page->resolutions[i].height == 1080) fullHd = static_cast<int>(i);
    ASSERT_GE(fullHd, 0);
    // Dropdown options follow the order of `resolutions`, so an index into one selects the same
    // mode in the other.
    page->dropdown_resolution->SetValue(fullHd);
    page->toggle_fullScreen->SetIsOn(true);
    const GraphicSetValue before = DataSet::Instance().GraphicSetValue;
    page->Apply();
    EXPECT_EQ(Screen::width, 1920);
    EXPECT_EQ(Screen::height, 1080);
    EXPECT_EQ(Display::fullScreenMode(), FullScreenMode::FullScreenWindow);
    EXPECT_TRUE(tw.log().Contains("해상도 변경 완료"));
    EXPECT_EQ(DataSet::Instance().GraphicSetValue, before) << "the size is not a stored setting";

    // A size no offered mode has: the page offers the custom option, and applying it keeps the size.
    Display::SetResolution(1000, 700, FullScreenMode::Windowed);
    // Closing and reopening makes the page compare its modes with the window's current size again.
    page->Active(false);
    page->Active(true);
    const auto& options = page->dropdown_resolution->options;
    // The custom option is added after the real modes, so its index equals `resolutions.size()`
    // and matches no entry of that list. Code that turns the dropdown value into a mode must treat
    // it apart.
    ASSERT_EQ(options.size(), page->resolutions.size() + 1);
    EXPECT_EQ(page->dropdown_resolution->value(), static_cast<int>(options.size()) - 1);
    EXPECT_EQ(options.back().text, "Custom [" + std::to_string(QualitySettings::targetFrameRate) + "]FPS]");
    page->Apply();
    EXPECT_EQ(Screen::width, 1000);
    EXPECT_TRUE(tw.log().Contains("현재 사용자 설정을 선택중입니다."));
    // Returns the window to a 16:9 size that is among the offered modes, as the graphics page test
    // expects of the current size.
    Display::SetResolution(1280, 720, FullScreenMode::Windowed);
}

TEST_F(SettingsScreens, SoundPageStoresVolumesRaisesTheChangeAndANewRunPlaysAtThem) {
    OpenSettings();
    Panel().ActiveOptionPanel(1);
    auto* page = FindObjectOfType<OtherSetting>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(FindObjectOfType<GraphicSetting>(), nullptr) << "one page at a time";
    int raised = 0;
    // Added after the title has loaded, because a scene change empties this event. Three sliders
    // move below, yet one apply must raise it once.
    Setting::Action_SoundChanger().Add([&] { ++raised; });
    page->slider_BGM->SetValue(0.9f);
    page->slider_Effect->SetValue(0.25f);
    page->slider_Sensitivity->SetValue(0.8f);
    EXPECT_FLOAT_EQ(DataSet::Instance().SettingValue.BGMVoulme, 0.5f) << "nothing is saved before apply";
    Panel().ApplyButton();
    EXPECT_EQ(raised, 1);
    const SettingValue& stored = DataSet::Instance().SettingValue;
    EXPECT_FLOAT_EQ(stored.BGMVoulme, 0.9f);
    EXPECT_FLOAT_EQ(stored.Volume, 0.25f);
    EXPECT_FLOAT_EQ(stored.MouseSensitivity, 0.8f);
    // The source beside TitleSceneBackground is left out because it follows the music volume. The
    // others must already play at the effect volume of 0.25.
    for (AudioSource* s : FindObjectsOfType<AudioSource>())
        if (!s->GetComponent<TitleSceneBackground>()) {
            EXPECT_FLOAT_EQ(s->volume, 0.25f);
        }

    OpenSettings();
    auto* music = FindObjectOfType<TitleSceneBackground>();
    ASSERT_TRUE(music && music->source);
    EXPECT_FLOAT_EQ(music->source->volume, 0.9f) << "the title music at the saved music volume";
    // A freshly opened panel shows its first tab, so the sound page cannot be found until it is
    // switched to.
    Panel().ActiveOptionPanel(1);
    EXPECT_FLOAT_EQ(FindObjectOfType<OtherSetting>()->slider_Effect->value(), 0.25f);
}

TEST_F(SettingsScreens, ANewLanguageIsTakenOverOnceOnApply) {
    OpenSettings();
    Panel().ActiveOptionPanel(1);
    int changed = 0;
    FlowEvents::Get().Action_LanguageChanged.Add([&] { ++changed; });
    auto* note = tw.Add<Paper>("Note");
    // The name doubles as the key under which the note's text is looked up in the "Story" table.
    note->Name = "Note_Housekeeper";
    tw.StepSeconds(0.2f);
    const std::string english = note->textArea;
    Localization& localization = Localization::Get();
    const std::string before = GameConfig::currentLanguage;
    // Makes the recorded language equal to the selected one, so that the first apply has no change
    // to report.
    GameConfig::currentLanguage = localization.selectedLocale().name;
    Panel().ApplyButton();
    EXPECT_EQ(changed, 0) << "the same language";
    localization.SetSelectedLocale(1);
    // Gives the locale change time to finish and the first apply's flash time to end. During the
    // flash the next press would be ignored.
    tw.StepSeconds(0.5f);
    Panel().ApplyButton();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(GameConfig::currentLanguage, localization.availableLocales()[1].name);
    EXPECT_NE(note->textArea, english) << "the note reads its text again";
    EXPECT_EQ(note->textArea, LocalLanguageSetting::Instance().GetLocalText("Story", "Note_Housekeeper"));
    // Without this wait the count would stay at 1 merely because the press was ignored, and the
    // check would prove nothing.
    tw.StepSeconds(0.5f);
    Panel().ApplyButton();
    EXPECT_EQ(changed, 1) << "applying again without a change";
    // Both the selected locale and the configured language outlast the page, so they are put back
    // for later tests.
    localization.SetSelectedLocale(0);
    GameConfig::currentLanguage = before;
}

TEST_F(SettingsScreens, BrightnessPreviewIsUndoneWhenThePageClosesUnsaved) {
    OpenSettings();
    const Color saved = DataSet::Instance().GetDefaultColor();
    auto* page = FindObjectOfType<GraphicSetting>();
    page->slider_Brightness->SetValue(0.9f);
    EXPECT_EQ(RenderSettings::ambientLight, DataSet::Instance().Color_Default * 0.9f) << "previewed on the title";
    // Changing tabs closes the graphics page without an apply. The page must then put back the
    // light of the saved record, whose brightness is still 0.5.
    Panel().ActiveOptionPanel(1);
    EXPECT_EQ(RenderSettings::ambientLight, saved);
    EXPECT_FLOAT_EQ(DataSet::Instance().GraphicSetValue.Brightness, 0.5f);
}

TEST(SettingsPreview, NotWhileTheCameraIsRaisedOrBeforeTheGameStarted) {
    DataSet::ResetForTests();
    TestWorld tw;
    auto* player = tw.Add<PlayerEvent>("Player");
    auto* gm = tw.Add<GameManager>("GameManager");
    auto* page = tw.Add<SettingMobile>("Page");
    auto* slider = tw.Add<Slider>("Brightness");
    page->slider_Brightness = slider;
    tw.Step(2);
    struct Case {
        bool started, raised, previewed;
    };
    // A preview needs a started game and a lowered camera. The first row lacks the start, the
    // second has the camera raised, and only the third meets both conditions.
    for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        // Set again for every row, so that a preview from one row cannot be taken for one in the
        // next.
        RenderSettings::ambientLight = Color(0, 0, 0, 1);
        gm->GameStarted = c.started;
        player->cameraEquipState = c.raised;
        page->SetBrightness(1.2f);
        EXPECT_EQ(RenderSettings::ambientLight != Color(0, 0, 0, 1), c.previewed) << c.started << c.raised;
    }
    DataSet::ResetForTests();
}

// The platform has to reach the base constructor, because the world is built with it and cannot be
// given another one later.
class PhoneSettings : public SettingsScreens {
protected:
    PhoneSettings() : SettingsScreens("phone") {}
};

TEST_F(PhoneSettings, SinglePageStoresVolumesBrightnessAndTheFrameRateChoice) {
    OpenSettings();
    EXPECT_EQ(FindObjectOfType<Setting>(), nullptr) << "no desktop panel on phones";
    auto* page = FindObjectOfType<SettingMobile>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->fps, 30) << "the saved 30";
    // Pressed through the button's own event, which also proves that the page has connected its
    // buttons. Entry 1 stands for 60, and choosing it greys out entry 0.
    page->FPS_Buttons[1]->onClick.Invoke();
    EXPECT_EQ(page->fps, 60);
    EXPECT_EQ(page->FPS_Buttons[0]->normalColor, Color(0.5f, 0.5f, 0.5f, 1));
    page->slider_BGM->SetValue(0.2f);
    page->slider_Effect->SetValue(0.7f);
    page->slider_Sensitivity->SetValue(0.9f);
    page->slider_Brightness->SetValue(0.8f);
    page->button_Apply->onClick.Invoke();

    EXPECT_EQ(QualitySettings::targetFrameRate, 60);
    OpenSettings();
    // Taken after OpenSettings, so these are the values read back from the store and not those the
    // page left in memory.
    const DataSet& data = DataSet::Instance();
    EXPECT_EQ(data.GraphicSetValue.FPS, 60);
    EXPECT_FLOAT_EQ(data.GraphicSetValue.Brightness, 0.8f);
    EXPECT_FLOAT_EQ(data.SettingValue.BGMVoulme, 0.2f);
    EXPECT_FLOAT_EQ(data.SettingValue.Volume, 0.7f);
    EXPECT_FLOAT_EQ(data.SettingValue.MouseSensitivity, 0.9f);
    page = FindObjectOfType<SettingMobile>();
    EXPECT_EQ(page->fps, 60);
    EXPECT_FLOAT_EQ(page->slider_Brightness->value(), 0.8f);
}

TEST_F(PhoneSettings, ApplyFlashCutShortByClosingThePagePlaysAgainOnTheNextOpening) {
    OpenSettings();
    auto* page = FindObjectOfType<SettingMobile>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->img_Apply);
    page->ApplyButton();
    EXPECT_TRUE(page->img_Apply->gameObject()->activeSelf());
    // Hiding the page cuts the flash before it can hide its image or clear `delay`. Both have to
    // be reset by the time the page is shown again, or ApplyButton would ignore every later press.
    page->gameObject()->SetActive(false);  // closed during the flash
    page->gameObject()->SetActive(true);
    EXPECT_FALSE(page->img_Apply->gameObject()->activeSelf());
    page->ApplyButton();
    EXPECT_TRUE(page->img_Apply->gameObject()->activeSelf()) << "the cut flash does not block the next";
    tw.StepSeconds(0.5f);
    EXPECT_FALSE(page->img_Apply->gameObject()->activeSelf());
    EXPECT_FALSE(page->delay);
}

TEST_F(SettingsScreens, InGameMenuOpensThePanelOverTheFrozenGameAndCanLeaveForTheTitle) {
    tw.LoadScene("Main");
    tw.Step(3);
    auto* top = FindObjectOfType<CustomUI::TopUI>();
    ASSERT_NE(top, nullptr);
    top->ShowSetting();
    EXPECT_EQ(Time::timeScale, 0.0f);
    InGameSetting* menu = nullptr;
    // More than one menu can be found, so the choice is narrowed to the active one whose settings
    // object carries the desktop Setting component.
    for (InGameSetting* m : FindObjectsOfType<InGameSetting>())
        if (m->gameObject()->activeInHierarchy() && m->go_Setting && m->go_Setting->GetComponent<Setting>()) menu = m;
    ASSERT_NE(menu, nullptr) << "the desktop menu holds the desktop panel";
    menu->_ButtonSetting();
    auto* page = FindObjectOfType<GraphicSetting>();
    ASSERT_NE(page, nullptr);
    page->toggle_Vsync->SetIsOn(false);
    Panel().ApplyButton();
    // Time scale is 0 here, so a flash timed by game time would never end and `delay` would block
    // the panel for good.
    tw.StepSeconds(0.5f);  // the flash runs in real time while frozen
    EXPECT_FALSE(Panel().delay);
    EXPECT_EQ(DataSet::Instance().GraphicSetValue.VSync, 0);

    menu->_ButtonExit();
    EXPECT_FALSE(menu->go_Setting->activeSelf());
    auto* back = menu->go_Exit->GetComponentInChildren<SceneLoadButton>();
    ASSERT_NE(back, nullptr);
    back->OnClick();
    // Waits for both conditions, because the title becomes active before the loader has finished.
    // The limit of 600 frames turns a stuck load into a failed check instead of an endless loop.
    for (int i = 0; i < 600 && (tw.world().activeScene().name() != "TitleScene" || ::SceneLoader::SceneLoading); ++i) tw.Step();
    EXPECT_EQ(tw.world().activeScene().name(), "TitleScene");
    EXPECT_EQ(Time::timeScale, 1.0f);
    ::SceneLoader::sceneInformation = {};
}

// With steps of 0.25 the value goes 0, 0.25, 0 and then stays at 0. Once the slider takes whole
// numbers a press moves it by 1 instead, so four presses give 1, 2, 2, 2.
TEST(SettingWidgets, StepButtonsMoveTheirSliderByAWholeStepOrTheirOwnAndStopAtTheEnds) {
    TestWorld tw;
    auto* slider = tw.Add<Slider>("Slider");
    slider->SetMaxValue(2.0f);
    auto* up = tw.Add<SliderButton>("Up");
    up->slider = slider;
    up->floatValue = 0.25f;
    auto* down = tw.Add<SliderButton>("Down");
    down->slider = slider;
    down->Right = false;
    down->floatValue = 0.25f;
    tw.Step();
    up->Button();
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    down->Button();
    down->Button();
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    slider->SetWholeNumbers(true);
    for (int i = 0; i < 4; ++i) up->Button();
    EXPECT_FLOAT_EQ(slider->value(), 2.0f);
}

// Opening one sub-panel closes the other, and pressing the button of the open one closes it, which
// leaves none showing.
TEST(SettingWidgets, InGameMenuShowsOneSubPanelAtATime) {
    TestWorld tw;
    auto* menu = tw.Add<InGameSetting>("Menu");
    menu->go_Setting = tw.Create("Setting");
    menu->go_Exit = tw.Create("Exit");
    menu->Init();
    EXPECT_FALSE(menu->go_Setting->activeSelf());
    menu->_ButtonSetting();
    EXPECT_TRUE(menu->go_Setting->activeSelf());
    menu->_ButtonExit();
    EXPECT_TRUE(menu->go_Exit->activeSelf());
    EXPECT_FALSE(menu->go_Setting->activeSelf());
    menu->_ButtonExit();
    EXPECT_FALSE(menu->go_Exit->activeSelf());
}

TEST(SettingWidgets, UnfreezeButtonOnlyOnPhones) {
    for (const char* platform : {"desktop", "phone"}) {
        SCOPED_TRACE(platform);
        TestWorld::Config config;
        config.platform = platform;
        TestWorld tw(config);
        auto* gm = tw.Add<GameManager>("GameManager");
        GameObject* go = tw.Create("Unfreeze");
        auto* button = go->AddComponent<Button>();
        go->AddComponent<FrozenOffButton>();
        // Unlike the raw pointer, the Ref turns false once its object is destroyed, so it can
        // still be tested after the component has removed the button on the desktop.
        Ref<GameObject> kept(go);
        tw.Step(2);
        if (std::string(platform) == "desktop") {
            EXPECT_FALSE(kept);
            continue;
        }
        gm->FrozenOnGame(nullptr);
        EXPECT_EQ(Time::timeScale, 0.0f);
        // Nothing is connected to this button by the test, so the time scale can return to 1 only
        // if FrozenOffButton subscribed to it by itself.
        button->onClick.Invoke();
        EXPECT_EQ(Time::timeScale, 1.0f);
    }
}

TEST(SettingWidgets, SizeFixerTakesItsShareOfTheCanvas) {
    TestWorld tw;
    GameObject* canvasObject = tw.Create("Canvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<RectTransform>();
    GameObject* panel = tw.Create("Panel", canvasObject);
    // Fields are set before it wakes, as a scene file sets them.
    panel->SetActive(false);
    auto* rect = panel->AddComponent<RectTransform>();
    auto* fixer = panel->AddComponent<SizeFixer>();
    fixer->canvas = canvas;
    fixer->widthRatio = 0.5f;
    fixer->heightRatio = 0.25f;
    // Activation wakes the fixer, which sizes the panel from the fields set above. On a 1280 x 720
    // screen, ratios of 0.5 and 0.25 give 640 by 180.
    panel->SetActive(true);
    EXPECT_FLOAT_EQ(rect->rect().width, Screen::width * 0.5f);
    EXPECT_FLOAT_EQ(rect->rect().height, Screen::height * 0.25f);
}

}  // namespace
