/*
 * Ties the component's enabled time to the input service: it registers on enable and unregisters
 * on disable, provided the service can still be found then.
 */
#include "PlayerInput.h"

#include "InputSystem.h"

namespace exposure {

EXPOSURE_REGISTER(PlayerInput)

void PlayerInput::Reflect(TypeBuilder<PlayerInput>& t) {
    t.Field("actions", &PlayerInput::actions).Field("defaultActionMap", &PlayerInput::defaultActionMap);
}

void PlayerInput::OnEnable() { World::Get().GetSubsystem<InputSystem>().Register(this); }

void PlayerInput::OnDisable() {
    if (auto* input = World::Get().FindSubsystem<InputSystem>()) input->Unregister(this);
}

}  // namespace exposure
