/*
 * Runs the on-screen touch controls against a small player scene. A button press only raises a
 * request in the player's inputs; the player serves it in a later frame, and the control layer
 * then picks the icon for its main button. The tests therefore step the world between a press and
 * the checks on its outcome. Dragging on the look area writes to the same inputs, which turn the
 * view.
 */
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Selectable.h"
#include "tests/game/PlayerFixture.h"
#include "ui/MobileControllerUI.h"
#include "ui/MobileLookcEvent.h"

using namespace exposure;
using namespace player_test;

namespace {

// A wired touch layer on a phone world; on a PC the component would remove itself. h comes first
// because the constructor body builds everything inside its world. The three sprites are told
// apart by pointer, not by colour.
struct TouchLayer {
    PlayerHouse h{"phone"};
    MobileControllerUI* touch = nullptr;
    std::shared_ptr<Sprite> grab = Sprite::FromPixels(1, 1, {255, 0, 0, 255});
    std::shared_ptr<Sprite> picture = Sprite::FromPixels(1, 1, {0, 255, 0, 255});
    std::shared_ptr<Sprite> drop = Sprite::FromPixels(1, 1, {0, 0, 255, 255});

    TouchLayer() {
        GameObject* canvas = h.tw.Create("TouchControls");
        touch = canvas->AddComponent<MobileControllerUI>();
        auto button = [&](const char* name) {
            GameObject* b = h.tw.Create(name, canvas);
            b->AddComponent<Image>();
            b->AddComponent<Button>();
            return b;
        };
        touch->One = button("One");
        touch->Two = button("Two");
        touch->Func = button("Func");
        touch->Esc = button("Esc");
        touch->V = button("V");
        touch->Click = button("Click");
        touch->img_Click = touch->Click->GetComponent<Image>();
        touch->texture_Grab = grab;
        touch->texture_Picture = picture;
        touch->texture_Drop = drop;
        // Runs only once the buttons and sprites are assigned, so the layer's first frames find
        // them in place.
        h.tw.Step(2);
    }
    // Fires the click event directly, without pointer or screen position, so these tests don't
    // depend on layout.
    void Press(GameObject* button) { button->GetComponent<Button>()->onClick.Invoke(); }
};

}  // namespace

TEST(MobileControllerUI, OnThePcTheTouchLayerRemovesItself) {
    PlayerHouse h;
    GameObject* canvas = h.tw.Create("TouchControls");
    canvas->AddComponent<MobileControllerUI>();
    // Ref turns false once its object is destroyed, which a raw pointer could not show.
    Ref<GameObject> left(canvas);
    h.tw.Step();
    EXPECT_FALSE(left);
    EXPECT_FALSE(CustomUI::UI::mobileControllerUI);
}

TEST(MobileControllerUI, ButtonsRequestAndTheMainIconFollowsWhatAPressWouldDo) {
    TouchLayer t;
    ASSERT_EQ(CustomUI::UI::mobileControllerUI.get(), t.touch);
    EXPECT_FALSE(t.touch->Func->activeSelf());  // nothing aimed yet
    t.Press(t.touch->V);
    EXPECT_TRUE(t.h.inputs->cameraView);
    t.h.tw.Step(2);
    EXPECT_FALSE(t.h.inputs->cameraView);  // served: the camera is up
    EXPECT_TRUE(t.h.player->cameraEquipState);
    EXPECT_EQ(t.touch->CurrentState, MobileClickState::Take);
    EXPECT_EQ(t.touch->img_Click->sprite, t.picture);
    // The same button toggles: a second press lowers the camera, and the main button goes back
    // from taking a picture to grabbing.
    t.Press(t.touch->V);
    t.h.tw.Step(2);
    EXPECT_EQ(t.touch->CurrentState, MobileClickState::Grab);
    EXPECT_EQ(t.touch->img_Click->sprite, t.grab);

    // Aimed at the crate the use button shows; grabbing it (once raising the camera's own
    // drop has cooled down) turns the main button to drop.
    t.h.Aim(29.0f);
    t.h.tw.StepSeconds(0.3f);
    EXPECT_TRUE(t.touch->Func->activeSelf());
    t.Press(t.touch->Click);
    t.h.tw.Step();
    EXPECT_EQ(t.h.fpc->heldObject(), t.h.crate);
    EXPECT_EQ(t.touch->CurrentState, MobileClickState::Drop);
    EXPECT_EQ(t.touch->img_Click->sprite, t.drop);

    // The same state again changes nothing, not even an icon set by hand.
    t.touch->img_Click->sprite = nullptr;
    t.touch->ClickStateSet(MobileClickState::Drop);
    EXPECT_EQ(t.touch->img_Click->sprite, nullptr);
}

TEST(MobileControllerUI, ItemIconsShowOneByOneAndAnUnknownOneIsReported) {
    TouchLayer t;
    t.touch->AllDeactiveItem();
    t.touch->ActiveIcon(1, true);
    EXPECT_TRUE(t.touch->One->activeSelf());
    EXPECT_FALSE(t.touch->Two->activeSelf());
    EXPECT_FALSE(t.touch->V->activeSelf());
    // No icon has the number 3: the call logs a message and leaves the others as they were.
    t.touch->ActiveIcon(3, true);
    EXPECT_TRUE(t.h.tw.log().Contains("입력한 버튼을 찾을 수 없습니다."));
    EXPECT_FALSE(t.touch->Two->activeSelf());
    t.touch->ShiftFunc(true);
    t.touch->CtrlFunc(true);
    EXPECT_TRUE(t.h.inputs->run);
    EXPECT_TRUE(t.h.inputs->holdOnBreath);
}

TEST(MobileLookcEvent, ADragLooksAndEndingItStops) {
    TouchLayer t;
    auto* area = t.h.tw.Add<MobileLookcEvent>("LookArea");
    t.h.tw.Step();
    PointerEventData e;
    e.delta = Vector2(40, 20);  // right and up
    area->OnDrag(e);
    // Checked before any frame runs, because a step already fades the value. 40 * 0.015 gives 0.6
    // across; the vertical part changes sign, so 20 up becomes -0.3.
    EXPECT_FLOAT_EQ(t.h.inputs->look.x, 40 * 0.015f);
    EXPECT_FLOAT_EQ(t.h.inputs->look.y, -20 * 0.015f);
    t.h.tw.Step();
    EXPECT_LT(t.h.fpc->targetPitch(), 0.0f);  // screen up looks up
    // Between drags the look fades by 0.3 a frame, so a finger held still soon stops turning.
    EXPECT_NEAR(t.h.inputs->look.x, 40 * 0.015f * 0.3f, 1e-5f);
    // Ending the drag clears the look at once, where the fade alone would still leave a remainder
    // of the 0.18 seen above.
    area->OnEndDrag(e);
    EXPECT_EQ(t.h.inputs->look, Vector2::zero());
}
