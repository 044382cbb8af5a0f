/*
 * Builds and runs the page on which the player rebinds controls. RowsOf turns the action map into
 * rows of cells, BuildRows clones the row template for them, and Refresh writes the current
 * control names. Pressing a cell starts a capture in the input system; Update polls it, and Finish
 * applies the caught control, saves and redraws. _waitingRow, _waitingDevice and _waitingIndex
 * name the one cell that waits, and a _waitingRow of -1 means none does. Rows scroll by moving
 * _top, either with the wheel or to follow the focus.
 */
#include "settings/ControlsPage.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/input/InputSystem.h"
#include "engine/platform/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

using namespace exposure;

EXPOSURE_REGISTER(ControlsPage)

namespace {

constexpr const char* kTable = "Tip";
const int kKeyLeft = KeyFromName("Left");
const int kKeyRight = KeyFromName("Right");
// Indexed by a slot's part, so the order matters: it picks both the label key and the row's object
// name. A part of -1 is a plain button and must not be used as an index.
const char* const kParts[] = {"Up", "Down", "Left", "Right"};

InputSystem& Input() { return World::Get().GetSubsystem<InputSystem>(); }

std::string Tip(const std::string& key) { return Localization::Get().GetLocalizedString(kTable, key); }

// "{0} was used by {1}" with its arguments in place.
std::string Fill(std::string text, std::initializer_list<std::string> args) {
    int i = 0;
    for (const std::string& arg : args) {
        const std::string mark = "{" + std::to_string(i++) + "}";
        // The search goes on behind the inserted text. An argument that contains its own mark
        // would otherwise be replaced again without end.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + arg.size()))
            text.replace(at, mark.size(), arg);
    }
    return text;
}

// Part 0 of Move looks up "Controls_Move_Up", and part -1 looks up "Controls_Move". Without a
// table entry the bare action name is shown, the same for each of its directions.
std::string RowLabel(const std::string& action, int part) {
    const std::string key = "Controls_" + action + (part >= 0 ? std::string("_") + kParts[part] : "");
    return Localization::Get().GetTableEntry(kTable, key) ? Tip(key) : action;
}

// Goes by the path's prefix; a device other than Gamepad is taken as keyboard and mouse together.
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

// A label's own text, or a button's text child.
Text* TextIn(GameObject* go) {
    if (auto* text = go->GetComponent<Text>()) return text;
    Transform* inner = go->transform()->Find("Text");
    return inner ? inner->gameObject()->GetComponent<Text>() : nullptr;
}

Text* TextOf(GameObject* row, const char* child) {
    Transform* t = row->transform()->Find(child);
    return t ? TextIn(t->gameObject()) : nullptr;
}

Button* ButtonOf(GameObject* row, const char* child) {
    Transform* t = row->transform()->Find(child);
    return t ? t->gameObject()->GetComponent<Button>() : nullptr;
}

// Where a row's button sits across the row (every row lays its buttons out alike).
float XOf(const Selectable* button) {
    auto* rt = button ? button->gameObject()->GetComponent<RectTransform>() : nullptr;
    return rt ? rt->anchoredPosition.x : 0.0f;
}

void PlaceX(GameObject* go, float x) {
    if (auto* rt = go ? go->GetComponent<RectTransform>() : nullptr) rt->anchoredPosition.x = x;
}

}  // namespace

void ControlsPage::Reflect(TypeBuilder<ControlsPage>& t) {
    t.Field("rowTemplate", &ControlsPage::rowTemplate)
        .Field("toggle_Invert", &ControlsPage::toggle_Invert)
        .Field("btn_Reset", &ControlsPage::btn_Reset)
        .Field("txt_Message", &ControlsPage::txt_Message)
        .Field("go_MoreAbove", &ControlsPage::go_MoreAbove)
        .Field("go_MoreBelow", &ControlsPage::go_MoreBelow)
        .Field("firstRow", &ControlsPage::firstRow)
        .Field("rowStep", &ControlsPage::rowStep)
        .Field("buttonStep", &ControlsPage::buttonStep)
        .Field("visibleRows", &ControlsPage::visibleRows);
    t.Method("Apply", &ControlsPage::Apply).Method("ResetToDefaults", &ControlsPage::ResetToDefaults);
}

// Rows follow the order of the actions in the map. An action gets one row for each distinct part
// among its rebindable slots, and the slots that share a part become cells side by side.
std::vector<ControlsPage::Row> ControlsPage::RowsOf(const InputActionMap& map) {
    std::vector<Row> rows;
    const std::vector<BindingSlot> slots = RebindableSlots(map);
    for (const InputAction& action : map.actions) {
        // A composite's directions are rows of their own, after the action's plain buttons.
        std::vector<int> parts;
        for (const BindingSlot& s : slots)
            if (s.action == action.name && std::find(parts.begin(), parts.end(), s.part) == parts.end()) parts.push_back(s.part);
        // Puts -1, the plain buttons, ahead of the directions 0 to 3.
        std::sort(parts.begin(), parts.end());
        // An action with nothing to rebind still gets a row, which then shows its fixed controls.
        if (parts.empty()) parts.push_back(-1);
        for (int part : parts) {
            Row row;
            row.action = action.name;
            row.part = part;
            // The control behind the slot decides the column: two keys for one direction become
            // key cells 0 and 1, while a gamepad button goes to the pad cells.
            for (const BindingSlot& s : slots)
                if (s.action == action.name && s.part == part) row.cells(RebindableDevice(*SlotControl(map, s))).emplace_back().slot = s;
            // After this both devices have at least one cell. A filler cell has text but no slot,
            // so it can be shown and not rebound.
            for (BindingDevice device : {BindingDevice::KeyboardMouse, BindingDevice::Gamepad})
                if (row.cells(device).empty()) row.cells(device).emplace_back().fixed = FixedControl(action, device);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Paths outside the table lose their device prefix: "Keyboard/Space" becomes "Space". A path
// without a slash comes back whole.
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

// Both the action and the part must match, since the directions of one action share its name; -1
// when no row does.
int ControlsPage::FindRow(const std::string& action, int part) const {
    for (size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].action == action && _rows[i].part == part) return static_cast<int>(i);
    return -1;
}

void ControlsPage::Awake() {
    if (toggle_Invert) toggle_Invert->onValueChanged.AddListener(this, [this](bool on) { SetInvert(on); });
    if (btn_Reset) btn_Reset->onClick.AddListener(this, &ControlsPage::ResetToDefaults);
    // Does nothing if the player's map is not there yet; Active tries again each time the page is
    // shown.
    BuildRows();
}

// Builds the rows once. A call with rows already present, or without a template or a map, changes
// nothing, so it may be repeated freely.
void ControlsPage::BuildRows() {
    if (!_rows.empty() || !rowTemplate) return;
    InputActionMap* map = Input().PlayerMap();
    if (!map) return;
    _rows = RowsOf(*map);
    rowTemplate->SetActive(false);
    // Every row has as many buttons per device as the row with the most, so the columns line up.
    size_t keyColumns = 1;
    for (const Row& row : _rows) keyColumns = std::max(keyColumns, row.keys.size());
    for (size_t i = 0; i < _rows.size(); ++i) {
        Row& row = _rows[i];
        GameObject* go = Instantiate(rowTemplate.get(), transform());
        go->SetName("Row " + row.action + (row.part >= 0 ? std::string(" ") + kParts[row.part] : ""));
        row.object = go;
        row.label = TextOf(go, "Label");
        // The pad column keeps the template's place unless the key columns would reach it. With
        // keyX 200, buttonStep 100 and two key columns it starts at 400 or further right.
        const float keyX = XOf(ButtonOf(go, "Key")), padX = std::max(XOf(ButtonOf(go, "Pad")), keyX + buttonStep * static_cast<float>(keyColumns));
        const int index = static_cast<int>(i);
        for (BindingDevice device : {BindingDevice::KeyboardMouse, BindingDevice::Gamepad}) {
            const char* child = device == BindingDevice::Gamepad ? "Pad" : "Key";
            Button* first = ButtonOf(go, child);
            if (!first) continue;
            std::vector<Cell>& cells = row.cells(device);
            for (size_t c = 0; c < cells.size(); ++c) {
                Button* button = first;
                // The button that came with the row serves cell 0, and each further cell gets a
                // copy of it.
                if (c > 0) {
                    GameObject* copy = Instantiate(first->gameObject(), go->transform());
                    copy->SetName(std::string(child) + " " + std::to_string(c + 1));
                    button = copy->GetComponent<Button>();
                }
                PlaceX(button->gameObject(), (device == BindingDevice::Gamepad ? padX : keyX) + buttonStep * static_cast<float>(c));
                cells[c].button = button;
                cells[c].text = TextIn(button->gameObject());
                // A fixed control is shown but cannot be pressed. StartRebind makes the same test
                // for calls that come another way.
                button->interactable = cells[c].rebindable();
                const int cell = static_cast<int>(c);
                // The handler keeps indices, not pointers, so _rows and its cells must not be
                // reordered once the buttons exist.
                button->onClick.AddListener(this, [this, index, device, cell] { StartRebind(index, device, cell); });
            }
        }
    }
    Layout();
}

void ControlsPage::ScrollTo(int top) {
    // The last allowed top leaves a full page: 20 rows with 8 visible scroll from 0 to 12. A list
    // shorter than the page stays at 0.
    const int last = std::max(0, static_cast<int>(_rows.size()) - std::max(1, visibleRows));
    top = std::clamp(top, 0, last);
    if (top == _top) return;
    _top = top;
    Layout();
}

void ControlsPage::Layout() {
    const int shown = std::max(1, visibleRows);
    for (size_t i = 0; i < _rows.size(); ++i) {
        GameObject* go = _rows[i].object.get();
        if (!go) continue;
        const int line = static_cast<int>(i) - _top;
        if (auto* rt = go->GetComponent<RectTransform>()) rt->anchoredPosition = firstRow + Vector2(0, -rowStep * static_cast<float>(line));
        go->SetActive(line >= 0 && line < shown);
    }
    if (go_MoreAbove) go_MoreAbove->SetActive(_top > 0);
    if (go_MoreBelow) go_MoreBelow->SetActive(_top + shown < static_cast<int>(_rows.size()));
}

// Finds the cell whose button is this widget. The outputs are written only on a match, so a
// caller's values survive a miss. The null test on s matters: a cell whose button was not found
// holds null and would match it.
bool ControlsPage::Locate(const Selectable* s, int& row, BindingDevice& device, size_t& index) const {
    for (size_t r = 0; s && r < _rows.size(); ++r)
        for (BindingDevice d : {BindingDevice::KeyboardMouse, BindingDevice::Gamepad}) {
            const std::vector<Cell>& cells = _rows[r].cells(d);
            for (size_t c = 0; c < cells.size(); ++c)
                if (cells[c].button.get() == s) {
                    row = static_cast<int>(r);
                    device = d;
                    index = c;
                    return true;
                }
        }
    return false;
}

// Left and right stay in their row. The focus takes the nearest widget sideways within a
// widget's height, which is the next row here when this one has nothing further (most rows
// have no second key), and a rebind would then land on another action.
Selectable* ControlsPage::SidewaysInRow(int row, Selectable* from, const Selectable* landed) const {
    InputSystem& input = Input();
    const Vector2 stick{input.devices().padAxes[static_cast<size_t>(GamepadAxis::LeftX)],
                        input.devices().padAxes[static_cast<size_t>(GamepadAxis::LeftY)]};
    // The stick counts as sideways from half its travel and only if it leans more across than up
    // or down: (0.6, 0.3) does, (0.6, 0.7) does not.
    const bool sideways = input.KeyWentDown(kKeyLeft) || input.KeyWentDown(kKeyRight) ||
                          input.PadButtonWentDown(GamepadButton::DpadLeft) || input.PadButtonWentDown(GamepadButton::DpadRight) ||
                          (std::fabs(stick.x) >= 0.5f && std::fabs(stick.x) > std::fabs(stick.y));
    // Null tells FollowFocus to let the move stand.
    if (!sideways) return nullptr;
    // The direction comes from where the focus landed, and the nearest rebindable button that way
    // wins. From x 200 going right, buttons at 300 and 400 give gaps of 100 and 200, so 300 is
    // taken.
    const float start = XOf(from), direction = XOf(landed) > start ? 1.0f : -1.0f;
    // Also stands for nothing found yet: the first candidate is accepted because best is still
    // from, and if none turns up the focus stays where it was.
    Selectable* best = from;
    float bestGap = 0;
    for (BindingDevice device : {BindingDevice::KeyboardMouse, BindingDevice::Gamepad})
        for (const Cell& cell : _rows[static_cast<size_t>(row)].cells(device)) {
            if (!cell.rebindable() || !cell.button) continue;
            const float gap = (XOf(cell.button.get()) - start) * direction;
            if (gap > 0.5f && (best == from || gap < bestGap)) {
                best = cell.button.get();
                bestGap = gap;
            }
        }
    return best;
}

// The keys and the gamepad only reach rows on screen, so a row they focus keeps in view the
// nearest rows above and below that have a control to rebind in the same column (a move
// straight down would otherwise skip a fixed control's row to the buttons under the list).
// The mouse scrolls with the wheel and leaves the rows where they are.
void ControlsPage::FollowFocus() {
    auto* ui = World::Get().FindSubsystem<UISystem>();
    if (!ui) return;
    FocusNavigator& focus = ui->focus();
    Selectable* focused = focus.focused();
    if (focused == _lastFocused.get()) return;
    Selectable* before = _lastFocused.get();
    // Recorded before the checks below, so focus changes made with the mouse count too and the
    // next move by key is compared with the right starting widget.
    _lastFocused = focused;
    int r = -1, from = -1;
    BindingDevice device = BindingDevice::None, fromDevice = BindingDevice::None;
    size_t c = 0, fromIndex = 0;
    if (!focus.highlightShown() || !Locate(focused, r, device, c)) return;
    // Only a jump between two rows can be a sideways step that slipped out of its row. The focus
    // is then put back, and the row, device and cell are read again for the widget that keeps it,
    // so the scrolling below works from the corrected place.
    if (Locate(before, from, fromDevice, fromIndex) && from != r) {
        if (Selectable* stay = SidewaysInRow(from, before, focused)) {
            focus.SetFocus(stay);
            // Keeps the next frame from taking this correction for another move.
            _lastFocused = stay;
            Locate(stay, r, device, c);
        }
    }
    const int count = static_cast<int>(_rows.size()), shown = std::max(1, visibleRows);
    auto rebindableAt = [&](int row) {
        // Looks at the same device and the same cell index; a row with fewer cells counts as
        // having nothing to rebind there.
        const std::vector<Cell>& other = _rows[static_cast<size_t>(row)].cells(device);
        return c < other.size() && other[c].rebindable();
    };
    // Each search starts at the neighbour and passes over fixed rows, stopping at the list's end
    // at the latest. From row 5 with row 4 fixed, above becomes 3.
    int above = r - 1, below = r + 1;
    while (above > 0 && !rebindableAt(above)) --above;
    while (below < count - 1 && !rebindableAt(below)) ++below;
    // Limits both targets so that the focused row itself stays in view. With 8 rows shown and the
    // focus on row 10, above is at least 3 and below at most 17.
    above = std::max(above, r - shown + 1);
    below = std::min({below, count - 1, r + shown - 1});
    // On the first row above is -1, hence the max. Otherwise the row below becomes the last line
    // shown: for row 12 with 8 visible, the top becomes 5.
    if (above < _top) ScrollTo(std::max(0, above));
    else if (below >= _top + shown) ScrollTo(below - shown + 1);
}

void ControlsPage::Refresh() {
    // Update compares this with the current language and refreshes again when they differ.
    _shownLocale = Localization::Get().selectedLocaleIndex();
    InputSystem& input = Input();
    const InputActionMap* map = input.PlayerMap();
    for (size_t i = 0; i < _rows.size(); ++i) {
        Row& row = _rows[i];
        if (row.label) row.label->SetText(RowLabel(row.action, row.part));
        for (BindingDevice device : {BindingDevice::KeyboardMouse, BindingDevice::Gamepad}) {
            std::vector<Cell>& cells = row.cells(device);
            for (size_t c = 0; c < cells.size(); ++c) {
                if (!cells[c].text) continue;
                const bool waitingHere = _waitingRow == static_cast<int>(i) && _waitingDevice == device && _waitingIndex == static_cast<int>(c);
                const InputControl* control = map && cells[c].rebindable() ? SlotControl(*map, cells[c].slot) : nullptr;
                // The waiting prompt comes first, then the control now bound to the slot, read
                // fresh from the map, and last the cell's fixed text.
                cells[c].text->SetText(waitingHere ? Tip("Controls_Waiting") : control ? ControlName(control->path) : cells[c].fixed);
            }
        }
    }
    // Set without notifying, or showing the stored value would run SetInvert and save it again.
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

// Hiding the page during a wait must end the capture too, or the input system would go on waiting
// for a control with no page to take it.
void ControlsPage::OnDisable() { CancelWait(); }

// Drops the wait and throws away what the capture returns. It leaves the cell's text as it is, so
// a caller that stays on screen has to refresh, as ResetToDefaults does.
void ControlsPage::CancelWait() {
    if (_waitingRow < 0) return;
    _waitingRow = -1;
    if (auto* input = World::Get().FindSubsystem<InputSystem>()) input->FinishCapture();
}

// Out of range indices and fixed cells are ignored. A call while another cell waits moves the wait
// to the new cell, and Refresh redraws both.
void ControlsPage::StartRebind(int row, BindingDevice device, int index) {
    if (row < 0 || row >= static_cast<int>(_rows.size())) return;
    const std::vector<Cell>& cells = _rows[static_cast<size_t>(row)].cells(device);
    if (index < 0 || index >= static_cast<int>(cells.size()) || !cells[static_cast<size_t>(index)].rebindable()) return;
    _waitingRow = row;
    _waitingDevice = device;
    _waitingIndex = index;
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
            // Any other state means the capture is over; Finish takes an empty path as no choice.
            default: Finish(input.FinishCapture()); break;
        }
    } else if (const float wheel = Input().wheelThisFrame().y; wheel != 0.0f) {
        // Scrolls at least one row per frame with wheel movement: 0.3 rounds to 0 but still moves
        // one, and 2.6 moves three. This branch is skipped during a wait, so the list stays put
        // then.
        ScrollTo(_top + (wheel > 0 ? -1 : 1) * std::max(1, static_cast<int>(std::lround(std::fabs(wheel)))));
    }
    FollowFocus();
    if (_shownLocale != Localization::Get().selectedLocaleIndex()) Refresh();
}

void ControlsPage::Finish(const std::string& path) {
    // Copied before _waitingRow is reset, since -1 could no longer find the cell.
    const BindingSlot slot = _rows[static_cast<size_t>(_waitingRow)].cells(_waitingDevice)[static_cast<size_t>(_waitingIndex)].slot;
    _waitingRow = -1;
    Say("");
    InputSystem& input = Input();
    // An empty path leaves the binding alone, and the Refresh at the end puts the old name back in
    // place of the prompt.
    const InputControl* before = path.empty() ? nullptr : SlotControl(*input.PlayerMap(), slot);
    if (before) {
        // A copy, because before points into the map and Rebind changes the path there.
        const std::string old = before->path;
        std::vector<BindingSlot> swapped;
        std::string error;
        if (!input.Rebind(slot, path, swapped, error)) {
            Log::Warning("ControlsPage: {}", error);
        } else if (old != path) {
            // The message names the control just chosen, the first slot that was swapped and the
            // control that slot receives. Choosing the control already bound gives neither a
            // message nor a save.
            if (!swapped.empty())
                Say(Fill(Tip("Controls_Swapped"), {ControlName(path), RowLabel(swapped[0].action, swapped[0].part), ControlName(old)}));
            Save();
        }
    }
    Refresh();
}

void ControlsPage::ResetToDefaults() {
    // Comes first so that a control caught late cannot be applied on top of the restored defaults.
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

// Speaks only on failure. Callers put their own message before it, so a failed save replaces that
// message instead of being hidden by it.
void ControlsPage::Save() {
    if (!Input().SaveBindings()) Say(Tip("Controls_SaveFailed"));
}

void ControlsPage::Say(const std::string& text) {
    if (txt_Message) txt_Message->SetText(text);
}
