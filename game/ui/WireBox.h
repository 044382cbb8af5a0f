#pragma once
// The wire-box panel on the equipment layer. For now what opening and closing it needs — the
// result handler the opener gives and the close that unfreezing the game runs; the timing
// minigame itself (the dot, the arc, hits and misses) comes with the wire boxes' work.
#include <functional>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class WireBox : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<WireBox>& t);

    // Keeps the opener's handler of the result (true: repaired).
    void SetEvent(std::function<void(bool)> action);
    // Hides the panel.
    void Close();

    bool hasSuccessAction() const { return static_cast<bool>(_successAction); }

private:
    std::function<void(bool)> _successAction;
};
