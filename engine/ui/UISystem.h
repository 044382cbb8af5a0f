#pragma once
// The UI service: lays out every canvas, routes pointers (mouse and touch) to the topmost
// widget under them, and draws the canvases into the world's overlay in the late phase.
//
// Pointer routing follows the usual event-system rules: enter and exit go to every object
// on the way between the old and the new hovered widget and their common ancestor; down goes
// to the nearest object (the hit widget or an ancestor) with a behaviour that handles it, and
// falls back to the nearest click handler; up goes to the object that took the press; click
// follows when the release is over that same object and no drag took over; drags go to the
// nearest drag handler once the pointer has moved `dragThreshold` pixels.
#include <map>
#include <vector>

#include "Canvas.h"
#include "Dropdown.h"
#include "FocusNavigation.h"
#include "Graphic.h"
#include "PointerEventData.h"
#include "RectTransform.h"
#include "engine/scene/Subsystem.h"
#include "engine/scene/World.h"

namespace exposure {


class InputSystem;
struct PointerInput;

class UISystem final : public Subsystem {
public:
    explicit UISystem(World& world);

    void OnInput() override;      // pointer routing, before the input actions
    void OnLateFrame() override;  // drawing
    int Order() const override { return -10; }

    void RegisterCanvas(Canvas* c);
    void UnregisterCanvas(Canvas* c);
    void SetOpenDropdown(Dropdown* d);
    Dropdown* openDropdown() const { return _openDropdown.get(); }

    // Lays out every canvas now (drawing and routing do it themselves).
    void Layout();
    // The topmost pointer-catching widget at a screen point (origin top-left), or null.
    GameObject* Raycast(Vector2 screenTopLeft);
    // Appends every canvas's drawing to `list`, as the late phase does into the overlay.
    void Draw(OverlayDrawList& list);

    struct FrameStats {
        int canvases = 0, graphics = 0, glyphs = 0, batches = 0, vertices = 0;
    };
    const FrameStats& lastFrame() const { return _stats; }
    // A pointer's state (-1 the mouse, 0.. touches); null when it has not been seen.
    const PointerEventData* pointer(int id) const;

    float dragThreshold = 10.0f;  // pixels

    // Keyboard and gamepad focus (FocusNavigation.h): it moves after the pointers each frame,
    // and its outline is drawn over every canvas.
    FocusNavigator& focus() { return _focus; }
    Color focusOutlineColor{1.0f, 0.78f, 0.2f, 1.0f};
    Color focusShadowColor{0.0f, 0.0f, 0.0f, 0.85f};

private:
    struct Item {
        Graphic* graphic;
        Affine2D toScreen;
        Rect rect;
        float alpha;
        float pixelScale;
        bool blocks;
    };
    struct Pointer {
        PointerEventData data;
        std::vector<Ref<GameObject>> hoverChain;  // hit widget first, then its ancestors
        bool down = false;
        bool swallowed = false;  // the press closed an open list: no other events
        bool seen = false;
    };

    void Visit(GameObject* go, const RectTransform::Layout& parent, float alpha, bool blocks, int canvas);
    void DrawFocusOutline(UIMesh& mesh);
    void HandlePointer(const PointerInput& in);
    void Hover(Pointer& p, GameObject* hit);
    void Press(Pointer& p);
    void Release(Pointer& p, bool leaving);
    void MoveDrag(Pointer& p);
    std::vector<Canvas*> SortedCanvases();

    InputSystem& _input;
    std::vector<Ref<Canvas>> _canvases;
    std::vector<Item> _items;
    std::map<int, Pointer> _pointers;
    Ref<Dropdown> _openDropdown;
    FrameStats _stats;
    FocusNavigator _focus;
    std::vector<FocusTarget> _focusTargets;
    Ref<Selectable> _mouseSelectable;  // the widget the mouse last moved onto
};

}  // namespace exposure
