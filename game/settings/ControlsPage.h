#pragma once
// The controls page of the desktop panel: every action of the player's action map with its
// keyboard/mouse and gamepad controls. A control's button waits for the next press and takes
// it (Escape cancels); a control another action had is swapped with it. Changes play and are
// saved at once (the input service's bindings file); a reset goes back to the shipped map,
// and a toggle inverts the mouse's vertical look.
#include <string>
#include <vector>

#include "engine/input/BindingOverrides.h"
#include "engine/scene/Reflection.h"
#include "settings/Setter.h"

namespace exposure {
class Button;
class Text;
class Toggle;
}  // namespace exposure

class ControlsPage : public Setter {
public:
    static void Reflect(exposure::TypeBuilder<ControlsPage>& t);

    // One row, copied for each action (and each direction of a composite): children
    // "Label" (a text), "Key" and "Pad" (buttons with a text child "Text").
    exposure::Ref<exposure::GameObject> rowTemplate;
    exposure::Ref<exposure::Toggle> toggle_Invert;
    exposure::Ref<exposure::Button> btn_Reset;
    exposure::Ref<exposure::Text> txt_Message;
    // The rows fill columns of `rowsPerColumn`, top down, from `firstRow` (canvas units).
    exposure::Vector2 firstRow{-185, 125};
    float rowStep = 29.0f;
    float columnStep = 370.0f;
    int rowsPerColumn = 10;

    struct Row {
        std::string action;
        int part = -1;              // a composite's direction, -1 for the action as a whole
        exposure::BindingSlot key;  // empty action when the column has nothing to rebind
        exposure::BindingSlot pad;
        std::string fixedKey, fixedPad;  // what the column shows then
        exposure::Ref<exposure::Text> label;
        exposure::Ref<exposure::Button> keyButton, padButton;
        exposure::Ref<exposure::Text> keyText, padText;
    };
    const std::vector<Row>& rows() const { return _rows; }
    // The rows in order: the action map's actions, a composite's directions one row each.
    static std::vector<Row> RowsOf(const exposure::InputActionMap& map);
    // What a control path shows: a key's name, "Left click", "A", "D-pad up", ...
    static std::string ControlName(const std::string& path);
    // The row of `action` (and `part`), or -1.
    int FindRow(const std::string& action, int part = -1) const;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void Active(bool b) override;
    void Apply() override;

    // Waits for the next press of `device` for a row's column.
    void StartRebind(int row, exposure::BindingDevice device);
    bool waiting() const { return _waitingRow >= 0; }
    void ResetToDefaults();
    void SetInvert(bool on);

private:
    void BuildRows();
    void Refresh();
    void Finish(const std::string& path);
    void CancelWait();
    void Save();
    void Say(const std::string& text);
    std::vector<Row> _rows;
    int _waitingRow = -1;
    exposure::BindingDevice _waitingDevice = exposure::BindingDevice::None;
    int _shownLocale = -1;
};
