#include "ui/ActivityUI.h"

using namespace exposure;

namespace CustomUI {

EXPOSURE_REGISTER(ActivityUI)

void ActivityUI::Reflect(TypeBuilder<ActivityUI>&) {}

void ActivityUI::SetInteractionUI(Vector3 _position, bool _isExpand, int16_t _type) {
    _cursorPosition = _position;
    _cursorExpand = _isExpand;
    _cursorType = _type;
}

void ActivityUI::SetBreathGage(float t, bool can) {
    _breath = t;
    _breathCan = can;
}

void ActivityUI::AroundBlack(float ratio) { _blackRatio = ratio; }

}  // namespace CustomUI
