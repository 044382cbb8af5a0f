#include "ui/MobileLookcEvent.h"

#include "engine/ui/PointerEventData.h"
#include "player/VantorInputs.h"

using namespace exposure;

EXPOSURE_REGISTER(MobileLookcEvent)

void MobileLookcEvent::Reflect(TypeBuilder<MobileLookcEvent>& t) {
    t.Field("LookScale", &MobileLookcEvent::LookScale).Field("inputSystem", &MobileLookcEvent::inputSystem);
}

void MobileLookcEvent::Start() {
    if (!inputSystem) inputSystem = FindObjectOfType<VantorInputs>();
}

void MobileLookcEvent::OnDrag(PointerEventData& e) {
    dragPosition = e.delta;
    // Pointer deltas are y up already, so the drag's y is negated as the look's pitch sign wants.
    if (inputSystem) inputSystem->LookInput(Vector2(e.delta.x * LookScale, -e.delta.y * LookScale));
}

void MobileLookcEvent::OnEndDrag(PointerEventData&) {
    if (inputSystem) inputSystem->LookInput(Vector2::zero());
}

void MobileLookcEvent::OnPointerExit(PointerEventData&) {
    if (inputSystem) inputSystem->LookInput(Vector2::zero());
}
