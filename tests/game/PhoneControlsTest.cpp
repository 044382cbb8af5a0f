// The phone's touch layer as the PlayerDemo house ships it, driven by injected touches.
#include <gtest/gtest.h>

#include <cmath>

#include "core/DataSet.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/OnScreenControls.h"
#include "engine/ui/RectTransform.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "player/VantorInputs.h"
#include "tests/support/TestWorld.h"
#include "ui/MobileControllerUI.h"
#include "ui/MobileLookcEvent.h"
#include "ui/UI.h"

using namespace exposure;

namespace {

// Loads the demo house for one platform and keeps plain pointers to the objects the tests drive. A
// pointer is null when the scene has no such object, which the desktop test expects of touch, so a
// phone test has to assert a pointer before using it.
struct PhoneDemo {
    TestWorld tw;
    MobileControllerUI* touch = nullptr;
    VantorInputs* inputs = nullptr;
    FirstPersonController* fpc = nullptr;

    explicit PhoneDemo(const char* platform = "phone") : tw(Config(platform)) {
        tw.LoadScene("PlayerDemo");
        tw.StepSeconds(1.0f);  // the player lands and the game's start (with the update check) has run
        touch = CustomUI::UI::mobileControllerUI.get();
        inputs = FindObjectOfType<VantorInputs>();
        fpc = FindObjectOfType<FirstPersonController>();
    }
    // Runs while the argument for tw is being evaluated, so DataSet is reset before the world
    // exists; a reset in the constructor body would come after the world was built. It is static
    // because no member is ready at that point.
    static TestWorld::Config Config(const char* platform) {
        DataSet::ResetForTests();
        TestWorld::Config c;
        c.platform = platform;
        return c;
    }
    InputSystem& input() { return tw.world().GetSubsystem<InputSystem>(); }
    // The centre of a control of the layer, in screen pixels (origin top-left).
    Vector2 CentreOf(GameObject* control) {
        // The rectangle is read afresh on every call, so a control that has moved, such as the
        // dragged knob, gives its present centre.
        Rect r = control->GetComponent<RectTransform>()->ScreenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    GameObject* Part(const char* path) {
        // The path is looked up from the layer's own transform, so touch must not be null here. A
        // missing part comes back as null for the caller to assert.
        Transform* t = touch->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    void Tap(int finger, GameObject* control) {
        // Press and release both go in before the single step, so the world sees a whole tap
        // within one frame. No step lies between the two CentreOf calls, so both hit the same
        // point.
        input().TouchDown(finger, CentreOf(control));
        input().TouchUp(finger, CentreOf(control));
        tw.Step();
    }
};

}  // namespace

TEST(PhoneControls, TheStickWalksThePlayerAndSpringsBackOnRelease) {
    PhoneDemo d;
    ASSERT_NE(d.touch, nullptr) << "the demo house has a touch layer on the phone";
    ASSERT_NE(d.inputs, nullptr);
    ASSERT_NE(d.fpc, nullptr);
    GameObject* knob = d.Part("Stick/Knob");
    ASSERT_NE(knob, nullptr);
    const Vector2 rest = d.CentreOf(knob);
    const Vector3 start = d.fpc->transform()->position();
    const Vector3 forward = d.fpc->transform()->forward();

    // Thumb on the knob, pushed up the screen past the stick's range: full speed ahead.
    d.input().TouchDown(0, rest);
    d.tw.Step();
    for (int i = 1; i <= 6; ++i) {
        // Each offset counts from the resting point, not from the last move: 20, 40 and so on up
        // to 120 pixels. It is negative because y grows downwards on the screen.
        d.input().TouchMove(0, rest + Vector2(0, -20.0f * static_cast<float>(i)));
        d.tw.Step();
    }
    EXPECT_NEAR(d.inputs->move.x, 0.0f, 1e-4f);
    // A thumb 120 pixels out still gives 1, so the stick caps its output, and up on the screen has
    // become positive y.
    EXPECT_NEAR(d.inputs->move.y, 1.0f, 1e-4f);
    d.tw.StepSeconds(0.5f);
    const Vector3 moved = d.fpc->transform()->position() - start;
    // Height is dropped and the rest is projected on the heading the player had at the start, so
    // settling or sliding sideways does not count as walking. At a MoveSpeed of 4 the player must
    // get more than 0.8 * 4 * 0.5 = 1.6 m ahead.
    const float ahead = Vector3::Dot(Vector3(moved.x, 0, moved.z), Vector3(forward.x, 0, forward.z).normalized());
    EXPECT_GT(ahead, 0.8f * d.fpc->MoveSpeed * 0.5f) << "walked " << ahead << " m forward";
    EXPECT_LT(d.CentreOf(knob).y, rest.y) << "the knob follows the thumb";

    // Lifted at the point of the last move, so the release adds no drag of its own.
    d.input().TouchUp(0, rest + Vector2(0, -120));
    d.tw.Step(2);
    EXPECT_EQ(d.inputs->move, Vector2::zero());
    EXPECT_EQ(d.CentreOf(knob), rest);
    const Vector3 stopped = d.fpc->transform()->position();
    d.tw.StepSeconds(0.3f);
    EXPECT_LT(Vector3::Distance(d.fpc->transform()->position(), stopped), 0.05f);
}

TEST(PhoneControls, ButtonsReachThePlayerAndHeldOnesLetGo) {
    PhoneDemo d;
    ASSERT_NE(d.touch, nullptr);
    ASSERT_EQ(d.touch->img_Click->sprite, d.touch->texture_Grab);
    ASSERT_TRUE(d.touch->texture_Grab && d.touch->texture_Picture && d.touch->texture_Drop) << "the icons are built";
    EXPECT_FALSE(d.touch->V->activeSelf()) << "items show once found";

    // The camera found: its button raises it and the main button turns to taking a picture.
    d.touch->ActiveIcon(0, true);
    d.Tap(1, d.touch->V.get());
    d.tw.StepSeconds(1.0f);  // past raising the camera
    EXPECT_EQ(d.touch->CurrentState, MobileClickState::Take);
    EXPECT_EQ(d.touch->img_Click->sprite, d.touch->texture_Picture);
    EXPECT_EQ(d.touch->img_Click->sprite->path, "UI/TouchPicture");
    auto* player = FindObjectOfType<PlayerEvent>();
    ASSERT_NE(player, nullptr);
    const float before = player->camBattery;
    d.Tap(1, d.touch->Click.get());
    d.tw.Step();
    // The limit leaves one unit of slack: with 80 before and a cost of 10, the battery must end
    // below 71.
    EXPECT_LT(player->camBattery, before - player->cam_TakePicture + 1.0f) << "the main button took a picture";

    // Run is held: on while the thumb stays, off when it lifts.
    const Vector2 run = d.CentreOf(d.touch->Shift.get());
    d.input().TouchDown(2, run);
    // Several steps pass with no new touch event, which shows that run lasts as long as the finger
    // is down.
    d.tw.Step(3);
    EXPECT_TRUE(d.inputs->run);
    EXPECT_TRUE(d.tw.log().Contains("Shift True") || d.tw.log().Contains("Shift true"));
    d.input().TouchUp(2, run);
    d.tw.Step();
    EXPECT_FALSE(d.inputs->run);

    // Crouch held while a scripted scene hides the layer: the player does not stay crouched.
    d.input().TouchDown(3, d.CentreOf(d.touch->Sit.get()));
    d.tw.Step();
    EXPECT_TRUE(d.inputs->holdOnBreath);
    // Finger 3 is never lifted, so only hiding the layer can have cleared the held input.
    d.touch->SetActive(false);
    d.tw.Step();
    EXPECT_FALSE(d.inputs->holdOnBreath);
}

TEST(PhoneControls, ADragOnTheRightLooksAndATapThereIsTheTapAction) {
    PhoneDemo d;
    ASSERT_NE(d.touch, nullptr);
    const float yaw = d.fpc->transform()->eulerAngles().y;
    const Vector2 from(900, 200);  // the look area, clear of the buttons
    d.input().TouchDown(0, from);
    d.tw.Step();
    for (int i = 1; i <= 10; ++i) {
        d.input().TouchMove(0, from + Vector2(15.0f * static_cast<float>(i), 0));
        d.tw.Step();
    }
    d.input().TouchUp(0, from + Vector2(150, 0));
    d.tw.Step(3);
    EXPECT_EQ(d.inputs->look, Vector2::zero());
    const float turned = d.fpc->transform()->eulerAngles().y - yaw;
    // The angle wraps at 360, so the difference is brought into 0 to 360 first. From 350 to 10
    // degrees it is -340, which becomes 20. A turn of 5 degrees to the left becomes 355 and fails
    // the upper limit below.
    EXPECT_GT(std::fmod(turned + 360.0f, 360.0f), 1.0f) << "a drag to the right turns right";
    EXPECT_LT(std::fmod(turned + 360.0f, 360.0f), 90.0f);

    d.input().TouchDown(1, from);
    d.input().TouchUp(1, from);
    // Just one step, because WasPressedThisFrame answers for the current frame only.
    d.tw.Step();
    ASSERT_NE(d.input().Action("Tap"), nullptr);
    EXPECT_TRUE(d.input().Action("Tap")->WasPressedThisFrame());
}

TEST(PhoneControls, OnThePcTheDemoHouseHasNoTouchLayer) {
    PhoneDemo d("desktop");
    // The static pointer alone would not prove the layer absent, so its components and its root
    // object are looked for as well.
    EXPECT_EQ(d.touch, nullptr);
    EXPECT_EQ(FindObjectOfType<OnScreenStick>(true), nullptr);
    EXPECT_EQ(FindObjectOfType<MobileLookcEvent>(true), nullptr);
    EXPECT_EQ(GameObject::Find("TouchControls"), nullptr);
}
