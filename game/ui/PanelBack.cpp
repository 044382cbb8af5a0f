/*
 * Links the FocusScope on the same object to GameManager's unfreeze, so one back press takes the
 * same closing route as any other unfreeze.
 */
#include "ui/PanelBack.h"

#include "engine/input/InputSystem.h"
#include "engine/ui/FocusNavigation.h"
#include "flow/GameManager.h"

using namespace exposure;

EXPOSURE_REGISTER(PanelBack)

void PanelBack::Reflect(TypeBuilder<PanelBack>& t) { t.Method("Back", &PanelBack::Back); }

void PanelBack::Awake() {
    if (auto* scope = GetComponent<FocusScope>()) scope->onBack.AddListener(this, &PanelBack::Back);
}

void PanelBack::Back() { CloseFrozenPanel(); }

void PanelBack::CloseFrozenPanel() {
    GameManager* gm = GameManager::Instance.get();
    // With nothing frozen there is no panel to close, so a stray back event ends here.
    if (!gm || !gm->FrozenGame) return;
    if (auto* input = World::Get().FindSubsystem<InputSystem>())
        if (InputAction* esc = input->Action("ESC"); esc && esc->pressedThisFrame) return;
    gm->FrozenOffGame();
}
