#pragma once
// A door kept shut until a task is done: it opens only once its gate manager finds every
// objective performed; until then a use is refused and the manager tells what to do next.
#include "world/Door.h"

class ProgressObjectManager;

class ProgressDoor : public Door {
public:
    static void Reflect(exposure::TypeBuilder<ProgressDoor>& t);
    exposure::Ref<ProgressObjectManager> manager;

    bool Func() override;
    void Func(float v) override;
    using Door::Func;
    void Start() override;

private:
    bool Allowed();
    float _nextWheelAsk = 0.0f;  // game time: the wheel asks the manager at most this often
};
