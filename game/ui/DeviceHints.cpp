/*
 * Names the control bound to an input action on the device used last, as plain text or as a
 * bracketed badge. A lookup goes from the action to its first binding path for that device, and
 * from the path to a readable name. The results are plain strings that do not update themselves,
 * so callers compare Generation() with the value they last saw and ask again when it differs.
 * DeviceHintText does this for a text component, and also watches the locale.
 */
#include "ui/DeviceHints.h"

#include <fmt/format.h>

#include "core/LocalLanguageSetting.h"
#include "core/TextFormat.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Localization.h"
#include "engine/scene/World.h"
#include "engine/ui/FocusNavigation.h"
#include "engine/ui/Text.h"

using namespace exposure;

namespace DeviceHints {

namespace {

constexpr std::string_view kKeyboard = "Keyboard/";
constexpr std::string_view kMouse = "Mouse/";
constexpr std::string_view kGamepad = "Gamepad/";

struct Glyph {
    std::string_view control, name, color;  // colour empty: plain text
};
// The face buttons in the colours players know them by; the names are the controls page's.
constexpr Glyph kGlyphs[] = {
    {"ButtonSouth", "A", "#6cc04a"}, {"ButtonEast", "B", "#e0453a"},    {"ButtonWest", "X", "#3d8ee0"},
    {"ButtonNorth", "Y", "#f0c020"}, {"LeftShoulder", "LB", ""},         {"RightShoulder", "RB", ""},
    {"LeftTrigger", "LT", ""},       {"RightTrigger", "RT", ""},         {"LeftStickPress", "L3", ""},
    {"RightStickPress", "R3", ""},   {"Start", "Start", ""},              {"Select", "Back", ""},
    {"DpadUp", "D-pad up", ""},       {"DpadDown", "D-pad down", ""},        {"DpadLeft", "D-pad left", ""},
    {"DpadRight", "D-pad right", ""},    {"LeftStick", "Left stick", ""},       {"RightStick", "Right stick", ""},
};

// The pointer refers to the constant table, so it stays valid; null means the control has no
// entry.
const Glyph* GlyphOf(std::string_view control) {
    for (const Glyph& g : kGlyphs)
        if (g.control == control) return &g;
    return nullptr;
}

std::string KeyName(std::string_view path) {
    if (path.starts_with(kMouse)) {
        path.remove_prefix(kMouse.size());
        if (path == "Left") return "Click";
        if (path == "Right") return "Right click";
        return std::string(path);
    }
    // The path must begin with "Keyboard/" here, as the prefix is cut without a test. FirstPath
    // and BackBadge supply only paths with a known prefix.
    path.remove_prefix(kKeyboard.size());
    if (path == "Escape") return "ESC";
    return std::string(path);
}

// The first binding of `action` on the device (a composite's first part counts).
std::string FirstPath(std::string_view action, bool gamepad) {
    auto* input = World::Get().FindSubsystem<InputSystem>();
    InputAction* a = input ? input->Action(action) : nullptr;
    // With no input system or an unknown action the path is empty, which Show turns into a
    // question mark.
    if (!a) return {};
    for (const InputBinding& b : a->bindings)
        for (const InputControl& c : b.controls) {
            const std::string_view p = c.path;
            // Keyboard and mouse count as one device, so whichever is bound first wins; the order
            // of the bindings decides what the player reads.
            if (gamepad ? p.starts_with(kGamepad) : (p.starts_with(kKeyboard) || p.starts_with(kMouse))) return c.path;
        }
    return {};
}

std::string Show(std::string_view path, bool colored) {
    if (path.empty()) return "?";
    if (!path.starts_with(kGamepad)) return KeyName(path);
    path.remove_prefix(kGamepad.size());
    const Glyph* g = GlyphOf(path);
    // A gamepad control outside the table is shown by its raw name.
    if (!g) return std::string(path);
    if (!colored || g->color.empty()) return std::string(g->name);
    return fmt::format("<color={}>{}</color>", g->color, g->name);
}

}  // namespace

bool OnGamepad() { return LastInputDevice::kind == InputDeviceKind::Gamepad; }

unsigned Generation() { return LastInputDevice::changes; }

// Unlike Badge, this gives an empty string for an unbound action, and no colour tags.
std::string ControlName(std::string_view action) {
    const std::string path = FirstPath(action, OnGamepad());
    return path.empty() ? std::string() : Show(path, false);
}

std::string Badge(std::string_view action) { return "[ " + Show(FirstPath(action, OnGamepad()), true) + " ]"; }

// The paths are fixed and not looked up, so rebinding does not change the result: "[ ESC ]" on the
// keyboard, a coloured B on a gamepad.
std::string BackBadge() { return "[ " + Show(OnGamepad() ? "Gamepad/ButtonEast" : "Keyboard/Escape", true) + " ]"; }

std::string NoBadge() { return OnGamepad() ? "[ × ]" : "[ X ]"; }

std::string LocalText(std::string_view table, std::string_view key, std::string_view action) {
    Localization& loc = Localization::Get();
    const std::string padKey = std::string(key) + "_Pad";
    // Gamepad wording is optional: for the key "Open" the entry "Open_Pad" is used if the table
    // has it, otherwise the ordinary text. That path ignores `action`.
    if (!OnGamepad() || !loc.GetTableEntry(table, padKey))
        return LocalLanguageSetting::Instance().GetLocalText(std::string(table), std::string(key));  // phones have their own wording
    std::string text = loc.GetLocalizedString(table, padKey);
    if (action.empty()) return text;
    // The badge is fixed into the text at this moment, so a change of device needs a new call.
    return TextFormat::Fill(text, {Badge(action)});
}

}  // namespace DeviceHints

EXPOSURE_REGISTER(DeviceHintText)

void DeviceHintText::Reflect(TypeBuilder<DeviceHintText>& t) {
    t.Field("table", &DeviceHintText::table).Field("key", &DeviceHintText::key);
}

// Changes of device or language go unnoticed while the component is disabled, so the text is made
// afresh on enabling.
void DeviceHintText::OnEnable() { Show(); }

void DeviceHintText::Update() {
    if (_generation != DeviceHints::Generation() || _locale != Localization::Get().selectedLocaleIndex()) Show();
}

void DeviceHintText::Show() {
    // Both marks are taken even if there is no Text component, so Update does not try again every
    // frame.
    _generation = DeviceHints::Generation();
    _locale = Localization::Get().selectedLocaleIndex();
    if (Text* text = GetComponent<Text>()) text->SetText(DeviceHints::LocalText(table, key));
}
