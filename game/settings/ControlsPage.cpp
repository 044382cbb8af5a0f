#include "settings/ControlsPage.h"

#include <algorithm>
#include <initializer_list>

#include "engine/input/InputSystem.h"
#include "engine/platform/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

using namespace exposure;

EXPOSURE_REGISTER(ControlsPage)

namespace {

constexpr const char* kTable = "Tip";
const char* const kParts[] = {"Up", "Down", "Left", "Right"};

InputSystem& Input() { return World::Get().GetSubsystem<InputSystem>(); }

std::string Tip(const std::string& key) { return Localization::Get().GetLocalizedString(kTable, key); }

// "{0} was used by {1}" with its arguments in place.
std::string Fill(std::string text, std::initializer_list<std::string> args) {
    int i = 0;
    for (const std::string& arg : args) {
        const std::string mark = "{" + std::to_string(i++) + "}";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + arg.size()))
            text.replace(at, mark.size(), arg);
    }
    return text;
}

std::string RowLabel(const std::string& action, int part) {
    const std::string key = "Controls_" + action + (part >= 0 ? std::string("_") + kParts[part] : "");
    return Localization::Get().GetTableEntry(kTable, key) ? Tip(key) : action;
}

bool OnDevice(const std::string& path, BindingDevice device) {
    if (device == BindingDevice::Gamepad) return path.starts_with("Gamepad/");
    return path.starts_with("Keyboard/") || path.starts_with("Mouse/");
}

// What a column shows when it has nothing to rebind: the action's fixed control on that
// device (the mouse for Look, the left stick for Move), else a dash.
std::string FixedControl(const InputAction& action, BindingDevice device) {
    for (const InputBinding& b : action.bindings)
        for (const InputControl& c : b.controls)
            if (!c.path.empty() && RebindableDevice(c) == BindingDevice::None && OnDevice(c.path, device))
                return ControlsPage::ControlName(c.path);
    return "\u2014";
}

Text* TextOf(GameObject* row, const char* child) {
    Transform* t = row->transform()->Find(child);
    if (!t) return nullptr;
    if (auto* text = t->gameObject()->GetComponent<Text>()) return text;
    Transform* inner = t->Find("Text");
    return inner ? inner->gameObject()->GetComponent<Text>() : nullptr;
}

Button* ButtonOf(GameObject* row, const char* child) {
    Transform* t = row->transform()->Find(child);
    return t ? t->gameObject()->GetComponent<Button>() : nullptr;
}

}  // namespace

void ControlsPage::Reflect(TypeBuilder<ControlsPage>& t) {
    t.Field("rowTemplate", &ControlsPage::rowTemplate)
        .Field("toggle_Invert", &ControlsPage::toggle_Invert)
        .Field("btn_Reset", &ControlsPage::btn_Reset)
        .Field("txt_Message", &ControlsPage::txt_Message)
        .Field("firstRow", &ControlsPage::firstRow)
        .Field("rowStep", &ControlsPage::rowStep)
        .Field("columnStep", &ControlsPage::columnStep)
        .Field("rowsPerColumn", &ControlsPage::rowsPerColumn);
    t.Method("Apply", &ControlsPage::Apply).Method("ResetToDefaults", &ControlsPage::ResetToDefaults);
}

std::vector<ControlsPage::Row> ControlsPage::RowsOf(const InputActionMap& map) {
    std::vector<Row> rows;
    const std::vector<BindingSlot> slots = RebindableSlots(map);
    for (const InputAction& action : map.actions) {
        // A composite's directions are rows of their own; the rest of the action is one row.
        std::vector<int> parts;
        for (const BindingSlot& s : slots)
            if (s.action == action.name && std::find(parts.begin(), parts.end(), s.part) == parts.end()) parts.push_back(s.part);
        std::sort(parts.begin(), parts.end());
        if (parts.size() > 1 && parts.front() < 0) parts.erase(parts.begin());  // plain buttons beside a composite
        if (parts.empty()) parts.push_back(-1);
        for (int part : parts) {
            Row row;
            row.action = action.name;
            row.part = part;
            for (const BindingSlot& s : slots) {
                if (s.action != action.name || s.part != part) continue;
                const BindingDevice device = RebindableDevice(*SlotControl(map, s));
                BindingSlot& column = device == BindingDevice::Gamepad ? row.pad : row.key;
                if (column.action.empty()) column = s;
            }
            if (row.key.action.empty()) row.fixedKey = FixedControl(action, BindingDevice::KeyboardMouse);
            if (row.pad.action.empty()) row.fixedPad = FixedControl(action, BindingDevice::Gamepad);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string ControlsPage::ControlName(const std::string& path) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"Mouse/Left", "Left click"},        {"Mouse/Right", "Right click"},        {"Mouse/Middle", "Middle click"},
        {"Mouse/Back", "Mouse 4"},           {"Mouse/Forward", "Mouse 5"},          {"Mouse/Delta", "Mouse"},
        {"Mouse/Scroll", "Mouse wheel"},     {"Gamepad/ButtonSouth", "A"},          {"Gamepad/ButtonEast", "B"},
        {"Gamepad/ButtonWest", "X"},         {"Gamepad/ButtonNorth", "Y"},          {"Gamepad/LeftShoulder", "LB"},
        {"Gamepad/RightShoulder", "RB"},     {"Gamepad/LeftTrigger", "LT"},         {"Gamepad/RightTrigger", "RT"},
        {"Gamepad/LeftStickPress", "L3"},    {"Gamepad/RightStickPress", "R3"},     {"Gamepad/Start", "Start"},
        {"Gamepad/Select", "Back"},          {"Gamepad/DpadUp", "D-pad up"},        {"Gamepad/DpadDown", "D-pad down"},
        {"Gamepad/DpadLeft", "D-pad left"},  {"Gamepad/DpadRight", "D-pad right"},  {"Gamepad/LeftStick", "Left stick"},
        {"Gamepad/RightStick", "Right stick"}};
    for (const auto& [p, name] : kNames)
        if (path == p) return name;
    const size_t slash = path.find('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int ControlsPage::FindRow(const std::string& action, int part) const {
    for (size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].action == action && _rows[i].part == part) return static_cast<int>(i);
    return -1;
}

void ControlsPage::Awake() {
    if (toggle_Invert) toggle_Invert->onValueChanged.AddListener(this, [this](bool on) { SetInvert(on); });
    if (btn_Reset) btn_Reset->onClick.AddListener(this, &ControlsPage::ResetToDefaults);
    BuildRows();
}

void ControlsPage::BuildRows() {
    if (!_rows.empty() || !rowTemplate) return;
    InputActionMap* map = Input().PlayerMap();
    if (!map) return;
    _rows = RowsOf(*map);
    rowTemplate->SetActive(false);
    for (size_t i = 0; i < _rows.size(); ++i) {
        Row& row = _rows[i];
        GameObject* go = Instantiate(rowTemplate.get(), transform());
        go->SetName("Row " + row.action + (row.part >= 0 ? std::string(" ") + kParts[row.part] : ""));
        if (auto* rt = go->GetComponent<RectTransform>()) {
            const int column = rowsPerColumn > 0 ? static_cast<int>(i) / rowsPerColumn : 0;
            const int line = rowsPerColumn > 0 ? static_cast<int>(i) % rowsPerColumn : static_cast<int>(i);
            rt->anchoredPosition = firstRow + Vector2(columnStep * static_cast<float>(column), -rowStep * static_cast<float>(line));
        }
        row.label = TextOf(go, "Label");
        row.keyButton = ButtonOf(go, "Key");
        row.padButton = ButtonOf(go, "Pad");
        row.keyText = TextOf(go, "Key");
        row.padText = TextOf(go, "Pad");
        const int index = static_cast<int>(i);
        if (row.keyButton) {
            row.keyButton->interactable = !row.key.action.empty();
            row.keyButton->onClick.AddListener(this, [this, index] { StartRebind(index, BindingDevice::KeyboardMouse); });
        }
        if (row.padButton) {
            row.padButton->interactable = !row.pad.action.empty();
            row.padButton->onClick.AddListener(this, [this, index] { StartRebind(index, BindingDevice::Gamepad); });
        }
        go->SetActive(true);
    }
}

void ControlsPage::Refresh() {
    _shownLocale = Localization::Get().selectedLocaleIndex();
    InputSystem& input = Input();
    const InputActionMap* map = input.PlayerMap();
    auto show = [&](const BindingSlot& slot, const std::string& fixed, bool waitingHere) {
        if (waitingHere) return Tip("Controls_Waiting");
        const InputControl* c = map && !slot.action.empty() ? SlotControl(*map, slot) : nullptr;
        return c ? ControlName(c->path) : fixed;
    };
    for (size_t i = 0; i < _rows.size(); ++i) {
        Row& row = _rows[i];
        const bool here = _waitingRow == static_cast<int>(i);
        if (row.label) row.label->SetText(RowLabel(row.action, row.part));
        if (row.keyText) row.keyText->SetText(show(row.key, row.fixedKey, here && _waitingDevice == BindingDevice::KeyboardMouse));
        if (row.padText) row.padText->SetText(show(row.pad, row.fixedPad, here && _waitingDevice == BindingDevice::Gamepad));
    }
    if (toggle_Invert) toggle_Invert->SetIsOnWithoutNotify(input.invertMouseY());
}

void ControlsPage::Active(bool b) {
    gameObject()->SetActive(b);
    if (!b) return;
    BuildRows();
    Say("");
    Refresh();
}

void ControlsPage::Apply() { Save(); }

void ControlsPage::OnDisable() { CancelWait(); }

void ControlsPage::CancelWait() {
    if (_waitingRow < 0) return;
    _waitingRow = -1;
    if (auto* input = World::Get().FindSubsystem<InputSystem>()) input->FinishCapture();
}

void ControlsPage::StartRebind(int row, BindingDevice device) {
    if (row < 0 || row >= static_cast<int>(_rows.size())) return;
    const Row& r = _rows[static_cast<size_t>(row)];
    if ((device == BindingDevice::Gamepad ? r.pad : r.key).action.empty()) return;
    _waitingRow = row;
    _waitingDevice = device;
    Input().CaptureNextControl(device);
    Say(Tip(device == BindingDevice::Gamepad ? "Controls_PressButton" : "Controls_PressKey"));
    Refresh();
}

void ControlsPage::Update() {
    if (_waitingRow >= 0) {
        InputSystem& input = Input();
        switch (input.captureState()) {
            case InputSystem::CaptureState::Waiting: break;
            case InputSystem::CaptureState::Idle:  // ended elsewhere
                _waitingRow = -1;
                Say("");
                Refresh();
                break;
            default: Finish(input.FinishCapture()); break;
        }
    }
    if (_shownLocale != Localization::Get().selectedLocaleIndex()) Refresh();
}

void ControlsPage::Finish(const std::string& path) {
    const Row& row = _rows[static_cast<size_t>(_waitingRow)];
    const BindingSlot slot = _waitingDevice == BindingDevice::Gamepad ? row.pad : row.key;
    _waitingRow = -1;
    Say("");
    InputSystem& input = Input();
    const InputControl* before = path.empty() ? nullptr : SlotControl(*input.PlayerMap(), slot);
    if (before) {
        const std::string old = before->path;
        std::vector<BindingSlot> swapped;
        std::string error;
        if (!input.Rebind(slot, path, swapped, error)) {
            Log::Warning("ControlsPage: {}", error);
        } else if (old != path) {
            if (!swapped.empty())
                Say(Fill(Tip("Controls_Swapped"), {ControlName(path), RowLabel(swapped[0].action, swapped[0].part), ControlName(old)}));
            Save();
        }
    }
    Refresh();
}

void ControlsPage::ResetToDefaults() {
    CancelWait();
    Input().ResetBindings();
    Say(Tip("Controls_ResetDone"));
    Save();
    Refresh();
}

void ControlsPage::SetInvert(bool on) {
    Input().SetInvertMouseY(on);
    Save();
}

void ControlsPage::Save() {
    if (!Input().SaveBindings()) Say(Tip("Controls_SaveFailed"));
}

void ControlsPage::Say(const std::string& text) {
    if (txt_Message) txt_Message->SetText(text);
}
