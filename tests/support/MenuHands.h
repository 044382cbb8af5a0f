#pragma once
// Keys and gamepad buttons pressed and released a frame each, as a person would, and the
// widget that holds the UI's focus.
#include <string>

#include "engine/input/InputSystem.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TestWorld.h"

namespace exposure {

struct MenuHands {
    TestWorld& tw;
    InputSystem& input;
    void Key(const char* key) {
        input.KeyDown(key);
        tw.Step();
        input.KeyUp(key);
        tw.Step();
    }
    void Pad(GamepadButton b) {
        input.SetGamepadButton(b, true);
        tw.Step();
        input.SetGamepadButton(b, false);
        tw.Step();
    }
    FocusNavigator& focus() { return tw.world().GetSubsystem<UISystem>().focus(); }
    std::string Focused() {
        Selectable* s = focus().focused();
        return s ? s->gameObject()->name() : "none";
    }
};

}  // namespace exposure
