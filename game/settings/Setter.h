#pragma once
// A page of the settings panel: Apply stores what the page shows, Active shows or hides it.
#include "engine/scene/Engine.h"

class Setter : public exposure::Behaviour {
public:
    virtual void Apply() = 0;
    virtual void Active(bool b) = 0;
};
