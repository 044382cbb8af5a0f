/*
 * Joins scene components to the physics world. Colliders, character controllers and rigid bodies
 * register with the current PhysicsSystem when enabled and drop out when disabled or destroyed,
 * and a non-null proxy is the test for being in the world. With a proxy, calls go to its system or
 * its Bullet body; without one, they fall back on the component's own fields and transform.
 * Setters store the value first and notify the system second, so the system reads the new state.
 * Shapes can also be written out as world-space triangles, with mesh data coming from code or from
 * JSON.
 */
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

#include "CharacterController.h"
#include "Collider.h"
#include "BulletMath.h"
#include "PhysicsSystem.h"
#include "Rigidbody.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace exposure {

using physics_detail::FromBt;

EXPOSURE_REGISTER(BoxCollider)
EXPOSURE_REGISTER(SphereCollider)
EXPOSURE_REGISTER(CapsuleCollider)
EXPOSURE_REGISTER(MeshCollider)

namespace {

// Collision meshes as JSON assets: { "vertices": [[x, y, z], ...], "indices": [...] }.
std::shared_ptr<CollisionMesh> LoadCollisionMesh(const std::string& path, std::string& error) {
    // Failure is reported by a null return plus text in `error`, never by an exception from the
    // parsing below.
    auto file = Resources::Locate(path, ".json");
    if (file.empty()) {
        error = "no collision mesh '" + path + "'";
        return nullptr;
    }
    std::ifstream in(file);
    // at() throws on a missing key and get() on a wrong type, so those land in the same catch as
    // the explicit checks, and a half-filled mesh is dropped.
    try {
        auto j = JsonReader::Parse(in);
        auto mesh = std::make_shared<CollisionMesh>();
        for (const auto& v : j.at("vertices")) {
            if (!v.is_array() || v.size() != 3) throw std::runtime_error("a vertex must be [x, y, z]");
            mesh->vertices.push_back({v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
        }
        const auto& idx = j.at("indices");
        // An empty index list passes, since 0 % 3 is 0, and gives a mesh without triangles.
        if (idx.size() % 3 != 0) throw std::runtime_error("indices must come in threes");
        for (const auto& i : idx) {
            int k = i.get<int>();
            // With 4 vertices the valid indices are 0 to 3, so 4 is refused. The sign is tested
            // first because a negative int cast to size_t would become a huge number.
            if (k < 0 || static_cast<size_t>(k) >= mesh->vertices.size())
                throw std::runtime_error("index " + std::to_string(k) + " out of range");
            mesh->indices.push_back(k);
        }
        return mesh;
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what();
        return nullptr;
    }
}
// The variable exists only so that its initializer registers the loader during static
// initialization.
[[maybe_unused]] const bool collisionMeshLoader = Assets::RegisterLoader<CollisionMesh>(LoadCollisionMesh);

void AddBox(const Matrix4x4& m, Vector3 center, Vector3 size, std::vector<Vector3>& v, std::vector<int>& idx) {
    // Output is appended, so indices must start after the vertices already in `v`.
    int base = static_cast<int>(v.size());
    Vector3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: bit 0 is +x, bit 1 is +y, bit 2 is +z. Corner 5 (binary
        // 101) is therefore (+x, -y, +z). The face table below depends on this numbering.
        Vector3 c(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        v.push_back(m.MultiplyPoint3x4(center + c));
    }
    // Two triangles for each side. For {0, 2, 1}, the cross product of the edges 0-2 and 0-1
    // points to -z, out of the box, and the other rows keep the same winding.
    static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces)
        for (int k : f) idx.push_back(base + k);
}

// A coarse sphere (or capsule, stretched along `axis` by `half`) as triangles.
void AddRound(const Matrix4x4& m, Vector3 center, float r, int axis, float half, std::vector<Vector3>& v,
              std::vector<int>& idx) {
    // Seven rows of 8 vertices make 56. Both poles are stored 8 times over, which lets one index
    // formula serve all rows, at the price of zero-area triangles at the tips.
    const int rings = 6, segs = 8;
    int base = static_cast<int>(v.size());
    for (int i = 0; i <= rings; ++i) {
        float phi = Mathf::PI * static_cast<float>(i) / rings;
        float y = std::cos(phi), s = std::sin(phi);
        for (int j = 0; j < segs; ++j) {
            float th = 2 * Mathf::PI * static_cast<float>(j) / segs;
            Vector3 p(s * std::cos(th) * r, y * r, s * std::sin(th) * r);
            // Moving the two halves apart by `half` stretches just the one band between them into
            // the capsule's straight part. With r 0.5 and half 0.5 the poles lie at +1 and -1.
            p.y += (y >= 0 ? half : -half);
            // The round is built along Y; swapping two coordinates lays it along X or Z.
            Vector3 q = axis == 1 ? p : (axis == 0 ? Vector3(p.y, p.x, p.z) : Vector3(p.x, p.z, p.y));
            v.push_back(m.MultiplyPoint3x4(center + q));
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segs; ++j) {
            // The modulo closes the ring. With base 0, i 1 and j 7: a is 15, b wraps to 8, c is 23
            // and d is 16.
            int a = base + i * segs + j, b = base + i * segs + (j + 1) % segs;
            int c = a + segs, d = b + segs;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
}

}  // namespace

// --- Collider -------------------------------------------------------------------------

Collider::Collider() = default;

// Covers a collider deleted while still registered. The derived part is already gone here, so
// nothing reached from this call may use shape() or another override.
Collider::~Collider() {
    if (_proxy) _proxy->system->Unregister(this);
}

void Collider::Reflect(TypeBuilder<Collider>& t) { t.Field("isTrigger", &Collider::_isTrigger); }

void Collider::SetIsTrigger(bool value) {
    if (_isTrigger == value) return;
    _isTrigger = value;
    MarkShapeDirty();
}

// Without a proxy there is no built shape to refresh, and the new value simply stays in the
// fields.
void Collider::MarkShapeDirty() {
    if (_proxy) _proxy->system->MarkDirty(this);
}

void Collider::OnEnable() {
    if (auto* s = PhysicsSystem::Current()) s->Register(this);
}

void Collider::OnDisable() {
    if (_proxy) _proxy->system->Unregister(this);
}

// The proxy's own system comes first, since it need not be the current one. With no system at all
// the result is a zero-size box at the transform's position, without the shape's center offset.
Bounds Collider::bounds() const {
    if (_proxy) return _proxy->system->BoundsOf(*this);
    if (auto* s = PhysicsSystem::Current()) return s->BoundsOf(*this);
    return Bounds(transform()->position(), Vector3());
}

Rigidbody* Collider::attachedRigidbody() const {
    // Once registered, the proxy's answer is final: a null attachedBody means static, and the
    // parents are not searched.
    if (_proxy) return _proxy->attachedBody ? _proxy->attachedBody->rb : nullptr;
    if (shape() == ColliderShape::Controller) return nullptr;
    // The search starts at the collider's own object and goes upwards, so the nearest body wins.
    for (GameObject* go = gameObject(); go; go = go->parentObject())
        if (auto* rb = go->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

int Collider::layer() const { return gameObject()->layer(); }

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Base<Collider>();
    t.Field("center", &BoxCollider::_center).Field("size", &BoxCollider::_size);
}

void BoxCollider::AppendWorldTriangles(std::vector<Vector3>& v, std::vector<int>& idx) const {
    AddBox(transform()->localToWorldMatrix(), _center, _size, v, idx);
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Base<Collider>();
    t.Field("center", &SphereCollider::_center).Field("radius", &SphereCollider::_radius);
}

void SphereCollider::AppendWorldTriangles(std::vector<Vector3>& v, std::vector<int>& idx) const {
    AddRound(transform()->localToWorldMatrix(), _center, _radius, 1, 0, v, idx);
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Base<Collider>();
    t.Field("center", &CapsuleCollider::_center)
        .Field("radius", &CapsuleCollider::_radius)
        .Field("height", &CapsuleCollider::_height)
        .Field("direction", &CapsuleCollider::_direction);
}

void CapsuleCollider::AppendWorldTriangles(std::vector<Vector3>& v, std::vector<int>& idx) const {
    // Height includes both caps. Height 2 and radius 0.5 give half 0.5; height 0.8 would give
    // -0.1, which is raised to 0 and leaves a sphere.
    float half = std::max(_height * 0.5f - _radius, 0.0f);
    AddRound(transform()->localToWorldMatrix(), _center, _radius, std::clamp(_direction, 0, 2), half, v, idx);
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    t.Base<Collider>();
    t.Field("convex", &MeshCollider::_convex);
    t.Field("mesh", &MeshCollider::_meshAsset);
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    auto m = std::make_shared<CollisionMesh>();
    m->vertices = std::move(vertices);
    m->indices = std::move(indices);
    SetMesh(std::shared_ptr<const CollisionMesh>(std::move(m)));
}

// Passing null removes the mesh set by code, after which mesh() falls back to the scene file's
// mesh if there is one.
void MeshCollider::SetMesh(std::shared_ptr<const CollisionMesh> mesh) {
    _mesh = std::move(mesh);
    MarkShapeDirty();
}

// Const, yet it fills the mutable _mesh on first use. The reference is to the member itself, so a
// later SetMesh changes what the holder sees; copy the pointer to keep a mesh alive.
const std::shared_ptr<const CollisionMesh>& MeshCollider::mesh() const {
    // A mesh named in the scene file counts until code sets one.
    if (!_mesh && _meshAsset) _mesh = _meshAsset;
    return _mesh;
}

void MeshCollider::AppendWorldTriangles(std::vector<Vector3>& v, std::vector<int>& idx) const {
    const auto& m = mesh();
    if (!m) return;
    const Matrix4x4& w = transform()->localToWorldMatrix();
    // Mesh indices count from 0, so they are shifted: with 10 vertices already in `v`, index 2
    // becomes 12.
    int base = static_cast<int>(v.size());
    for (const Vector3& p : m->vertices) v.push_back(w.MultiplyPoint3x4(p));
    if (_convex) {
        // The hull is what collides; a fan over the vertices is enough for bounds and drawing.
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
            idx.insert(idx.end(), {base + m->indices[i], base + m->indices[i + 1], base + m->indices[i + 2]});
        return;
    }
    const int nv = static_cast<int>(m->vertices.size());
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
        int a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
        // Meshes set from code have not been through the loader's range check, so a triangle with
        // a bad index is left out while the rest are kept.
        if (a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv) continue;
        idx.insert(idx.end(), {base + a, base + b, base + c});
    }
}

// This is the object holding the collider; the body may sit on one of its parents.
GameObject* Collision::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* Collision::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* ControllerColliderHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* ControllerColliderHit::transform() const { return collider ? collider->transform() : nullptr; }
Rigidbody* ControllerColliderHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// --- CharacterController --------------------------------------------------------------

EXPOSURE_REGISTER(CharacterController)

void CharacterController::Reflect(TypeBuilder<CharacterController>& t) {
    t.Field("height", &CharacterController::_height)
        .Field("radius", &CharacterController::_radius)
        .Field("center", &CharacterController::_center)
        .Field("skinWidth", &CharacterController::_skinWidth)
        .Field("stepOffset", &CharacterController::_stepOffset)
        .Field("slopeLimit", &CharacterController::_slopeLimit)
        .Field("minMoveDistance", &CharacterController::_minMoveDistance);
}

void CharacterController::OnEnable() {
    // MoveController allows a step up only if the previous move ended on ground, so the first Move
    // after enabling cannot climb a step.
    _grounded = false;
    _flags = 0;
    _velocity = Vector3();
    Collider::OnEnable();
}

uint32_t CharacterController::Move(Vector3 delta) {
    if (!isActiveAndEnabled() || !proxy()) {
        Log::Warning("{}: Move on a character controller that is not enabled", name());
        return CollisionFlagsNone;
    }
    // A move this short leaves flags, grounded state and velocity as the last real move set them.
    // If the minimum is 0, even a zero delta goes through, and its downward probe still looks for
    // ground.
    if (delta.magnitude() < _minMoveDistance) return _flags;
    // _grounded goes in as the last move's result, which decides whether stepping is allowed, and
    // comes out as the new one. Hit callbacks run inside this call, so they see the new _grounded
    // but still the old _flags.
    _flags = proxy()->system->MoveController(*this, delta, _grounded);
    return _flags;
}

void CharacterController::AppendWorldTriangles(std::vector<Vector3>& v, std::vector<int>& idx) const {
    // Only the position is used, without rotation or scale, because MoveController also sweeps an
    // upright capsule at position plus center. The skin width is not drawn.
    Matrix4x4 m = Matrix4x4::Translate(transform()->position());
    AddRound(m, _center, _radius, 1, std::max(_height * 0.5f - _radius, 0.0f), v, idx);
}

// --- Rigidbody ------------------------------------------------------------------------

EXPOSURE_REGISTER(Rigidbody)

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (_proxy) _proxy->system->Unregister(this);
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::_mass)
        .Field("drag", &Rigidbody::_drag)
        .Field("angularDrag", &Rigidbody::_angularDrag)
        .Field("useGravity", &Rigidbody::_useGravity)
        .Field("isKinematic", &Rigidbody::_isKinematic)
        .Field("freezeRotation", &Rigidbody::_freezeRotation);
}

void Rigidbody::OnEnable() {
    if (auto* s = PhysicsSystem::Current()) s->Register(this);
}

void Rigidbody::OnDisable() {
    if (_proxy) _proxy->system->Unregister(this);
}

void Rigidbody::Changed() {
    if (_proxy) _proxy->system->ApplyBodySettings(this);
}

void Rigidbody::SetMass(float m) { _mass = m; Changed(); }
void Rigidbody::SetDrag(float d) { _drag = d; Changed(); }
void Rigidbody::SetAngularDrag(float d) { _angularDrag = d; Changed(); }
void Rigidbody::SetUseGravity(bool g) { _useGravity = g; Changed(); }
void Rigidbody::SetFreezeRotation(bool f) { _freezeRotation = f; Changed(); }

void Rigidbody::SetIsKinematic(bool k) {
    if (_isKinematic == k) return;
    _isKinematic = k;
    // The live velocities are saved before Changed(), so the pending values are up to date when
    // the system applies the new mode.
    if (_proxy && _proxy->body) {
        _pendingVelocity = FromBt(_proxy->body->getLinearVelocity());
        _pendingAngularVelocity = FromBt(_proxy->body->getAngularVelocity());
    }
    Changed();
}

Vector3 Rigidbody::velocity() const {
    if (_proxy && _proxy->body) return physics_detail::FromBt(_proxy->body->getLinearVelocity());
    return _pendingVelocity;
}

void Rigidbody::SetVelocity(Vector3 v) {
    // Stored even when a body exists, so the pending value does not lag behind what code last set.
    _pendingVelocity = v;
    if (_proxy && _proxy->body) {
        _proxy->body->setLinearVelocity(physics_detail::ToBt(v));
        // Bullet does not wake a sleeping body when its velocity is set. A zero velocity is no
        // reason to wake it, so a resting body stays asleep.
        if (v.sqrMagnitude() > 0) _proxy->body->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (_proxy && _proxy->body) return physics_detail::FromBt(_proxy->body->getAngularVelocity());
    return _pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    _pendingAngularVelocity = w;
    if (_proxy && _proxy->body) {
        _proxy->body->setAngularVelocity(physics_detail::ToBt(w));
        if (w.sqrMagnitude() > 0) _proxy->body->activate(true);
    }
}

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    if (_isKinematic) return;
    // The floor keeps the division for Impulse finite when the mass is zero or negative.
    float m = std::max(_mass, 1e-4f);
    // Force and Acceleration only add to _pendingForce, while the other two change the velocity at
    // once. With mass 2, an Impulse of 10 adds 5 to the velocity, and an Acceleration of 5 adds a
    // force of 10.
    switch (mode) {
        case ForceMode::Force: _pendingForce += f; break;
        case ForceMode::Acceleration: _pendingForce += f * m; break;
        case ForceMode::Impulse: SetVelocity(velocity() + f / m); break;
        case ForceMode::VelocityChange: SetVelocity(velocity() + f); break;
    }
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    if (_isKinematic) return;
    btRigidBody* body = _proxy && _proxy->body ? _proxy->body.get() : nullptr;
    switch (mode) {
        case ForceMode::Force: _pendingTorque += t; break;
        case ForceMode::Acceleration: {
            // Angular acceleration: scale by the inertia about each principal axis.
            Vector3 inertia = body ? physics_detail::FromBt(body->getLocalInertia()) : Vector3::one() * _mass;
            // Without a body there is no inertia to read, so the mass stands in on each axis.
            _pendingTorque += Vector3::Scale(t, inertia);
            break;
        }
        case ForceMode::Impulse:
            if (body) {
                body->applyTorqueImpulse(physics_detail::ToBt(t));
                body->activate(true);
                // Bullet works out the change from the body's inertia, so the result is read back
                // to keep the pending value in step.
                _pendingAngularVelocity = physics_detail::FromBt(body->getAngularVelocity());
            } else {
                // With no inertia at hand, the mass is the divisor: mass 2 and an impulse of 4 add
                // 2.
                _pendingAngularVelocity += t / std::max(_mass, 1e-4f);
            }
            break;
        case ForceMode::VelocityChange: SetAngularVelocity(angularVelocity() + t); break;
    }
}

Vector3 Rigidbody::position() const {
    // The body's pose, which can differ from the transform's. MovePosition writes the transform,
    // so the new place shows here only once the body has taken it over.
    if (_proxy && _proxy->body) return physics_detail::FromBt(_proxy->body->getWorldTransform().getOrigin());
    return transform()->position();
}

Quaternion Rigidbody::rotation() const {
    if (_proxy && _proxy->body) return physics_detail::FromBt(_proxy->body->getWorldTransform().getRotation());
    return transform()->rotation();
}

void Rigidbody::MovePosition(Vector3 p) { transform()->SetPosition(p); }
void Rigidbody::MoveRotation(Quaternion q) { transform()->SetRotation(q); }

bool Rigidbody::IsSleeping() const {
    return _proxy && _proxy->body && _proxy->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (_proxy && _proxy->body) _proxy->body->activate(true);
}

void Rigidbody::Sleep() {
    // The velocities are cleared first, so a body put to sleep in motion does not carry on at its
    // old speed when woken. Kinematic bodies are left alone.
    if (_proxy && _proxy->body && !_isKinematic) {
        _proxy->body->setLinearVelocity(btVector3(0, 0, 0));
        _proxy->body->setAngularVelocity(btVector3(0, 0, 0));
        _proxy->body->setActivationState(ISLAND_SLEEPING);
    }
}

}  // namespace exposure
