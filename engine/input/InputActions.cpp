/*
 * Turns binding JSON into action maps and reads them against a snapshot of the devices. Parse
 * checks the text and has ParseControlPath turn each "Device/Control" path into a kind and an
 * index. Later InputAction::Evaluate asks its bindings, each binding reads its controls from the
 * DeviceState, and the strongest value wins. ButtonPath goes the other way, from a kind and index
 * to a path. A control keeps its path text after parsing because overrides in the DeviceState are
 * looked up by it.
 */
#include "InputActions.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "DefaultBindings.h"
#include "engine/core/JsonReader.h"

namespace exposure {

namespace {

// A name's position is the index into DeviceState::mouseButtons, so reordering this list would
// make the same path read another button.
const char* const kMouseButtons[] = {"Left", "Right", "Middle", "Back", "Forward"};
// As with the mouse, the position is the index into DeviceState::padButtons. Triggers are not here
// because they are read as axes.
const char* const kPadButtons[] = {"ButtonSouth", "ButtonEast", "ButtonWest", "ButtonNorth", "LeftShoulder",
                                   "RightShoulder", "LeftStickPress", "RightStickPress", "Start", "Select",
                                   "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

// The length comes from the array type, so a table can grow without a count to update. The match
// is exact, case included; -1 means not found.
template <size_t N>
int IndexOf(const char* const (&names)[N], std::string_view n) {
    for (size_t i = 0; i < N; ++i)
        if (n == names[i]) return static_cast<int>(i);
    return -1;
}

// A path without an override gives zero, which adds nothing in Read. The empty test skips the text
// lookup in the usual case of no overrides.
Vector2 OverrideOf(const DeviceState& d, const std::string& path) {
    if (d.overrides.empty()) return {};
    auto it = d.overrides.find(path);
    return it == d.overrides.end() ? Vector2() : it->second;
}

}  // namespace

int KeyFromName(std::string_view name) {
    // SDL wants a NUL-terminated string, which a string_view does not promise, hence the copy.
    std::string s(name);
    SDL_Scancode sc = SDL_GetScancodeFromName(s.c_str());
    // Refusing codes from kKeyCount up keeps a returned index inside DeviceState::keys.
    if (sc == SDL_SCANCODE_UNKNOWN || sc >= DeviceState::kKeyCount) return -1;
    return static_cast<int>(sc);
}

// Gives an empty string for a kind that is not a button or trigger, for an index out of range, and
// for a key SDL has no name for. Callers test for empty instead of getting an error.
std::string ButtonPath(InputControl::Kind kind, int index) {
    using K = InputControl::Kind;
    switch (kind) {
        case K::Key: {
            // Index 0 is SDL's unknown scancode, so keys start at 1, unlike the other kinds.
            const char* name = index > 0 && index < DeviceState::kKeyCount ? SDL_GetScancodeName(static_cast<SDL_Scancode>(index)) : "";
            return *name ? std::string("Keyboard/") + name : std::string();
        }
        case K::MouseButton:
            return index >= 0 && index < static_cast<int>(std::size(kMouseButtons)) ? std::string("Mouse/") + kMouseButtons[index] : "";
        case K::PadButton:
            return index >= 0 && index < static_cast<int>(std::size(kPadButtons)) ? std::string("Gamepad/") + kPadButtons[index] : "";
        case K::PadTrigger: return index == 0 ? "Gamepad/LeftTrigger" : index == 1 ? "Gamepad/RightTrigger" : "";
        default: return {};
    }
}

// `out` is reset and given the path before any check, so after a failure it holds no usable
// control and should be dropped.
bool ParseControlPath(const std::string& path, InputControl& out, std::string& error) {
    using K = InputControl::Kind;
    out = {};
    out.path = path;
    auto slash = path.find('/');
    // Both sides of the first slash must have text. Later slashes belong to the control, so
    // "Keyboard//" is the key named "/".
    if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) {
        error = "control path '" + path + "' is not Device/Control";
        return false;
    }
    // These views point into `path` and are used only within this call.
    std::string_view device(path.data(), slash);
    std::string_view control(path.data() + slash + 1, path.size() - slash - 1);
    auto bad = [&] {
        error = "unknown control '" + std::string(control) + "' of " + std::string(device);
        return false;
    };
    if (device == "Keyboard") {
        int k = KeyFromName(control);
        if (k < 0) return bad();
        out.kind = K::Key;
        out.index = k;
    } else if (device == "Mouse") {
        if (control == "Delta") out.kind = K::MouseDelta;
        else if (control == "Scroll") out.kind = K::MouseScroll;
        else if (control == "Position") out.kind = K::MousePosition;
        else if (int b = IndexOf(kMouseButtons, control); b >= 0) {
            out.kind = K::MouseButton;
            out.index = b;
        } else return bad();
    } else if (device == "Gamepad") {
        if (control == "LeftStick" || control == "RightStick") {
            // Sticks and triggers both number left 0 and right 1; Read turns that into a place in
            // padAxes.
            out.kind = K::PadStick;
            out.index = control == "LeftStick" ? 0 : 1;
        } else if (control == "LeftTrigger" || control == "RightTrigger") {
            out.kind = K::PadTrigger;
            out.index = control == "LeftTrigger" ? 0 : 1;
        } else if (int b = IndexOf(kPadButtons, control); b >= 0) {
            out.kind = K::PadButton;
            out.index = b;
        } else return bad();
    } else if (device == "Touch" && control == "Tap") {
        out.kind = K::TouchTap;
    } else {
        // Any device name not matched above is accepted, and so is a Touch control other than Tap.
        // Such a control has no hardware value and gets its reading from an override under its
        // path.
        out.kind = K::Virtual;  // written only by on-screen controls
    }
    return true;
}

// Buttons, triggers and taps report in x and leave y at 0; sticks and the mouse motion kinds fill
// both. Indexes are used unchecked, relying on the ranges ParseControlPath keeps.
Vector2 InputControl::Read(const DeviceState& d) const {
    using K = Kind;
    Vector2 v;
    switch (kind) {
        case K::Key: v.x = d.keys[static_cast<size_t>(index)] ? 1.0f : 0.0f; break;
        case K::MouseButton: v.x = d.mouseButtons[static_cast<size_t>(index)] ? 1.0f : 0.0f; break;
        case K::MouseDelta: v = d.mouseDelta; break;
        case K::MouseScroll: v = d.mouseScroll; break;
        case K::MousePosition: v = d.mousePosition; break;
        case K::PadButton: v.x = d.padButtons[static_cast<size_t>(index)] ? 1.0f : 0.0f; break;
        // padAxes holds the left stick at 0 and 1, the right stick at 2 and 3, and the triggers at
        // 4 and 5. The right stick has index 1 and so reads 2 and 3.
        case K::PadStick: v = {d.padAxes[static_cast<size_t>(index * 2)], d.padAxes[static_cast<size_t>(index * 2 + 1)]}; break;
        case K::PadTrigger: v.x = d.padAxes[static_cast<size_t>(4 + index)]; break;
        case K::TouchTap: v.x = d.touchTap ? 1.0f : 0.0f; break;
        case K::Virtual: break;
    }
    // The override is added to the hardware value, not put in its place: a held key with an
    // override of 1 reads 2.
    return v + OverrideOf(d, path);
}

Vector2 InputBinding::Read(const DeviceState& d) const {
    Vector2 v;
    if (composite) {
        // A direction the composite leaves out reads as 0, so a composite with just left and right
        // still works.
        auto part = [&](size_t i) { return i < controls.size() && !controls[i].path.empty() ? controls[i].Read(d).x : 0.0f; };
        // Parts are stored up, down, left, right, so x is right minus left and y is up minus down,
        // and opposite keys held together cancel. Up with right gives (1, 1), shortened below to
        // about (0.71, 0.71).
        v = {part(3) - part(2), part(0) - part(1)};
        // Digital diagonals are as fast as straight lines.
        if (v.sqrMagnitude() > 1.0f) v = v.normalized();
    } else if (!controls.empty()) {
        v = controls[0].Read(d);
    }
    // Scale comes after the shortening, so a composite with scale 2 can reach length 2.
    return {v.x * scale.x, v.y * scale.y};
}

// Bindings compete and are not summed, so a key and a stick pushed the same way do not double the
// value. The strict comparison lets the earlier binding win a tie, and with everything at rest the
// result is zero.
Vector2 InputAction::Evaluate(const DeviceState& d) const {
    Vector2 best;
    float bestMag = 0.0f;
    for (const InputBinding& b : bindings) {
        Vector2 v = b.Read(d);
        // Vector2 actions compare squared lengths, which order the same as lengths without a
        // square root. Other types compare the size of x, so -1 beats 0.5.
        float m = type == InputActionType::Vector2 ? v.sqrMagnitude() : std::fabs(v.x);
        if (m > bestMag) {
            bestMag = m;
            best = v;
        }
    }
    // Button and Value actions carry their value in x; a stick bound to one would otherwise leak
    // its y.
    if (type != InputActionType::Vector2) best.y = 0.0f;
    return best;
}

// The pointer goes into the actions vector and is good until that vector grows or is replaced.
InputAction* InputActionMap::FindAction(std::string_view n) {
    for (auto& a : actions)
        if (a.name == n) return &a;
    return nullptr;
}
const InputAction* InputActionMap::FindAction(std::string_view n) const {
    for (const auto& a : actions)
        if (a.name == n) return &a;
    return nullptr;
}
InputActionMap* InputActionAsset::FindMap(std::string_view n) {
    for (auto& m : maps)
        if (m.name == n) return &m;
    return nullptr;
}

const std::string& InputActionAsset::DefaultJson() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::string text(kDefaultBindingsJson);
    return text;
}

bool InputActionAsset::Parse(const std::string& text, const std::string& label, InputActionAsset& out, std::string& error) {
    using nlohmann::json;
    json doc;
    try {
        doc = JsonReader::Parse(text, label);
    } catch (const JsonError& e) {  // bad syntax, too deep, or a number too large to hold
        error = e.what();
        return false;
    }
    // Collected aside and moved to `out` once everything has passed, so a failed parse leaves
    // `out` untouched.
    InputActionAsset result;
    // Updated on the way down, so `fail` can name the map, action or binding being read, as in
    // "label: Player/Jump.bindings[0]".
    std::string where = label;
    auto fail = [&](const std::string& what) {
        error = where + ": " + what;
        return false;
    };
    // Any value of the wrong kind that a check below misses is refused, never thrown out.
    try {
        if (!doc.is_object() || !doc.contains("maps") || !doc["maps"].is_array()) return fail("expected an object with a \"maps\" array");
        for (size_t mi = 0; mi < doc["maps"].size(); ++mi) {
            const json& jm = doc["maps"][mi];
            where = label + ": maps[" + std::to_string(mi) + "]";
            if (!jm.is_object() || !jm.contains("name") || !jm["name"].is_string()) return fail("a map needs a \"name\"");
            if (!jm.contains("actions") || !jm["actions"].is_array()) return fail("a map needs an \"actions\" array");
            InputActionMap map;
            map.name = jm["name"].get<std::string>();
            for (size_t ai = 0; ai < jm["actions"].size(); ++ai) {
                const json& ja = jm["actions"][ai];
                where = label + ": " + map.name + ".actions[" + std::to_string(ai) + "]";
                if (!ja.is_object() || !ja.contains("name") || !ja["name"].is_string()) return fail("an action needs a \"name\"");
                InputAction action;
                action.name = ja["name"].get<std::string>();
                // An action named Jump gets the message name OnJump.
                action.messageName = "On" + action.name;
                where = label + ": " + map.name + "/" + action.name;
                // The map holds the actions read so far, so this catches a repeat within one map;
                // two maps may use the same action name.
                if (map.FindAction(action.name)) return fail("duplicate action");
                // A missing type means Button. A type that is not a string makes value() throw,
                // and the catch below turns that into an error.
                std::string type = ja.value("type", std::string("Button"));
                if (type == "Button") action.type = InputActionType::Button;
                else if (type == "Value") action.type = InputActionType::Value;
                else if (type == "Vector2") action.type = InputActionType::Vector2;
                else return fail("unknown type '" + type + "' (Button, Value or Vector2)");
                if (ja.contains("bindings") && !ja["bindings"].is_array()) return fail("\"bindings\" must be an array");
                // Gives the reference below something to refer to when the action has no bindings,
                // which is allowed. It must outlive the loop over them.
                const json noBindings = json::array();
                const json& jbs = ja.contains("bindings") ? ja["bindings"] : noBindings;
                for (size_t bi = 0; bi < jbs.size(); ++bi) {
                    const json& jb = jbs[bi];
                    where = label + ": " + map.name + "/" + action.name + ".bindings[" + std::to_string(bi) + "]";
                    if (!jb.is_object()) return fail("a binding must be an object");
                    InputBinding binding;
                    if (jb.contains("composite")) {
                        if (jb["composite"] != "2DVector") return fail("unknown composite (only 2DVector)");
                        binding.composite = true;
                        // Four places are made even when fewer are given, because
                        // InputBinding::Read takes each direction by its fixed position.
                        binding.controls.resize(4);
                        const char* parts[] = {"up", "down", "left", "right"};
                        bool any = false;
                        for (size_t p = 0; p < 4; ++p) {
                            // A direction left out keeps an empty path, which marks it as unused.
                            if (!jb.contains(parts[p])) continue;
                            if (!jb[parts[p]].is_string()) return fail(std::string(parts[p]) + " must be a control path");
                            std::string e;
                            if (!ParseControlPath(jb[parts[p]].get<std::string>(), binding.controls[p], e)) return fail(e);
                            any = true;
                        }
                        if (!any) return fail("a composite needs at least one of up, down, left, right");
                    } else {
                        if (!jb.contains("path") || !jb["path"].is_string()) return fail("a binding needs a \"path\"");
                        InputControl c;
                        std::string e;
                        if (!ParseControlPath(jb["path"].get<std::string>(), c, e)) return fail(e);
                        binding.controls.push_back(std::move(c));
                    }
                    if (jb.contains("scale")) {
                        const json& s = jb["scale"];
                        // One number scales both axes: 0.1 becomes (0.1, 0.1). Without a "scale"
                        // the binding keeps its default.
                        if (s.is_number()) binding.scale = {s.get<float>(), s.get<float>()};
                        else if (s.is_array() && s.size() == 2 && s[0].is_number() && s[1].is_number())
                            binding.scale = {s[0].get<float>(), s[1].get<float>()};
                        else return fail("\"scale\" must be a number or [x, y]");
                    }
                    action.bindings.push_back(std::move(binding));
                }
                map.actions.push_back(std::move(action));
            }
            result.maps.push_back(std::move(map));
        }
    } catch (const json::exception& e) {
        // `where` still holds the last place reached, so the message points near the bad value.
        return fail(std::string("unexpected value: ") + e.what());
    }
    out = std::move(result);
    return true;
}

}  // namespace exposure
