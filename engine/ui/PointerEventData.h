#pragma once
// What a pointer hook receives. Positions and deltas are in screen pixels with the origin at
// the bottom-left and y up, as game code that turns a drag into a look expects ("screen up
// looks up"); the overlay's drawing space (top-left, y down) stays inside the UI module.
#include "engine/core/Object.h"
#include "engine/core/Vector.h"
#include "engine/scene/GameObject.h"

namespace exposure {

enum class PointerButton { Left, Right, Middle };

struct PointerEventData {
    int pointerId = -1;  // -1 the mouse, 0.. a touch
    PointerButton button = PointerButton::Left;
    Vector2 position;       // now
    Vector2 delta;          // since the previous event of this pointer
    Vector2 pressPosition;  // where the press began
    int clickCount = 0;
    float clickTime = 0;    // real time of the last click
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;

    Ref<GameObject> pointerEnter;     // the object the pointer is over (the hit widget)
    Ref<GameObject> pointerPress;     // the object that took the press
    Ref<GameObject> rawPointerPress;  // the hit widget at the press
    Ref<GameObject> pointerDrag;      // the object that receives drags
    Ref<GameObject> pointerCurrentRaycast;

    bool used = false;
    void Use() { used = true; }
    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
};

}  // namespace exposure
