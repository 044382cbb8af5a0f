#pragma once
// Sends one message per action of its action map to the behaviours on its object, with the
// action's value: `void OnMove(InputValue v)`, `void OnJump(InputValue v)` (registered with
// TypeBuilder::Method). Buttons report press and release; values report every frame while
// not zero, and their return to zero once.
#include <string>

#include "InputValue.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class PlayerInput final : public Behaviour {
public:
    static void Reflect(TypeBuilder<PlayerInput>& t);

    std::string actions = "Input/bindings";  // bindings resource
    std::string defaultActionMap = "Player";

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace exposure
