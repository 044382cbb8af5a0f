#pragma once
// Back (Escape, the gamepad's east button) on a panel that froze the game: it closes the panel
// the way Escape always has, through the game's unfreeze. Put it next to the panel's
// FocusScope, whose onBack it answers.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class PanelBack : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<PanelBack>& t);
    void Awake() override;
    void Back();
    // Closes whatever froze the game, unless the game's own Escape action fired this frame
    // (the player's controller closes the panel then, and closing twice would reopen the menu).
    static void CloseFrozenPanel();
};
