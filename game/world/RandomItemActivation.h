#pragma once
// Leaves a random few of a set of objects active (SpawnCount of go_Objects), so each run finds
// them in different places; a set too small for its count is left as placed.
#include <cstdint>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class RandomItemActivation : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<RandomItemActivation>& t);
    std::vector<exposure::Ref<exposure::GameObject>> go_Objects;
    int32_t SpawnCount = 1;

    void Start() override;
};
