#include "ui/WireBox.h"

using namespace exposure;

EXPOSURE_REGISTER(WireBox)

void WireBox::Reflect(TypeBuilder<WireBox>& t) { t.Method("Close", &WireBox::Close); }

void WireBox::SetEvent(std::function<void(bool)> action) { _successAction = std::move(action); }

void WireBox::Close() {
    Log::Info("전기함을 닫습니다.");
    gameObject()->SetActive(false);
}
