// The HUD's equipment and gauge overlays from the HUD template: the viewfinder and its flash,
// the ghost meter's needles, the interaction hint, the breath gauge, the battery display, the
// no-signal screen, the password panel and the small helpers that show texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PlayerFixture.h"
#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Light.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusNavigation.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "flow/IntroSystem.h"
#include "player/PlayerEvent.h"
#include "player/VideoController.h"
#include "puzzles/LibraryEvent.h"
#include "scenes/SceneLoader.h"
#include "tests/support/TestWorld.h"
#include "ui/ActivityUI.h"
#include "ui/BreathGage.h"
#include "ui/CameraBattery.h"
#include "ui/DeviceHints.h"
#include "ui/EnterPassword.h"
#include "ui/ItemShowText.h"
#include "ui/NoSignal.h"
#include "ui/Semi_StaticUI.h"
#include "ui/ShowItemDescription.h"
#include "ui/ShowTimer.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"
#include "ui/WireBox.h"

using namespace exposure;
using namespace CustomUI;

namespace {

// The flow, the audio manager and the HUD from their templates.
struct Hud {
    TestWorld tw;
    GameManager* gm = nullptr;
    EventManager* hub = nullptr;
    // The systems are instantiated before the HUD, and one frame runs before the two singletons
    // are read. A template that can't be loaded is skipped, so gm or hub may be null.
    explicit Hud(TestWorld::Config c = {}) : tw(c) {
        for (const char* path : {"Prefabs/GameSystems", "Prefabs/AudioManager", "Prefabs/HUD"})
            if (auto t = Resources::Load(path)) Instantiate(*t);
        tw.Step();
        gm = GameManager::Instance.get();
        hub = EventManager::instance.get();
    }
    ~Hud() {
        // These values are static or belong to singletons and outlive the world, so each one that
        // a test may change goes back to its default here.
        Time::timeScale = 1.0f;
        IntroSystem::Active = false;
        LibraryEvent::Activation = false;
        DataSet::Instance().GameDifficulty = GameDifficulty{};
        DataSet::Instance().SettingValue = SettingValue{};
    }
    // Read from UI on each call and not cached, so the result follows whatever HUD is registered
    // at that moment.
    Semi_StaticUI* semi() { return UI::semiStaticUI.get(); }
    ActivityUI* activity() { return UI::activityUI.get(); }
    float flash() { return semi()->camFlash_image->color.a; }
};

// The anchored position is relative to the anchor, so for the centred dial 0 is the middle and y
// grows upwards.
Vector2 At(const Image* image) { return image->GetComponent<RectTransform>()->anchoredPosition; }

}  // namespace

// --- the viewfinder ---

TEST(Viewfinder, ShowsWithTheRaisedCameraAndLightsTheSceneByTheIntrosStep) {
    struct Case {
        bool intro;
        float factor;
    };
    for (Case c : {Case{false, 3.0f}, Case{true, 1.5f}}) {
        SCOPED_TRACE(c.intro ? "house" : "tutorial");
        Hud h;
        ASSERT_TRUE(h.semi());
        EXPECT_FALSE(h.semi()->viewfinderShown());
        // The flag is set before the event because the light is chosen when the camera is raised:
        // three times the camera colour without the intro and one and a half times with it.
        IntroSystem::Active = c.intro;
        const DataSet& data = DataSet::Instance();
        h.hub->Action_CameraEquip.Invoke(true);
        EXPECT_TRUE(h.semi()->viewfinderShown());
        EXPECT_FLOAT_EQ(RenderSettings::ambientLight.g, data.Color_Camera.g * c.factor);
        h.hub->Action_CameraEquip.Invoke(false);
        EXPECT_FALSE(h.semi()->viewfinderShown());
        // Lowering the camera does not restore the light that was there before; it picks a fixed
        // colour by the same flag.
        const Color back = c.intro ? data.GetDefaultColor() : data.Color_Evening;
        EXPECT_FLOAT_EQ(RenderSettings::ambientLight.r, back.r);
    }
}

TEST(Viewfinder, AFlashIsTwoPulsesOfAboutAHalfSecondAndIgnoresAnotherMeanwhile) {
    Hud h;
    h.hub->Action_CameraEquip.Invoke(true);
    h.hub->Action_CameraFlash.Invoke();
    EXPECT_TRUE(h.tw.log().Contains("플래시를 촬영합니다."));
    EXPECT_FLOAT_EQ(h.flash(), 0.5f) << "the first pulse starts at half";
    float peak = 0.0f;
    bool rose = false;
    float previous = h.flash();
    // Both pulses fade at 3.5 a second. The first starts at 0.5 and lasts 0.14 s, the second
    // starts at 1 and lasts 0.29 s, so this loop ends shortly before the flash does.
    for (float t = 0; t < 0.40f; t += 1.0f / 60.0f) {
        h.tw.Step();
        // Within a pulse the alpha only falls, by about 0.06 a frame, so a rise of more than 0.1
        // can only be the start of the second pulse. The same step explains the tolerance of 0.07
        // on the peak.
        if (h.flash() > previous + 0.1f) rose = true;  // the second pulse starts
        peak = std::max(peak, h.flash());
        previous = h.flash();
        if (t > 0.2f) h.hub->Action_CameraFlash.Invoke();  // ignored: no queue, no restart
    }
    EXPECT_TRUE(rose);
    EXPECT_NEAR(peak, 1.0f, 0.07f);
    EXPECT_TRUE(h.semi()->isflashing);
    h.tw.StepSeconds(0.07f);  // 0.5 / 3.5 + 1 / 3.5 = 0.43 s
    // A queued or restarted flash would still be running here, as the event was raised again in
    // nearly half of the frames above.
    EXPECT_FALSE(h.semi()->isflashing);
    EXPECT_FLOAT_EQ(h.flash(), 0.0f);
    // Frozen, the flash waits.
    h.hub->Action_CameraFlash.Invoke();
    Time::timeScale = 0.0f;
    // The pulses use scaled time, so a whole second of frames does not move them.
    h.tw.StepSeconds(1.0f);
    EXPECT_TRUE(h.semi()->isflashing);
}

TEST(Viewfinder, AFlashCutShortByTheLayerGoingInactiveDoesNotBlockTheNext) {
    Hud h;
    h.hub->Action_CameraFlash.Invoke();
    h.tw.Step(3);
    ASSERT_TRUE(h.semi()->isflashing);
    // The flash is cut in the middle and can't clean up at its own end. The alpha has to go to
    // zero at once, and the busy flag must not stay set, or later flashes would be ignored.
    h.semi()->gameObject()->SetActive(false);
    EXPECT_FLOAT_EQ(h.flash(), 0.0f) << "no white screen left behind";
    h.semi()->gameObject()->SetActive(true);
    h.hub->Action_CameraFlash.Invoke();
    EXPECT_TRUE(h.semi()->isflashing);
    EXPECT_FLOAT_EQ(h.flash(), 0.5f) << "the next picture flashes";
}

// --- the ghost meter ---

TEST(GhostMeter, BearingsPlaceNeedlesOnTheDialAndUnrefreshedOnesFade) {
    Hud h;
    Semi_StaticUI* semi = h.semi();
    semi->GhostMeterEquip(true);
    // Two bearings use two needles, so at least a third is needed to show that spare ones are
    // switched off.
    ASSERT_GE(semi->Image_Needles.size(), 3u);
    // Bearings are in degrees, with 0 at the top, 90 at the right and 180 at the bottom. Needles
    // are handed out in the order of the list.
    semi->GhostMeterDirection({0.0f, 180.0f});
    Image* top = semi->Image_Needles[0].get();
    Image* bottom = semi->Image_Needles[1].get();
    EXPECT_TRUE(top->enabled() && bottom->enabled());
    for (size_t i = 2; i < semi->Image_Needles.size(); ++i) EXPECT_FALSE(semi->Image_Needles[i]->enabled());
    // The dial (640 high) is shorter than the screen, so nothing is clamped.
    EXPECT_NEAR(At(top).x, semi->needleHalfSize, 1e-3f) << "sin 0 is 0: pushed inwards from zero";
    EXPECT_NEAR(At(top).y, semi->roundaryHalfSizeY - semi->needleHalfSize, 1e-3f);
    // Half a needle is taken off towards the centre, so the sign of the correction changes with
    // the side and the needle stays inside the dial.
    EXPECT_NEAR(At(bottom).y, -semi->roundaryHalfSizeY + semi->needleHalfSize, 1e-3f);
    semi->GhostMeterDirection({90.0f});
    EXPECT_NEAR(At(top).x, semi->roundaryHalfSizeX - semi->needleHalfSize, 1e-3f) << "80 % of the dial's width";
    // A shorter list switches off the needles it no longer uses at once, without a fade.
    EXPECT_FALSE(bottom->enabled());

    // A taller dial than the screen is clamped to half the screen.
    semi->roundaryHalfSizeY = 2000.0f;
    semi->GhostMeterDirection({180.0f});
    EXPECT_NEAR(At(top).y, -semi->screen_yHalf + semi->needleHalfSize, 1e-3f);

    // The alpha falls by 0.5 a second from the last bearing: half is left after 1 s and nothing
    // after 2 s. A new bearing would start it again.
    h.tw.StepSeconds(1.0f);
    EXPECT_NEAR(top->color.a, 0.5f, 0.02f);
    h.tw.StepSeconds(1.05f);
    EXPECT_LE(top->color.a, 0.001f);
    semi->GhostMeterEquip(false);
    EXPECT_FALSE(semi->Panel_GhostMeter->activeSelf());
    EXPECT_FALSE(top->enabled());
}

// --- the interaction hint ---

TEST(InteractionHint, OnThePcTheKeyByTypeAtTheObjectAndOnAPhoneOnlyTheCursor) {
    {
        Hud h;
        ActivityUI* a = h.activity();
        ASSERT_TRUE(a);
        struct Case {
            int16_t type;
            bool expand;
            const char* hint;
        };
        // Types 0 and 5 ask for a click and 1, 2 and 4 for the key. Type 3 depends on the expand
        // flag, and an unknown type such as 9 gets the same cross as a type 3 that can't be used.
        for (Case c : {Case{0, false, "[ Click ]"}, Case{1, false, "[ E ]"}, Case{2, false, "[ E ]"}, Case{3, true, "[ E ]"},
                       Case{3, false, "[ X ]"}, Case{4, false, "[ E ]"}, Case{5, false, "[ Click ]"}, Case{9, false, "[ X ]"}}) {
            SCOPED_TRACE(c.type);
            a->SetInteractionUI(Vector3::zero(), c.expand, c.type);
            EXPECT_EQ(a->Text_Interaction->text, c.hint);
            EXPECT_TRUE(a->Text_Interaction->enabled());
        }
        // Type -1 means that nothing is aimed at and hides both the text and the cursor.
        a->SetInteractionUI(Vector3::zero(), false, -1);
        EXPECT_FALSE(a->Text_Interaction->enabled());
        EXPECT_FALSE(a->img_MobileCursor->enabled());
    }
    Hud phone(TestWorld::Config{.platform = "phone"});
    ActivityUI* a = phone.activity();
    const Vector2 placed = At(a->img_MobileCursor.get());
    // The point is deliberately away from the origin, so a cursor that followed the object would
    // move from its placed position.
    a->SetInteractionUI(Vector3(3, 1, 4), false, 1);
    EXPECT_TRUE(a->img_MobileCursor->enabled());
    EXPECT_EQ(At(a->img_MobileCursor.get()), placed) << "the cursor stays where the scene put it";
    EXPECT_FALSE(a->Text_Interaction->enabled());
    a->SetInteractionUI(Vector3::zero(), false, -1);
    EXPECT_FALSE(a->img_MobileCursor->enabled());
}

// Made once per aim, the hint still follows what it names: the device used last, and after
// a pause (where the controls page may have moved the key) the binding.
TEST(InteractionHint, FollowsTheDeviceAndTheBindingsWhileTheSameThingIsAimedAt) {
    Hud h;
    ActivityUI* a = h.activity();
    auto* input = World::Get().FindSubsystem<InputSystem>();
    ASSERT_TRUE(a && input);
    // The arguments are the same in each call, so a changed text can only come from the device or
    // the binding, not from a new target.
    auto aim = [&] {
        a->SetInteractionUI(Vector3::zero(), false, 1);
        return a->Text_Interaction->text;
    };
    EXPECT_EQ(aim(), "[ E ]");
    h.tw.Step();
    EXPECT_EQ(aim(), "[ E ]");

    // The badge depends on the device used last, so the gamepad is set just long enough to read
    // its text, then the keyboard is restored for the real switch below.
    LastInputDevice::Set(InputDeviceKind::Gamepad);
    const std::string pad = DeviceHints::Badge("Function");
    LastInputDevice::Set(InputDeviceKind::Keyboard);
    // If both devices had the same badge, the comparisons that follow would pass without showing
    // anything.
    ASSERT_NE(pad, "[ E ]");
    h.tw.Step();
    LastInputDevice::Set(InputDeviceKind::Gamepad);
    EXPECT_EQ(aim(), pad);
    h.tw.Step();
    LastInputDevice::Set(InputDeviceKind::Keyboard);
    EXPECT_EQ(aim(), "[ E ]");

    const std::vector<BindingSlot> slots = RebindableSlots(*input->PlayerMap());
    // An action can have slots for several devices. The search takes the one on keyboard and
    // mouse, because rebinding the gamepad's slot would not change the text shown for the
    // keyboard.
    auto slot = std::find_if(slots.begin(), slots.end(), [&](const BindingSlot& s) {
        return s.action == "Function" && RebindableDevice(*SlotControl(*input->PlayerMap(), s)) == BindingDevice::KeyboardMouse;
    });
    ASSERT_NE(slot, slots.end());
    std::vector<BindingSlot> swapped;
    std::string error;
    ASSERT_TRUE(input->Rebind(*slot, "Keyboard/G", swapped, error)) << error;
    h.tw.Step(3);  // frames without an aim, as in a pause
    EXPECT_EQ(aim(), "[ G ]");
}

TEST(InteractionHint, TheHintStandsAtTheObjectsPointOnScreen) {
    player_test::PlayerHouse h;
    ActivityUI* a = UI::activityUI.get();
    Camera* cam = Camera::main();
    ASSERT_TRUE(a && cam);
    // The point lies 3 units ahead and a little to the side and above, so both coordinates differ
    // from the centre of the screen.
    const Vector3 point = cam->transform()->position() + cam->transform()->forward() * 3.0f + Vector3(0.5f, 0.2f, 0);
    a->SetInteractionUI(point, false, 1);
    const Vector3 screen = cam->WorldToScreenPoint(point);
    const Vector2 at = a->Text_Interaction->GetComponent<RectTransform>()->anchoredPosition;
    // Screen points count from a corner and the anchored position from the centre, so half the
    // screen is subtracted: on a width of 1920, x 1200 becomes 240. The y axis keeps its
    // direction.
    EXPECT_NEAR(at.x, screen.x - Screen::width * 0.5f, 1e-3f);
    EXPECT_NEAR(at.y, screen.y - Screen::height * 0.5f, 1e-3f);
    EXPECT_GT(at.x, 0.0f) << "right of the centre";
}

TEST(ProximityTints, FollowTheGhostsAndAreClearedByTheReset) {
    Hud h;
    ActivityUI* a = h.activity();
    // The tint is kept faint: the full strength of 1 gives an alpha of 25/255, about 0.1, and 0.5
    // gives half of that.
    h.hub->Action_AroundMonster.Invoke(0.5f);
    EXPECT_NEAR(a->aroundMonster_Image->color.a, 0.5f * 25.0f / 255.0f, 1e-5f);
    a->AroundBlack(1.0f);
    EXPECT_NEAR(a->black_Image->color.a, 25.0f / 255.0f, 1e-5f);
    PlayerEvent::Action_Init.Invoke();
    EXPECT_FLOAT_EQ(a->black_Image->color.a, 0.0f);
    // After the reset the alpha is 0, so any write to the inactive tint would show up in the
    // check.
    a->black_Image->gameObject()->SetActive(false);
    a->AroundBlack(1.0f);
    EXPECT_FLOAT_EQ(a->black_Image->color.a, 0.0f) << "an inactive tint is left alone";
}

// --- the breath gauge ---

TEST(BreathGauge, FollowsTheHeldBreathAndFadesOutOnceFull) {
    player_test::PlayerHouse h;
    BreathGage* gauge = FindObjectOfType<BreathGage>();
    ASSERT_NE(gauge, nullptr);
    EXPECT_FLOAT_EQ(gauge->alpha(), 0.0f) << "hidden until the breath is first held";
    h.Key("Left Ctrl", true);
    h.tw.StepSeconds(4.0f);  // half of an 8 s breath
    EXPECT_NEAR(gauge->image_gage->fillAmount, 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(gauge->alpha(), 1.0f);
    EXPECT_EQ(gauge->image_icon->color, Color(0, 0, 1, 1));
    // At half a breath the effect has an alpha of 0.5 * 80/255, about 0.16.
    EXPECT_NEAR(gauge->image_effect->color.a, 0.5f * 80.0f / 255.0f, 0.01f);
    // Together this is 8.2 s, just past the 8 s of breath. The icon turns from blue to red because
    // the breath may not be held again yet.
    h.tw.StepSeconds(4.2f);  // given out: it may not be held now
    EXPECT_NEAR(gauge->image_gage->fillAmount, 0.0f, 0.02f);
    EXPECT_EQ(gauge->image_icon->color, Color(1, 0, 0, 1));
    h.Key("Left Ctrl", false);
    // The refill of 8 s takes 8 / 0.8 = 10 s, so the fade has been running for about half a
    // second. One more second then takes it to the end.
    h.tw.StepSeconds(10.5f);  // refilled at 0.8 s a second
    EXPECT_FLOAT_EQ(gauge->image_gage->fillAmount, 1.0f);
    EXPECT_LT(gauge->alpha(), 1.0f);
    h.tw.StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(gauge->alpha(), 0.0f);
}

TEST(BreathGauge, ARepeatedLevelDoesNothingAndALowerOneStopsTheFade) {
    Hud h;
    BreathGage* gauge = FindObjectOfType<BreathGage>();
    // The first call moves the gauge away from full, so that the second is a change of level and
    // starts the fade.
    gauge->SetGage(0.5f, true);
    gauge->SetGage(1.0f, true);
    h.tw.StepSeconds(0.5f);
    const float fading = gauge->alpha();
    EXPECT_NEAR(fading, 0.5f, 0.05f);
    // False would turn the icon red and take its blue away. As the level is the same the call is
    // dropped, so the icon stays blue and the fade goes on.
    gauge->SetGage(1.0f, false);  // the same level: nothing, not even the colour
    EXPECT_EQ(gauge->image_icon->color.b, 1.0f);
    h.tw.Step();
    EXPECT_LT(gauge->alpha(), fading);
    gauge->SetGage(0.9f, true);
    EXPECT_FLOAT_EQ(gauge->alpha(), 1.0f);
    // The fade lasts about 1 s, so after 2 s a fade that had not been stopped would have hidden
    // the gauge.
    h.tw.StepSeconds(2.0f);
    EXPECT_FLOAT_EQ(gauge->alpha(), 1.0f) << "the fade was stopped";
    gauge->gameObject()->SetActive(false);
    gauge->SetGage(0.3f, true);
    EXPECT_FLOAT_EQ(gauge->t, 0.9f) << "an inactive gauge does not store the level";
}

// --- the battery ---

TEST(BatteryDisplay, TheChargeBarTurnsBlueAtThePicturesCostAndTheCounterCountsPicturesAndSouls) {
    Hud h;
    // The true argument includes inactive objects, so the display is found whatever its state is.
    CameraBattery* battery = FindObjectOfType<CameraBattery>(true);
    ASSERT_NE(battery, nullptr);
    h.tw.Step(2);
    EXPECT_FALSE(battery->canvas->enabled()) << "hidden until the first report";
    struct Case {
        float charge;
        bool white;
    };
    // No player: a picture costs 15.
    for (Case c : {Case{100, true}, Case{15.01f, true}, Case{15.0f, false}, Case{3, false}}) {
        SCOPED_TRACE(c.charge);
        battery->SetBattery(c.charge, 0);
        EXPECT_TRUE(battery->canvas->enabled());
        EXPECT_EQ(battery->img_BatteryCharge->color, c.white ? Color::white() : Color(0, 0, 1, 1));
        EXPECT_FLOAT_EQ(battery->img_BatteryCharge->fillAmount, c.charge * 0.01f);
    }
    EXPECT_FALSE(battery->text->enabled()) << "no counter before the game starts";

    // Both settings are needed for the counter: it appears only in a started game, and the rate
    // decides how many pictures the permanent damage allows.
    h.gm->GameStarted = true;
    DataSet::Instance().GameDifficulty.BatteryPermanentDamageRate = 1.0f;
    battery->SetBattery(80, 0);
    EXPECT_TRUE(battery->text->enabled());
    EXPECT_EQ(battery->text->text, "6 | 0") << "floor(99 / 15); no souls before the library";
    // The second argument is the permanent damage. 30 leaves 69 of the 99, which is enough for
    // four pictures of 15.
    battery->SetBattery(80, 30);
    EXPECT_EQ(battery->text->text, "4 | 0");
    LibraryEvent::Activation = true;
    battery->SetBattery(80, 30);
    EXPECT_EQ(battery->text->text, "4 | " + std::to_string(h.gm->GetRemainSouls()));

    // The flag hides the whole display, even though a valid report follows.
    h.gm->DontUseCamera = true;
    battery->SetBattery(80, 30);
    EXPECT_FALSE(battery->canvas->enabled());

    // A difficulty without permanent damage has no picture limit: the count stays a number.
    EXPECT_EQ(CameraBattery::PicturesLeft(0, 0.0f), INT32_MAX);
    // 84 leaves exactly 15, one last picture; 85 leaves 14, which is too little.
    EXPECT_EQ(CameraBattery::PicturesLeft(84, 1.0f), 1);
    EXPECT_EQ(CameraBattery::PicturesLeft(85, 1.0f), 0);
}

TEST(BatteryDisplay, TheColourFollowsTheConfiguredPictureCost) {
    player_test::PlayerHouse h;
    // With the default cost of 15 a charge of 18 would be white, so blue shows that the player's
    // value is used.
    h.player->cam_TakePicture = 20.0f;
    CameraBattery* battery = FindObjectOfType<CameraBattery>(true);
    battery->SetBattery(18, 0);
    EXPECT_EQ(battery->img_BatteryCharge->color, Color(0, 0, 1, 1));
    battery->SetBattery(20.5f, 0);
    EXPECT_EQ(battery->img_BatteryCharge->color, Color::white());
}

// --- the no-signal screen ---

TEST(NoSignalScreen, HissesFlickersFiveTimesThenReturnsToTheTitle) {
    Hud h;
    DataSet::Instance().SettingValue.Volume = 0.8f;
    UI::topUI->ShowNoSignal();
    ::NoSignal* screen = UI::topUI->NoSignal.get();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->gameObject()->activeSelf());
    auto* hiss = screen->GetComponent<AudioSource>();
    ASSERT_TRUE(hiss && hiss->clip);
    EXPECT_TRUE(hiss->isPlaying());
    // The hiss has its own level of 0.7, scaled by the player's volume: 0.56 here.
    EXPECT_FLOAT_EQ(hiss->volume, 0.7f * 0.8f);
    CanvasGroup* group = screen->GetComponentInChildren<CanvasGroup>(true);
    int darks = 0;
    bool wasDark = false;
    for (float t = 0; t < 4.8f; t += 1.0f / 60.0f) {
        h.tw.Step();
        const bool dark = group->alpha <= 0.0f;
        // Only the change from lit to dark is counted, so a dark phase that lasts several frames
        // counts once.
        if (dark && !wasDark) ++darks;
        wasDark = dark;
    }
    EXPECT_EQ(darks, 5);
    EXPECT_FALSE(::SceneLoader::SceneLoading) << "still flickering";
    // The flicker lasts about 5 s; the loop stopped at 4.8 s, and this passes the end.
    h.tw.StepSeconds(0.4f);
    EXPECT_TRUE(h.tw.log().Contains("씬을 불러오는 중"));
    EXPECT_EQ(::SceneLoader::SceneName, ::NoSignal::kTitleScene);
    EXPECT_FALSE(static_cast<bool>(::SceneLoader::SceneEndAction)) << "no end action";
}

TEST(NoSignalScreen, ASecondShowWhileItRunsChangesNothing) {
    Hud h;
    UI::topUI->ShowNoSignal();
    h.tw.StepSeconds(2.0f);
    UI::topUI->ShowNoSignal();
    // At 5.5 s the first screen has finished. Had the second call restarted it at 2 s, the title
    // would load only at about 7 s and the count here would be 0.
    h.tw.StepSeconds(3.5f);
    EXPECT_EQ(h.tw.log().Count("씬을 불러오는 중"), 1) << "the title is loaded once, on the first screen's time";
    // This goes past 7 s, where a second run started by the repeated call would load the title
    // again.
    h.tw.StepSeconds(2.0f);
    EXPECT_EQ(h.tw.log().Count("씬을 불러오는 중"), 1);
}

// --- the password panel ---

TEST(PasswordPanel, WheelsWrapAndConfirmingHandsThePairThenTheClosingReport) {
    Hud h;
    Semi_StaticUI* semi = h.semi();
    std::vector<std::array<int32_t, 2>> got;
    // The callback runs more than once, so the calls are collected in order. Opening the panel
    // also freezes the game and shows the cursor.
    semi->ShowEnterPassword([&got](std::array<int32_t, 2> pw) { got.push_back(pw); });
    EXPECT_TRUE(semi->go_EnterPassword->activeSelf());
    EXPECT_TRUE(h.gm->FrozenGame);
    EXPECT_TRUE(Cursor::visible);
    auto* panel = semi->go_EnterPassword->GetComponent<EnterPassword>();
    ASSERT_NE(panel, nullptr);
    // Presses the real button of the template by its path, so the wiring is tested too. A failed
    // assertion inside leaves only the lambda.
    auto press = [&](const char* name) {
        GameObject* go = GameObject::Find(std::string("HUD/Semi_StaticUI/EnterPassword/") + name);
        ASSERT_NE(go, nullptr) << name;
        go->GetComponent<Button>()->onClick.Invoke();
    };
    press("DownLeft");  // 0 → 9
    // Nine presses reach 9, the tenth wraps to 0 and the eleventh gives 1.
    for (int i = 0; i < 11; ++i) press("UpRight");  // 0 → 1 (past 9 → 0)
    EXPECT_EQ(panel->in_left, 9);
    EXPECT_EQ(panel->in_right, 1);
    EXPECT_EQ(panel->txt_left->text, "9");
    EXPECT_EQ(panel->txt_right->text, "1");
    press("Decide");
    // The first report carries the chosen pair. Deciding also closes the panel, and closing
    // reports -1 -1, so a handler must read that pair as the end and not as a wrong password.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (std::array<int32_t, 2>{9, 1}));
    EXPECT_EQ(got[1], (std::array<int32_t, 2>{-1, -1}));
    EXPECT_FALSE(semi->go_EnterPassword->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
    // The handler is released after the last report, so a later unfreeze can't call it again.
    EXPECT_FALSE(static_cast<bool>(semi->action_enterPassword));

    // Opened again it starts at 0 0; closing without a decision reports once.
    got.clear();
    semi->ShowEnterPassword([&got](std::array<int32_t, 2> pw) { got.push_back(pw); });
    EXPECT_EQ(panel->in_left, 0);
    EXPECT_EQ(panel->txt_left->text, "0");
    // Leaving through the unfreeze skips the decision, so only the closing report arrives.
    h.gm->FrozenOffGame();  // the escape key
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::array<int32_t, 2>{-1, -1}));
    EXPECT_FALSE(semi->go_EnterPassword->activeSelf());
}

TEST(WireBoxPanel, OpensFrozenWithTheHandlerAndUnfreezingClosesIt) {
    Hud h;
    Semi_StaticUI* semi = h.semi();
    semi->WireBox([](bool) {});
    ASSERT_TRUE(semi->go_WireBox->activeSelf());
    EXPECT_TRUE(h.gm->FrozenGame);
    EXPECT_TRUE(semi->go_WireBox->GetComponent<WireBox>()->hasSuccessAction());
    // The panel has no close call of its own here; unfreezing the game is what closes it.
    h.gm->FrozenOffGame();
    EXPECT_FALSE(semi->go_WireBox->activeSelf());
    EXPECT_TRUE(h.tw.log().Contains("전기함을 닫습니다."));
}

TEST(ItemDescription, ShowsTheVideoAndCaptionFrozenUntilTheGameIsUnfrozen) {
    Hud h;
    Semi_StaticUI* semi = h.semi();
    semi->ShowVideo(VideoType::METER);
    ShowItemDescription* d = semi->cs_ItemDescription.get();
    ASSERT_TRUE(d->gameObject()->activeSelf());
    EXPECT_TRUE(h.gm->FrozenGame);
    EXPECT_EQ(d->videoPlayer->clip(), "Video/GhostMeter");
    EXPECT_EQ(d->video_text->text, LocalLanguageSetting::Instance().GetLocalText("Tip", "Meter"));
    h.gm->FrozenOffGame();
    EXPECT_FALSE(d->gameObject()->activeSelf());
    EXPECT_FALSE(d->videoPlayer->playing());
    // Not wired, it finds its own player, not the camera's screen.
    VideoController* own = d->videoPlayer.get();
    // The reference is cleared to imitate a panel that was not wired in the template. Its own
    // player was kept beforehand, so that the search can be compared with it.
    d->videoPlayer = nullptr;
    semi->ShowVideo(VideoType::BALL);
    EXPECT_EQ(d->videoPlayer.get(), own);
    // The game has to be unfrozen before the last step, or the check for FrozenGame would see the
    // freeze of this video.
    h.gm->FrozenOffGame();
    // No video: no panel either (it would not freeze, so nothing would close it).
    semi->ShowVideo(VideoType::None);
    EXPECT_FALSE(d->gameObject()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
}

// --- texts ---

TEST(ShowTimerNotice, TheDifficultyAndTheTimePlayed) {
    struct Case {
        int diff;
        float seconds;
        const char* text;
    };
    // The seconds are split into hours, minutes and a rest: 3725 is 1 h, 2 min and 5 s. The
    // fraction is written only when there is one, so 125.5 ends in 05.5 and 3725 in 05.
    for (Case c : {Case{1, 125.5f, "O 3 O] [NorMMMMMaal\n* 00 : 02 : 05.5 *"}, Case{0, 3725.0f, "~ 2 ~] [So EEEEEEEEaSy\n* 01 : 02 : 05 *"},
                   Case{2, 0.0f, " [@!!@] ][HHHHHaaarrrrrarddd!!!\n* 00 : 00 : 00 *"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShowTimer::TimerText(c.diff, c.seconds), c.text);
    }
}

TEST(ShowTimerNotice, ThePlayerWalkingInShowsItOnce) {
    player_test::PlayerHouse h;
    h.player->Timer = 125.5f;
    // The box is a trigger 3 units ahead and 1 deep, so the player reaches its near side after
    // about 2.5 units.
    GameObject* volume = player_test::StaticBox(h.tw, "Timer", h.position() + Vector3(0, 1, 3), Vector3(2, 2, 1), "Untagged", true);
    volume->AddComponent<ShowTimer>();
    // The volume reacts to this tag, so the head, which is what enters it, has to carry it.
    h.head->gameObject()->SetTag("PlayerCollision");
    h.Key("W", true);
    h.tw.StepSeconds(1.5f);
    h.Key("W", false);
    EXPECT_EQ(UI::topUI->note(), ShowTimer::TimerText(DataSet::Instance().SettingValue.CurrentDiff, 125.5f));
    EXPECT_TRUE(h.Effect("ScaryImpact2")->isPlaying());
    // Switching off the collider is what makes the notice appear once; walking through again can't
    // trigger it.
    EXPECT_FALSE(volume->GetComponent<BoxCollider>()->enabled());
}

TEST(ItemShowTextRecord, ShowsItsTextsOnlyAsOftenAsAllowed) {
    Hud h;
    ItemShowText line;
    line.table_Line = "Tip";
    line.key_Line = "Meter";
    // The record allows one showing unless iterator says otherwise. It has only the table and key
    // for the line, so the notice stays empty.
    line.ShowText();
    h.tw.Step();
    EXPECT_NE(UI::staticUI->list_Txt->text.find(LocalLanguageSetting::Instance().GetLocalText("Tip", "Meter")), std::string::npos);
    line.ShowText();  // used up: the line is not queued again
    // m_iterator counts the showings made and stops at the limit; the refused call does not raise
    // it.
    EXPECT_EQ(line.m_iterator, 1);
    EXPECT_FALSE(UI::topUI->noticeRunning()) << "no notice without a table";
    h.tw.StepSeconds(9.0f);  // a long line stays 7 s, then fades
    EXPECT_FALSE(UI::staticUI->showing());

    ItemShowText both;
    both.iterator = 2;
    // With both pairs of table and key set, one call gives the notice at the top as well as the
    // line.
    both.table = both.table_Line = "Tip";
    both.key = both.key_Line = "Chrystal";
    both.ShowText();
    h.tw.Step();
    EXPECT_NE(UI::topUI->notice_text->text.find(LocalLanguageSetting::Instance().GetLocalText("Tip", "Chrystal")), std::string::npos);
    both.ShowText();
    // This third call is past the limit of 2, so the counter must not move.
    both.ShowText();
    EXPECT_EQ(both.m_iterator, 2);
}
