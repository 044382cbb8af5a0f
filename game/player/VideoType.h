#pragma once
// The help-video kinds of the detectors.
#include "engine/scene/Reflection.h"

enum class VideoType { METER, BALL, MUSICBOX, None };
EXPOSURE_ENUM(VideoType, "METER", "BALL", "MUSICBOX", "None")
