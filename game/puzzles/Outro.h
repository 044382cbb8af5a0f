#pragma once
// The closing scene after the last soul. For now it covers the screen and switches the
// monsters off; the ending's own sequence comes with the ending work.
#include <functional>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class Outro : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Outro>& t);
    void Awake() override;
    void OutroStart(std::function<void()> endAction);
};
