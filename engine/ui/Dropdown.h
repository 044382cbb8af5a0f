#pragma once
// A drop-down list: shows the chosen option's text in its caption; a click opens the list
// of options over everything else, a click on an option chooses it and closes the list, a
// click elsewhere closes it.
#include <string>
#include <vector>

#include "Selectable.h"
#include "Text.h"

namespace exposure {

struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
    static void Reflect(TypeBuilder<OptionData>& t) { t.Field("text", &OptionData::text).Field("image", &OptionData::image); }
};

class Dropdown : public Selectable {
public:
    static void Reflect(TypeBuilder<Dropdown>& t);

    Ref<Text> captionText;
    std::vector<OptionData> options;
    UIEvent<int> onValueChanged;
    // The list's look, in canvas units.
    float itemHeight = 32;
    int itemFontSize = 18;
    Color listColor{0.12f, 0.12f, 0.12f, 0.95f};
    Color itemHighlightColor{0.3f, 0.3f, 0.3f, 1};
    Color itemTextColor = Color::white();

    int value() const { return _value; }
    // Clamped to the options; notifies when it changed.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void RefreshShownValue();
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& more);

    void Show();
    void Hide();
    bool isExpanded() const { return _expanded; }
    // The open list's options in screen pixels (origin top-left, y down).
    Rect ItemScreenRect(int index) const;
    int ItemAt(Vector2 screenTopLeft) const;  // -1 outside the list
    int hoveredItem = -1;

    // Draws the open list (the UI calls it after every canvas, so it is on top).
    void PopulateList(UIMesh& mesh);
    // Texts of the open list as drawn last frame.
    const std::vector<TextLayoutResult>& listTexts() const { return _itemLayouts; }

    void Start() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;
    // Confirm opens the list, or chooses the option marked in it.
    void OnSubmit() override;
    // Closed: the next or previous option. Open: moves the mark through the list.
    bool OnAdjust(int step) override;

private:
    void Set(int v, bool notify);
    int _value = 0;
    bool _expanded = false;
    std::vector<TextLayoutResult> _itemLayouts;
    std::vector<RichChar> _chars;
};

}  // namespace exposure
