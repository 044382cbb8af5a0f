#pragma once
// Hints that name a key or a button follow the device the player used last: key names on the
// keyboard ("[ E ]", "[ Click ]"), the gamepad's button letters in their usual colours on a
// gamepad. Names come from the action map, so they stay right when the bindings change.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace DeviceHints {

bool OnGamepad();
// The control of `action` on the current device: "E", "Click", "Esc"; on a gamepad "X", "RB",
// "D-pad left". Empty when the action has no binding on that device.
std::string ControlName(std::string_view action);
// "[ name ]", the gamepad's letters coloured; "[ ? ]" when the action is not bound there.
std::string Badge(std::string_view action);
// The back hint of a panel: Escape on the keyboard, the east button on a gamepad.
std::string BackBadge();
// "[ X ]" on the keyboard, a cross that is not a button letter on a gamepad.
std::string NoBadge();
// Bumps whenever the device changes, so a text shown for long can refresh.
unsigned Generation();
// The entry `key` of `table`; on a gamepad its "<key>_Pad" entry where the table has one, and
// on the keyboard its "<key>_Keys" entry once the player rebound `action`'s key, with "{0}"
// standing for the badge of `action` there.
std::string LocalText(std::string_view table, std::string_view key, std::string_view action = {});
// A panel's hint line that names several controls ("Move.Left" a composite's direction): the
// entry as LocalText gives it while each still has its shipped control on the current device;
// once the player moved one, its "<key>_Keys" (keyboard) or "<key>_PadKeys" (gamepad) entry,
// "{0}", "{1}", ... standing for the badges of `actions` in order.
std::string BoundText(std::string_view table, std::string_view key, const std::vector<std::string>& actions);

}  // namespace DeviceHints

// A panel's line of key hints: LocalText of its entry, following device and language changes.
class DeviceHintText : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<DeviceHintText>& t);
    std::string table = "Tip";
    std::string key;
    std::vector<std::string> actions;  // the controls the entry names (BoundText)
    void OnEnable() override;
    void Update() override;

private:
    void Show();
    unsigned _generation = 0;
    int _locale = -1;
};
