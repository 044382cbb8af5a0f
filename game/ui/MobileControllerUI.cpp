#include "ui/MobileControllerUI.h"

#include "flow/FlowEvents.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(MobileControllerUI)

void MobileControllerUI::Reflect(TypeBuilder<MobileControllerUI>& t) {
    t.Field("V", &MobileControllerUI::V).Field("One", &MobileControllerUI::One).Field("Two", &MobileControllerUI::Two);
}

void MobileControllerUI::Awake() {
    SingletonBehaviour::Awake();
    FlowEvents::Get().Action_HideItemButtons.Add(this, &MobileControllerUI::AllDeactiveItem);
}

void MobileControllerUI::AllDeactiveItem() {
    for (GameObject* button : {V.get(), One.get(), Two.get()})
        if (button) button->SetActive(false);
}
