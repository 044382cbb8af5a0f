#pragma once
// The game's simplification wrapper over the engine's mesh simplifier. A plain object with no
// state: the combiner makes one when it needs it. (The engine's class of the same name is
// exposure::MeshSimplifier; this one is the game's, in the global namespace — code that opens
// the engine's namespace names this one as ::MeshSimplifier.)
#include <memory>

namespace exposure {
class Mesh;
class MeshFilter;
}  // namespace exposure

class MeshSimplifier {
public:
    // Replaces the filter's shared mesh with a simplified one named "[RV]" + the old name.
    // `quality` is the share of the mesh to keep, 0..1. A filter without a mesh is left alone.
    void Simplify3(exposure::MeshFilter* meshFilter, float quality);
    // The same simplified mesh, returned without touching the filter (nullptr without a mesh).
    std::shared_ptr<exposure::Mesh> Simplify2(exposure::MeshFilter* filters, float quality);
    // Simplifies only the positions and each sub-mesh's triangles and assigns the result
    // (normals recomputed from the new triangles).
    void Simplify(exposure::MeshFilter* filter, float quality);

private:
    std::shared_ptr<exposure::Mesh> SimplifyMeshFilter(exposure::MeshFilter* filters, float quality);
    void SimplifyMeshFilter2(exposure::MeshFilter* meshFilter, float quality);
};
