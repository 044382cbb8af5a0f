/*
 * Changes which button drives an action, and carries the player's changes to and from JSON. A slot
 * (action name, binding index, composite part) names one control, and listing, rebinding, diffing
 * and applying all find controls through slots. Rebind edits a live map in place; Diff then
 * compares live with the defaults to get the entries, and Encode writes them. On the way back
 * Parse reads the text and ApplyTo resets the live bindings before placing the entries. Diff pairs
 * maps by name and ApplyTo by index, so both assets must keep the same shape.
 */
#include "BindingOverrides.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonReader.h"

namespace exposure {

namespace {

using Kind = InputControl::Kind;

// A plain binding counts as one part even when it holds no control, so callers still check the
// index against controls.size().
size_t PartCount(const InputBinding& b) { return b.composite ? b.controls.size() : 1; }

// Visits the filled controls in the order of actions, bindings and parts. Map may be const or not,
// and the visitor's control reference follows it. The slot is a temporary, so a visitor that keeps
// it must copy it.
template <typename Map, typename Visit>
void ForEachSlot(Map& map, Visit&& visit) {
    for (auto& action : map.actions)
        for (size_t bi = 0; bi < action.bindings.size(); ++bi) {
            auto& binding = action.bindings[bi];
            for (size_t p = 0; p < PartCount(binding); ++p) {
                // A composite always has room for its four directions; one the map leaves out has
                // an empty path and is no slot.
                if (p >= binding.controls.size() || binding.controls[p].path.empty()) continue;
                visit(BindingSlot{action.name, bi, binding.composite ? static_cast<int>(p) : -1}, binding.controls[p]);
            }
        }
}

// Uses the same rules as ForEachSlot, so any slot that one hands out is found here while the map
// keeps its shape. The pointer goes into the map's vectors and lasts until they change.
template <typename Map>
auto* FindSlot(Map& map, const BindingSlot& slot) {
    // The decltype is not evaluated, so an empty map is not indexed here. It gives the null result
    // the same type as the final return, as a deduced return type requires.
    decltype(&map.actions[0].bindings[0].controls[0]) none = nullptr;
    auto* action = map.FindAction(slot.action);
    if (!action || slot.binding >= action->bindings.size()) return none;
    auto& binding = action->bindings[slot.binding];
    // A composite needs a part of 0 or more and a plain binding a negative one; a slot of the
    // other sort does not match.
    if (binding.composite != (slot.part >= 0)) return none;
    const size_t p = binding.composite ? static_cast<size_t>(slot.part) : 0;
    if (p >= binding.controls.size() || binding.controls[p].path.empty()) return none;
    return &binding.controls[p];
}

// The slot of `action` in `map` whose control has `path`.
const InputControl* FindByPath(const InputActionMap& map, const std::string& action, const std::string& path,
                               BindingSlot* found = nullptr) {
    // The walk cannot stop early, so the !result test is what keeps the first match when an action
    // has the same path twice.
    const InputControl* result = nullptr;
    ForEachSlot(map, [&](const BindingSlot& s, const InputControl& c) {
        if (!result && s.action == action && c.path == path) {
            result = &c;
            if (found) *found = s;
        }
    });
    return result;
}

}  // namespace

// Keys and mouse buttons share one device, so an action can move from a key to a mouse button but
// not to a gamepad.
BindingDevice RebindableDevice(const InputControl& c) {
    switch (c.kind) {
        case Kind::Key:
        case Kind::MouseButton: return BindingDevice::KeyboardMouse;
        case Kind::PadButton:
        case Kind::PadTrigger: return BindingDevice::Gamepad;
        default: return BindingDevice::None;
    }
}

const InputControl* SlotControl(const InputActionMap& map, const BindingSlot& slot) { return FindSlot(map, slot); }
InputControl* SlotControl(InputActionMap& map, const BindingSlot& slot) { return FindSlot(map, slot); }

std::vector<BindingSlot> RebindableSlots(const InputActionMap& map) {
    std::vector<BindingSlot> slots;
    ForEachSlot(map, [&](const BindingSlot& s, const InputControl& c) {
        if (RebindableDevice(c) != BindingDevice::None) slots.push_back(s);
    });
    return slots;
}

// All checks come before the first write, so on failure the map is unchanged and `swapped` is
// empty. If one action is on Space and another on C, moving the first to C puts the second on
// Space.
bool Rebind(InputActionMap& map, const BindingSlot& slot, const std::string& path, std::vector<BindingSlot>& swapped,
            std::string& error) {
    swapped.clear();
    InputControl* target = SlotControl(map, slot);
    if (!target || RebindableDevice(*target) == BindingDevice::None) {
        error = "'" + slot.action + "' has no rebindable control there";
        return false;
    }
    InputControl next;
    if (!ParseControlPath(path, next, error)) return false;
    // The target has a device here, so this also refuses a path that cannot be rebound, such as a
    // stick.
    if (RebindableDevice(next) != RebindableDevice(*target)) {
        error = "'" + path + "' is not a control of the same device as '" + target->path + "'";
        return false;
    }
    // Already bound there: success with nothing swapped.
    if (next.path == target->path) return true;
    const InputControl old = *target;
    // The list holds slot copies, not pointers, so changing controls inside the loop does not
    // disturb it.
    for (const BindingSlot& s : RebindableSlots(map)) {
        InputControl* c = SlotControl(map, s);
        if (s != slot && c->path == next.path) {
            *c = old;
            swapped.push_back(s);
        }
    }
    *target = std::move(next);
    return true;
}

// --- the file ---

bool BindingOverrides::Parse(std::string_view text, const std::string& label, BindingOverrides& out, std::string& error) {
    using nlohmann::json;
    json doc;
    if (!JsonReader::TryParse(text, label, doc, error)) return false;
    // `fail` reads this by reference, so moving it on to an entry makes later messages name that
    // entry.
    std::string where = label;
    auto fail = [&](const std::string& what) {
        error = where + ": " + what;
        return false;
    };
    if (!doc.is_object()) return fail("expected an object");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "format" && it.key() != "version" && it.key() != "invertMouseY" && it.key() != "bindings")
            return fail("unknown key \"" + it.key() + "\"");
    if (!doc.contains("format") || doc["format"] != kFormat) return fail(std::string("\"format\" must be \"") + kFormat + "\"");
    // The integer test is needed as well as the comparison, because 1.0 compares equal to 1.
    if (!doc.contains("version") || !doc["version"].is_number_integer() || doc["version"] != kVersion)
        return fail("\"version\" must be " + std::to_string(kVersion));
    // Filled aside and moved to `out` at the end, so a failed parse leaves `out` as it was.
    BindingOverrides result;
    if (doc.contains("invertMouseY")) {
        if (!doc["invertMouseY"].is_boolean()) return fail("\"invertMouseY\" must be true or false");
        result.invertMouseY = doc["invertMouseY"].get<bool>();
    }
    if (doc.contains("bindings")) {
        const json& list = doc["bindings"];
        if (!list.is_array()) return fail("\"bindings\" must be an array");
        for (size_t i = 0; i < list.size(); ++i) {
            where = label + ": bindings[" + std::to_string(i) + "]";
            const json& jb = list[i];
            if (!jb.is_object()) return fail("an entry must be an object");
            Entry e;
            // Pairs each key with the Entry field it fills; the file's "default" goes to `from`
            // and "path" to `to`.
            for (auto [key, field] : {std::pair{"map", &e.map}, {"action", &e.action}, {"default", &e.from}, {"path", &e.to}}) {
                if (!jb.contains(key) || !jb[key].is_string()) return fail(std::string("needs \"") + key + "\" (a string)");
                *field = jb[key].get<std::string>();
            }
            // The four keys are known to be present, so any other size means an extra key.
            if (jb.size() != 4) return fail("only map, action, default and path belong in an entry");
            // Both paths must parse, but whether `from` is rebindable is left to ApplyTo, which
            // has the shipped map to look it up in.
            InputControl from, to;
            std::string e1;
            if (!ParseControlPath(e.from, from, e1) || !ParseControlPath(e.to, to, e1)) return fail(e1);
            if (RebindableDevice(to) == BindingDevice::None) return fail("'" + e.to + "' cannot be bound to a button");
            result.entries.push_back(std::move(e));
        }
    }
    out = std::move(result);
    return true;
}

std::string BindingOverrides::Encode() const {
    // The ordered type writes keys in the order set here; plain json would sort them by name.
    nlohmann::ordered_json doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["invertMouseY"] = invertMouseY;
    doc["bindings"] = nlohmann::ordered_json::array();
    for (const Entry& e : entries)
        doc["bindings"].push_back({{"map", e.map}, {"action", e.action}, {"default", e.from}, {"path", e.to}});
    return doc.dump(2) + "\n";
}

// Lists only the slots whose path changed, so an untouched map gives no entries and a swap gives
// two. A map or slot that `live` lacks is passed over.
BindingOverrides BindingOverrides::Diff(const InputActionAsset& defaults, const InputActionAsset& live, bool invertMouseY) {
    BindingOverrides result;
    result.invertMouseY = invertMouseY;
    for (const InputActionMap& map : defaults.maps) {
        const InputActionMap* liveMap = nullptr;
        for (const InputActionMap& m : live.maps)
            if (m.name == map.name) liveMap = &m;
        if (!liveMap) continue;
        ForEachSlot(map, [&](const BindingSlot& s, const InputControl& c) {
            const InputControl* now = SlotControl(*liveMap, s);
            if (now && now->path != c.path) result.entries.push_back({map.name, s.action, c.path, now->path});
        });
    }
    return result;
}

void BindingOverrides::ApplyTo(const InputActionAsset& defaults, InputActionAsset& live, std::vector<std::string>& warnings) const {
    // Starting from the shipped bindings, scales included, makes a repeated call give the same
    // result: old overrides vanish and the inversion below does not flip back.
    for (size_t mi = 0; mi < defaults.maps.size() && mi < live.maps.size(); ++mi)
        for (size_t ai = 0; ai < defaults.maps[mi].actions.size() && ai < live.maps[mi].actions.size(); ++ai)
            live.maps[mi].actions[ai].bindings = defaults.maps[mi].actions[ai].bindings;
    for (const Entry& e : entries) {
        auto skip = [&](const std::string& why) {
            warnings.push_back("the binding of " + e.map + "/" + e.action + " from '" + e.from + "' is skipped: " + why);
        };
        size_t mi = 0;
        while (mi < defaults.maps.size() && defaults.maps[mi].name != e.map) ++mi;
        if (mi >= defaults.maps.size() || mi >= live.maps.size()) {
            skip("no such map");
            continue;
        }
        BindingSlot slot;
        // Looked up in `defaults`, not in the half-changed `live`. For a swap of Space and C, the
        // second entry still finds C at its own slot although the first entry has just put another
        // C in `live`.
        const InputControl* shipped = FindByPath(defaults.maps[mi], e.action, e.from, &slot);
        if (!shipped || RebindableDevice(*shipped) == BindingDevice::None) {
            skip("the action has no such control");
            continue;
        }
        InputControl to;
        std::string error;
        if (!ParseControlPath(e.to, to, error) || RebindableDevice(to) != RebindableDevice(*shipped)) {
            skip("'" + e.to + "' is a control of another device");
            continue;
        }
        // Replaces the control alone; the binding's scale stays.
        if (InputControl* c = SlotControl(live.maps[mi], slot)) *c = std::move(to);
    }
    if (!invertMouseY) return;
    // Inversion flips the sign of the vertical scale on plain mouse motion bindings in all maps: a
    // y scale of 0.1 becomes -0.1. Sticks keep theirs.
    for (InputActionMap& map : live.maps)
        for (InputAction& action : map.actions)
            for (InputBinding& b : action.bindings)
                if (!b.composite && !b.controls.empty() && b.controls[0].kind == Kind::MouseDelta) b.scale.y = -b.scale.y;
}

}  // namespace exposure
