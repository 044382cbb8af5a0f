/*
 * Merges the meshes below one object into combined meshes and manages which of the two sets is
 * visible. Both merges first clear the old results, then collect the distinct materials, build one
 * mesh per material and stack those as sub-meshes, so that sub-mesh i is drawn with material i.
 * CombinededObjects is the shared state: the keyword merge fills it, and the visibility, collider
 * and run-time reduction methods work from it. AdvancedMerge puts its result on the combiner
 * itself and leaves that list empty, so those methods find no combined object after it.
 */
#include "world/MeshCombineder.h"

#include <algorithm>
#include <map>

#include "core/GameConfig.h"
#include "core/RequiredReferences.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "world/MeshSimplifier.h"

using namespace exposure;

EXPOSURE_REGISTER(MeshCombineder)

void MeshCombineder::Reflect(TypeBuilder<MeshCombineder>& t) {
    t.Field("quality", &MeshCombineder::quality)
        .Field("VertexDecrease", &MeshCombineder::VertexDecrease)
        .Field("deleteRate", &MeshCombineder::deleteRate)
        .Field("MeshColliderName", &MeshCombineder::MeshColliderName)
        .Field("CombinededObjects", &MeshCombineder::CombinededObjects);
}

namespace {
// Where a child part lands in the combined mesh: its world placement moved so that the
// combiner's position is the origin. The matrix stays affine (w = 1); the combine moves
// normals by the inverse transpose, which a singular matrix would turn into NaN.
Matrix4x4 PartTransform(const Transform* part, Vector3 origin) {
    // Only the translation changes, so the part's world rotation and scale go into the vertices. A
    // part at (5, 0, 2) under a combiner at (3, 0, 0) lands at (2, 0, 2).
    Matrix4x4 m = part->localToWorldMatrix();
    m(0, 3) -= origin.x;
    m(1, 3) -= origin.y;
    m(2, 3) -= origin.z;
    return m;
}

// The per-material meshes as the sub-meshes of one mesh, in order.
std::shared_ptr<Mesh> StackSubMeshes(const std::vector<std::shared_ptr<Mesh>>& meshes, std::string name,
                                     bool wideIndices) {
    std::vector<CombineInstance> parts;
    // Takes sub-mesh 0 of each input, which is enough because MergeMaterial has already folded
    // everything into one.
    for (const auto& m : meshes) parts.push_back({m, 0, Matrix4x4()});
    auto combined = std::make_shared<Mesh>();
    combined->name = std::move(name);
    // 16-bit indices end at 65,535; a larger stack needs the wide format, chosen before the
    // geometry goes in.
    if (wideIndices) combined->SetIndexFormat(IndexFormat::UInt32);
    // The first flag keeps the parts as separate sub-meshes, which lets each have its own
    // material.
    combined->CombineMeshes(parts, false, true);
    return combined;
}

// Joins the keywords in their stored order, so keywords A and B give "A, B, ". Materials share a
// group only when these strings are equal.
std::string KeywordKey(const Material& material) {
    if (material.shaderKeywords.empty()) return "NonKeyWord";
    std::string key;
    for (const auto& k : material.shaderKeywords) key += k + ", ";
    return key;
}
}  // namespace

void MeshCombineder::Start() {
    // Needs listed objects, the switch turned on and a platform other than PC; otherwise the
    // meshes keep their full detail.
    if (CombinededObjects.empty() || !VertexDecrease || GameConfig::IsPc()) return;
    ::MeshSimplifier simplifier;
    for (const auto& combined : CombinededObjects) {
        if (!combined) continue;
        // An entry without a filter or mesh passes through unchanged, since Simplify3 checks for
        // both.
        simplifier.Simplify3(combined->GetComponent<MeshFilter>(), quality);
    }
}

// Walks from the combiner up to the root. Clear relies on it, because destroying an ancestor
// destroys the combiner too.
bool MeshCombineder::IsSelfOrAbove(const Transform* t) const {
    for (const Transform* p = transform(); p; p = p->parent())
        if (p == t) return true;
    return false;
}

// Depth first, parents before their children, the combiner itself left out. Children are pushed in
// reverse so that the stack pops them in order: A with child A1, then B, gives A, A1, B. This
// order decides the material order and with it the sub-mesh order. The result is a snapshot, so
// callers can change objects while looping over it.
std::vector<GameObject*> MeshCombineder::Descendants() const {
    std::vector<GameObject*> out;
    std::vector<Transform*> open(transform()->children().rbegin(), transform()->children().rend());
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        out.push_back(t->gameObject());
        open.insert(open.end(), t->children().rbegin(), t->children().rend());
    }
    return out;
}

std::vector<std::shared_ptr<Material>> MeshCombineder::CollectChildMaterials(bool logEach) const {
    std::vector<std::shared_ptr<Material>> materials;
    for (GameObject* child : Descendants())
        for (MeshRenderer* r : child->GetComponents<MeshRenderer>())
            for (const auto& m : r->sharedMaterials) {
                // Compares pointers, not contents: two separate materials with equal settings stay
                // two entries and give two sub-meshes. Empty slots are skipped.
                if (!m || std::find(materials.begin(), materials.end(), m) != materials.end()) continue;
                if (logEach) Log::Info("머티리얼을 추가합니다. {}  [{}]", m->name, materials.size());
                materials.push_back(m);
            }
    return materials;
}

// The material must not be null, as its name is read. The whole subtree is walked again for each
// material.
std::shared_ptr<Mesh> MeshCombineder::MergeMaterial(const Material* material, bool wideIndices) const {
    const Vector3 origin = transform()->position();
    std::vector<CombineInstance> parts;
    for (GameObject* child : Descendants())
        for (MeshFilter* filter : child->GetComponents<MeshFilter>()) {
            auto* renderer = child->GetComponent<MeshRenderer>();
            // Without a renderer there is no material to match, so this filter's mesh is left out
            // of the merge and only logged.
            if (!renderer) {
                Log::Error("{} has no MeshRenderer", child->name());
                continue;
            }
            if (!filter->sharedMesh) continue;
            // Sub-mesh j is paired with material slot j, so only pairs that exist count: three
            // sub-meshes with two materials leave the third out. A material that fills two slots
            // contributes both sub-meshes.
            const int subMeshes = std::min(filter->sharedMesh->subMeshCount(),
                                           static_cast<int>(renderer->sharedMaterials.size()));
            for (int j = 0; j < subMeshes; ++j)
                if (renderer->sharedMaterials[static_cast<size_t>(j)].get() == material)
                    parts.push_back({filter->sharedMesh, j, PartTransform(child->transform(), origin)});
        }
    auto merged = std::make_shared<Mesh>();
    merged->name = material->name;
    if (wideIndices) merged->SetIndexFormat(IndexFormat::UInt32);
    // Here the first flag is true and folds all parts into a single sub-mesh, as StackSubMeshes
    // expects.
    merged->CombineMeshes(parts, true, true);
    Log::Info("{}: {} sub-mesh(es)", merged->name, merged->subMeshCount());
    return merged;
}

void MeshCombineder::AdvancedMerge() {
    // Old combined objects must be gone before materials are collected, or their meshes would be
    // merged in a second time. The combiner's own earlier mesh is no problem, because Descendants
    // leaves the combiner out.
    Clear();
    ShowChildObjects();
    const auto materials = CollectChildMaterials(false);
    std::vector<std::shared_ptr<Mesh>> perMaterial;
    for (const auto& m : materials) perMaterial.push_back(MergeMaterial(m.get(), false));

    auto* filter = GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    auto* renderer = GetComponent<MeshRenderer>();
    if (!renderer) renderer = gameObject()->AddComponent<MeshRenderer>();
    filter->sharedMesh = StackSubMeshes(perMaterial, gameObject()->name() + " CombinededMesh", false);
    // Same order as perMaterial, which keeps every sub-mesh with its material.
    renderer->sharedMaterials = materials;
    Log::Info("현재 오브젝트가 해당 머티리얼의 개수를 가집니다.{} materials.", perMaterial.size());
    HideChildObjects();
}

void MeshCombineder::MergeMeshAccordingToShaderKeyword() {
    Clear();
    ShowChildObjects();
    const std::string& name = gameObject()->name();
    Log::Warning("병합을 시도합니다. [현재 오브젝트 이름 : {}]", name);
    const auto materials = CollectChildMaterials(true);

    // Groups numbered in the order their key is first met.
    std::map<std::string, size_t> groupOfKey;
    std::vector<std::vector<std::shared_ptr<Material>>> groups;
    for (const auto& m : materials) {
        // A new key gets groups.size(), the index of the group added just below; a known key keeps
        // its number. Keys X, Y, X put the first and third material in group 0 and the second in
        // group 1.
        auto [it, added] = groupOfKey.try_emplace(KeywordKey(*m), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(m);
    }

    std::vector<GameObject*> groupObjects;
    for (size_t i = 0; i < groups.size(); ++i) {
        GameObject* go = GameObject::Create(fmt::format("{} NUM[{}] Object", name, i));
        // Placed at the combiner's position, the origin the merged vertices are measured from.
        go->transform()->SetParent(transform(), false);
        go->transform()->SetLocalPosition(Vector3::zero());
        go->AddComponent<MeshRenderer>();
        go->AddComponent<MeshFilter>();
        CombinededObjects.emplace_back(go);
        groupObjects.push_back(go);
    }

    // Finished group objects are descendants too and are walked again for later groups. Nothing is
    // merged twice: each material belongs to exactly one group, so a finished object holds no
    // material of a later one, and unfinished objects have no mesh yet.
    for (size_t i = 0; i < groups.size(); ++i) {
        std::vector<std::shared_ptr<Mesh>> meshes;
        for (const auto& m : groups[i]) meshes.push_back(MergeMaterial(m.get(), true));
        GameObject* go = groupObjects[i];
        go->GetComponent<MeshFilter>()->sharedMesh =
            StackSubMeshes(meshes, fmt::format("{}_NUM[{}]_{}_CombinededMesh", name, i, MeshColliderName), true);
        go->GetComponent<MeshRenderer>()->sharedMaterials = groups[i];
        go->SetTag(gameObject()->tag());
        go->SetLayer(gameObject()->layer());
        Log::Info(" KEYWORD [{}] Final mesh has {} materials.", i, meshes.size());
    }
    HideChildObjects();
}

void MeshCombineder::Clear() {
    Log::Info("메쉬데이터를 제거합니다. [현재 오브젝트 이름 : {}]", gameObject()->name());
    for (auto& combined : CombinededObjects) {
        if (!combined) continue;
        // A list that names the combiner's own object or one above it would take the combiner
        // down with it; such an entry is only dropped from the list.
        if (IsSelfOrAbove(combined->transform())) {
            Log::Warning("{}: MeshCombineder: {} holds the combiner and is not destroyed", ObjectPath(this),
                         combined->name());
            continue;
        }
        // Immediate, because the merges walk the hierarchy right after Clear; a delayed destroy
        // would leave the old objects there to be found.
        DestroyImmediate(combined.get());
    }
    CombinededObjects.clear();
}

void MeshCombineder::ShowChildObjects() {
    Log::Info("자식들을 활성화 처리합니다. [현재 오브젝트 이름 : {}]", gameObject()->name());
    for (GameObject* child : Descendants()) child->SetActive(true);
}

// The combined objects are children as well and go off with the rest, so the second loop must come
// last to bring them back.
void MeshCombineder::HideChildObjects() {
    for (GameObject* child : Descendants()) child->SetActive(false);
    Log::Info("자식들을 비활성화 처리합니다. [현재 오브젝트 이름 : {}]", gameObject()->name());
    for (auto& combined : CombinededObjects)
        if (combined) combined->SetActive(true);
}

// Makes the originals active for their colliders while the combined meshes do the drawing. The
// first renderer loop also catches the combined objects, hence the second.
void MeshCombineder::ShowOnlyChildCollider() {
    ShowChildObjects();
    Log::Info("자식들의 렌더러만 비활성화합니다. [현재 오브젝트 이름 : {}]", gameObject()->name());
    for (GameObject* child : Descendants())
        for (MeshRenderer* r : child->GetComponents<MeshRenderer>()) r->SetEnabled(false);
    for (auto& combined : CombinededObjects)
        if (combined)
            for (MeshRenderer* r : combined->GetComponents<MeshRenderer>()) r->SetEnabled(true);
}

// Touches renderers only; a child whose object is inactive stays unseen.
void MeshCombineder::ShowChildRenderer() {
    Log::Info("자식들의 렌더러를 활성화합니다. [현재 오브젝트 이름 : {}]", gameObject()->name());
    for (GameObject* child : Descendants())
        for (MeshRenderer* r : child->GetComponents<MeshRenderer>()) r->SetEnabled(true);
}

// Adds a collider to each listed object without looking for an existing one, so call it once per
// merge.
void MeshCombineder::AddMeshCollider() {
    Log::Info("메쉬 필터 객체에 Mesh 컬라이더를 생성합니다. [현재 오브젝트 이름 : {}]", gameObject()->name());
    for (auto& combined : CombinededObjects) {
        if (!combined) continue;
        auto* collider = combined->AddComponent<MeshCollider>();
        collider->SetConvex(true);
        // Like a collider added in the editor, it takes the object's own mesh.
        if (auto* filter = combined->GetComponent<MeshFilter>(); filter && filter->sharedMesh) {
            std::vector<uint32_t> indices = filter->sharedMesh->GetIndices();
            collider->SetMesh(filter->sharedMesh->vertices(), std::vector<int>(indices.begin(), indices.end()));
        }
    }
}

void MeshCombineder::AddBoxCollider() {
    Log::Info("메쉬 필터 객체에 컬라이더를 생성합니다. [현재 오브젝트 이름 : {}]", gameObject()->name());
    for (auto& combined : CombinededObjects) {
        if (!combined) continue;
        auto* box = combined->AddComponent<BoxCollider>();
        // Fitted to the object's mesh, as a box added in the editor is.
        if (auto* filter = combined->GetComponent<MeshFilter>(); filter && filter->sharedMesh) {
            // Bounds are relative to the mesh origin, the combiner's position, so the centre is
            // seldom zero.
            box->SetCenter(filter->sharedMesh->bounds().center);
            box->SetSize(filter->sharedMesh->bounds().size());
        }
    }
}

void MeshCombineder::DeleteChildRandom() {
    // Hidden parts count too: after a merge every original is inactive.
    std::vector<MeshFilter*> filters = GetComponentsInChildren<MeshFilter>(true);
    if (filters.size() < 2) return;
    // Rounded down: a rate of 0.25 with 10 filters gives 2, and a result of 0 deletes nothing.
    const int n = static_cast<int>(deleteRate * static_cast<float>(filters.size()));
    if (n <= 0) return;
    // The combiner's own mesh counts towards the share but is never a pick: removing its
    // object would remove the combiner and the whole group with it.
    std::erase_if(filters, [this](MeshFilter* f) { return f->gameObject() == gameObject(); });
    for (int i = 0; i < n && !filters.empty(); ++i) {
        // The upper bound is exclusive, so the index stays inside the list. One pick can remove
        // several filters, and the loop ends early if the list runs out.
        GameObject* victim = filters[static_cast<size_t>(Random::Range(0, static_cast<int>(filters.size())))]->gameObject();
        // Filters on the victim or below it go with it.
        std::erase_if(filters, [victim](MeshFilter* f) {
            for (Transform* t = f->transform(); t; t = t->parent())
                if (t == victim->transform()) return true;
            return false;
        });
        // Comes after the erase, which needs the transforms alive and keeps dangling pointers out
        // of the next pick.
        DestroyImmediate(victim);
    }
}

void MeshCombineder::MeshSave(const std::shared_ptr<Mesh>&) {}
