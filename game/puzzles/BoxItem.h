#pragma once
// One thing the tutorial's box wants: the NAME of the object to drop in, and the copy of it
// shown inside the box once it is there.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

struct BoxItem {
    static void Reflect(exposure::TypeBuilder<BoxItem>& t);
    std::string Name;
    exposure::Ref<exposure::GameObject> obj;
};
