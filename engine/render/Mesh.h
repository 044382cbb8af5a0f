#pragma once
// Triangle meshes with sub-meshes (one material each), 16- or 32-bit indices, normals,
// texture coordinates and bounds; built-in primitives; combining and simplification.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "engine/core/Color.h"
#include "engine/core/LiveCounts.h"
#include "engine/core/Matrix4x4.h"

namespace exposure {

enum class IndexFormat { UInt16, UInt32 };
enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad, Cone };

class Mesh;

// One part of a combine: a mesh, which of its sub-meshes, and where it goes.
struct CombineInstance {
    std::shared_ptr<const Mesh> mesh;
    int subMeshIndex = 0;
    Matrix4x4 transform;
};

class Mesh {
public:
    Mesh();
    std::string name;

    // Vertex streams. Normals and uv are optional (empty, or one per vertex).
    const std::vector<Vector3>& vertices() const { return _vertices; }
    const std::vector<Vector3>& normals() const { return _normals; }
    const std::vector<Vector2>& uv() const { return _uv; }
    const std::vector<Color>& colors() const { return _colors; }
    void SetVertices(std::vector<Vector3> v);
    void SetNormals(std::vector<Vector3> n);
    void SetUVs(std::vector<Vector2> uv);
    void SetColors(std::vector<Color> c);
    int vertexCount() const { return static_cast<int>(_vertices.size()); }

    // Sub-meshes: each a list of triangle indices into the shared vertices.
    int subMeshCount() const { return static_cast<int>(_subMeshes.size()); }
    void SetSubMeshCount(int count);
    // False (with an error in the log) for an index outside the vertices, a count that is
    // not a multiple of three, or a sub-mesh that does not exist.
    bool SetTriangles(std::vector<uint32_t> indices, int subMesh, bool calculateBounds = true);
    const std::vector<uint32_t>& GetTriangles(int subMesh) const;
    // Every sub-mesh's indices, in order (for colliders and navigation).
    std::vector<uint32_t> GetIndices() const;
    size_t indexCount() const;

    IndexFormat indexFormat() const { return _indexFormat; }
    // UInt16 is refused (false, with an error) while the mesh has more than 65535 vertices.
    bool SetIndexFormat(IndexFormat f);

    const Bounds& bounds() const { return _bounds; }
    void RecalculateBounds();
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    void Clear();

    // Replaces this mesh with the given parts. With mergeSubMeshes every part lands in one
    // sub-mesh; otherwise each part becomes its own sub-mesh, in order. With useMatrices
    // each part is moved by its transform (normals by the inverse transpose). A part that
    // names a missing mesh or sub-mesh is skipped with a warning. A 16-bit mesh that would
    // exceed 65535 vertices switches to 32-bit indices (with a warning) instead of wrapping.
    void CombineMeshes(const std::vector<CombineInstance>& parts, bool mergeSubMeshes = true,
                       bool useMatrices = true);

    // Unique for the process, and bumped on every change (the renderer re-uploads).
    uint64_t id() const { return _id; }
    uint64_t version() const { return _version; }

    // Shared, immutable built-in meshes.
    static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
    // A fresh, editable copy of a primitive.
    static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);

private:
    void Touch() { ++_version; }
    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uv;
    std::vector<Color> _colors;
    std::vector<std::vector<uint32_t>> _subMeshes;
    IndexFormat _indexFormat = IndexFormat::UInt16;
    Bounds _bounds;
    uint64_t _id;
    uint64_t _version = 1;
    [[no_unique_address]] LiveCounted<LiveKind::Mesh> _counted;
};

// Mesh simplification (meshoptimizer). quality is the share of triangles to keep, 0..1.
struct MeshSimplifier {
    // A simplified copy; every sub-mesh is reduced on its own and unused vertices dropped.
    // Bounds are those of the source (the outline is locked where the library allows).
    static std::shared_ptr<Mesh> Simplified(const Mesh& source, float quality);
    // Simplifies in place; the mesh keeps its id, its version is bumped.
    static void SimplifyInPlace(Mesh& mesh, float quality);
};

}  // namespace exposure
