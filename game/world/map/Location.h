#pragma once
// One named area of the house: the points a wanderer may be sent to and the boxes that
// outline it (the player is "in" the area while inside any of them).
#include <array>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

struct Location {
    static void Reflect(exposure::TypeBuilder<Location>& t);

    std::string Name;
    std::vector<exposure::Ref<exposure::Transform>> LocalLocation;
    // Read once at start for the bounds, then switched off.
    std::vector<exposure::Ref<exposure::BoxCollider>> Bounding;
    // Per box: [0] the minimum corner, [1] the maximum corner, world space.
    std::vector<std::array<exposure::Vector3, 2>> BoundaryLength;
    // Areas of the house description whose boxes this location takes when it has no boxes of
    // its own ("Inside" is the rooms of the mansion); empty: the area of the same name.
    std::vector<std::string> Areas;

    void Init();
    // A random target point; the zero vector for a location without any.
    exposure::Vector3 GetRandomLocation() const;
    bool PlayerInBoundary(exposure::Vector3 playerPosition) const;

    // Target points taken from the house's room boxes (their floor centres), used when no
    // target transforms are configured.
    std::vector<exposure::Vector3> boxPoints;
};
