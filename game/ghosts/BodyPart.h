#pragma once
// One group of a ghost body's joints: its contorted poses and its trembling.
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

struct Parts {
    static void Reflect(exposure::TypeBuilder<Parts>& t);
    exposure::Ref<exposure::Transform> part;
    float degree = 0.0f;  // the joint's widest bend
};

struct BodyPart {
    static void Reflect(exposure::TypeBuilder<BodyPart>& t);

    std::string partName;
    bool CantTremble = false;
    bool RandomRotation = false;  // each pose bends by 30 % to 100 % of `degree`
    bool OnlyTremble = false;     // trembles but keeps its rest pose
    std::vector<Parts> parts;
    std::vector<exposure::Vector3> defaultRotates;  // rest Euler angles, 0..360
    std::vector<exposure::Vector3> changeRotates;   // current pose offset, degrees

    void Init();
    // Draws a new pose offset for every joint.
    void UpdatePartNextRotate();
    // Sets every joint to its rest angles plus `ratio` of the pose offset.
    void UpdatePartRotate(float ratio);
    // Shakes the group's first joint around its full pose by up to `amplitude` degrees.
    void TrembleBody(float amplitude);

    bool Poses() const { return !parts.empty() && !OnlyTremble; }
};
