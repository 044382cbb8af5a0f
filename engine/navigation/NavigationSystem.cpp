/*
 * Builds a Detour navmesh from triangles with Recast and answers path and position queries on it,
 * behind static functions that go to the current world's service. Build takes geometry either from
 * a caller or from the scene walk in BuildFromScene, voxelizes it and ends with one mesh tile plus
 * a query object. CalculatePath snaps both ends to polygons, finds a polygon corridor, then
 * straightens it into corners. Snaps and corridors are remembered between calls, and these memos
 * hold polygon references, so they must go whenever the mesh does. Scratch buffers and the filter
 * are shared by the queries, so one service cannot run two at once.
 */
#include "NavigationSystem.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fstream>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace exposure {

using namespace nav_detail;

namespace {

// Size of the shared corridor buffer. A corridor longer than this keeps only its first polygons,
// so its last one is not the goal and CalculatePath reports it as partial.
constexpr int kMaxPolys = 2048;
constexpr int kMaxStraight = 256;
constexpr int kMaxAreas = 16;  // one poly flag bit each

// Half sizes of the search box around a path's end: 1 m to each side and 2 m up and down. An end
// with no polygon in that box gives an invalid path.
const float kQueryExtents[3] = {1.0f, 2.0f, 1.0f};

// Corridors remembered for CalculatePath; the oldest goes first.
constexpr size_t kMemos = 16;
constexpr size_t kSnaps = 4;

// Exact comparison on purpose: a remembered snap is only right for the very same point, and a
// tolerance here would return a position belonging to another one.
bool SamePoint(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Fills in defaults first, so a missing file or key leaves a usable value. The position of an
// entry in the area list is its area number, which callers use in masks; reordering the file's
// list renumbers the areas.
void LoadConfig(Config& c) {
    c.areas = {{"Walkable", 1.0f}, {"Not Walkable", -1.0f}, {"Jump", 2.0f}};
    auto path = Paths::Content("navigation.json");
    std::ifstream in(path);
    if (!in) {
        Log::Warning("{}: not found, using the default navigation settings", path.string());
        return;
    }
    try {
        auto j = JsonReader::Parse(in);
        NavMeshBuildSettings& s = c.settings;
        // Copies one optional number. An absent key keeps the default, while a wrong type or a
        // value outside lo to hi (both allowed) throws, which abandons the whole file.
        auto num = [](const nlohmann::json& o, const char* key, float& out, float lo, float hi) {
            auto it = o.find(key);
            if (it == o.end()) return;
            if (!it->is_number()) throw std::runtime_error(std::string("\"") + key + "\" must be a number");
            float v = it->get<float>();
            if (!(v >= lo && v <= hi))
                throw std::runtime_error(std::string("\"") + key + "\" is out of range");
            out = v;
        };
        if (auto a = j.find("agent"); a != j.end()) {
            if (!a->is_object()) throw std::runtime_error("\"agent\" must be an object");
            num(*a, "radius", s.agentRadius, 0.05f, 10);
            num(*a, "height", s.agentHeight, 0.1f, 20);
            num(*a, "climb", s.agentClimb, 0, 5);
            num(*a, "slope", s.agentSlope, 0, 89);
        }
        // The lower limits also keep both cell sizes above zero, because Build divides by them.
        if (auto v = j.find("voxel"); v != j.end()) {
            if (!v->is_object()) throw std::runtime_error("\"voxel\" must be an object");
            num(*v, "cellSize", s.cellSize, 0.01f, 2);
            num(*v, "cellHeight", s.cellHeight, 0.01f, 2);
        }
        num(j, "minRegionArea", s.minRegionArea, 0, 1000);
        num(j, "maxEdgeLength", s.maxEdgeLength, 0, 1000);
        num(j, "maxSimplificationError", s.maxSimplificationError, 0.1f, 10);
        if (auto a = j.find("areas"); a != j.end()) {
            if (!a->is_array() || a->empty() || a->size() > kMaxAreas)
                throw std::runtime_error("\"areas\" must list 1 to 16 areas");
            std::vector<AreaInfo> areas;
            for (const auto& e : *a) {
                AreaInfo info;
                // A missing name throws and rejects the file; a missing cost stays at 1.
                info.name = e.at("name").get<std::string>();
                if (e.contains("cost")) info.cost = e.at("cost").get<float>();
                areas.push_back(info);
            }
            c.areas = std::move(areas);
        }
    } catch (const std::exception& e) {
        Log::Error("{}: {}; using the default navigation settings", path.string(), e.what());
        // Start again from a fresh Config, since values read before the error are already stored.
        // With a good radius followed by a bad height, the new radius would otherwise survive
        // beside default values.
        c = Config();
        c.areas = {{"Walkable", 1.0f}, {"Not Walkable", -1.0f}, {"Jump", 2.0f}};
    }
}

// The free function is a template argument, so the deleter has no state. Each early return in
// Build then releases whatever Recast objects exist so far.
template <typename T, void (*Free)(T*)>
struct RcDeleter {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RcDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, RcDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourPtr = std::unique_ptr<rcContourSet, RcDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, RcDeleter<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, RcDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

// The static is initialized by the first caller and kept for the process, so later edits to the
// file have no effect until a restart.
const Config& nav_detail::GetConfig() {
    static Config c = [] {
        Config x;
        LoadConfig(x);
        return x;
    }();
    return c;
}

// --- NavMeshPath / build input --------------------------------------------------------

NavMeshPath::NavMeshPath() { _corners.reserve(kMaxStraight); }

float NavMeshPath::Length() const {
    float sum = 0;
    for (size_t i = 1; i < _corners.size(); ++i) sum += Vector3::Distance(_corners[i - 1], _corners[i]);
    return sum;
}

// Indices in idx count from the start of v and are shifted past the vertices already present: with
// 8 stored, 0, 2, 1 becomes 8, 10, 9. One or two leftover indices at the end are ignored.
void NavMeshBuildInput::AddTriangles(const std::vector<Vector3>& v, const std::vector<int>& idx, int area) {
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), v.begin(), v.end());
    // Triangles put into indices directly may have no area entry. They are padded with area 0 so
    // that the entries pushed below line up with their own triangles.
    if (areas.size() < indices.size() / 3) areas.resize(indices.size() / 3, 0);
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        indices.insert(indices.end(), {base + idx[i], base + idx[i + 1], base + idx[i + 2]});
        areas.push_back(area);
    }
}

void NavMeshBuildInput::AddBox(Vector3 center, Vector3 size, int area) {
    Vector3 h = size * 0.5f;
    std::vector<Vector3> v;
    // Bits 0, 1 and 2 of the corner number choose the positive side in x, y and z. Corner 5
    // (binary 101) is at +x, -y, +z; the index table below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        v.push_back(center + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    static const std::vector<int> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    AddTriangles(v, idx, area);
}

// --- service --------------------------------------------------------------------------

NavigationSystem::NavigationSystem(World& world) : Subsystem(world) {
    _settings = GetConfig().settings;
    _polys.resize(kMaxPolys);
    _straight.resize(kMaxStraight * 3);
    _straightFlags.resize(kMaxStraight);
    _straightRefs.resize(kMaxStraight);
    const auto& areas = GetConfig().areas;
    for (size_t i = 0; i < areas.size(); ++i)
        _filter.setAreaCost(static_cast<int>(i) + 1, areas[i].cost > 0 ? areas[i].cost : 1.0f);
    // The service starts on first use, which may come after the scene loaded: build for it now.
    // During a scene's waking the build waits for the scene to be whole (OnSceneLoaded).
    if (!world.sceneActivating()) BuildFromScene();
}

NavigationSystem::~NavigationSystem() {
    // Agents can outlive the service, so their back pointers are cut before it goes. Clear still
    // needs the list afterwards to reset their states.
    for (NavMeshAgent* a : _agents) a->_system = nullptr;
    Clear();
}

NavigationSystem* NavigationSystem::Current() {
    World* w = World::Current();
    return w ? &w->GetSubsystem<NavigationSystem>() : nullptr;
}

// Leaves the service without a mesh but keeps agents registered. It can be called when nothing is
// built. Remembered corridors and snaps are dropped first because their references mean nothing in
// another mesh, and the query goes before the mesh it points to.
void NavigationSystem::Clear() {
    _memos.clear();
    _snaps.clear();
    if (_query) dtFreeNavMeshQuery(_query);
    if (_nav) dtFreeNavMesh(_nav);
    _query = nullptr;
    _nav = nullptr;
    for (NavMeshAgent* a : _agents) {
        a->_state->attached = false;
        a->_state->hasPath = false;
        a->_state->cornersValid = false;
    }
}

int NavigationSystem::polygonCount() const {
    if (!_nav) return 0;
    int n = 0;
    // The const pointer selects the public getTile; Detour's non-const overload is private. Slots
    // without a header hold no tile.
    const dtNavMesh* nav = _nav;
    for (int i = 0; i < nav->getMaxTiles(); ++i) {
        const dtMeshTile* t = nav->getTile(i);
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

// Bit i of the mask admits area i, so a mask of 5 admits areas 0 and 2, -1 admits all sixteen and
// 0 admits none. The returned filter is the shared one: the next call changes it, so use it at
// once.
dtQueryFilter& NavigationSystem::FilterFor(int areaMask) {
    _filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    _filter.setExcludeFlags(0);
    return _filter;
}

// Replaces the mesh. The old one is cleared before the input is checked, so a false result leaves
// no mesh at all, not the previous one.
bool NavigationSystem::Build(const NavMeshBuildInput& input, const NavMeshBuildSettings& s) {
    auto started = std::chrono::steady_clock::now();
    Clear();
    const int nv = static_cast<int>(input.vertices.size());
    const int nt = static_cast<int>(input.indices.size() / 3);
    if (nv == 0 || nt == 0) return false;
    // The triangle loop below and Recast's rasterizer both index the vertices directly, so a bad
    // index has to stop the build here.
    for (int i : input.indices)
        if (i < 0 || i >= nv) {
            Log::Error("navmesh build: a triangle index is out of range");
            return false;
        }
    std::vector<float> verts(static_cast<size_t>(nv) * 3);
    for (int i = 0; i < nv; ++i) {
        verts[static_cast<size_t>(i) * 3] = input.vertices[static_cast<size_t>(i)].x;
        verts[static_cast<size_t>(i) * 3 + 1] = input.vertices[static_cast<size_t>(i)].y;
        verts[static_cast<size_t>(i) * 3 + 2] = input.vertices[static_cast<size_t>(i)].z;
    }
    const auto& areaTable = GetConfig().areas;
    // The y part of a unit normal is the cosine of the surface's slope. A 45 degree limit gives
    // about 0.707, and flatter surfaces have a larger value.
    const float walkableY = std::cos(s.agentSlope * Mathf::Deg2Rad);
    std::vector<unsigned char> triAreas(static_cast<size_t>(nt), RC_NULL_AREA);
    for (int t = 0; t < nt; ++t) {
        int area = static_cast<size_t>(t) < input.areas.size() ? input.areas[static_cast<size_t>(t)] : 0;
        // Triangles of a blocked or unknown area keep RC_NULL_AREA. They are still rasterized
        // below, so they take up space in the heightfield.
        if (area < 0 || area >= static_cast<int>(areaTable.size()) || areaTable[static_cast<size_t>(area)].cost < 0)
            continue;
        Vector3 a = input.vertices[static_cast<size_t>(input.indices[static_cast<size_t>(t) * 3])];
        Vector3 b = input.vertices[static_cast<size_t>(input.indices[static_cast<size_t>(t) * 3 + 1])];
        Vector3 c = input.vertices[static_cast<size_t>(input.indices[static_cast<size_t>(t) * 3 + 2])];
        Vector3 n = Vector3::Cross(b - a, c - a).normalized();
        // Either winding: a surface is walkable by its slope alone.
        if (std::fabs(n.y) >= walkableY) triAreas[static_cast<size_t>(t)] = static_cast<unsigned char>(area + 1);
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Metres become whole cells, rounded against the agent: height and radius up, climb down. With
    // 0.3 m cells, a height of 2 m needs 7 cells, a radius of 0.5 m needs 2, and a climb of 0.4 m
    // allows 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    // Areas are counted in cells, hence the division by the cell size squared: 2 square metres at
    // 0.3 m cells is 22 cells. The merge size below is fixed at 20 square metres, whatever the
    // settings say.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(20.0f / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
    for (int k = 0; k < 3; ++k) {
        // The margin keeps geometry off the grid's edge and gives a perfectly flat floor a volume
        // with some height.
        cfg.bmin[k] -= 0.5f;
        cfg.bmax[k] += 0.5f;
    }
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    HeightfieldPtr hf(rcAllocHeightfield());
    CompactPtr chf(rcAllocCompactHeightfield());
    ContourPtr cset(rcAllocContourSet());
    PolyMeshPtr pmesh(rcAllocPolyMesh());
    DetailPtr dmesh(rcAllocPolyMeshDetail());
    auto fail = [](const char* step) {
        Log::Error("navmesh build failed: {}", step);
        return false;
    };
    if (!rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("heightfield");
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, input.indices.data(), triAreas.data(), nt, *hf,
                              cfg.walkableClimb))
        return fail("rasterize");
    // The filters run in this order because each works on the walkable marks left by the one
    // before: low obstacles an agent can step onto are accepted first, then ledges and spots with
    // too little headroom are taken away.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return fail("compact heightfield");
    // The compact heightfield holds what the later steps need, so the larger voxel data is
    // released early.
    hf.reset();
    // Shrinks the walkable surface by the agent's radius, so that later queries can treat the
    // agent as a point and corners still keep clear of walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erode");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return fail("contours");
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("detail");
    // Geometry that yields no polygons, such as only steep or blocked surfaces, is a warning and
    // not a build error, but it still leaves the world without a mesh.
    if (pmesh->npolys == 0) {
        Log::Warning("navmesh build: nothing walkable");
        return false;
    }
    if (pmesh->nverts >= 0xffff) return fail("too many vertices for one tile");
    for (int i = 0; i < pmesh->npolys; ++i) {
        int area = pmesh->areas[i];
        // Undo the plus one from the triangle marking: area value 3 is table entry 2 and gets flag
        // 4. Masks are tested against these flags, so FilterFor and this line must agree.
        pmesh->flags[i] = area >= 1 && area <= kMaxAreas ? static_cast<unsigned short>(1u << (area - 1)) : 0;
    }
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes the agent's sizes in metres here, unlike the cell counts given to Recast above.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return fail("detour data");
    _nav = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA the mesh owns the data only once init succeeds; on failure it still
    // has to be freed here.
    if (dtStatusFailed(_nav->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(_nav);
        _nav = nullptr;
        return fail("detour init");
    }
    _query = dtAllocNavMeshQuery();
    if (dtStatusFailed(_query->init(_nav, 4096))) {
        Clear();
        return fail("query init");
    }
    // Stored only after success, so these settings describe the mesh in use.
    _settings = s;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    Log::Info("navmesh: {} polygons from {} triangles in {:.1f} ms", pmesh->npolys, nt, ms);
    for (NavMeshAgent* a : _agents) {
        Vector3 dest = a->_destination;
        bool had = a->_state->hasPath || a->_pathPending;
        if (Attach(*a, a->transform()->position()) && had) SetDestination(*a, dest);
    }
    return true;
}

// Collects static, solid colliders as area 0, plus enabled NavMeshSource components on any active
// object, static or not. Character controllers are left out because they are movers, not ground.
bool NavigationSystem::BuildFromScene() {
    NavMeshBuildInput input;
    std::vector<Vector3> v;
    std::vector<int> idx;
    world().ForEachObject([&](GameObject* go) {
        if (go->destroyPending() || !go->activeInHierarchy()) return;
        if (go->isStatic()) {
            for (Collider* c : go->GetComponents<Collider>()) {
                if (!c->enabled() || c->isTrigger() || c->shape() == ColliderShape::Controller) continue;
                v.clear();
                idx.clear();
                c->AppendWorldTriangles(v, idx);
                input.AddTriangles(v, idx, 0);
            }
        }
        for (NavMeshSource* src : go->GetComponents<NavMeshSource>())
            if (src->enabled()) src->AppendTo(input);
    });
    // With no geometry the old mesh is dropped, so a new scene does not keep the previous one's.
    if (input.indices.empty()) {
        Clear();
        return false;
    }
    return Build(input, GetConfig().settings);
}

void NavigationSystem::OnSceneLoaded(Scene&) { BuildFromScene(); }

// Returns true only for a path that reaches the goal's polygon. A partial path returns false yet
// still has corners, so callers that accept one must look at the status. The path is reset first,
// and stays empty and invalid if an end cannot be snapped.
bool NavigationSystem::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    path._corners.clear();
    path._status = NavMeshPathStatus::PathInvalid;
    if (!_query) return false;
    float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    float sa[3], sb[3];
    dtPolyRef ra = Snap(a, kQueryExtents, areaMask, sa);
    dtPolyRef rb = Snap(b, kQueryExtents, areaMask, sb);
    if (!ra || !rb) return false;
    int n = FindPolys(ra, rb, sa, sb, areaMask);
    if (n == 0) return false;
    bool partial = _polys[static_cast<size_t>(n - 1)] != rb;
    // Pull the end back to the nearest point on the last polygon reached, since straightening
    // needs an end inside the corridor. This comes after FindPolys, which remembers the original
    // end.
    if (partial) _query->closestPointOnPoly(_polys[static_cast<size_t>(n - 1)], sb, sb, nullptr);
    int ns = 0;
    _query->findStraightPath(sa, sb, _polys.data(), n, _straight.data(), _straightFlags.data(), _straightRefs.data(),
                             &ns, kMaxStraight, 0);
    for (int i = 0; i < ns; ++i) path._corners.push_back(V(&_straight[static_cast<size_t>(i) * 3]));
    path._status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return !partial && ns > 0;
}

// Needs a live query. A miss is remembered as well, with reference 0, so asking again for a point
// off the mesh costs no second search.
dtPolyRef NavigationSystem::Snap(const float* point, const float* extents, int areaMask, float* snapped) {
    for (const SnapMemo& m : _snaps)
        if (m.mask == areaMask && SamePoint(m.point, point) && SamePoint(m.extents, extents)) {
            dtVcopy(snapped, m.snapped);
            return m.ref;
        }
    dtPolyRef ref = 0;
    _query->findNearestPoly(point, extents, &FilterFor(areaMask), &ref, snapped);
    // Once all four slots are filled they are overwritten in turn; a hit does not protect its
    // slot.
    SnapMemo& m = _snaps.size() < kSnaps ? _snaps.emplace_back() : _snaps[_nextSnap++ % kSnaps];
    dtVcopy(m.point, point);
    dtVcopy(m.extents, extents);
    m.mask = areaMask;
    m.ref = ref;
    // Detour leaves the output untouched when it finds nothing, so the point itself is stored in
    // place of an unset value.
    dtVcopy(m.snapped, ref ? snapped : point);
    return ref;
}

// Leaves the corridor in _polys and returns its length, or 0 if there is none. The buffer is
// shared, so the result must be used before the next search. Partial corridors are remembered too,
// under the goal polygon that was asked for.
int NavigationSystem::FindPolys(dtPolyRef ra, dtPolyRef rb, const float* sa, const float* sb, int areaMask) {
    ++_memoClock;
    // A hit does not move the remembered ends, so small steps add up: after 0.3 m the corridor is
    // reused, after another 0.3 m the same way the end is 0.6 m from the plan and a new search
    // runs.
    for (PathMemo& m : _memos)
        if (m.start == ra && m.end == rb && m.mask == areaMask && CloseToPlanned(m.from, sa) && CloseToPlanned(m.to, sb)) {
            m.used = _memoClock;
            std::copy(m.polys.begin(), m.polys.end(), _polys.begin());
            return static_cast<int>(m.polys.size());
        }
    int n = 0;
    _query->findPath(ra, rb, sa, sb, &FilterFor(areaMask), _polys.data(), &n, kMaxPolys);
    if (n == 0) return 0;
    PathMemo* slot = nullptr;
    if (_memos.size() < kMemos) {
        slot = &_memos.emplace_back();
    } else {
        slot = &_memos.front();
        // The slot with the lowest clock value was used longest ago. Hits renew that value, so a
        // corridor in steady use stays however early it was found.
        for (PathMemo& m : _memos)
            if (m.used < slot->used) slot = &m;
    }
    slot->start = ra;
    slot->end = rb;
    slot->mask = areaMask;
    dtVcopy(slot->from, sa);
    dtVcopy(slot->to, sb);
    slot->polys.assign(_polys.begin(), _polys.begin() + n);
    slot->used = _memoClock;
    return n;
}

bool NavigationSystem::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit();
    // Written as a negation so that a NaN distance is refused as well.
    if (!_query || !(maxDistance > 0)) return false;
    const dtQueryFilter& filter = FilterFor(areaMask);
    float p[3] = {source.x, source.y, source.z};
    float ext[3] = {maxDistance, maxDistance, maxDistance};
    float out[3];
    dtPolyRef ref = 0;
    _query->findNearestPoly(p, ext, &filter, &ref, out);
    if (!ref) return false;
    Vector3 pos = V(out);
    float d = Vector3::Distance(pos, source);
    // The search volume is a box, whose corners lie farther away than its sides: for a limit of 2
    // m they are about 3.46 m off. This check turns the box into a sphere.
    if (d > maxDistance) return false;
    hit.position = pos;
    hit.distance = d;
    hit.hit = true;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // The flags hold the single bit of the polygon's area, so the result can be used as an area
    // mask in another query.
    if (dtStatusSucceed(_nav->getTileAndPolyByRef(ref, &tile, &poly))) hit.mask = poly->flags;
    return true;
}

void NavigationSystem::DebugLines(std::vector<NavMeshLine>& out, bool agents) {
    out.clear();
    if (_nav) {
        const dtNavMesh* nav = _nav;
        for (int t = 0; t < nav->getMaxTiles(); ++t) {
            const dtMeshTile* tile = nav->getTile(t);
            if (!tile || !tile->header) continue;
            for (int i = 0; i < tile->header->polyCount; ++i) {
                const dtPoly& p = tile->polys[i];
                for (int k = 0; k < p.vertCount; ++k) {
                    const float* va = &tile->verts[p.verts[k] * 3];
                    const float* vb = &tile->verts[p.verts[(k + 1) % p.vertCount] * 3];
                    // A neighbour value of 0 means nothing is connected across this edge. Inner
                    // edges are drawn twice, once from each polygon they separate.
                    bool border = p.neis[k] == 0;
                    out.push_back({V(va), V(vb), border ? 0x00c0ffffu : 0x0060a080u});
                }
            }
        }
    }
    if (agents) {
        NavMeshPath path;
        for (NavMeshAgent* a : _agents) {
            a->GetPath(path);
            for (size_t i = 1; i < path.corners().size(); ++i)
                out.push_back({path.corners()[i - 1], path.corners()[i], 0xffd000ffu});
        }
    }
}

// --- statics --------------------------------------------------------------------------

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    auto* s = NavigationSystem::Current();
    if (!s) {
        path.ClearCorners();
        return false;
    }
    return s->CalculatePath(from, to, areaMask, path);
}

// The hit is reset here too, so that it holds no old result when there is no world to ask.
bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    auto* s = NavigationSystem::Current();
    hit = NavMeshHit();
    return s && s->SamplePosition(source, hit, maxDistance, areaMask);
}

// Returns the table index, not a mask: with the default areas "Jump" is 2 and its mask is 1 << 2,
// or 4. Check for -1 before shifting; as a mask it would admit everything. The first of two equal
// names wins.
int NavMesh::GetAreaFromName(std::string_view name) {
    const auto& areas = GetConfig().areas;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].name == name) return static_cast<int>(i);
    return -1;
}

// Gives the configured value, negative for blocked areas, and 0 for a number outside the table.
float NavMesh::GetAreaCost(int area) {
    const auto& areas = GetConfig().areas;
    return area >= 0 && static_cast<size_t>(area) < areas.size() ? areas[static_cast<size_t>(area)].cost : 0.0f;
}

bool NavMesh::BuildFromScene() {
    auto* s = NavigationSystem::Current();
    return s && s->BuildFromScene();
}

bool NavMesh::Build(const NavMeshBuildInput& input) { return Build(input, GetConfig().settings); }

bool NavMesh::Build(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings) {
    auto* s = NavigationSystem::Current();
    return s && s->Build(input, settings);
}

void NavMesh::Clear() {
    if (auto* s = NavigationSystem::Current()) s->Clear();
}

// Even this question can start the service through Current, and its constructor may then build the
// mesh.
bool NavMesh::exists() {
    auto* s = NavigationSystem::Current();
    return s && s->exists();
}

// These are the configured settings, which can differ from those given to the last Build.
NavMeshBuildSettings NavMesh::settings() { return GetConfig().settings; }

int NavMesh::polygonCount() {
    auto* s = NavigationSystem::Current();
    return s ? s->polygonCount() : 0;
}

void NavMesh::DebugLines(std::vector<NavMeshLine>& out, bool includeAgentPaths) {
    out.clear();
    if (auto* s = NavigationSystem::Current()) s->DebugLines(out, includeAgentPaths);
}

}  // namespace exposure
