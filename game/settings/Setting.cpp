/*
 * Runs the tabbed settings panel: one page is shown at a time, and Apply goes to the page on
 * screen. Awake finds the page behind each tab, and from then on pages are reached only through
 * the Setter interface. Opening the panel selects the first tab, and closing it hides every page
 * so each can drop what was not applied.
 */
#include "core/Setting.h"

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "settings/Setter.h"
#include "settings/SettingPages.h"

using namespace exposure;

EXPOSURE_REGISTER(Setting)

namespace {
// Gives null for a tab without a page, so callers test the result.
Setter* SetterOf(const SettingButtonConnect& tab) { return dynamic_cast<Setter*>(tab.setter.get()); }
}  // namespace

void SettingButtonConnect::Reflect(TypeBuilder<SettingButtonConnect>& t) {
    t.Field("button", &SettingButtonConnect::button).Field("go_Active", &SettingButtonConnect::go_Active);
}

void Setting::Reflect(TypeBuilder<Setting>& t) {
    t.Field("buttonConnect", &Setting::buttonConnect)
        .Field("c_ActiveButton", &Setting::c_ActiveButton)
        .Field("c_DeactiveButton", &Setting::c_DeactiveButton)
        .Field("btn_Apply", &Setting::btn_Apply)
        .Field("img_Apply", &Setting::img_Apply);
    t.Method("ActiveOptionPanel", &Setting::ActiveOptionPanel).Method("ApplyButton", &Setting::ApplyButton);
}

void Setting::Awake() {
    for (size_t i = 0; i < buttonConnect.size(); ++i) {
        SettingButtonConnect& tab = buttonConnect[i];
        if (tab.go_Active) {
            // The first Setter among the object's components becomes the tab's page; later ones
            // are ignored.
            for (Component* c : tab.go_Active->GetComponents<Component>())
                if (auto* setter = dynamic_cast<Setter*>(c)) {
                    tab.setter = Ref<Behaviour>(setter);
                    break;
                }
        }
        if (!tab.setter) Log::Error("Setting : {0} 번째 탭에 설정 페이지가 없습니다.", i);
        if (tab.button) {
            const int index = static_cast<int>(i);
            // The index is captured by value, so each button keeps its own tab number after the
            // loop ends.
            tab.button->onClick.AddListener(this, [this, index] { ActiveOptionPanel(index); });
        }
    }
    if (btn_Apply) btn_Apply->onClick.AddListener(this, &Setting::ApplyButton);
}

void Setting::OnEnable() {
    if (!buttonConnect.empty()) ActiveOptionPanel(0);
    if (img_Apply) img_Apply->gameObject()->SetActive(false);
    // OnDisable may stop the flash coroutine midway; resetting the flag here keeps Apply from
    // staying blocked when the panel opens again.
    delay = false;
}

void Setting::OnDisable() {
    for (const SettingButtonConnect& tab : buttonConnect)
        if (Setter* setter = SetterOf(tab)) setter->Active(false);
    StopAllCoroutines();
}

void Setting::ActiveOptionPanel(int index) {
    // Hides all pages first, the current one included, so pressing the open tab's button shows its
    // page afresh and it reloads its widgets.
    for (const SettingButtonConnect& tab : buttonConnect) {
        if (Setter* setter = SetterOf(tab)) setter->Active(false);
        if (tab.button) tab.button->normalColor = c_DeactiveButton;
    }
    // An index outside the list leaves every page hidden.
    if (index < 0 || index >= static_cast<int>(buttonConnect.size())) return;
    const SettingButtonConnect& shown = buttonConnect[static_cast<size_t>(index)];
    if (Setter* setter = SetterOf(shown)) setter->Active(true);
    if (shown.button) shown.button->normalColor = c_ActiveButton;
}

void Setting::ApplyButton() {
    if (delay) return;
    for (const SettingButtonConnect& tab : buttonConnect)
        if (tab.go_Active && tab.go_Active->activeSelf())
            if (Setter* setter = SetterOf(tab)) setter->Apply();
    // The coroutine holds the address of delay, which blocks further presses while it is set. It
    // runs on this object, so StopAllCoroutines in OnDisable ends it.
    StartCoroutine(SettingPages::ApplyFlash(img_Apply, &delay));
}
