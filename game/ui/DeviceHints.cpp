#include "ui/DeviceHints.h"

#include <fmt/format.h>

#include "core/GameConfig.h"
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
    path.remove_prefix(kKeyboard.size());
    if (path == "Escape") return "ESC";
    return std::string(path);
}

constexpr std::string_view kParts[] = {"Up", "Down", "Left", "Right"};

bool OnDeviceOf(std::string_view p, bool gamepad) {
    return gamepad ? p.starts_with(kGamepad) : (p.starts_with(kKeyboard) || p.starts_with(kMouse));
}

// "Move.Left" names a direction of the action's composite, a bare name its first control.
std::string FirstPathOf(const InputAction* a, std::string_view spec, bool gamepad) {
    if (!a) return {};
    const size_t dot = spec.find('.');
    int part = -1;
    if (dot != std::string_view::npos)
        for (int i = 0; i < 4; ++i)
            if (spec.substr(dot + 1) == kParts[i]) part = i;
    for (const InputBinding& b : a->bindings) {
        if (part >= 0) {
            const auto p = static_cast<size_t>(part);
            if (b.composite && p < b.controls.size() && OnDeviceOf(b.controls[p].path, gamepad)) return b.controls[p].path;
            continue;
        }
        for (const InputControl& c : b.controls)
            if (OnDeviceOf(c.path, gamepad)) return c.path;
    }
    return {};
}

std::string_view ActionOf(std::string_view spec) { return spec.substr(0, spec.find('.')); }

// The first binding of `spec` on the device (a composite's first part counts).
std::string FirstPath(std::string_view spec, bool gamepad) {
    auto* input = World::Get().FindSubsystem<InputSystem>();
    return FirstPathOf(input ? input->Action(ActionOf(spec)) : nullptr, spec, gamepad);
}

// Whether the player moved `spec`'s control on the device away from the shipped one, which is
// the one the fixed wordings name.
bool Rebound(std::string_view spec, bool gamepad) {
    auto* input = World::Get().FindSubsystem<InputSystem>();
    if (!input || !GameConfig::IsPc()) return false;
    const InputActionMap* shipped = nullptr;
    for (const InputActionMap& m : input->shippedBindings().maps)
        if (m.name == "Player") shipped = &m;
    const std::string now = FirstPath(spec, gamepad);
    return shipped && !now.empty() && now != FirstPathOf(shipped->FindAction(ActionOf(spec)), spec, gamepad);
}

std::string Show(std::string_view path, bool colored) {
    if (path.empty()) return "?";
    if (!path.starts_with(kGamepad)) return KeyName(path);
    path.remove_prefix(kGamepad.size());
    const Glyph* g = GlyphOf(path);
    if (!g) return std::string(path);
    if (!colored || g->color.empty()) return std::string(g->name);
    return fmt::format("<color={}>{}</color>", g->color, g->name);
}

}  // namespace

bool OnGamepad() { return LastInputDevice::kind == InputDeviceKind::Gamepad; }

unsigned Generation() { return LastInputDevice::changes; }

std::string ControlName(std::string_view action) {
    const std::string path = FirstPath(action, OnGamepad());
    return path.empty() ? std::string() : Show(path, false);
}

std::string Badge(std::string_view action) { return "[ " + Show(FirstPath(action, OnGamepad()), true) + " ]"; }

std::string BackBadge() { return "[ " + Show(OnGamepad() ? "Gamepad/ButtonEast" : "Keyboard/Escape", true) + " ]"; }

std::string NoBadge() { return OnGamepad() ? "[ × ]" : "[ X ]"; }

std::string LocalText(std::string_view table, std::string_view key, std::string_view action) {
    Localization& loc = Localization::Get();
    // On the keyboard the wording names the shipped key; once the player moved it, the "_Keys"
    // wording names the key the action has now.
    const std::string variant = std::string(key) + (OnGamepad() ? "_Pad" : "_Keys");
    const bool useVariant = OnGamepad() || (!action.empty() && Rebound(action, false));
    if (!useVariant || !loc.GetTableEntry(table, variant))
        return LocalLanguageSetting::Instance().GetLocalText(std::string(table), std::string(key));  // phones have their own wording
    std::string text = loc.GetLocalizedString(table, variant);
    if (action.empty()) return text;
    return TextFormat::Fill(text, {Badge(action)});
}

std::string BoundText(std::string_view table, std::string_view key, const std::vector<std::string>& actions) {
    const bool pad = OnGamepad();
    const std::string variant = std::string(key) + (pad ? "_PadKeys" : "_Keys");
    bool moved = false;
    for (const std::string& spec : actions) moved = moved || Rebound(spec, pad);
    Localization& loc = Localization::Get();
    if (!moved || !loc.GetTableEntry(table, variant)) return LocalText(table, key);
    std::string text = loc.GetLocalizedString(table, variant);
    // Marks "{0}", "{1}", ... in the order of `actions`; a badge holds no marks of its own.
    for (size_t i = 0; i < actions.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}", badge = Badge(actions[i]);
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + badge.size()))
            text.replace(at, mark.size(), badge);
    }
    return text;
}

}  // namespace DeviceHints

EXPOSURE_REGISTER(DeviceHintText)

void DeviceHintText::Reflect(TypeBuilder<DeviceHintText>& t) {
    t.Field("table", &DeviceHintText::table).Field("key", &DeviceHintText::key).Field("actions", &DeviceHintText::actions);
}

void DeviceHintText::OnEnable() { Show(); }

void DeviceHintText::Update() {
    if (_generation != DeviceHints::Generation() || _locale != Localization::Get().selectedLocaleIndex()) Show();
}

void DeviceHintText::Show() {
    _generation = DeviceHints::Generation();
    _locale = Localization::Get().selectedLocaleIndex();
    if (Text* text = GetComponent<Text>()) text->SetText(actions.empty() ? DeviceHints::LocalText(table, key) : DeviceHints::BoundText(table, key, actions));
}
