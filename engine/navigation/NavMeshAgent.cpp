/*
 * Walks agents over the navmesh: component calls forward to the navigation service the agent
 * registered with, and the service plans with Detour, keeps the result in the agent's corridor and
 * advances it in OnNavigation. Two bookkeeping rules hold this together. Whatever changes the
 * corridor must clear cornersValid, since corners, remaining length and steering target are cached
 * until then. Whatever moves the transform here must store its change count in seenChange, or the
 * next step takes the move for an outside one and plans again.
 */
#include <cmath>

#include "NavigationSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace exposure {

EXPOSURE_REGISTER(NavMeshAgent)
EXPOSURE_REGISTER(NavMeshSource)

using namespace nav_detail;

namespace {
// Longest path, in polygons, that a corridor can hold; SetDestination copies a whole corridor into
// _polys, so that buffer must be at least as long.
constexpr int kCorridorPolys = 2048;
Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }
}  // namespace

// --- component ------------------------------------------------------------------------

NavMeshAgent::NavMeshAgent() : _state(std::make_unique<AgentState>()) { _state->corridor.init(kCorridorPolys); }

// Unregister writes to _state, so it has to run here, before the members are destroyed. After an
// earlier OnDisable _system is already null and nothing happens.
NavMeshAgent::~NavMeshAgent() {
    if (_system) _system->Unregister(this);
}

void NavMeshAgent::Reflect(TypeBuilder<NavMeshAgent>& t) {
    t.Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("autoBraking", &NavMeshAgent::autoBraking)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("baseOffset", &NavMeshAgent::baseOffset)
        .Field("areaMask", &NavMeshAgent::areaMask);
}

// Without a current service the agent stays unregistered: SetDestination then logs an error and
// Warp only moves the transform.
void NavMeshAgent::OnEnable() {
    if (auto* s = NavigationSystem::Current()) s->Register(this);
}

void NavMeshAgent::OnDisable() {
    if (_system) _system->Unregister(this);
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!_system) {
        Log::Error("{}: SetDestination on an agent that is not enabled", name());
        return false;
    }
    return _system->SetDestination(*this, target);
}

// The corners are found when first asked for after the corridor changed: an agent that
// re-plans every frame needs them once per frame, not after each plan and each step.
float NavMeshAgent::remainingDistance() const {
    if (!_state->hasPath) return 0.0f;
    // FindCorners refreshes the cached state behind the pointer, which is why a const getter can
    // call it.
    if (_system) _system->FindCorners(*this);
    return _state->remaining;
}
bool NavMeshAgent::hasPath() const { return _state->hasPath; }
Vector3 NavMeshAgent::steeringTarget() const {
    if (!_state->hasPath) return transform()->position();
    if (_system) _system->FindCorners(*this);
    return _state->steering;
}
bool NavMeshAgent::isOnNavMesh() const { return _system && _state->attached; }

// The path is kept, so clearing the flag lets the agent walk on, accelerating again from rest.
void NavMeshAgent::SetIsStopped(bool s) {
    _isStopped = s;
    if (s) {
        _speedNow = 0;
        _velocity = Vector3();
    }
}

bool NavMeshAgent::Warp(Vector3 position) {
    if (!_system) {
        transform()->SetPosition(position);
        return false;
    }
    return _system->Warp(*this, position);
}

// Drops the path but not the place on the navmesh: the corridor shrinks to the polygon the agent
// stands on, ready for the next SetDestination.
void NavMeshAgent::ResetPath() {
    _state->hasPath = false;
    _state->remaining = 0;
    _pathPending = false;
    _pathStatus = NavMeshPathStatus::PathInvalid;
    _state->cornersValid = false;
    if (_state->attached) _state->corridor.reset(_state->corridor.getFirstPoly(), _state->corridor.getPos());
}

// Searches into local buffers, leaving the cached corners alone. On an early return the path is
// empty and PathInvalid; otherwise it holds the agent's position and up to kMaxCorners corners.
void NavMeshAgent::GetPath(NavMeshPath& out) const {
    out.ClearCorners();
    if (!_system || !_state->hasPath || !_system->query()) return;
    float verts[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef polys[kMaxCorners];
    int n = _state->corridor.findCorners(verts, flags, polys, kMaxCorners, _system->query(),
                                         &_system->FilterFor(areaMask));
    out._corners.push_back(V(_state->corridor.getPos()));
    for (int i = 0; i < n; ++i) out._corners.push_back(V(&verts[i * 3]));
    out._status = _pathStatus;
}

void NavMeshSource::Reflect(TypeBuilder<NavMeshSource>& t) {
    t.Field("center", &NavMeshSource::center)
        .Field("size", &NavMeshSource::size)
        .Field("area", &NavMeshSource::area)
        .Field("useBox", &NavMeshSource::useBox);
}

void NavMeshSource::AppendTo(NavMeshBuildInput& input) const {
    const Matrix4x4& m = transform()->localToWorldMatrix();
    std::vector<Vector3> v;
    if (useBox) {
        Vector3 h = size * 0.5f;
        // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
        // 101) is therefore +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            v.push_back(m.MultiplyPoint3x4(center + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z)));
        // Two triangles per face, in the corner numbering above; the first six indices are the -z
        // face, corners 0 to 3.
        static const std::vector<int> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        input.AddTriangles(v, idx, area);
        return;
    }
    for (const Vector3& p : _vertices) v.push_back(m.MultiplyPoint3x4(p));
    input.AddTriangles(v, _indices, area);
}

// --- service side ---------------------------------------------------------------------

void NavigationSystem::Register(NavMeshAgent* a) {
    // An agent that already has a service is not listed twice.
    if (a->_system) return;
    a->_system = this;
    _agents.push_back(a);
    a->_speedNow = 0;
    a->_velocity = Vector3();
    a->_state->hasPath = false;
    a->_pathPending = false;
    // While a scene wakes, the navmesh still belongs to the part already awake (or to nothing):
    // the build at OnSceneLoaded places every agent.
    if (_nav && !world().sceneActivating() && !Attach(*a, a->transform()->position()))
        Log::Warning("{}: the agent is not close enough to the navmesh", a->name());
}

void NavigationSystem::Unregister(NavMeshAgent* a) {
    if (a->_system != this) return;
    std::erase(_agents, a);
    a->_system = nullptr;
    a->_state->attached = false;
    a->_state->hasPath = false;
    a->_state->remaining = 0;
    a->_state->cornersValid = false;
    a->_speedNow = 0;
    a->_velocity = Vector3();
    a->_pathPending = false;
}

// Puts the agent on the nearest polygon its mask allows. The old place and path are dropped first,
// so a failure leaves it off the navmesh without a path, its transform untouched.
bool NavigationSystem::Attach(NavMeshAgent& a, Vector3 position) {
    AgentState& st = *a._state;
    st.attached = false;
    st.hasPath = false;
    st.cornersValid = false;
    if (!_query) return false;
    // baseOffset is the transform's height above the navmesh, so it is taken off for the search
    // and added back when the object is placed.
    float p[3] = {position.x, position.y - a.baseOffset, position.z};
    // Half extents of the search box: the default radius 0.5 and height 2 reach 1 m sideways and 2
    // m up and down.
    float ext[3] = {std::max(a.radius * 2, 1.0f), std::max(a.height, 2.0f), std::max(a.radius * 2, 1.0f)};
    float out[3];
    dtPolyRef ref = 0;
    _query->findNearestPoly(p, ext, &FilterFor(a.areaMask), &ref, out);
    if (!ref) return false;
    st.corridor.reset(ref, out);
    st.attached = true;
    a.transform()->SetPosition(V(out) + Vector3(0, a.baseOffset, 0));
    st.seenChange = a.transform()->changeCount();
    return true;
}

// Off the navmesh the object is still moved, but stays detached; storing the change count keeps
// the next MoveAgent from treating this as a new move.
bool NavigationSystem::Warp(NavMeshAgent& a, Vector3 position) {
    a._speedNow = 0;
    a._velocity = Vector3();
    a._pathPending = false;
    a._pathStatus = NavMeshPathStatus::PathInvalid;
    if (!Attach(a, position)) {
        a.transform()->SetPosition(position);
        a._state->seenChange = a.transform()->changeCount();
        return false;
    }
    return true;
}

bool NavigationSystem::SetDestination(NavMeshAgent& a, Vector3 target) {
    AgentState& st = *a._state;
    a._destination = target;
    if (!_query) {
        a._pathPending = true;  // planned once a navmesh exists
        return false;
    }
    // If this fails while a plan is pending, the flag stays set and OnNavigation tries again next
    // frame.
    if (!st.attached && !Attach(a, a.transform()->position())) return false;
    const dtQueryFilter& filter = FilterFor(a.areaMask);
    float t[3] = {target.x, target.y, target.z};
    const float ext[3] = {2.0f, 4.0f, 2.0f};
    float end[3];
    dtPolyRef endRef = Snap(t, ext, a.areaMask, end);
    // A target with no polygon nearby leaves the current path and its status as they were.
    if (!endRef) {
        a._pathPending = false;
        return false;
    }
    int n = 0;
    // A search is skipped when the last complete plan still fits: same end polygon, same mask, and
    // both ends close to those planned. plannedFrom and plannedTo change only with a real search,
    // so small shifts add up against them instead of passing unnoticed.
    if (st.hasPath && a._pathStatus == NavMeshPathStatus::PathComplete && endRef == st.corridor.getLastPoly() &&
        st.plannedMask == a.areaMask && CloseToPlanned(st.plannedFrom, st.corridor.getPos()) &&
        CloseToPlanned(st.plannedTo, end)) {
        // The rest of the corridor still leads into the target's polygon.
        n = st.corridor.getPathCount();
        std::copy(st.corridor.getPath(), st.corridor.getPath() + n, _polys.begin());
    } else {
        _query->findPath(st.corridor.getFirstPoly(), endRef, st.corridor.getPos(), end, &filter, _polys.data(), &n,
                         static_cast<int>(_polys.size()));
        dtVcopy(st.plannedFrom, st.corridor.getPos());
        dtVcopy(st.plannedTo, end);
        st.plannedMask = a.areaMask;
    }
    if (n == 0) {
        a._pathPending = false;
        st.hasPath = false;
        a._pathStatus = NavMeshPathStatus::PathInvalid;
        return false;
    }
    // When the target can't be reached, findPath ends at the polygon nearest to it, so a last
    // polygon other than endRef means a partial path. The end point is then pulled onto that
    // polygon.
    bool partial = _polys[static_cast<size_t>(n - 1)] != endRef;
    if (partial) _query->closestPointOnPoly(_polys[static_cast<size_t>(n - 1)], end, end, nullptr);
    st.corridor.setCorridor(end, _polys.data(), n);
    st.hasPath = true;
    // From here destination() gives the point the path really ends at, not the one asked for.
    a._destination = V(end);
    a._pathPending = false;
    a._pathStatus = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    st.cornersValid = false;
    return true;
}

void NavigationSystem::FindCorners(const NavMeshAgent& a) {
    AgentState& st = *a._state;
    if (st.cornersValid || !_query) return;
    const float* verts = st.corners;
    const unsigned char* flags = st.cornerFlags;
    int n = st.corridor.findCorners(st.corners, st.cornerFlags, st.cornerPolys, kMaxCorners, _query,
                                    &FilterFor(a.areaMask));
    st.cornerCount = n;
    st.cornersValid = true;
    Vector3 pos = V(st.corridor.getPos());
    float sum = 0;
    Vector3 prev = pos;
    for (int i = 0; i < n; ++i) {
        Vector3 c = V(&verts[i * 3]);
        sum += Vector3::Distance(prev, c);
        prev = c;
    }
    // A full buffer without the end flag means that more corners follow. The straight line to the
    // target stands in for them, so the sum may be shorter than the real path.
    if (n == kMaxCorners && !(flags[n - 1] & DT_STRAIGHTPATH_END)) sum += Vector3::Distance(prev, V(st.corridor.getTarget()));
    st.remaining = sum;
    st.steering = n > 0 ? V(verts) : pos;
}

void NavigationSystem::MoveAgent(NavMeshAgent& a, float dt) {
    AgentState& st = *a._state;
    Transform* t = a.transform();
    if (t->changeCount() != st.seenChange) {
        // Moved by code: take the agent along and plan again from there.
        Vector3 dest = a._destination;
        // Remembered first because Attach clears hasPath.
        bool had = st.hasPath;
        Attach(a, t->position());
        if (had) SetDestination(a, dest);
    }
    if (!st.attached || !st.hasPath || a._isStopped) {
        a._speedNow = 0;
        a._velocity = Vector3();
        return;
    }
    FindCorners(a);
    // Everything below brakes towards the stopping distance, not the path's end.
    float left = st.remaining - a.stoppingDistance;
    float desired = a.speed;
    if (left <= 0) desired = 0;
    else if (a.autoBraking) desired = std::min(desired, std::sqrt(2.0f * std::max(a.acceleration, 0.01f) * left));
    // Only speeding up is limited: with acceleration 8 and dt 0.1 the speed gains 0.8 a frame. A
    // lower desired speed applies at once; under autoBraking it follows sqrt(2 * acceleration *
    // left), for example 2 m/s with 0.25 m left.
    a._speedNow = a._speedNow < desired ? std::min(desired, a._speedNow + a.acceleration * dt) : desired;
    float step = a._speedNow * dt;
    // A long frame can't carry the agent past its stopping distance.
    if (left > 0) step = std::min(step, left);
    else step = 0;
    Vector3 from = V(st.corridor.getPos());
    if (step > 0) {
        // Walk `step` metres along the corners.
        const dtQueryFilter& filter = FilterFor(a.areaMask);
        Vector3 p = from;
        float rest = step;
        for (int i = 0; i < st.cornerCount && rest > 0; ++i) {
            Vector3 c = V(&st.corners[i * 3]);
            float d = Vector3::Distance(p, c);
            // With a step of 0.5 and a corner 0.3 away, the agent reaches the corner and spends
            // the other 0.2 towards the next. A corner at zero distance lands here too, so the
            // division below never sees d = 0.
            if (d <= rest) {
                p = c;
                rest -= d;
            } else {
                p = p + (c - p) * (rest / d);
                rest = 0;
            }
        }
        float np[3] = {p.x, p.y, p.z};
        // The corridor keeps the point on the navmesh and drops polygons left behind, so the
        // position is read back from it afterwards.
        st.corridor.movePosition(np, _query, &filter);
        float h = 0;
        Vector3 pos = V(st.corridor.getPos());
        // The height comes from the polygon's detail surface; if that query fails, the corridor's
        // own height stays.
        if (dtStatusSucceed(_query->getPolyHeight(st.corridor.getFirstPoly(), st.corridor.getPos(), &h))) pos.y = h;
        Vector3 moved = pos - from;
        // Velocity is the distance really covered, which can be less than _speedNow when the
        // navmesh's edge held the agent back.
        a._velocity = dt > 0 ? moved / dt : Vector3();
        t->SetPosition(pos + Vector3(0, a.baseOffset, 0));
        Vector3 flat(moved.x, 0, moved.z);
        // Turning ignores height, so agents stay upright on slopes, and a tiny move gives no
        // usable direction.
        if (a.updateRotation && flat.sqrMagnitude() > 1e-10f) {
            Quaternion target = Quaternion::LookRotation(flat.normalized());
            t->SetRotation(Quaternion::RotateTowards(t->rotation(), target, a.angularSpeed * dt));
        }
        // Taken after both the position and the rotation are written, so neither counts as an
        // outside move.
        st.seenChange = t->changeCount();
        st.cornersValid = false;
        // A path is never shorter than the straight line, so only near its end can the
        // step have used it up.
        if (dtVdistSqr(st.corridor.getPos(), st.corridor.getTarget()) < 0.25f) FindCorners(a);
    } else {
        a._velocity = Vector3();
    }
    // Stale corners would give the length from before the step, so only fresh ones count. An agent
    // resting at a larger stoppingDistance keeps its path.
    if (st.cornersValid && st.remaining < 1e-3f) {
        // Reached the very end: the path is used up.
        st.hasPath = false;
        st.remaining = 0;
        a._speedNow = 0;
        a._velocity = Vector3();
    }
}

void NavigationSystem::OnNavigation(float dt) {
    if (!_query) return;
    for (size_t i = 0; i < _agents.size(); ++i) {
        NavMeshAgent* a = _agents[i];
        // Goals set before a navmesh existed are planned here, ahead of the move, so the agent can
        // set off in the same frame.
        if (a->_pathPending) SetDestination(*a, a->_destination);
        MoveAgent(*a, dt);
    }
}

}  // namespace exposure
