#pragma once
// The controls page of the desktop panel: every action of the player's action map with all of
// its keyboard/mouse and gamepad controls (a composite's directions one row each, "Move
// forward: W, Up"). A control's button waits for the next press and takes it (Escape cancels);
// a control another binding had is swapped with it. Changes play and are saved at once (the
// input service's bindings file); a reset goes back to the shipped map, and a toggle inverts
// the mouse's vertical look. Rows that do not fit scroll: the wheel moves them, and the focus
// of the keys and the gamepad keeps a row beyond itself in view, so the next one can be reached.
#include <string>
#include <vector>

#include "engine/input/BindingOverrides.h"
#include "engine/scene/Reflection.h"
#include "settings/Setter.h"

namespace exposure {
class Button;
class Selectable;
class Text;
class Toggle;
}  // namespace exposure

class ControlsPage : public Setter {
public:
    static void Reflect(exposure::TypeBuilder<ControlsPage>& t);

    // One row, copied for each action (and each direction of a composite): children "Label"
    // (a text), "Key" and "Pad" (buttons with a text child "Text"). A row with more than one
    // control of a device copies that button `buttonStep` to the right.
    exposure::Ref<exposure::GameObject> rowTemplate;
    exposure::Ref<exposure::Toggle> toggle_Invert;
    exposure::Ref<exposure::Button> btn_Reset;
    exposure::Ref<exposure::Text> txt_Message;
    // Shown while rows are scrolled out above or below.
    exposure::Ref<exposure::GameObject> go_MoreAbove;
    exposure::Ref<exposure::GameObject> go_MoreBelow;
    // The rows run down from `firstRow` (canvas units), `visibleRows` at a time.
    exposure::Vector2 firstRow{-360, 125};
    float rowStep = 29.0f;
    float buttonStep = 118.0f;
    int visibleRows = 10;

    // One button of a row: a control the player may move, or (empty slot) what the device
    // has there that cannot be moved, shown greyed.
    struct Cell {
        exposure::BindingSlot slot;
        std::string fixed;
        exposure::Ref<exposure::Button> button;
        exposure::Ref<exposure::Text> text;
        bool rebindable() const { return !slot.action.empty(); }
    };
    struct Row {
        std::string action;
        int part = -1;  // a composite's direction, -1 for the action's plain bindings
        std::vector<Cell> keys, pads;  // at least one each, in the map's order
        exposure::Ref<exposure::GameObject> object;
        exposure::Ref<exposure::Text> label;
        std::vector<Cell>& cells(exposure::BindingDevice d) { return d == exposure::BindingDevice::Gamepad ? pads : keys; }
        const std::vector<Cell>& cells(exposure::BindingDevice d) const {
            return d == exposure::BindingDevice::Gamepad ? pads : keys;
        }
    };
    const std::vector<Row>& rows() const { return _rows; }
    // The rows in order: the action map's actions, a composite's directions one row each, each
    // with every rebindable control of its device.
    static std::vector<Row> RowsOf(const exposure::InputActionMap& map);
    // What a control path shows: a key's name, "Left click", "A", "D-pad up", ...
    static std::string ControlName(const std::string& path);
    // The row of `action` (and `part`), or -1.
    int FindRow(const std::string& action, int part = -1) const;
    // The first row shown; rows before it and from firstShown() + visibleRows on are hidden.
    int firstShown() const { return _top; }
    void ScrollTo(int top);

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void Active(bool b) override;
    void Apply() override;

    // Waits for the next press of `device` for the `index`th control of that device in a row.
    void StartRebind(int row, exposure::BindingDevice device, int index = 0);
    bool waiting() const { return _waitingRow >= 0; }
    void ResetToDefaults();
    void SetInvert(bool on);

private:
    void BuildRows();
    void Layout();
    void FollowFocus();
    // The row, device and index of a cell's button; false for any other widget.
    bool Locate(const exposure::Selectable* s, int& row, exposure::BindingDevice& device, size_t& index) const;
    // Where a sideways move from `from` in `row` goes instead of `landed` (another row's button):
    // the row's next button that way, else `from`; nullptr when the move was not sideways.
    exposure::Selectable* SidewaysInRow(int row, exposure::Selectable* from, const exposure::Selectable* landed) const;
    void Refresh();
    void Finish(const std::string& path);
    void CancelWait();
    void Save();
    void Say(const std::string& text);
    std::vector<Row> _rows;
    int _top = 0;
    int _waitingRow = -1;
    int _waitingIndex = 0;
    exposure::BindingDevice _waitingDevice = exposure::BindingDevice::None;
    int _shownLocale = -1;
    exposure::Ref<exposure::Selectable> _lastFocused;
};
