/*
 * Wraps the engine's simplifier in two ways. Simplify3 and Simplify2 hand it the complete mesh and
 * share the Reduced helper; the first swaps the result into the filter, the second only returns
 * it. Simplify instead passes a stripped copy with just positions and triangles, then rebuilds a
 * mesh from the answer. A missing filter or mesh ends each of them quietly.
 */
#include "world/MeshSimplifier.h"

#include "engine/render/MeshRenderer.h"

namespace {
// A reduced copy of `source` carrying the name the game gives run-time reduced meshes.
std::shared_ptr<exposure::Mesh> Reduced(const exposure::Mesh& source, float quality) {
    std::shared_ptr<exposure::Mesh> reduced = exposure::MeshSimplifier::Simplified(source, quality);
    // The prefix is added on every pass, so reducing "Wall" twice gives "[RV][RV]Wall".
    reduced->name = "[RV]" + source.name;
    return reduced;
}
}  // namespace

void MeshSimplifier::Simplify3(exposure::MeshFilter* meshFilter, float quality) {
    SimplifyMeshFilter2(meshFilter, quality);
}

std::shared_ptr<exposure::Mesh> MeshSimplifier::Simplify2(exposure::MeshFilter* filters, float quality) {
    return SimplifyMeshFilter(filters, quality);
}

std::shared_ptr<exposure::Mesh> MeshSimplifier::SimplifyMeshFilter(exposure::MeshFilter* filters, float quality) {
    if (!filters || !filters->sharedMesh) return nullptr;
    return Reduced(*filters->sharedMesh, quality);
}

void MeshSimplifier::SimplifyMeshFilter2(exposure::MeshFilter* meshFilter, float quality) {
    // In the assignment below, the reduced mesh is complete before the filter lets go of the old
    // one, so the source stays alive while it is read.
    if (!meshFilter || !meshFilter->sharedMesh) return;
    // The old mesh is released with its last owner (shared pointers), so nothing unused stays.
    meshFilter->sharedMesh = Reduced(*meshFilter->sharedMesh, quality);
}

void MeshSimplifier::Simplify(exposure::MeshFilter* filter, float quality) {
    if (!filter || !filter->sharedMesh) return;
    // Refers into the filter's current mesh, so it is valid only until the assignment at the end.
    const exposure::Mesh& source = *filter->sharedMesh;
    exposure::Mesh input;
    input.name = source.name;
    // Carried over before the triangles, since indices above 65,535 do not fit the 16-bit format.
    if (source.indexFormat() == exposure::IndexFormat::UInt32) input.SetIndexFormat(exposure::IndexFormat::UInt32);
    input.SetVertices(source.vertices());
    // The count comes first so that each SetTriangles call has its slot. Keeping the sub-mesh
    // order keeps the renderer's materials matched.
    input.SetSubMeshCount(source.subMeshCount());
    for (int s = 0; s < source.subMeshCount(); ++s) input.SetTriangles(source.GetTriangles(s), s);

    std::shared_ptr<exposure::Mesh> reduced = exposure::MeshSimplifier::Simplified(input, quality);
    auto result = std::make_shared<exposure::Mesh>();
    // Unlike Reduced, this path keeps the old name without a prefix.
    result->name = source.name;
    if (reduced->indexFormat() == exposure::IndexFormat::UInt32) result->SetIndexFormat(exposure::IndexFormat::UInt32);
    result->SetVertices(reduced->vertices());
    result->SetSubMeshCount(reduced->subMeshCount());
    for (int s = 0; s < reduced->subMeshCount(); ++s) result->SetTriangles(reduced->GetTriangles(s), s);
    // Only positions went through: light the result from its own triangles.
    result->RecalculateNormals();
    filter->sharedMesh = std::move(result);
}
