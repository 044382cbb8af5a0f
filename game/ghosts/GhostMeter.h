#pragma once
// The two detectors the hand's equipment slots show and hide. For now only being taken out
// and put away (GRAB follows it); the needle's sweep, the bearings on the HUD and the ball's
// glow towards the nearest soul come with the detectors' work. Neither ever moves to the hold
// point or changes layer: they sit in the hand where they are placed.
#include "world/InteractionObjects.h"

class GhostMeter : public EquipAutoObject {
public:
    static void Reflect(exposure::TypeBuilder<GhostMeter>& t);
    bool GrabOn(exposure::Transform* parent) override;
    bool GrabOff(exposure::Vector3 position, exposure::Vector3 force) override;
};

class GhostCrystalBall : public EquipAutoObject {
public:
    static void Reflect(exposure::TypeBuilder<GhostCrystalBall>& t);
    bool GrabOn(exposure::Transform* parent) override;
    bool GrabOff(exposure::Vector3 position, exposure::Vector3 force) override;
};
