#pragma once
// The intro steps: prepared groups of scene objects switched on and off per step, with the
// story lines of each step.
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

// One object and the state a step gives it.
struct ObjectsActiveInfo {
    static void Reflect(exposure::TypeBuilder<ObjectsActiveInfo>& t);
    exposure::Ref<exposure::GameObject> obj;
    bool active = false;
};

// The objects one step switches.
struct StepObjectInfo {
    static void Reflect(exposure::TypeBuilder<StepObjectInfo>& t);
    std::vector<ObjectsActiveInfo> StepObejcts;
    void SetObjects();
};

class IntroSystem : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<IntroSystem>& t);
    // False while the tutorial runs; true from the first intro step (or a skip) on.
    static inline bool Active = false;

    std::vector<StepObjectInfo> StepObejcts;  // one per step, 0..9
    std::vector<exposure::Ref<exposure::GameObject>> obj_delete;  // removed when the intro ends

    void IntroStep(int step);
    void Skip();

private:
    void SetStep(int index);
    void Line(const std::string& text, float time);
};
