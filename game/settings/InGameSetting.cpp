/*
 * Switches the in-game menu between its first page, the settings panel and the exit confirmation.
 * The two objects' active flags are the only state: the buttons change them, and Back reads them
 * to decide whether to close a sub-panel or the menu.
 */
#include "InGameSetting.h"

#include "ui/PanelBack.h"

using namespace exposure;

EXPOSURE_REGISTER(InGameSetting)

namespace {
void Toggle(const Ref<GameObject>& shown, const Ref<GameObject>& hidden) {
    // Flips rather than shows, so pressing the button of an open panel closes it.
    if (shown) shown->SetActive(!shown->activeSelf());
    if (hidden) hidden->SetActive(false);
}
}  // namespace

void InGameSetting::Reflect(TypeBuilder<InGameSetting>& t) {
    t.Field("go_Setting", &InGameSetting::go_Setting).Field("go_Exit", &InGameSetting::go_Exit);
    t.Method("Init", &InGameSetting::Init)
        .Method("_ButtonSetting", &InGameSetting::_ButtonSetting)
        .Method("_ButtonExit", &InGameSetting::_ButtonExit)
        .Method("Back", &InGameSetting::Back);
}

void InGameSetting::Init() {
    if (go_Setting) go_Setting->SetActive(false);
    if (go_Exit) go_Exit->SetActive(false);
}

void InGameSetting::_ButtonSetting() { Toggle(go_Setting, go_Exit); }

void InGameSetting::_ButtonExit() { Toggle(go_Exit, go_Setting); }

void InGameSetting::Back() {
    // A reference that is not set counts as a closed panel.
    const bool subPanel = (go_Setting && go_Setting->activeSelf()) || (go_Exit && go_Exit->activeSelf());
    if (subPanel) Init();
    else PanelBack::CloseFrozenPanel();
}
