#pragma once
// A collider's world bounds use the engine's shared axis-aligned box.
#include "engine/core/Geometry.h"
