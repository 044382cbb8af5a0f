#pragma once
// The player's own controls: the buttons they moved in the game's action map and whether the
// mouse's vertical look is inverted. They live in the data folder as bindings.json, beside
// the store; the shipped map (content/input/bindings.json) is never written.
//
//   { "format": "exposure-bindings", "version": 1, "invertMouseY": true,
//     "bindings": [ { "map": "Player", "action": "Jump", "default": "Keyboard/Space",
//                     "path": "Keyboard/J" } ] }
//
// A control is named by the path it has in the shipped map, so the file outlives bindings
// being added or reordered there: an entry whose map, action or default is gone is skipped
// with a warning. Only buttons are rebindable (keys, mouse buttons, gamepad buttons and
// triggers); sticks, mouse motion, the wheel and touch stay as shipped.
#include <string>
#include <string_view>
#include <vector>

#include "InputActions.h"

namespace exposure {

// One control of an action that the player may move: a plain binding, or one part of a 2D
// composite (Move's forward key).
struct BindingSlot {
    std::string action;
    size_t binding = 0;
    int part = -1;  // 0..3 up, down, left, right of a composite; -1 a plain binding
    bool operator==(const BindingSlot&) const = default;
};

enum class BindingDevice { None, KeyboardMouse, Gamepad };

// The device a control belongs to when the player may rebind it; None otherwise.
BindingDevice RebindableDevice(const InputControl& c);

// The control a slot holds (nullptr when the map has no such slot).
const InputControl* SlotControl(const InputActionMap& map, const BindingSlot& slot);
InputControl* SlotControl(InputActionMap& map, const BindingSlot& slot);
// Every rebindable slot of a map, in the order of its actions, bindings and parts.
std::vector<BindingSlot> RebindableSlots(const InputActionMap& map);

// Binds `slot` to `path`. Every other slot that held `path` takes the slot's old control
// instead (a swap: no action loses its control and none shares one); those are `swapped`.
// False with the reason for a path that does not parse, that is not rebindable, or of
// another device than the slot's.
bool Rebind(InputActionMap& map, const BindingSlot& slot, const std::string& path, std::vector<BindingSlot>& swapped,
            std::string& error);

struct BindingOverrides {
    static constexpr const char* kFileName = "bindings.json";
    static constexpr const char* kFormat = "exposure-bindings";
    static constexpr int kVersion = 1;

    struct Entry {
        std::string map, action;
        std::string from;  // the control's path in the shipped map
        std::string to;    // the player's
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries;
    bool invertMouseY = false;

    // False with "label:line:column: reason" or "label: bindings[i]: reason" when the text is
    // not a whole bindings file of this version.
    static bool Parse(std::string_view text, const std::string& label, BindingOverrides& out, std::string& error);
    std::string Encode() const;

    // What `live` differs from `defaults` in (two assets of the same shape).
    static BindingOverrides Diff(const InputActionAsset& defaults, const InputActionAsset& live, bool invertMouseY);
    // Sets every binding of `live` to `defaults` with these entries and the inversion. The
    // actions themselves stay where they are (players and replays point at them). Entries
    // that name nothing are left out, each with a line in `warnings`.
    void ApplyTo(const InputActionAsset& defaults, InputActionAsset& live, std::vector<std::string>& warnings) const;
};

}  // namespace exposure
