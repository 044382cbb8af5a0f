/*
 * Looks the broadcasts up in the current world on every call.
 */
#include "flow/FlowEvents.h"

#include "engine/scene/World.h"

FlowEvents& FlowEvents::Get() { return exposure::World::Get().GetSubsystem<FlowEvents>(); }
