#pragma once
// Camera batteries: a battery the player uses where it lies (it mends part of the camera's
// permanent damage), and the spawner that leaves the difficulty's number of them standing,
// at random among every battery placed in the house.
#include <vector>

#include "world/InteractionObjects.h"

// Usable with or without a held item (TargetObjectName stays "Self").
class BatteryRecovery : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<BatteryRecovery>& t);
    bool Func(const std::string& name) override;
};

class BatterySpawner : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<BatterySpawner>& t);
    // Every battery of the house, gathered on the first frame (they must start active).
    std::vector<exposure::Ref<exposure::GameObject>> Points;

    void Start() override;
};
