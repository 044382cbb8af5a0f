/*
 * Holds the mesh data operations: checked setters, bounds and normals, combining, the built-in
 * shapes, simplification and the frustum culling test. Built-in shapes are collected in a Builder,
 * whose Finish passes them through the public setters and then fixes the winding. Vertices have to
 * be set before triangles, because SetTriangles checks each index against the vertices present.
 * Simplification reads a source mesh and fills a new one through the same setters. Frustum planes
 * are taken from a clip matrix and then tested against bounding boxes.
 */
#include "Mesh.h"

#include <meshoptimizer.h>

#include <atomic>
#include <cmath>
#include <unordered_map>

#include "engine/core/Log.h"

namespace exposure {

namespace {
// Shared by all meshes, so each gets its own id; atomic so that meshes may be constructed on
// several threads.
std::atomic<uint64_t> g_nextMeshId{1};
// GetTriangles returns a reference, so it needs a lasting empty list to hand out for an index out
// of range.
const std::vector<uint32_t> kNoIndices;

// Triangles of the built-in shapes are written in any order and then turned so that they
// are clockwise seen from outside (our front-face convention), using the vertex normals.
void OrientByNormals(Mesh& m) {
    for (int s = 0; s < m.subMeshCount(); ++s) {
        std::vector<uint32_t> idx = m.GetTriangles(s);
        const auto& v = m.vertices();
        const auto& n = m.normals();
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            Vector3 a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
            Vector3 face = Vector3::Cross(b - a, c - a);
            Vector3 want = n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]];
            // The cross product points outwards when the winding is right. For the Quad shape,
            // corners (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5) give face (0, 0, 1) against summed
            // normals (0, 0, -3); the dot is -3, so the last two corners swap.
            if (Vector3::Dot(face, want) < 0) std::swap(idx[i + 1], idx[i + 2]);
        }
        // Reordering corners moves no vertex, so the bounds need no new pass.
        m.SetTriangles(std::move(idx), s, false);
    }
}

// Collects vertices and triangles for one shape. Add returns the new vertex's index for use in Tri
// and Quad, and keeps positions, normals and UVs the same length.
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> idx;
    uint32_t Add(Vector3 p, Vector3 normal, Vector2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<uint32_t>(v.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // Moves the arrays into the mesh, so a builder serves for one shape. The order counts:
    // triangles need the vertices for their index check, and OrientByNormals needs the normals.
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetSubMeshCount(1);
        m->SetTriangles(std::move(idx), 0);
        OrientByNormals(*m);
        return m;
    }
};

// Each face gets four vertices of its own, 24 in all, because corners shared between faces could
// not hold a flat normal for each.
void AddBox(Builder& b, Vector3 center, Vector3 size) {
    Vector3 h = size * 0.5f;
    const Vector3 axes[6] = {Vector3::right(), Vector3::left(), Vector3::up(),
                             Vector3::down(), Vector3::forward(), Vector3::back()};
    for (Vector3 nrm : axes) {
        // Two axes spanning the face.
        Vector3 u = std::fabs(nrm.y) > 0.5f ? Vector3::right() : Vector3::up();
        // u and w are at right angles to the normal and to each other, so c plus or minus du and
        // dw gives the four corners. The winding may come out either way; Finish settles it.
        Vector3 w = Vector3::Cross(nrm, u);
        Vector3 c = center + Vector3::Scale(nrm, h);
        Vector3 du = Vector3::Scale(u, h), dw = Vector3::Scale(w, h);
        uint32_t a = b.Add(c - du - dw, nrm, {0, 0});
        uint32_t bb = b.Add(c + du - dw, nrm, {1, 0});
        uint32_t cc = b.Add(c + du + dw, nrm, {1, 1});
        uint32_t d = b.Add(c - du + dw, nrm, {0, 1});
        b.Quad(a, bb, cc, d);
    }
}

// A latitude-longitude band between two polar angles, around the y axis, shifted by yOffset.
void AddSphereBand(Builder& b, float radius, float yOffset, float theta0, float theta1, int rings, int segments,
                   float v0, float v1) {
    // Remembers where this part starts, so that several parts can share one builder, as the
    // capsule's three do.
    uint32_t base = static_cast<uint32_t>(b.v.size());
    for (int r = 0; r <= rings; ++r) {
        float t = theta0 + (theta1 - theta0) * static_cast<float>(r) / static_cast<float>(rings);
        // Runs to segments inclusive: the last column repeats the first position but has u = 1
        // instead of 0, so the texture does not run backwards across the seam. The sphere has 17 *
        // 25 = 425 vertices.
        for (int s = 0; s <= segments; ++s) {
            float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            // The polar angle is measured from +Y, so 0 is the top pole and PI the bottom one. The
            // unit direction doubles as the normal.
            Vector3 nrm(std::sin(t) * std::cos(phi), std::cos(t), std::sin(t) * std::sin(phi));
            b.Add(nrm * radius + Vector3(0, yOffset, 0), nrm,
                  {static_cast<float>(s) / static_cast<float>(segments),
                   v0 + (v1 - v0) * static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Vertex a lies on ring r, and a + row is directly below it on ring r + 1. The first
            // triangle has its edge on ring r and collapses if that ring is the top pole; the
            // second has its edge on ring r + 1 and collapses at the bottom pole.
            uint32_t a = base + static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
            // Skip the degenerate triangles at the poles.
            if (std::sin(theta0 + (theta1 - theta0) * static_cast<float>(r) / static_cast<float>(rings)) > 1e-4f)
                b.Tri(a, a + 1, a + row);
            if (std::sin(theta0 + (theta1 - theta0) * static_cast<float>(r + 1) / static_cast<float>(rings)) > 1e-4f)
                b.Tri(a + 1, a + row + 1, a + row);
        }
}

// Makes only the open side wall. Vertices come in pairs, bottom then top, so column s starts at
// base + 2 * s and the next column is two further on.
void AddTube(Builder& b, float radius, float y0, float y1, int segments) {
    uint32_t base = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        Vector3 nrm(std::cos(phi), 0, std::sin(phi));
        float u = static_cast<float>(s) / static_cast<float>(segments);
        b.Add(nrm * radius + Vector3(0, y0, 0), nrm, {u, 0});
        b.Add(nrm * radius + Vector3(0, y1, 0), nrm, {u, 1});
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t a = base + static_cast<uint32_t>(s) * 2;
        b.Quad(a, a + 1, a + 3, a + 2);
    }
}

// A fan around a centre vertex. The rim has its own vertices with the cap's normal, so the edge
// against a tube stays sharp. The UVs cut a circle out of the texture.
void AddDisc(Builder& b, float radius, float y, Vector3 nrm, int segments) {
    uint32_t centre = b.Add({0, y, 0}, nrm, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        b.Add({std::cos(phi) * radius, y, std::sin(phi) * radius}, nrm,
              {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
    }
    for (int s = 0; s < segments; ++s) b.Tri(centre, first + static_cast<uint32_t>(s), first + static_cast<uint32_t>(s) + 1);
}

std::shared_ptr<Mesh> Build(PrimitiveType type) {
    Builder b;
    switch (type) {
        case PrimitiveType::Cube:
            AddBox(b, {}, Vector3::one());
            return b.Finish("Cube");
        case PrimitiveType::Sphere:
            AddSphereBand(b, 0.5f, 0, 0, Mathf::PI, 16, 24, 1, 0);
            return b.Finish("Sphere");
        case PrimitiveType::Capsule:
            // Height 2, radius 0.5: hemispheres centred at y = +-0.5.
            AddSphereBand(b, 0.5f, 0.5f, 0, Mathf::PI * 0.5f, 8, 24, 1, 0.75f);
            AddTube(b, 0.5f, -0.5f, 0.5f, 24);
            AddSphereBand(b, 0.5f, -0.5f, Mathf::PI * 0.5f, Mathf::PI, 8, 24, 0.25f, 0);
            return b.Finish("Capsule");
        case PrimitiveType::Cylinder:
            AddTube(b, 0.5f, -1, 1, 24);
            AddDisc(b, 0.5f, 1, Vector3::up(), 24);
            AddDisc(b, 0.5f, -1, Vector3::down(), 24);
            return b.Finish("Cylinder");
        case PrimitiveType::Plane: {
            // 10 x 10 metres in the XZ plane, facing up, 10 x 10 cells.
            for (int z = 0; z <= 10; ++z)
                for (int x = 0; x <= 10; ++x)
                    b.Add({static_cast<float>(x) - 5.0f, 0, static_cast<float>(z) - 5.0f}, Vector3::up(),
                          {static_cast<float>(x) / 10.0f, static_cast<float>(z) / 10.0f});
            for (uint32_t z = 0; z < 10; ++z)
                for (uint32_t x = 0; x < 10; ++x) {
                    // A row has 11 vertices, so a + 11 is the neighbour in z and a + 12 the
                    // diagonal one. The grid has 121 vertices and 200 triangles.
                    uint32_t a = z * 11 + x;
                    b.Quad(a, a + 1, a + 12, a + 11);
                }
            return b.Finish("Plane");
        }
        case PrimitiveType::Quad: {
            // 1 x 1 in the XY plane, facing -Z (towards a camera looking along +Z).
            Vector3 n = Vector3::back();
            uint32_t a = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
            uint32_t c = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
            uint32_t d = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
            uint32_t e = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
            b.Quad(a, c, d, e);
            return b.Finish("Quad");
        }
        case PrimitiveType::Cone: {
            // Apex at the origin, base of radius 1 on the plane z = 1. The first 36 vertices
            // are the 12 side triangles, each two rim vertices then the apex; the base cap's
            // rim vertices and its centre (0, 0, 1) follow.
            const int n = 12;
            auto rim = [](int i) {
                // The modulo makes rim(12) exactly equal to rim(0), which closes the cone without
                // a rounding gap.
                float phi = 2.0f * Mathf::PI * static_cast<float>(i % n) / static_cast<float>(n);
                return Vector3(std::cos(phi), std::sin(phi), 1.0f);
            };
            for (int i = 0; i < n; ++i) {
                Vector3 p0 = rim(i), p1 = rim(i + 1), apex;
                Vector3 mid = (p0 + p1) * 0.5f;
                // Side normal: perpendicular to the slant, pointing outwards.
                Vector3 radial = Vector3(mid.x, mid.y, 0).normalized();
                // Radius and height are both 1, so the slant is 45 degrees and the normal leans as
                // far back towards the apex as it points outwards: a radial of (1, 0, 0) gives
                // about (0.707, 0, -0.707).
                Vector3 nrm = (radial - Vector3::forward() * 1.0f).normalized();
                uint32_t a = b.Add(p0, nrm, {0, 1});
                uint32_t c = b.Add(p1, nrm, {1, 1});
                uint32_t d = b.Add(apex, nrm, {0.5f, 0});
                b.Tri(a, c, d);
            }
            // The cap repeats the 12 rim points with a forward normal. They take indices 36 to 47
            // and the centre takes 48.
            uint32_t first = static_cast<uint32_t>(b.v.size());
            for (int i = 0; i < n; ++i) {
                Vector3 p = rim(i);
                b.Add(p, Vector3::forward(), {0.5f + 0.5f * p.x, 0.5f + 0.5f * p.y});
            }
            uint32_t centre = b.Add({0, 0, 1}, Vector3::forward(), {0.5f, 0.5f});
            for (int i = 0; i < n; ++i)
                b.Tri(centre, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>((i + 1) % n));
            return b.Finish("Cone");
        }
    }
    // Reached only for a value that no case handles; the result has one sub-mesh without
    // triangles.
    return b.Finish("Empty");
}
}  // namespace

Mesh::Mesh() : _id(g_nextMeshId++) {}

void Mesh::SetVertices(std::vector<Vector3> v) {
    // 65535 vertices still fit, with 65534 as the highest index. A larger mesh is switched to 32
    // bits here, whereas SetIndexFormat refuses the reverse change.
    if (_indexFormat == IndexFormat::UInt16 && v.size() > 65535) {
        Log::Warning("Mesh '{}': {} vertices need 32-bit indices; switching the index format", name, v.size());
        _indexFormat = IndexFormat::UInt32;
    }
    _vertices = std::move(v);
    RecalculateBounds();
    Touch();
}
void Mesh::SetNormals(std::vector<Vector3> n) {
    _normals = std::move(n);
    Touch();
}
void Mesh::SetUVs(std::vector<Vector2> uv) {
    _uv = std::move(uv);
    Touch();
}
void Mesh::SetColors(std::vector<Color> c) {
    _colors = std::move(c);
    Touch();
}

void Mesh::SetSubMeshCount(int count) {
    _subMeshes.resize(static_cast<size_t>(std::max(0, count)));
    Touch();
}

// The checks come before the move, so a rejected list leaves the sub-mesh's earlier triangles in
// place. An index one past the last sub-mesh, or further, adds sub-meshes up to it, the ones
// between being empty.
bool Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh, bool calculateBounds) {
    if (subMesh < 0) {
        Log::Error("Mesh '{}': sub-mesh index {} is out of range", name, subMesh);
        return false;
    }
    if (subMesh >= subMeshCount()) SetSubMeshCount(subMesh + 1);
    if (indices.size() % 3 != 0) {
        Log::Error("Mesh '{}': {} indices are not whole triangles", name, indices.size());
        return false;
    }
    for (uint32_t i : indices)
        if (i >= _vertices.size()) {
            Log::Error("Mesh '{}': index {} is outside the {} vertices", name, i, _vertices.size());
            return false;
        }
    _subMeshes[static_cast<size_t>(subMesh)] = std::move(indices);
    // The bounds cover all vertices, including those no triangle uses, so passing false is enough
    // when the vertices have not changed.
    if (calculateBounds) RecalculateBounds();
    Touch();
    return true;
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return kNoIndices;
    return _subMeshes[static_cast<size_t>(subMesh)];
}

// Joins the sub-meshes in order into one list. The indices need no shift, since all sub-meshes
// refer to the same vertex array.
std::vector<uint32_t> Mesh::GetIndices() const {
    std::vector<uint32_t> out;
    out.reserve(indexCount());
    for (const auto& s : _subMeshes) out.insert(out.end(), s.begin(), s.end());
    return out;
}

size_t Mesh::indexCount() const {
    size_t n = 0;
    for (const auto& s : _subMeshes) n += s.size();
    return n;
}

bool Mesh::SetIndexFormat(IndexFormat f) {
    if (f == IndexFormat::UInt16 && _vertices.size() > 65535) {
        Log::Error("Mesh '{}': {} vertices do not fit 16-bit indices", name, _vertices.size());
        return false;
    }
    _indexFormat = f;
    Touch();
    return true;
}

void Mesh::RecalculateBounds() {
    if (_vertices.empty()) {
        _bounds = Bounds();
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    Vector3 mn = _vertices[0], mx = _vertices[0];
    for (const Vector3& p : _vertices) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    _bounds.SetMinMax(mn, mx);
}

// Adds each face's unnormalised cross product to its three corners, so large triangles weigh more.
// Corners that share a vertex are smoothed, across sub-meshes too; vertices split at an edge keep
// it hard. The winding decides which way the normals point.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(_vertices.size());
    for (const auto& s : _subMeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            Vector3 a = _vertices[s[i]], b = _vertices[s[i + 1]], c = _vertices[s[i + 2]];
            Vector3 f = Vector3::Cross(b - a, c - a);  // length = twice the area
            n[s[i]] += f;
            n[s[i + 1]] += f;
            n[s[i + 2]] += f;
        }
    for (auto& v : n) v = v.normalized();
    _normals = std::move(n);
    Touch();
}

// Empties the geometry but keeps the name, the id and the index format.
void Mesh::Clear() {
    _vertices.clear();
    _normals.clear();
    _uv.clear();
    _colors.clear();
    _subMeshes.clear();
    _bounds = Bounds();
    Touch();
}

// Gathers everything in local arrays and replaces the mesh's own data only at the end, so this
// mesh may itself be one of the parts.
void Mesh::CombineMeshes(const std::vector<CombineInstance>& parts, bool mergeSubMeshes, bool useMatrices) {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<Color> col;
    std::vector<std::vector<uint32_t>> subs;
    bool anyNormals = false, anyUV = false, anyColors = false;
    for (const auto& p : parts)
        if (p.mesh) {
            // If one part has an attribute, every part must supply it, or the arrays would fall
            // out of step with the positions. Parts without it are filled with up normals, zero
            // UVs or white.
            anyNormals |= !p.mesh->normals().empty();
            anyUV |= !p.mesh->uv().empty();
            anyColors |= !p.mesh->colors().empty();
        }
    if (mergeSubMeshes) subs.resize(1);
    for (const auto& p : parts) {
        if (!p.mesh || p.subMeshIndex < 0 || p.subMeshIndex >= p.mesh->subMeshCount()) {
            Log::Warning("Mesh '{}': combine part without mesh or sub-mesh {} skipped", name, p.subMeshIndex);
            // A skipped part adds no sub-mesh, so in the unmerged case later parts move down by
            // one.
            continue;
        }
        const Mesh& src = *p.mesh;
        const auto& tris = src.GetTriangles(p.subMeshIndex);
        // Only the vertices this sub-mesh uses, remapped.
        std::unordered_map<uint32_t, uint32_t> remap;
        remap.reserve(tris.size());
        // The inverse transpose keeps normals at right angles to the surface under uneven scaling,
        // where the plain transform would tilt them.
        Matrix4x4 normalMatrix = p.transform.inverse().transpose();
        std::vector<uint32_t> out;
        out.reserve(tris.size());
        for (uint32_t i : tris) {
            // The first use of a vertex gives it the next free index. With 10 vertices already
            // gathered, triangle 5, 7, 9 becomes 10, 11, 12, and a later 7 is 11 again. The map is
            // new for each part.
            auto [it, inserted] = remap.try_emplace(i, static_cast<uint32_t>(v.size()));
            if (inserted) {
                Vector3 pos = src._vertices[i];
                v.push_back(useMatrices ? p.transform.MultiplyPoint3x4(pos) : pos);
                if (anyNormals) {
                    Vector3 nn = i < src._normals.size() ? src._normals[i] : Vector3::up();
                    n.push_back(useMatrices ? normalMatrix.MultiplyVector(nn).normalized() : nn);
                }
                if (anyUV) uv.push_back(i < src._uv.size() ? src._uv[i] : Vector2());
                if (anyColors) col.push_back(i < src._colors.size() ? src._colors[i] : Color::white());
            }
            out.push_back(it->second);
        }
        // A mirroring transform turns the winding inside out; turn it back.
        if (useMatrices) {
            Vector3 c0(p.transform(0, 0), p.transform(1, 0), p.transform(2, 0));
            Vector3 c1(p.transform(0, 1), p.transform(1, 1), p.transform(2, 1));
            Vector3 c2(p.transform(0, 2), p.transform(1, 2), p.transform(2, 2));
            // This is the determinant of the 3 x 3 part, negative when the transform mirrors. A
            // scale of (-1, 1, 1) gives -1, so each triangle swaps two corners.
            if (Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0)
                for (size_t k = 0; k + 2 < out.size(); k += 3) std::swap(out[k + 1], out[k + 2]);
        }
        if (mergeSubMeshes) subs[0].insert(subs[0].end(), out.begin(), out.end());
        else subs.push_back(std::move(out));
    }
    if (v.size() > 65535 && _indexFormat == IndexFormat::UInt16) {
        Log::Warning("Mesh '{}': combined mesh has {} vertices; using 32-bit indices", name, v.size());
        _indexFormat = IndexFormat::UInt32;
    }
    _vertices = std::move(v);
    _normals = std::move(n);
    _uv = std::move(uv);
    _colors = std::move(col);
    _subMeshes = std::move(subs);
    RecalculateBounds();
    Touch();
}

// Each shape is built on first request and then shared, hence the const; CreatePrimitive builds a
// fresh mesh that the caller may edit.
std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
    static std::shared_ptr<const Mesh> cache[7];
    auto& slot = cache[static_cast<int>(type)];
    if (!slot) slot = Build(type);
    return slot;
}

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) { return Build(type); }

// ---------------------------------------------------------------------------------------
// Simplification

std::shared_ptr<Mesh> MeshSimplifier::Simplified(const Mesh& source, float quality) {
    quality = Mathf::Clamp01(quality);
    auto out = std::make_shared<Mesh>();
    out->name = source.name;
    const auto& verts = source.vertices();
    std::vector<std::vector<uint32_t>> subs;
    for (int s = 0; s < source.subMeshCount(); ++s) {
        const auto& tris = source.GetTriangles(s);
        // meshoptimizer needs room for the full input list, whatever the target; the list is cut
        // to the returned count afterwards.
        std::vector<uint32_t> dst(tris.size());
        // Rounds down to whole triangles: 10 triangles at quality 0.25 give 2, so the target is 6
        // indices.
        size_t target = static_cast<size_t>(static_cast<float>(tris.size() / 3) * quality) * 3;
        // Each sub-mesh is reduced separately, so its edge towards a neighbour counts as a border;
        // locking borders keeps cracks from opening there, but can leave more triangles than the
        // target. An empty sub-mesh skips the call and still keeps its place in the numbering.
        size_t count = tris.empty() ? 0
                                    : meshopt_simplify(dst.data(), tris.data(), tris.size(), &verts[0].x,
                                                       verts.size(), sizeof(Vector3), target, 1.0f,
                                                       meshopt_SimplifyLockBorder, nullptr);
        dst.resize(count);
        subs.push_back(std::move(dst));
    }
    // Drop the vertices no triangle uses any more.
    std::vector<uint32_t> remap(verts.size(), UINT32_MAX);
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<Color> col;
    for (auto& sub : subs)
        for (uint32_t& i : sub) {
            // One table serves all sub-meshes, so a vertex used by two of them is kept once. The
            // simplifier only picks among existing vertices, so their attributes can be copied as
            // they are. A non-empty attribute array must cover every used vertex.
            if (remap[i] == UINT32_MAX) {
                remap[i] = static_cast<uint32_t>(v.size());
                v.push_back(verts[i]);
                if (!source.normals().empty()) n.push_back(source.normals()[i]);
                if (!source.uv().empty()) uv.push_back(source.uv()[i]);
                if (!source.colors().empty()) col.push_back(source.colors()[i]);
            }
            i = remap[i];
        }
    // Set before the vertices, so that a large result does not set off the switch and its warning
    // in SetVertices.
    if (source.indexFormat() == IndexFormat::UInt32) out->SetIndexFormat(IndexFormat::UInt32);
    out->SetVertices(std::move(v));
    out->SetNormals(std::move(n));
    out->SetUVs(std::move(uv));
    out->SetColors(std::move(col));
    out->SetSubMeshCount(static_cast<int>(subs.size()));
    for (size_t s = 0; s < subs.size(); ++s) out->SetTriangles(std::move(subs[s]), static_cast<int>(s), false);
    out->RecalculateBounds();
    return out;
}

// Refills the same object, so pointers to the mesh stay valid and its name is kept.
void MeshSimplifier::SimplifyInPlace(Mesh& mesh, float quality) {
    auto s = Simplified(mesh, quality);
    IndexFormat f = s->indexFormat();
    mesh.Clear();
    // Has to follow Clear: with the old vertices still present, a change to 16 bits could be
    // refused.
    mesh.SetIndexFormat(f);
    mesh.SetVertices(s->vertices());
    mesh.SetNormals(s->normals());
    mesh.SetUVs(s->uv());
    mesh.SetColors(s->colors());
    mesh.SetSubMeshCount(s->subMeshCount());
    for (int i = 0; i < s->subMeshCount(); ++i) mesh.SetTriangles(s->GetTriangles(i), i, false);
    mesh.RecalculateBounds();
}

// ---------------------------------------------------------------------------------------
// Frustum planes

std::array<Plane, 6> FrustumPlanesFromMatrix(const Matrix4x4& m) {
    // Gribb-Hartmann: rows of the clip matrix; GL clip space (-w..w on every axis).
    Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A point is inside when -w <= x <= w, and likewise for y and z. The left half reads (r3 + r0)
    // . p >= 0, which is the first plane. The order is left, right, bottom, top, near, far, and
    // the normals point into the frustum.
    Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    std::array<Plane, 6> planes;
    for (int i = 0; i < 6; ++i) {
        Vector3 nrm(raw[i].x, raw[i].y, raw[i].z);
        float len = nrm.magnitude();
        // Dividing both parts by the normal's length turns plane values into true distances, which
        // TestPlanesAABB compares with box sizes.
        planes[static_cast<size_t>(i)] = Plane(nrm / len, raw[i].w / len);
    }
    return planes;
}

bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        // r is how far the box reaches along the plane's normal. With extents (1, 1, 1) and normal
        // (1, 0, 0) it is 1: a centre at distance -1.5 is rejected, one at -0.5 is kept.
        float r = b.extents.x * std::fabs(p.normal.x) + b.extents.y * std::fabs(p.normal.y) +
                  b.extents.z * std::fabs(p.normal.z);
        if (p.GetDistanceToPoint(b.center) < -r) return false;
    }
    // True means that no single plane has the whole box behind it. A box outside near a frustum
    // corner can still pass, so the test may keep too much but does not drop a visible box.
    return true;
}

}  // namespace exposure
