#include "ui/EnterPassword.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/RequiredReferences.h"
#include "engine/ui/Text.h"
#include "ui/Semi_StaticUI.h"

using namespace exposure;

EXPOSURE_REGISTER(EnterPassword)

namespace {
constexpr int32_t kDigits = 10;
constexpr float kClickVolume = 1.0f;
}  // namespace

void EnterPassword::Reflect(TypeBuilder<EnterPassword>& t) {
    t.Field("txt_right", &EnterPassword::txt_right)
        .Field("txt_left", &EnterPassword::txt_left)
        .Method("UpButton_Left", &EnterPassword::UpButton_Left)
        .Method("DownButton_Left", &EnterPassword::DownButton_Left)
        .Method("UpButton_Right", &EnterPassword::UpButton_Right)
        .Method("DownButton_Right", &EnterPassword::DownButton_Right)
        .Method("Button_DecidePassword", &EnterPassword::Button_DecidePassword);
}

void EnterPassword::Start() { RequireReferences(this, {{"txt_right", txt_right}, {"txt_left", txt_left}}); }

void EnterPassword::OnEnable() {
    in_right = 0;
    in_left = 0;
    if (txt_right) txt_right->SetText("0");
    if (txt_left) txt_left->SetText("0");
}

void EnterPassword::Turn(int32_t& digit, Text* text, int32_t by) {
    digit = (digit + by + kDigits) % kDigits;
    if (text) text->SetText(std::to_string(digit));
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayUISound("Select", kClickVolume);
}

void EnterPassword::UpButton_Left() { Turn(in_left, txt_left.get(), 1); }
void EnterPassword::DownButton_Left() { Turn(in_left, txt_left.get(), -1); }
void EnterPassword::UpButton_Right() { Turn(in_right, txt_right.get(), 1); }
void EnterPassword::DownButton_Right() { Turn(in_right, txt_right.get(), -1); }

void EnterPassword::Button_DecidePassword() {
    if (CustomUI::Semi_StaticUI* layer = CustomUI::UI::semiStaticUI.get()) layer->DecideEnterPassword({in_left, in_right});
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayUISound("Check", kClickVolume);
}
