/*
 * Builds a cone mesh to the object's angle and length by moving the vertices of a template cone,
 * then gives it to a convex mesh collider added to the same object. The work happens once, in
 * Awake: the vertices are reshaped with the world rotation cleared, the rotation is put back, and
 * last, if asked, the parents' scale is cancelled. Without a template mesh no collider is added.
 */
#include "world/ConeCollider.h"

#include <algorithm>
#include <cmath>

#include "core/RequiredReferences.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneLoader.h"

using namespace exposure;

EXPOSURE_REGISTER(ConeCollider)

void ConeCollider::Reflect(TypeBuilder<ConeCollider>& t) {
    t.Field("m_angle", &ConeCollider::m_angle)
        .Field("m_distance", &ConeCollider::m_distance)
        .Field("m_isTrigger", &ConeCollider::m_isTrigger)
        .Field("m_isFixScale", &ConeCollider::m_isFixScale);
}

namespace {
constexpr const char* kTemplatePath = "Prefabs/ConeCollider";
// The template's first 36 vertices are its 12 side triangles, two rim vertices then the apex.
constexpr size_t kSideVertices = 36;
constexpr float kNormaliseEpsilon = 0.00001f;

// A vertex on the axis has no outward direction; zero keeps it on the axis instead of dividing by
// a length near zero.
Vector3 NormalisedOrZero(Vector3 v) {
    float len = v.magnitude();
    return len < kNormaliseEpsilon ? Vector3::zero() : v / len;
}

// The template's cone mesh: the template is placed for a moment to read its filter.
std::shared_ptr<Mesh> TemplateCone(const Component* owner) {
    std::shared_ptr<Template> cone = Resources::Load(kTemplatePath);
    if (!cone) return nullptr;
    GameObject* probe = Instantiate(*cone);
    MeshFilter* filter = probe ? probe->GetComponentInChildren<MeshFilter>(true) : nullptr;
    // Sharing ownership keeps the mesh alive once the probe is destroyed.
    std::shared_ptr<Mesh> mesh = filter ? filter->sharedMesh : nullptr;
    if (probe) DestroyImmediate(probe);
    if (!mesh) Log::Error("{}: ConeCollider: the template {} holds no mesh", ObjectPath(owner), kTemplatePath);
    return mesh;
}
}  // namespace

void ConeCollider::Awake() {
    std::shared_ptr<Mesh> cone = TemplateCone(this);
    if (!cone) return;
    std::vector<Vector3> vertices = cone->vertices();
    const std::vector<uint32_t> triangles = cone->GetIndices();

    if (m_angle < kMinAngle || m_angle > kMaxAngle) {
        Log::Warning("{}: ConeCollider: m_angle {} is outside {}..{} degrees; clamped", ObjectPath(this), m_angle,
                     kMinAngle, kMaxAngle);
        m_angle = std::clamp(m_angle, kMinAngle, kMaxAngle);
    }

    // Worked out axis-aligned: with the world rotation cleared, forward is world forward.
    Transform* tf = transform();
    const Quaternion rotation = tf->rotation();
    tf->SetRotation(Quaternion::identity());
    const Vector3 forward = tf->forward();
    const float t = std::tan(m_angle * Mathf::Deg2Rad);
    const float d = m_distance;

    // Counts the rim vertices since the last apex: at 0 and 1 the vertex is moved, at 2 it is
    // skipped. Vertices after the first 36 are all moved.
    int c = 0;
    for (size_t j = 0; j < vertices.size(); ++j) {
        if (j < kSideVertices && c == 2) {
            c = 0;  // a side triangle's apex stays at the origin
            continue;
        }
        // The rim lands d along the axis and d * t out from it: at length 2, 45 degrees gives a
        // radius of 2 and 30 degrees about 1.15.
        vertices[j] = forward * d + NormalisedOrZero(vertices[j] - forward) * (d * t);
        ++c;
    }

    m_mesh = std::make_shared<Mesh>();
    m_mesh->name = "ConeCollider";
    m_mesh->SetVertices(vertices);
    m_mesh->SetTriangles(triangles, 0);
    auto* collider = gameObject()->AddComponent<MeshCollider>();
    // The move gives the local list away, so m_mesh has to be filled before this.
    collider->SetMesh(std::move(vertices), std::vector<int>(triangles.begin(), triangles.end()));
    collider->SetConvex(true);
    collider->SetIsTrigger(m_isTrigger);
    m_mesh->RecalculateBounds();
    m_mesh->RecalculateNormals();
    tf->SetRotation(rotation);

    if (!m_isFixScale) return;
    Vector3 parents = Vector3::one();
    for (Transform* p = tf->parent(); p; p = p->parent()) parents = Vector3::Scale(parents, p->localScale());
    if (parents.x == 0.0f || parents.y == 0.0f || parents.z == 0.0f) {
        Log::Warning("{}: ConeCollider: a parent is scaled to zero; the scale is left as it is", ObjectPath(this));
        return;
    }
    // Parents scaled 2 and 3 multiply to 6, so the local scale becomes 1/6. It replaces the
    // object's own scale.
    tf->SetLocalScale(Vector3(1.0f / parents.x, 1.0f / parents.y, 1.0f / parents.z));
}
