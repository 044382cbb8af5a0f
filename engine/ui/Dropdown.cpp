/*
 * Keeps a chosen index in step with a caption, and opens, steers and draws the list of options.
 * Choices made by confirm, adjust or SetValue pass through Set, which clamps, stores, refreshes
 * the caption and only then notifies. Show and Hide flip the expanded flag and tell the UISystem
 * which dropdown is open. Hit testing and drawing share ItemScreenRect, so the rows on screen
 * match the rows that can be picked.
 */
#include "Dropdown.h"

#include <algorithm>
#include <cmath>

#include "RectTransform.h"
#include "UISystem.h"
#include "engine/scene/Screen.h"
#include "engine/scene/World.h"

namespace exposure {

EXPOSURE_REGISTER(Dropdown)

void Dropdown::Reflect(TypeBuilder<Dropdown>& t) {
    t.Base<Selectable>();
    t.Field("captionText", &Dropdown::captionText)
        .Field("options", &Dropdown::options)
        .Field("value", &Dropdown::_value)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Field("itemHeight", &Dropdown::itemHeight)
        .Field("itemFontSize", &Dropdown::itemFontSize)
        .Field("listColor", &Dropdown::listColor)
        .Field("itemHighlightColor", &Dropdown::itemHighlightColor)
        .Field("itemTextColor", &Dropdown::itemTextColor);
}

void Dropdown::Set(int v, bool notify) {
    // With three options, 7 becomes 2 and -1 becomes 0. The empty case is split off because
    // std::clamp needs an upper bound no lower than the lower one.
    v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    bool changed = v != _value;
    _value = v;
    RefreshShownValue();
    // Listeners run last, so one that reads value() or the caption already finds the new choice.
    if (changed && notify) onValueChanged.Invoke(v);
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::RefreshShownValue() {
    if (Text* t = captionText.get())
        t->text = _value >= 0 && _value < static_cast<int>(options.size()) ? options[static_cast<size_t>(_value)].text : "";
}

// Resets to 0 without invoking onValueChanged, even if another option was chosen.
void Dropdown::ClearOptions() {
    options.clear();
    _value = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& s : texts) options.push_back({s, nullptr});
    // The index may just have gained an option to point at: after ClearOptions it is 0 and the
    // caption is blank until this refresh.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::Start() {
    // Reflection writes _value directly and bypasses Set, so a loaded index is brought into range
    // here, without a notification.
    _value = options.empty() ? 0 : std::clamp(_value, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::Show() {
    if (_expanded || options.empty()) return;
    _expanded = true;
    // Drops the mark left from the last opening; OnSubmit sets its own mark after Show returns.
    hoveredItem = -1;
    World::Get().GetSubsystem<UISystem>().SetOpenDropdown(this);
}

void Dropdown::Hide() {
    if (!_expanded) return;
    _expanded = false;
    if (auto* ui = World::Get().FindSubsystem<UISystem>()) ui->SetOpenDropdown(nullptr);
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // A disabled dropdown must not stay registered as the open one, or its list would outlive it
    // on screen.
    Hide();
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (_expanded) Hide();
    else Show();
}

void Dropdown::OnSubmit() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (!_expanded) {
        Show();
        hoveredItem = _value;
        return;
    }
    const int chosen = hoveredItem;
    // Closing comes before SetValue, so listeners see the dropdown collapsed. With no mark (-1)
    // the list just closes and the value stays.
    Hide();
    if (chosen >= 0) SetValue(chosen);
}

bool Dropdown::OnAdjust(int step) {
    if (!IsInteractable() || options.empty()) return false;
    const int last = static_cast<int>(options.size()) - 1;
    // With nothing marked, stepping starts from the chosen option: value 2 and step 1 mark item 3.
    // Only the mark moves; the value waits for a confirm.
    if (_expanded) hoveredItem = std::clamp((hoveredItem < 0 ? _value : hoveredItem) + step, 0, last);
    else SetValue(std::clamp(_value + step, 0, last));
    // True even when the clamp stopped the step at either end, so FocusNavigator::Move does not
    // carry the focus away on that press.
    return true;
}

Rect Dropdown::ItemScreenRect(int index) const {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return {};
    RectTransform::Layout l;
    if (!rt->ComputeLayout(l)) return {};
    Rect own = rt->ScreenRect();
    float h = itemHeight * l.canvasScale;
    // Four 32-pixel rows need 128 pixels. Under a dropdown ending at y 1000 on a 1080-pixel screen
    // they would reach 1128, so the list goes above instead.
    float total = h * static_cast<float>(options.size());
    // Below the drop-down when it fits, else above.
    float top = own.yMax() + total <= static_cast<float>(Screen::height) ? own.yMax() : own.y - total;
    return {own.x, top + h * static_cast<float>(index), own.width, h};
}

// Does not look at _expanded; the caller has to know that the list is open.
int Dropdown::ItemAt(Vector2 p) const {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
        if (ItemScreenRect(i).Contains(p)) return i;
    return -1;
}

void Dropdown::PopulateList(UIMesh& mesh) {
    FontSystem& fonts = FontSystem::Get();
    RectTransform* rt = GetComponent<RectTransform>();
    RectTransform::Layout l;
    if (!rt || !rt->ComputeLayout(l) || options.empty()) return;
    mesh.SetTexture(fonts.atlas());
    const float wu = fonts.whiteU(), wv = fonts.whiteV();
    // All four corners share one atlas coordinate, so plain fills can use the same texture as the
    // glyphs.
    auto quad = [&](const Rect& r, Color c) {
        Vector2 p[4] = {{r.x, r.yMax()}, {r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}};
        Vector2 uv[4] = {{wu, wv}, {wu, wv}, {wu, wv}, {wu, wv}};
        mesh.AddQuad(p, uv, c);
    };
    Rect first = ItemScreenRect(0);
    quad({first.x, first.y, first.width, first.height * static_cast<float>(options.size())}, listColor);
    _itemLayouts.resize(options.size());
    const float iw = 1.0f / static_cast<float>(fonts.atlas()->width), ih = 1.0f / static_cast<float>(fonts.atlas()->height);
    for (size_t i = 0; i < options.size(); ++i) {
        Rect r = ItemScreenRect(static_cast<int>(i));
        if (static_cast<int>(i) == hoveredItem || static_cast<int>(i) == _value) {
            Color c = itemHighlightColor;
            // The chosen row gets the highlight at half alpha and the marked row at full alpha; a
            // row that is both stays at full.
            if (static_cast<int>(i) != hoveredItem) c.a *= 0.5f;
            quad(r, c);
        }
        TextSettings st;
        st.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(itemFontSize) * l.canvasScale)));
        float pad = std::round(8.0f * l.canvasScale);
        // Padding comes off both sides, and the width is held at 1 or more for very narrow
        // dropdowns.
        st.width = std::max(1.0f, r.width - pad * 2);
        st.height = r.height;
        st.alignment = TextAnchor::MiddleLeft;
        st.wrap = false;
        ParseRichText(options[i].text, itemTextColor, true, _chars);
        LayoutText(_chars, st, fonts, _itemLayouts[i]);
        mesh.SetTexture(fonts.atlas());
        for (const PlacedGlyph& g : _itemLayouts[i].glyphs) {
            float x = r.x + pad + g.x, y = r.y + g.y;
            Vector2 p[4] = {{x, y + g.h}, {x, y}, {x + g.w, y}, {x + g.w, y + g.h}};
            // Glyph positions in the atlas are in texels; multiplying by iw and ih brings them to
            // the 0 to 1 range.
            float u0 = static_cast<float>(g.atlasX) * iw, v0 = static_cast<float>(g.atlasY) * ih;
            float u1 = (static_cast<float>(g.atlasX) + g.w) * iw, v1 = (static_cast<float>(g.atlasY) + g.h) * ih;
            Vector2 uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
            mesh.AddQuad(p, uv, g.color);
        }
    }
}

}  // namespace exposure
