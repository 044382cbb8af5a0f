#pragma once
// Geometry helpers shared by the managers and monsters.
#include "engine/core/Vector.h"

class Calculator {
public:
    // Same floor: the heights differ by less than 0.9.
    static bool GetBetweenHeight(exposure::Vector3 front, exposure::Vector3 back);
    // Inside the main camera's view frustum (a point on a plane counts as inside).
    static bool ObjectInViewport(exposure::Vector3 pos);
    // Unit vector from `current` towards `lookAt`; zero when they (almost) coincide.
    static exposure::Vector3 GetBetweenVecter(exposure::Vector3 lookAt, exposure::Vector3 current);
    // Length of the navigation path (first area only), +infinity when there is none: an
    // unreachable target quietly, a missing navmesh with one warning per scene.
    static float GetPathDistance(exposure::Vector3 from, exposure::Vector3 to);
};
