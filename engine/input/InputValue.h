#pragma once
// The value an input action carries in its message: `void OnMove(InputValue v)`.
#include "engine/core/Vector.h"

namespace exposure {

enum class InputActionType { Button, Value, Vector2 };

struct InputValue {
    Vector2 vector;        // Vector2 actions; x holds a Value action's number
    bool pressed = false;  // Button actions (also true for any non-zero value)

    bool isPressed() const { return pressed; }
    template <typename T>
    T Get() const {
        if constexpr (std::is_same_v<T, Vector2>) return vector;
        else if constexpr (std::is_same_v<T, float>) return vector.x;
        else if constexpr (std::is_same_v<T, bool>) return pressed;
        else static_assert(sizeof(T) == 0, "InputValue holds a Vector2, a float or a bool");
    }
};

}  // namespace exposure
