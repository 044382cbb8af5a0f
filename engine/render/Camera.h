#pragma once
// Cameras and virtual cameras.
//
// Screen points are in pixels with the origin at the bottom-left corner of the screen and z
// the distance in front of the camera (world units), as game code expects from
// WorldToScreenPoint. (The 2D overlay uses top-left pixels; flip y with Screen::height.)
#include <array>
#include <cstdint>

#include "Geometry.h"
#include "engine/core/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Reflection.h"

namespace exposure {

enum class CameraClearFlags { SolidColor, Depth, Nothing };
EXPOSURE_ENUM(CameraClearFlags, "SolidColor", "Depth", "Nothing")

class Camera : public Behaviour {
public:
    static void Reflect(TypeBuilder<Camera>& t);

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor = Color(0.01f, 0.01f, 0.015f, 1.0f);
    LayerMask cullingMask = LayerMask::Everything();
    float depth = 0.0f;  // cameras draw in increasing depth

    // The first enabled camera tagged "MainCamera", or nullptr.
    static Camera* main();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;  // 0..1 across the screen
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;
    // Left, right, bottom, top, near, far; unit normals pointing inwards.
    std::array<Plane, 6> CalculateFrustumPlanes() const;

    void OnEnable() override;
    void OnDisable() override;

    int _registryIndex = -1;
};

struct GeometryUtility {
    static std::array<Plane, 6> CalculateFrustumPlanes(const Camera* camera) { return camera->CalculateFrustumPlanes(); }
    static bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& b) { return exposure::TestPlanesAABB(planes, b); }
};

// A camera pose that drives the main camera while it has the highest priority among the
// enabled virtual cameras (ties: the one enabled most recently).
class VirtualCamera : public Behaviour {
public:
    static void Reflect(TypeBuilder<VirtualCamera>& t);

    int priority = 10;
    float fieldOfView = 60.0f;  // the lens
    float dutch = 0.0f;         // roll about the view direction, degrees
    Ref<Transform> lookAt;      // optional: aim at this target

    bool IsLive() const;
    uint64_t activationOrder() const { return _activation; }
    // The pose it gives the camera this frame.
    Quaternion ViewRotation() const;

    void OnEnable() override;
    void OnDisable() override;

    int _registryIndex = -1;

private:
    uint64_t _activation = 0;
};

}  // namespace exposure
