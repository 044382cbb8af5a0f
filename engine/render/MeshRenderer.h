#pragma once
// A mesh on a scene object and the renderer that draws it with one material per sub-mesh.
#include <memory>
#include <vector>

#include "Material.h"
#include "Mesh.h"
#include "VisibilityRoom.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class MeshFilter : public Component {
public:
    static void Reflect(TypeBuilder<MeshFilter>& t);
    // Shared by every filter that names the same asset.
    std::shared_ptr<Mesh> sharedMesh;
    // This filter's own copy, made from the shared mesh on first use.
    Mesh* mesh();

private:
    bool _ownsMesh = false;
};

struct ShellParts;

class MeshRenderer : public Behaviour {
public:
    static void Reflect(TypeBuilder<MeshRenderer>& t);

    std::vector<std::shared_ptr<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;

    std::shared_ptr<Material> sharedMaterial() const {
        return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
    }
    void SetSharedMaterial(std::shared_ptr<Material> m) {
        if (sharedMaterials.empty()) sharedMaterials.resize(1);
        sharedMaterials[0] = std::move(m);
    }
    // This renderer's own copy of its first material, made on first use.
    Material* material();

    // World-space box around the mesh (empty bounds without a mesh).
    Bounds bounds() const;
    MeshFilter* filter() const;

    void OnEnable() override;
    void OnDisable() override;

    int _registryIndex = -1;
    RoomLink _room;
    // A room shell's triangles grouped by the rooms whose boxes they touch (RenderBackend.cpp).
    std::shared_ptr<ShellParts> _shellParts;

private:
    bool _ownsMaterial = false;
    mutable MeshFilter* _filter = nullptr;
    mutable uint64_t _boundsChange = ~0ull, _boundsMesh = 0, _boundsMeshVersion = 0;
    mutable Bounds _bounds;
};

}  // namespace exposure
