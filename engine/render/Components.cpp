// Cameras, virtual cameras, lights, mesh filters and renderers, particle systems and the
// scene lighting settings: their fields, their math and their registration with the
// renderer.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "Camera.h"
#include "Light.h"
#include "MeshRenderer.h"
#include "ParticleSystem.h"
#include "RenderSystem.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/scene/World.h"

namespace exposure {

namespace {
// Returns null when no world is current, so the enable and disable hooks test the result before
// they register or unregister a component.
RenderSystem* System() {
    World* w = World::Current();
    return w ? &w->GetSubsystem<RenderSystem>() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Camera

EXPOSURE_REGISTER(Camera)
void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depth", &Camera::depth);
}

void Camera::OnEnable() {
    if (auto* s = System()) s->Add(this);
}
void Camera::OnDisable() {
    if (auto* s = System()) s->Remove(this);
}

// The result follows the order of the renderer's camera list, not `depth`. Empty slots in that
// list are skipped, and a missing world or renderer gives nullptr, so callers must test the
// result.
Camera* Camera::main() {
    World* w = World::Current();
    if (!w) return nullptr;
    RenderSystem* s = w->FindSubsystem<RenderSystem>();
    if (!s) return nullptr;
    for (Camera* c : s->cameras())
        if (c && c->CompareTag("MainCamera")) return c;
    return nullptr;
}

// Width and height are held at 1 or more because aspect() and the screen conversions divide by
// them. A screen of 800 by 0 gives an aspect of 800 instead of a division by zero.
int Camera::pixelWidth() const { return std::max(1, Screen::width); }
int Camera::pixelHeight() const { return std::max(1, Screen::height); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

// The inverse of the camera's pose. The scale is fixed at one, so a scaled transform neither
// stretches the view nor changes the distances that WorldToViewportPoint returns in z.
Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

// The returned z is the view-space distance, not the projected depth, which lets
// ScreenToWorldPoint take the result back unchanged. A negative z means the point is behind the
// camera, and x and y do not tell that on their own.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix() * Vector4(view, 1.0f);
    float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    // Maps -1..1 to 0..1: a point on the view axis has clip.x / w = 0 and lands at 0.5, the middle
    // of the screen.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

// Only x and y of the viewport point matter; its z is ignored.
Ray Camera::ViewportPointToRay(Vector3 vp) const {
    // Through the point on the near plane, from the eye.
    float tanY = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    // The forward part is exactly 1, so `dir * nearClipPlane` ends on the near plane for the
    // corners as well as the centre; normalising first would fall short of it off-centre. With a
    // 90 degree field of view, aspect 2 and viewport (1, 0.5), this is (2, 0, 1), and a near plane
    // of 0.3 puts the ray's origin at (0.6, 0, 0.3) from the eye before rotation.
    Vector3 dirView((vp.x * 2.0f - 1.0f) * tanY * aspect(), (vp.y * 2.0f - 1.0f) * tanY, 1.0f);
    Vector3 dir = transform()->rotation() * dirView;
    Vector3 eye = transform()->position();
    return Ray(eye + dir * nearClipPlane, dir);
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    return ViewportPointToRay({s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), 0});
}

// Undoes WorldToScreenPoint. s.z is measured along the view axis, not along the slanted ray, and 0
// gives the eye itself. On a 200 by 100 screen with a 90 degree field of view, (200, 50, 5) gives
// vx = 1, vy = 0 and the view-space point (10, 0, 5).
Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    float tanY = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    float vx = s.x / static_cast<float>(pixelWidth()) * 2.0f - 1.0f;
    float vy = s.y / static_cast<float>(pixelHeight()) * 2.0f - 1.0f;
    Vector3 view(vx * tanY * aspect() * s.z, vy * tanY * s.z, s.z);
    return transform()->position() + transform()->rotation() * view;
}

std::array<Plane, 6> Camera::CalculateFrustumPlanes() const {
    // Built from the pose rather than extracted from the matrix, so a point exactly on the
    // near or far plane tests as inside without rounding noise.
    Vector3 eye = transform()->position();
    Quaternion q = transform()->rotation();
    Vector3 f = q * Vector3::forward(), r = q * Vector3::right(), u = q * Vector3::up();
    float tanY = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f), tanX = tanY * aspect();
    // Inward normals of the side planes, all through the eye.
    Vector3 left = (r + f * tanX).normalized();
    // The right edge of the view runs along f + r * tanX. Its dot product with f * tanX - r is
    // tanX - tanX = 0, so the edge lies in the plane, while f itself gives a positive value and
    // counts as inside. The other side normals follow the same pattern.
    Vector3 right = (f * tanX - r).normalized();
    Vector3 bottom = (u + f * tanY).normalized();
    Vector3 top = (f * tanY - u).normalized();
    std::array<Plane, 6> p;
    // A point is inside when its dot product with the normal plus the plane's distance is not
    // negative. Subtracting the eye's own dot product makes that sum zero at the eye, which all
    // four side planes share.
    p[0] = Plane(left, -Vector3::Dot(left, eye));
    p[1] = Plane(right, -Vector3::Dot(right, eye));
    p[2] = Plane(bottom, -Vector3::Dot(bottom, eye));
    p[3] = Plane(top, -Vector3::Dot(top, eye));
    // Near and far use opposite normals, so their offsets have opposite signs. With the eye at the
    // origin, a point 5 units ahead gives 5 - near on this plane and far - 5 on the next; both
    // must be zero or more.
    p[4] = Plane(f, -(Vector3::Dot(f, eye) + nearClipPlane));
    p[5] = Plane(-f, Vector3::Dot(f, eye) + farClipPlane);
    return p;
}

// ---------------------------------------------------------------------------------------
// Virtual camera

EXPOSURE_REGISTER(VirtualCamera)
void VirtualCamera::Reflect(TypeBuilder<VirtualCamera>& t) {
    t.Field("priority", &VirtualCamera::priority)
        .Field("fieldOfView", &VirtualCamera::fieldOfView)
        .Field("dutch", &VirtualCamera::dutch)
        .Field("lookAt", &VirtualCamera::lookAt);
}

void VirtualCamera::OnEnable() {
    if (auto* s = System()) {
        // A fresh number is taken at each enable, before registration, so switching a virtual
        // camera off and on makes it the most recent one when priorities tie.
        _activation = s->NextActivation();
        s->Add(this);
    }
}
void VirtualCamera::OnDisable() {
    if (auto* s = System()) s->Remove(this);
}

// Asks the renderer to choose again on each call instead of storing a flag, so the answer follows
// changes of priority at once. Without a world or renderer no virtual camera is live.
bool VirtualCamera::IsLive() const {
    RenderSystem* s = World::Current() ? World::Current()->FindSubsystem<RenderSystem>() : nullptr;
    return s && s->ChooseVirtualCamera() == this;
}

Quaternion VirtualCamera::ViewRotation() const {
    Quaternion base = transform()->rotation();
    if (Transform* t = lookAt.get()) {
        Vector3 d = t->position() - transform()->position();
        // A target closer than 0.0001 units (squared, 1e-8) gives no usable direction, so the
        // transform's own rotation stands. Passing the transform's up vector rather than the
        // world's keeps its tilt while aiming.
        if (d.sqrMagnitude() > 1e-8f) base = Quaternion::LookRotation(d, transform()->up());
    }
    // Multiplying on the right applies the roll in the camera's own frame, about the direction it
    // already faces. On the left it would turn the view about the world's z axis.
    return base * Quaternion::Euler(0, 0, dutch);
}

// ---------------------------------------------------------------------------------------
// Lights and scene lighting

EXPOSURE_REGISTER(Light)
void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("lightType", &Light::type)  // "type" names the component in scene files
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle)
        .Field("innerSpotAngle", &Light::innerSpotAngle)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("cullingMask", &Light::cullingMask);
}

void Light::OnEnable() {
    if (auto* s = System()) s->Add(this);
}
void Light::OnDisable() {
    if (auto* s = System()) s->Remove(this);
}

// These values repeat the initialisers in the class, so change both together. The settings are
// static and outlive a scene; as Apply keeps the current value of an absent key, defaults return
// only through this call.
void RenderSettings::Reset() {
    ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
    fog = false;
    fogColor = Color(0.5f, 0.5f, 0.5f, 1);
    fogDensity = 0.01f;
    fogMode = FogMode::Exponential;
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
}

// All or nothing: the values are parsed into locals and stored only at the end. A record with a
// good "fog" and a bad "fogMode" returns false and leaves the fog switch as it was.
bool RenderSettings::Apply(const std::string& text, std::string& error) {
    nlohmann::json j;
    if (!JsonReader::TryParse(text, "scene settings", j, error)) return false;
    if (j.is_discarded() || !j.is_object()) {
        error = "scene settings are not a JSON object";
        return false;
    }
    // True means "no error", not "key found": for an absent key `out` keeps the value it came
    // with, which is the current setting.
    auto color = [&](const char* key, Color& out) {
        if (!j.contains(key)) return true;
        const auto& v = j[key];
        if (!v.is_array() || v.size() < 3 || v.size() > 4) {
            error = std::string("settings.") + key + " must be [r, g, b] or [r, g, b, a]";
            return false;
        }
        // Alpha starts at 1, so a three-number colour is opaque.
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) {
                error = std::string("settings.") + key + " must hold numbers";
                return false;
            }
            c[i] = v[i].get<float>();
        }
        out = Color(c[0], c[1], c[2], c[3]);
        return true;
    };
    // Same contract as the colour helper. JSON integers count as numbers, so 300 is as good as
    // 300.0.
    auto number = [&](const char* key, float& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_number()) {
            error = std::string("settings.") + key + " must be a number";
            return false;
        }
        out = j[key].get<float>();
        return true;
    };
    // Validate everything before changing anything.
    Color amb = ambientLight, fc = fogColor;
    float fd = fogDensity, fs = fogStartDistance, fe = fogEndDistance;
    bool f = fog;
    FogMode mode = fogMode;
    if (!color("ambientLight", amb) || !color("fogColor", fc) || !number("fogDensity", fd) ||
        !number("fogStartDistance", fs) || !number("fogEndDistance", fe))
        return false;
    if (j.contains("fog")) {
        if (!j["fog"].is_boolean()) {
            error = "settings.fog must be true or false";
            return false;
        }
        f = j["fog"].get<bool>();
    }
    if (j.contains("fogMode")) {
        std::string m = j["fogMode"].is_string() ? j["fogMode"].get<std::string>() : "";
        // Names are matched exactly, including case: "linear" is an error rather than a quiet
        // fallback to the current mode.
        if (m == "Linear") mode = FogMode::Linear;
        else if (m == "Exponential") mode = FogMode::Exponential;
        else if (m == "ExponentialSquared") mode = FogMode::ExponentialSquared;
        else {
            error = "settings.fogMode must be Linear, Exponential or ExponentialSquared";
            return false;
        }
    }
    // Nothing below can fail, so readers never see half of a record.
    ambientLight = amb;
    fogColor = fc;
    fogDensity = fd;
    fogStartDistance = fs;
    fogEndDistance = fe;
    fog = f;
    fogMode = mode;
    return true;
}

// ---------------------------------------------------------------------------------------
// Mesh filter and renderer

EXPOSURE_REGISTER(MeshFilter)
void MeshFilter::Reflect(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::sharedMesh); }

// Gives this filter a private copy on the first call, so edits through the pointer do not reach
// other filters that share the asset. Code that only reads should use `sharedMesh`, as
// MeshRenderer::bounds() does, to avoid the copy. The filter keeps ownership of the returned mesh.
Mesh* MeshFilter::mesh() {
    if (!sharedMesh) return nullptr;
    if (!_ownsMesh) {
        auto copy = std::make_shared<Mesh>();
        copy->name = sharedMesh->name + " Instance";
        // The index format is set before any triangles are copied, so that indices above 65535
        // have room. Vertices and the submesh count also come first, because the triangles refer
        // to both.
        if (sharedMesh->indexFormat() == IndexFormat::UInt32) copy->SetIndexFormat(IndexFormat::UInt32);
        copy->SetVertices(sharedMesh->vertices());
        copy->SetNormals(sharedMesh->normals());
        copy->SetUVs(sharedMesh->uv());
        copy->SetColors(sharedMesh->colors());
        copy->SetSubMeshCount(sharedMesh->subMeshCount());
        for (int i = 0; i < sharedMesh->subMeshCount(); ++i) copy->SetTriangles(sharedMesh->GetTriangles(i), i);
        sharedMesh = std::move(copy);
        _ownsMesh = true;
    }
    return sharedMesh.get();
}

EXPOSURE_REGISTER(MeshRenderer)
void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("materials", &MeshRenderer::sharedMaterials)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

// Only the first slot becomes private: with three materials, the second and third stay shared. An
// empty list or a null first slot is filled with a copy of the default material, so the result is
// not null and the default itself is left alone.
Material* MeshRenderer::material() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(Material::Default());
    if (!_ownsMaterial) {
        auto copy = std::make_shared<Material>(sharedMaterials[0] ? *sharedMaterials[0] : *Material::Default());
        copy->name += " (Instance)";
        sharedMaterials[0] = std::move(copy);
        _ownsMaterial = true;
    }
    return sharedMaterials[0].get();
}

MeshFilter* MeshRenderer::filter() const {
    // A found filter is kept for later calls. While there is none the lookup is repeated, so a
    // filter added after the renderer is still picked up.
    if (!_filter) _filter = GetComponent<MeshFilter>();
    return _filter;
}

// The world box is rebuilt only when one of three stamps differs: the transform's change count for
// movement, the mesh id for a swapped mesh, the mesh version for an edit in place. Dropping one
// would leave a stale box after that kind of change.
Bounds MeshRenderer::bounds() const {
    MeshFilter* f = filter();
    const Mesh* m = f ? f->sharedMesh.get() : nullptr;
    // Without a mesh the result is a box of no size at the object's position, and the cache is
    // left untouched.
    if (!m) return Bounds(transform()->position(), Vector3::zero());
    uint64_t change = transform()->changeCount();
    if (change != _boundsChange || m->id() != _boundsMesh || m->version() != _boundsMeshVersion) {
        _bounds = m->bounds().Transformed(transform()->localToWorldMatrix());
        _boundsChange = change;
        _boundsMesh = m->id();
        _boundsMeshVersion = m->version();
    }
    return _bounds;
}

void MeshRenderer::OnEnable() {
    if (auto* s = System()) s->Add(this);
}
void MeshRenderer::OnDisable() {
    if (auto* s = System()) s->Remove(this);
}

// ---------------------------------------------------------------------------------------
// Particle systems

void ParticleBurst::Reflect(TypeBuilder<ParticleBurst>& t) {
    t.Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count);
}

EXPOSURE_REGISTER(ParticleSystem)
void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("endSizeMultiplier", &ParticleSystem::endSizeMultiplier)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("blend", &ParticleSystem::blend);
}

void ParticleSystem::Awake() {
    // Each system has its own generator: particles never consume the game's random sequence.
    _rng.seed(static_cast<uint32_t>(GetInstanceID() * 2654435761u + 1));
}

void ParticleSystem::OnEnable() {
    if (auto* s = System()) s->Add(this);
    // playOnAwake acts on each enable, not just the first, since OnDisable has stopped and emptied
    // the system.
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // A hidden emitter loses its particles; showing it again starts afresh.
    Stop(true);
    if (auto* s = System()) s->Remove(this);
}

// There are three cases. A system that is already emitting is left alone. One that has stopped but
// still has live particles resumes on its old clock. One that has fully ended starts again from
// time zero.
void ParticleSystem::Play() {
    if (_playing && _emitting) return;
    if (!_playing) {
        _time = 0.0f;
        _emitAccumulator = 0.0f;
    }
    _playing = true;
    _emitting = true;
    // Room for the full limit is taken up front so that emission does not reallocate. A negative
    // limit is raised to 0 first, as it would turn into a huge size when cast.
    _particles.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    // Bursts at time 0 go out at once.
    for (const auto& b : bursts)
        if (b.time <= 0.0f) Emit(b.count);
}

// Without `clear`, live particles carry on, and Simulate ends the playing state when the last one
// dies. With it, the system ends at once.
void ParticleSystem::Stop(bool clear) {
    _emitting = false;
    if (clear) Clear();
    if (_particles.empty()) _playing = false;
}

// Touches neither the clock nor the flags, so an emitting system goes on producing new particles.
void ParticleSystem::Clear() { _particles.clear(); }

// Particles over the limit are dropped, not queued: with 95 alive, a limit of 100 and a count of
// 10, five are born. A zero or negative count does nothing.
void ParticleSystem::Emit(int count) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const Matrix4x4& m = transform()->localToWorldMatrix();
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) {
        Vector3 pos, dir;
        if (shape == ParticleShape::Sphere) {
            // Uniform direction, radius weighted for an even fill.
            float z = u(_rng) * 2.0f - 1.0f, a = u(_rng) * 2.0f * Mathf::PI;
            // An even z together with an even angle spreads directions evenly over the sphere,
            // without crowding at the poles. The max() guards the root against a slightly negative
            // value from rounding.
            float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = Vector3(r * std::cos(a), r * std::sin(a), z);
            // Volume grows with the cube of the radius, hence the cube root: a draw of 0.125 gives
            // half the radius, so an eighth of the particles fall in the inner half, which holds
            // an eighth of the volume.
            pos = dir * (shapeRadius * std::cbrt(u(_rng)));
        } else {
            // Area grows with the square of the radius, so the square root fills the disc evenly:
            // a draw of 0.25 lands at half the radius.
            float a = u(_rng) * 2.0f * Mathf::PI, rr = std::sqrt(u(_rng));
            Vector3 disc(std::cos(a) * rr, std::sin(a) * rr, 0.0f);
            pos = disc * shapeRadius;
            // The lean grows with distance from the axis: the centre goes straight ahead and the
            // rim leaves at shapeAngle. At 45 degrees, a particle halfway out leans about 26.6
            // degrees. The clamp stops short of 90, where the tangent blows up.
            float spread = std::tan(Mathf::Clamp(shapeAngle, 0.0f, 89.0f) * Mathf::Deg2Rad);
            dir = (Vector3::forward() + disc * spread).normalized();
        }
        Particle p;
        if (simulationSpace == SimulationSpace::World) {
            p.position = m.MultiplyPoint3x4(pos);
            // World-space particles take the emitter's pose at birth and do not follow it later.
            // The direction is normalised again after the transform, so a scaled emitter does not
            // change the launch speed.
            p.velocity = m.MultiplyVector(dir).normalized() * startSpeed;
        } else {
            p.position = pos;
            p.velocity = dir * startSpeed;
        }
        p.age = 0.0f;
        // The floor gives a particle a short life even when startLifetime is zero or negative.
        p.lifetime = std::max(0.01f, startLifetime);
        _particles.push_back(p);
    }
}

// Existing particles are aged and moved before new ones are emitted, so a newborn is not aged in
// the step that creates it. Nothing happens while stopped or for a step that is not positive.
void ParticleSystem::Simulate(float dt) {
    if (!_playing || dt <= 0.0f) return;
    // Age and move.
    Vector3 g = Vector3(0, -9.81f, 0) * gravityModifier;
    // Local particles are stored in the emitter's frame, so gravity is turned into that frame;
    // otherwise a tilted emitter would make them fall sideways.
    if (simulationSpace == SimulationSpace::Local) g = transform()->InverseTransformDirection(g);
    // Survivors are packed towards the front in their old order. `w` never passes `i`, so no
    // particle is overwritten before it is read.
    size_t w = 0;
    for (size_t i = 0; i < _particles.size(); ++i) {
        Particle p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        // Velocity is updated before position, so the new speed already counts in this step;
        // swapping the two lines changes the paths.
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        _particles[w++] = p;
    }
    _particles.resize(w);
    if (_emitting) {
        float before = _time;
        _time += dt;
        // The fraction left over is carried to the next step, so low rates still emit. At 10 per
        // second and steps of 0.016, each adds 0.16; the seventh reaches 1.12, emits one and keeps
        // 0.12.
        _emitAccumulator += rateOverTime * dt;
        int n = static_cast<int>(_emitAccumulator);
        _emitAccumulator -= static_cast<float>(n);
        Emit(n);
        // The floor keeps the division by `d` valid and makes the burst loop below advance even
        // when the duration is zero.
        float d = std::max(0.01f, duration);
        for (const auto& b : bursts) {
            // Every cycle's burst time that this step passed.
            float cycle = std::floor(before / d) * d;
            for (float at = cycle + b.time; at <= _time; at += d) {
                // A burst fires when its time falls after `before` and up to `_time`, so
                // neighbouring steps do not fire it twice. With a duration of 5 and a burst at 1,
                // a step from 10.9 to 11.1 has cycle = 10 and fires at 11. Time 0 is left out
                // because Play() has already sent it; a looping system sends that burst again at
                // 5.
                if (at > before && at > 0.0f) Emit(b.count);
                if (!looping) break;
            }
        }
        // Tested after the bursts, so those due in the final step still go out. Playing lasts
        // until the remaining particles die.
        if (!looping && _time >= d) _emitting = false;
    }
    if (!_emitting && _particles.empty()) _playing = false;
}

// Local particles go through the emitter's current transform, so they move along with it.
Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    return simulationSpace == SimulationSpace::World ? p.position : transform()->TransformPoint(p.position);
}

Bounds ParticleSystem::WorldBounds() const {
    if (_particles.empty()) return Bounds(transform()->position(), Vector3::zero());
    // The box starts at a real particle rather than at the emitter, which world-space particles
    // may have left far behind.
    Bounds b(WorldPosition(_particles[0]), Vector3::zero());
    for (const auto& p : _particles) b.Encapsulate(WorldPosition(p));
    // The margin takes the larger of the start and end sizes: a start of 0.5 with a multiplier of
    // 2 adds 1 on each side, while a multiplier below 1 still leaves the start size.
    float s = startSize * std::max(1.0f, endSizeMultiplier);
    b.extents += Vector3(s, s, s);
    return b;
}

}  // namespace exposure

// ---------------------------------------------------------------------------------------
// Mesh assets: "Primitives/Cube" (Sphere, Capsule, Cylinder, Plane, Quad, Cone) and
// "Meshes/Name" = content/meshes/Name.json:
//   { "vertices": [[x, y, z], ...], "normals": [...], "uv": [[u, v], ...],
//     "subMeshes": [[i0, i1, i2, ...], ...] }      (normals are computed when missing)

#include <fstream>
#include <sstream>

#include "engine/scene/SceneLoader.h"

namespace exposure {
namespace {
// Returns either a fully checked mesh or null with `error` set; a half-filled mesh is not handed
// out.
std::shared_ptr<Mesh> LoadMeshFile(const std::string& path, std::string& error) {
    auto file = Resources::Locate(path, ".json");
    if (file.empty()) {
        error = "no mesh '" + path + "'";
        return nullptr;
    }
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j;
    if (!JsonReader::TryParse(ss.str(), file.string(), j, error)) return nullptr;
    auto fail = [&](const std::string& what) -> std::shared_ptr<Mesh> {
        error = file.string() + ": " + what;
        return nullptr;
    };
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    if (!j.contains("vertices") || !j["vertices"].is_array()) return fail("'vertices' must be an array");
    auto mesh = std::make_shared<Mesh>();
    mesh->name = path;
    // The caller must first check that the key exists and holds an array. On a bad entry it
    // returns false with `out` partly filled, and the load is abandoned.
    auto vec3s = [&](const char* key, std::vector<Vector3>& out) {
        for (const auto& v : j[key]) {
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                return false;
            out.emplace_back(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        }
        return true;
    };
    std::vector<Vector3> verts, normals;
    if (!vec3s("vertices", verts)) return fail("'vertices' must hold [x, y, z] triples");
    // Must come before the move below, which empties `verts`, and before the triangles are set, so
    // that large meshes have wide indices in time.
    if (verts.size() > 65535) mesh->SetIndexFormat(IndexFormat::UInt32);
    mesh->SetVertices(std::move(verts));
    if (j.contains("normals")) {
        // The count is compared with the vertices already stored in the mesh, so this has to
        // follow SetVertices.
        if (!j["normals"].is_array() || !vec3s("normals", normals) || normals.size() != static_cast<size_t>(mesh->vertexCount()))
            return fail("'normals' must hold one [x, y, z] per vertex");
        mesh->SetNormals(std::move(normals));
    }
    if (j.contains("uv")) {
        std::vector<Vector2> uv;
        if (!j["uv"].is_array()) return fail("'uv' must be an array");
        for (const auto& v : j["uv"]) {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return fail("'uv' must hold [u, v] pairs");
            uv.emplace_back(v[0].get<float>(), v[1].get<float>());
        }
        if (uv.size() != static_cast<size_t>(mesh->vertexCount())) return fail("'uv' must hold one pair per vertex");
        mesh->SetUVs(std::move(uv));
    }
    if (!j.contains("subMeshes") || !j["subMeshes"].is_array()) return fail("'subMeshes' must be an array of index lists");
    // The submeshes must exist before the loop assigns triangles to them by number.
    mesh->SetSubMeshCount(static_cast<int>(j["subMeshes"].size()));
    for (size_t s = 0; s < j["subMeshes"].size(); ++s) {
        std::vector<uint32_t> idx;
        const auto& list = j["subMeshes"][s];
        if (!list.is_array()) return fail("subMeshes[" + std::to_string(s) + "] must be an index list");
        for (const auto& i : list) {
            // Fractions and negative values are refused before the cast, which would turn -1 into
            // a very large unsigned index. The upper limit is left to SetTriangles, which knows
            // the vertex count.
            if (!i.is_number_integer() || i.get<int64_t>() < 0) return fail("subMeshes[" + std::to_string(s) + "] holds a bad index");
            idx.push_back(static_cast<uint32_t>(i.get<int64_t>()));
        }
        if (!mesh->SetTriangles(std::move(idx), static_cast<int>(s)))
            return fail("subMeshes[" + std::to_string(s) + "] must be whole triangles of existing vertices");
    }
    // Runs last because computing normals needs both the vertices and the triangles.
    if (mesh->normals().empty()) mesh->RecalculateNormals();
    return mesh;
}

// The loader is registered as a side effect of initialising this constant, before any code asks
// for a mesh through it; the value itself is not read here.
[[maybe_unused]] const bool g_meshLoader = Assets::RegisterLoader<Mesh>(
    [](const std::string& path, std::string& error) -> std::shared_ptr<Mesh> {
        static const std::pair<const char*, PrimitiveType> prims[] = {
            {"Cube", PrimitiveType::Cube},         {"Sphere", PrimitiveType::Sphere}, {"Capsule", PrimitiveType::Capsule},
            {"Cylinder", PrimitiveType::Cylinder}, {"Plane", PrimitiveType::Plane},   {"Quad", PrimitiveType::Quad},
            {"Cone", PrimitiveType::Cone}};
        const std::string prefix = "Primitives/";
        // A path with this prefix is settled here: an unknown or differently cased name is an
        // error and does not fall through to a file. Paths shorter than the prefix simply fail to
        // match.
        if (path.compare(0, prefix.size(), prefix) == 0) {
            std::string n = path.substr(prefix.size());
            for (const auto& [name, type] : prims)
                if (n == name) return Mesh::CreatePrimitive(type);
            error = "no primitive '" + n + "' (Cube, Sphere, Capsule, Cylinder, Plane, Quad, Cone)";
            return nullptr;
        }
        return LoadMeshFile(path, error);
    });
}  // namespace
}  // namespace exposure
