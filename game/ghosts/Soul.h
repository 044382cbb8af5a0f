#pragma once
// A soul bound to the mansion. Only its position for now; the soul's own behaviour (music-box
// binding, fleeing, ascension) comes with the soul work.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class Soul : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Soul>& t);
    exposure::Vector3 GetPosition() const;
};
