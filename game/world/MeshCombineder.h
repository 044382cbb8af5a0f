#pragma once
// Prepares a group of static scenery for few draw calls: sits on the group's parent and merges
// the children's meshes by material (AdvancedMerge: one object, one sub-mesh per material) or
// by shader-keyword set (MergeMeshAccordingToShaderKeyword: one child object per set, listed in
// CombinededObjects), hides the originals and adds colliders. The merges are scene-building
// tools; at run time the combiner only reduces its combined meshes on phones, on its first
// frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Material;
class Mesh;
}  // namespace exposure

class MeshCombineder : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<MeshCombineder>& t);

    float quality = 0.5f;         // share of each combined mesh kept by the reduction, 0..1
    bool VertexDecrease = false;  // reduce the combined meshes on phones
    float deleteRate = 0.0f;      // share of child meshes DeleteChildRandom removes, 0..1
    std::string MeshColliderName = "Default";  // label put into the keyword merge's mesh names
    std::vector<exposure::Ref<exposure::GameObject>> CombinededObjects;

    void Start() override;

    void AdvancedMerge();
    void MergeMeshAccordingToShaderKeyword();

    void Clear();
    void ShowChildObjects();
    void HideChildObjects();
    void ShowOnlyChildCollider();
    void HideChildRenderer() { ShowOnlyChildCollider(); }
    void ShowChildRenderer();
    void AddMeshCollider();
    void AddBoxCollider();
    void DeleteChildRandom();
    // Prepared meshes are kept in the scene file by the scene-building tools; nothing to do here.
    void MeshSave(const std::shared_ptr<exposure::Mesh>& _mesh);

private:
    std::vector<std::shared_ptr<exposure::Material>> CollectChildMaterials(bool logEach) const;
    // Every child sub-mesh drawn with `material`, merged into one sub-mesh relative to the
    // combiner's position.
    std::shared_ptr<exposure::Mesh> MergeMaterial(const exposure::Material* material, bool wideIndices) const;
    std::vector<exposure::GameObject*> Descendants() const;
    // True for the combiner's own transform and every one above it.
    bool IsSelfOrAbove(const exposure::Transform* t) const;
};
