#pragma once
// Hints that name a key or a button follow the device the player used last: key names on the
// keyboard ("[ E ]", "[ Click ]"), the gamepad's button letters in their usual colours on a
// gamepad. Names come from the action map, so they stay right when the bindings change.
#include <string>
#include <string_view>

namespace DeviceHints {

bool OnGamepad();
// The control of `action` on the current device: "E", "Click", "Esc"; on a gamepad "X", "RB",
// "D-pad ←". Empty when the action has no binding on that device.
std::string ControlName(std::string_view action);
// "[ name ]", the gamepad's letters coloured; "[ ? ]" when the action is not bound there.
std::string Badge(std::string_view action);
// The back hint of a panel: Escape on the keyboard, the east button on a gamepad.
std::string BackBadge();
// "[ X ]" on the keyboard, a cross that is not a button letter on a gamepad.
std::string NoBadge();
// Bumps whenever the device changes, so a text shown for long can refresh.
unsigned Generation();

}  // namespace DeviceHints
