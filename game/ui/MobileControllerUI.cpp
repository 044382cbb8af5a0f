/*
 * Turns touch buttons into request flags and calls on VantorInputs, while game events decide which
 * buttons show and which icon the main one carries. Awake removes the layer on a PC and otherwise
 * subscribes to the hide event; Start finds the input object, wires the tapped buttons and
 * subscribes to the init and camera events. Held buttons use MobileHoldButton, which reports
 * changes of state alone, so each press is matched by one release.
 */
#include "ui/MobileControllerUI.h"

#include "core/GameConfig.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "player/PlayerEvent.h"
#include "player/VantorInputs.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(MobileControllerUI)
EXPOSURE_REGISTER(MobileHoldButton)

void MobileControllerUI::Reflect(TypeBuilder<MobileControllerUI>& t) {
    t.Field("inputSystem", &MobileControllerUI::inputSystem)
        .Field("One", &MobileControllerUI::One)
        .Field("Two", &MobileControllerUI::Two)
        .Field("Func", &MobileControllerUI::Func)
        .Field("Esc", &MobileControllerUI::Esc)
        .Field("Shift", &MobileControllerUI::Shift)
        .Field("V", &MobileControllerUI::V)
        .Field("Click", &MobileControllerUI::Click)
        .Field("Sit", &MobileControllerUI::Sit)
        .Field("img_Click", &MobileControllerUI::img_Click)
        .Field("texture_Grab", &MobileControllerUI::texture_Grab)
        .Field("texture_Picture", &MobileControllerUI::texture_Picture)
        .Field("texture_Drop", &MobileControllerUI::texture_Drop)
        .Method("ShiftFunc", &MobileControllerUI::ShiftFunc)
        .Method("CtrlFunc", &MobileControllerUI::CtrlFunc)
        .Method("TapFunc", &MobileControllerUI::TapFunc)
        .Method("SetActive", &MobileControllerUI::SetActive)
        .Method("AllDeactiveItem", &MobileControllerUI::AllDeactiveItem);
}

void MobileControllerUI::Awake() {
    SingletonBehaviour::Awake();
    if (GameConfig::IsPc()) {
        // No touch controls on the PC: nothing may reach them there.
        Destroy(gameObject());
        // The object outlives the Destroy call for the moment, so it is also hidden at once.
        gameObject()->SetActive(false);
        return;
    }
    gameObject()->SetActive(true);
    // Subscribed here and not in Start, so a hide event raised between the two is not missed.
    FlowEvents::Get().Action_HideItemButtons.Add(this, &MobileControllerUI::AllDeactiveItem);
}

void MobileControllerUI::Start() {
    SingletonBehaviour::Start();
    if (!CustomUI::UI::mobileControllerUI) return;
    // A reference set in the scene wins over the search. If neither gives an object, the buttons
    // stay unwired, since wiring happens just this once.
    if (!inputSystem) inputSystem = FindObjectOfType<VantorInputs>();
    if (inputSystem) {
        // Requests: the controller clears each once it has served it.
        Wire(One.get(), &VantorInputs::numOne);
        Wire(Two.get(), &VantorInputs::numTwo);
        Wire(Func.get(), &VantorInputs::funtion);
        Wire(Esc.get(), &VantorInputs::esc);
        Wire(V.get(), &VantorInputs::cameraView);
        Wire(Click.get(), &VantorInputs::Grab);
    }
    PlayerEvent::Action_Init.Add(this, &MobileControllerUI::SetDefault);
    // Called directly as well, so the icon and the use button are right without waiting for an
    // init event.
    SetDefault();
    if (EventManager* hub = EventManager::instance.get()) hub->Action_CameraEquip.Add(this, &MobileControllerUI::CameraEquip);
}

// The member pointer picks which flag a button raises, so one function serves all six. A missing
// object or Button is skipped. The input reference is read at press time, so a press after that
// object is gone does nothing.
void MobileControllerUI::Wire(GameObject* button, bool VantorInputs::*request) {
    if (!button) return;
    Button* b = button->GetComponent<Button>();
    if (!b) return;
    b->onClick.AddListener(this, [this, request] {
        if (inputSystem) (inputSystem.get()->*request) = true;
    });
}

// Sets the sprite itself instead of calling ClickStateSet, which would return early because
// CurrentState already starts as Grab and leave the icon unset.
void MobileControllerUI::SetDefault() {
    if (img_Click) img_Click->sprite = texture_Grab;
    CurrentState = MobileClickState::Grab;
    if (Func) Func->SetActive(false);
}

// The state is recorded even without an icon image, so CurrentState stays right in layouts that
// leave it out.
void MobileControllerUI::ClickStateSet(MobileClickState state) {
    if (state == CurrentState) return;
    if (img_Click) {
        switch (state) {
            case MobileClickState::Take: img_Click->sprite = texture_Picture; break;
            case MobileClickState::Drop: img_Click->sprite = texture_Drop; break;
            case MobileClickState::Grab: img_Click->sprite = texture_Grab; break;
        }
    }
    CurrentState = state;
}

// Putting the camera away goes back to Grab, whatever icon showed before.
void MobileControllerUI::CameraEquip(bool equip) { ClickStateSet(equip ? MobileClickState::Take : MobileClickState::Grab); }

void MobileControllerUI::ShowFunc(bool active) {
    if (Func && Func->activeSelf() != active) Func->SetActive(active);
}

void MobileControllerUI::ShiftFunc(bool press) {
    Log::Info("Shift {0}", press);
    if (inputSystem) inputSystem->RunInput(press);
}

void MobileControllerUI::CtrlFunc(bool press) {
    Log::Info("Ctrl {0}", press);
    if (inputSystem) inputSystem->HoldOnBreathInput(press);
}

void MobileControllerUI::TapFunc() {
    if (inputSystem) inputSystem->TapInput(true);
}

// 0 is the camera, 1 and 2 the buttons One and Two. Other numbers are logged and change nothing; a
// valid number whose button is absent is ignored silently.
void MobileControllerUI::ActiveIcon(int num, bool active) {
    GameObject* button = num == 0 ? V.get() : num == 1 ? One.get() : num == 2 ? Two.get() : nullptr;
    if (num < 0 || num > 2) {
        Log::Info("입력한 버튼을 찾을 수 없습니다.");
        return;
    }
    if (button) button->SetActive(active);
}

void MobileControllerUI::AllDeactiveItem() {
    for (GameObject* button : {V.get(), One.get(), Two.get()})
        if (button) button->SetActive(false);
}

void MobileControllerUI::SetActive(bool active) {
    if (!active)
        for (GameObject* held : {Shift.get(), Sit.get()})
            if (MobileHoldButton* b = held ? held->GetComponent<MobileHoldButton>() : nullptr) b->Release();
    gameObject()->SetActive(active);
}

void MobileHoldButton::Reflect(TypeBuilder<MobileHoldButton>& t) { t.Field("onHold", &MobileHoldButton::onHold); }

void MobileHoldButton::OnPointerDown(PointerEventData&) { Hold(true); }

void MobileHoldButton::OnPointerUp(PointerEventData&) { Hold(false); }

void MobileHoldButton::OnDisable() { Hold(false); }

// Drops repeats: a release followed by OnDisable sends false once, and hiding a button that was
// never pressed sends nothing. _held is set before the call, so a listener that hides the button
// comes back here with the new state already in place.
void MobileHoldButton::Hold(bool held) {
    if (held == _held) return;
    _held = held;
    onHold.Invoke(held);
}
