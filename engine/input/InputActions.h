#pragma once
// Input actions and the action map file (content/input/bindings.json):
//
//   { "maps": [ { "name": "Player", "actions": [
//       { "name": "Move", "type": "Vector2", "bindings": [
//           { "path": "Gamepad/LeftStick" },
//           { "composite": "2DVector", "up": "Keyboard/W", "down": "Keyboard/S",
//             "left": "Keyboard/A", "right": "Keyboard/D" } ] },
//       { "name": "Look", "type": "Vector2", "bindings": [
//           { "path": "Mouse/Delta" }, { "path": "Gamepad/RightStick", "scale": [12, 12] } ] },
//       { "name": "Jump", "type": "Button", "bindings": [ { "path": "Keyboard/Space" } ] } ] } ] }
//
// Types: Button (pressed at half travel and more), Value (a float), Vector2. Control paths:
//   Keyboard/<key name>            keys by their SDL scancode name (W, Space, Left Shift, ...)
//   Mouse/Left|Right|Middle|Back|Forward, Mouse/Delta, Mouse/Scroll, Mouse/Position
//   Gamepad/LeftStick|RightStick (y up), Gamepad/LeftTrigger|RightTrigger,
//   Gamepad/ButtonSouth|ButtonEast|ButtonWest|ButtonNorth|LeftShoulder|RightShoulder|
//           LeftStickPress|RightStickPress|Start|Select|DpadUp|DpadDown|DpadLeft|DpadRight
//   Touch/Tap                      a short touch, pressed for one frame
// Any other path is a virtual control that only on-screen widgets write. On-screen widgets
// may also write a real path ("Gamepad/LeftStick"), adding to the device's own value.
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "InputValue.h"
#include "engine/core/Vector.h"

namespace exposure {

enum class MouseButton { Left, Right, Middle, Back, Forward };
enum class GamepadButton {
    ButtonSouth, ButtonEast, ButtonWest, ButtonNorth, LeftShoulder, RightShoulder,
    LeftStickPress, RightStickPress, Start, Select, DpadUp, DpadDown, DpadLeft, DpadRight
};
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

// Every device's current state, as the action evaluation reads it.
struct DeviceState {
    static constexpr int kKeyCount = 512;
    std::array<bool, kKeyCount> keys{};
    std::array<bool, 5> mouseButtons{};
    Vector2 mousePosition;  // screen pixels, origin top-left
    Vector2 mouseDelta;     // this frame, y up
    Vector2 mouseScroll;    // this frame
    std::array<bool, 14> padButtons{};
    std::array<float, 6> padAxes{};  // sticks -1..1 with y up; triggers 0..1
    bool touchTap = false;           // a tap ended this frame
    std::unordered_map<std::string, Vector2> overrides;  // on-screen controls by path
};

struct InputControl {
    enum class Kind { Key, MouseButton, MouseDelta, MouseScroll, MousePosition, PadButton, PadStick, PadTrigger, TouchTap, Virtual };
    Kind kind = Kind::Virtual;
    int index = 0;
    std::string path;
    Vector2 Read(const DeviceState& d) const;
};

struct InputBinding {
    bool composite = false;
    std::vector<InputControl> controls;  // a composite: up, down, left, right
    Vector2 scale{1, 1};
    Vector2 Read(const DeviceState& d) const;
};

struct InputAction {
    std::string name;
    std::string messageName;  // "On" + name, built once
    InputActionType type = InputActionType::Button;
    std::vector<InputBinding> bindings;

    // State after the last evaluation.
    Vector2 value;
    bool pressed = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;

    // Reads every binding; the strongest one wins.
    Vector2 Evaluate(const DeviceState& d) const;
    InputValue current() const { return {value, pressed}; }
    bool IsPressed() const { return pressed; }
    bool WasPressedThisFrame() const { return pressedThisFrame; }
    bool WasReleasedThisFrame() const { return releasedThisFrame; }
    template <typename T>
    T ReadValue() const {
        return current().Get<T>();
    }
};

struct InputActionMap {
    std::string name;
    std::vector<InputAction> actions;
    InputAction* FindAction(std::string_view n);
    const InputAction* FindAction(std::string_view n) const;
};

struct InputActionAsset {
    std::vector<InputActionMap> maps;
    InputActionMap* FindMap(std::string_view n);

    // Parses an action map file. On failure returns false with a message that names `label`
    // and the position (byte offset for bad JSON, map/action/binding for bad content).
    static bool Parse(const std::string& text, const std::string& label, InputActionAsset& out, std::string& error);
    // The bindings the game ships with, used when the file is missing or damaged.
    static const std::string& DefaultJson();
};

// Resolves a control path; false for a malformed path ("Keyboard/NoSuchKey", "Mouse/Ear").
bool ParseControlPath(const std::string& path, InputControl& out, std::string& error);
// The path of a button control ("Keyboard/Space", "Mouse/Left", "Gamepad/ButtonSouth",
// "Gamepad/LeftTrigger" for trigger 0); empty for other kinds or a key without a name.
std::string ButtonPath(InputControl::Kind kind, int index);
// Scancode of a key name ("W", "Space", "Left Shift"), -1 when unknown.
int KeyFromName(std::string_view name);

}  // namespace exposure
