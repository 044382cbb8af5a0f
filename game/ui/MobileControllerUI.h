#pragma once
// The touch controls of phones: buttons for use, grab / picture / drop, the camera, the two
// detectors and the menu, with the main button's icon following what a press would do. Run
// and crouch are held controls of the scene (ShiftFunc, CtrlFunc); the on-screen stick feeds
// the move action by itself. On the PC the layer removes itself.
#include <memory>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/UIEvent.h"
#include "ui/UI.h"

namespace exposure {
class Image;
struct Sprite;
}  // namespace exposure
class VantorInputs;

// Which icon the main touch button shows.
enum class MobileClickState { Grab, Drop, Take };
EXPOSURE_ENUM(MobileClickState, "Grab", "Drop", "Take")

// A newer touch layer replaces the registered one (which is destroyed).
class MobileControllerUI : public SingletonBehaviour<MobileControllerUI, DuplicatePolicy::ReplaceOld, ReleasePolicy::ClearOwn,
                                                     RegisterAt::Awake, &CustomUI::UI::mobileControllerUI> {
public:
    static void Reflect(exposure::TypeBuilder<MobileControllerUI>& t);
    exposure::Ref<VantorInputs> inputSystem;  // found on the first frame
    // The buttons' objects (each with a Button); optional, a layout may leave some out.
    exposure::Ref<exposure::GameObject> One;    // the ghost meter
    exposure::Ref<exposure::GameObject> Two;    // the crystal ball
    exposure::Ref<exposure::GameObject> Func;   // use
    exposure::Ref<exposure::GameObject> Esc;    // menu
    exposure::Ref<exposure::GameObject> Shift;  // run (held)
    exposure::Ref<exposure::GameObject> V;      // the camera
    exposure::Ref<exposure::GameObject> Click;  // grab, picture or drop
    exposure::Ref<exposure::GameObject> Sit;    // crouch (held)
    exposure::Ref<exposure::Image> img_Click;   // optional: the main button's icon
    std::shared_ptr<exposure::Sprite> texture_Grab;
    std::shared_ptr<exposure::Sprite> texture_Picture;
    std::shared_ptr<exposure::Sprite> texture_Drop;
    MobileClickState CurrentState = MobileClickState::Grab;

    void Awake() override;
    void Start() override;

    void ClickStateSet(MobileClickState state);
    void ShowFunc(bool active);
    void CameraEquip(bool equip);
    void SetActive(bool active);
    void ActiveIcon(int num, bool active);
    // Items start locked, so their buttons stay hidden until picked up.
    void AllDeactiveItem();
    void SetDefault();
    void ShiftFunc(bool press);
    void CtrlFunc(bool press);
    void TapFunc();

private:
    void Wire(exposure::GameObject* button, bool VantorInputs::*request);
};

// A touch button held down rather than tapped (run, crouch): `onHold` is called with true on
// the press and with false on the release. A button hidden or removed while held releases
// too, so a layer hidden under the thumb never leaves the player running (the layer lets go
// of its held buttons before it hides: its calls reach only an active layer).
class MobileHoldButton : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<MobileHoldButton>& t);
    exposure::UIEvent<bool> onHold;
    bool isHeld() const { return _held; }
    void Release() { Hold(false); }

    void OnPointerDown(exposure::PointerEventData& e) override;
    void OnPointerUp(exposure::PointerEventData& e) override;
    void OnDisable() override;

private:
    void Hold(bool held);
    bool _held = false;
};
