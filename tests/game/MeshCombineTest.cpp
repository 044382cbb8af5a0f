/*
 * Checks how a group of child meshes is merged, given colliders, reduced and thinned out at
 * random. Most tests hang primitive parts below an object carrying a MeshCombineder, call one of
 * its operations and read back the meshes, materials and active flags. AdvancedMerge puts its
 * result on the combiner's own object, while the keyword merge makes child objects and lists them
 * in CombinededObjects. That list is shared state: the colliders and the reduction on the first
 * frame work on what it holds, so it has to be filled before they run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TestWorld.h"
#include "world/MeshCombineder.h"
#include "world/MeshSimplifier.h"

using namespace exposure;

namespace {
// Every call makes a new material. The tests compare materials by pointer, so two made with the
// same name would still count as different.
std::shared_ptr<Material> MakeMaterial(const std::string& name, std::vector<std::string> keywords = {}) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->shaderKeywords = std::move(keywords);
    return m;
}

// The position is in world space even under a parent, while the parent's scale still applies. An
// empty material list leaves the renderer out altogether, which is how a test gets a part that
// cannot be drawn. Each part has a mesh of its own.
GameObject* AddPart(TestWorld& tw, GameObject* parent, const std::string& name, Vector3 position,
                    std::vector<std::shared_ptr<Material>> materials, PrimitiveType shape = PrimitiveType::Cube) {
    GameObject* go = tw.Create(name, parent);
    go->transform()->SetPosition(position);
    go->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(shape);
    if (!materials.empty()) go->AddComponent<MeshRenderer>()->sharedMaterials = std::move(materials);
    return go;
}

// A primitive whose triangles are split into two sub-meshes, the first half and the rest.
std::shared_ptr<Mesh> TwoPart(PrimitiveType shape = PrimitiveType::Cube) {
    auto mesh = Mesh::CreatePrimitive(shape);
    // The indices are copied out first, because the calls below rewrite the mesh's sub-meshes from
    // this list.
    std::vector<uint32_t> all = mesh->GetTriangles(0);
    // Dividing before multiplying keeps whole triangles together: a cube's 36 indices give 36 / 6
    // * 3 = 18. With an odd number of triangles the spare one goes to the second part, so 15
    // indices split into 6 and 9.
    const auto half = static_cast<std::ptrdiff_t>(all.size() / 6 * 3);
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({all.begin(), all.begin() + half}, 0);
    mesh->SetTriangles({all.begin() + half, all.end()}, 1);
    return mesh;
}

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

// Three parts, two materials (one part drawing both): the combined mesh keeps every vertex,
// lands where the parts were relative to the combiner, and has one sub-mesh per material.
TEST(MeshCombineder, AdvancedMergeKeepsEveryVertexAndTheBoundsOneSubMeshPerMaterial) {
    TestWorld tw;
    auto wood = MakeMaterial("Wood"), stone = MakeMaterial("Stone");
    GameObject* group = tw.Create("Group");
    // The combiner stands away from the origin so that a merge which left the vertices in world
    // space would show up in the bounds.
    group->transform()->SetPosition({10, 0, 0});
    auto* combiner = group->AddComponent<MeshCombineder>();
    AddPart(tw, group, "A", {9, 0, 0}, {wood});
    GameObject* b = AddPart(tw, group, "B", {12, 1, 0}, {stone, wood});
    b->GetComponent<MeshFilter>()->sharedMesh = TwoPart();
    b->transform()->SetLocalScale({2, 2, 2});
    // C takes on B's scale of 2, set just before, so it is a cube 2 units wide and reaches y = 3 +
    // 1 = 4.
    GameObject* c = AddPart(tw, b, "C", {12, 3, 0}, {stone});  // nested below another part

    combiner->AdvancedMerge();

    auto* filter = group->GetComponent<MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh);
    const Mesh& mesh = *filter->sharedMesh;
    EXPECT_EQ(mesh.name, "Group CombinededMesh");
    // A cube has 24 vertices, so three make 72. B is drawn with two materials, yet its vertices
    // are expected once; copying them per material would give 96.
    EXPECT_EQ(mesh.vertexCount(), 24 * 3);
    ASSERT_EQ(mesh.subMeshCount(), 2);
    // Wood: cube A whole and half of B; stone: the other half of B and cube C.
    EXPECT_EQ(mesh.GetTriangles(0).size(), 36u + 18u);
    EXPECT_EQ(mesh.GetTriangles(1).size(), 18u + 36u);
    // The materials stand in the order the parts first use them: wood comes with A, stone with B.
    // Sub-mesh 0 therefore has to hold the wood triangles, although B lists stone first.
    EXPECT_EQ(group->GetComponent<MeshRenderer>()->sharedMaterials,
              (std::vector<std::shared_ptr<Material>>{wood, stone}));
    // World extent of the parts, less the combiner's position: x from 8.5 to 13, y -0.5..4.
    ExpectNear(mesh.bounds().min(), {8.5f - 10, -0.5f, -1.0f});
    ExpectNear(mesh.bounds().max(), {13.0f - 10, 4.0f, 1.0f});
    // B and C are scaled by 2, so normals merely carried through the transform would no longer
    // have length 1.
    for (const Vector3& n : mesh.normals()) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-3f);
    // The originals are hidden, the combiner still shows.
    EXPECT_FALSE(b->activeSelf());
    // C lies below B and would be out of sight anyway; activeSelf shows that it was switched off
    // itself.
    EXPECT_FALSE(c->activeSelf());
    EXPECT_TRUE(group->activeInHierarchy());
    EXPECT_TRUE(tw.log().Contains("현재 오브젝트가 해당 머티리얼의 개수를 가집니다.2 materials."));
}

TEST(MeshCombineder, APartWithoutARendererIsReportedAndLeftOut) {
    TestWorld tw;
    auto wood = MakeMaterial("Wood");
    GameObject* group = tw.Create("Group");
    auto* combiner = group->AddComponent<MeshCombineder>();
    AddPart(tw, group, "A", {0, 0, 0}, {wood});
    AddPart(tw, group, "Bare", {5, 0, 0}, {});

    combiner->AdvancedMerge();

    EXPECT_EQ(tw.log().Count("Bare has no MeshRenderer"), 1);
    const Mesh& mesh = *group->GetComponent<MeshFilter>()->sharedMesh;
    EXPECT_EQ(mesh.vertexCount(), 24);
    // The bare cube at x = 5 would have pushed the bounds out to 5.5. Ending at 0.5 shows that
    // only A was merged.
    EXPECT_NEAR(mesh.bounds().max().x, 0.5f, 1e-4f);
}

// Materials sharing a keyword set share an object; no keywords is its own group. Merging again
// replaces the groups rather than adding to them.
TEST(MeshCombineder, KeywordMergeGroupsMaterialsByTheirKeywordSet) {
    TestWorld tw;
    auto glow = MakeMaterial("Glow", {"_EMISSION"}), lamp = MakeMaterial("Lamp", {"_EMISSION"});
    auto plain = MakeMaterial("Plain");
    GameObject* group = tw.Create("Hall");
    group->SetTag("Respawn");
    group->SetLayer(3);
    auto* combiner = group->AddComponent<MeshCombineder>();
    combiner->MeshColliderName = "Wall";
    // B, with no keywords, stands between the two emissive parts, so C has to find its way back to
    // the group that A opened and not start a third.
    AddPart(tw, group, "A", {1, 0, 0}, {glow});
    AddPart(tw, group, "B", {2, 0, 0}, {plain});
    AddPart(tw, group, "C", {3, 0, 0}, {lamp});

    // The second run starts with the first run's objects still listed and the originals already
    // hidden, and must give the same result.
    for (int run = 0; run < 2; ++run) {
        combiner->MergeMeshAccordingToShaderKeyword();
        ASSERT_EQ(combiner->CombinededObjects.size(), 2u);
        GameObject* emissive = combiner->CombinededObjects[0].get();
        GameObject* bare = combiner->CombinededObjects[1].get();
        EXPECT_EQ(emissive->name(), "Hall NUM[0] Object");
        EXPECT_EQ(bare->name(), "Hall NUM[1] Object");
        EXPECT_EQ(emissive->GetComponent<MeshRenderer>()->sharedMaterials,
                  (std::vector<std::shared_ptr<Material>>{glow, lamp}));
        EXPECT_EQ(bare->GetComponent<MeshRenderer>()->sharedMaterials, (std::vector<std::shared_ptr<Material>>{plain}));
        const Mesh& mesh = *emissive->GetComponent<MeshFilter>()->sharedMesh;
        EXPECT_EQ(mesh.name, "Hall_NUM[0]_Wall_CombinededMesh");
        // Two cubes of 24 vertices. Sharing a keyword set joins the objects but not the materials,
        // so glow and lamp keep a sub-mesh each.
        EXPECT_EQ(mesh.vertexCount(), 48);
        EXPECT_EQ(mesh.subMeshCount(), 2);
        // The wide index format is expected even here, where 48 vertices would fit into 16 bits.
        EXPECT_EQ(mesh.indexFormat(), IndexFormat::UInt32);
        EXPECT_TRUE(emissive->activeInHierarchy());
        EXPECT_FALSE(group->transform()->Find("A")->gameObject()->activeSelf());
        EXPECT_EQ(emissive->tag(), "Respawn");
        EXPECT_EQ(bare->layer(), 3);
    }
    // A frame passes before the children are counted: 3 originals and the 2 groups of the second
    // run make 5. Groups left over from the first run would make it 7.
    tw.Step();
    EXPECT_EQ(group->transform()->childCount(), 5);
    EXPECT_TRUE(tw.log().Contains(" KEYWORD [1] Final mesh has 1 materials."));
}

TEST(MeshCombineder, CollidersOnTheCombinedObjectsFitTheirMeshes) {
    TestWorld tw;
    GameObject* group = tw.Create("Group");
    auto* combiner = group->AddComponent<MeshCombineder>();
    AddPart(tw, group, "A", {0, 0, 0}, {MakeMaterial("M")});
    AddPart(tw, group, "B", {3, 0, 0}, {MakeMaterial("M2")});
    // The merge has to come first, since the colliders go onto the objects it lists. Neither
    // material has keywords, so both cubes end up in one object.
    combiner->MergeMeshAccordingToShaderKeyword();
    combiner->AddBoxCollider();
    combiner->AddMeshCollider();

    GameObject* combined = combiner->CombinededObjects.at(0).get();
    auto* box = combined->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The cubes at x = 0 and x = 3 span -0.5 to 3.5, which makes the box 4 wide with its centre at
    // 1.5.
    ExpectNear(box->size(), {3.5f + 0.5f, 1, 1});
    ExpectNear(box->center(), {1.5f, 0, 0});
    auto* hull = combined->GetComponent<MeshCollider>();
    ASSERT_TRUE(hull && hull->mesh());
    EXPECT_TRUE(hull->convex());
    EXPECT_EQ(hull->mesh()->vertices.size(), 48u);
}

// The originals keep acting as colliders with their renderers off; the combined one draws.
TEST(MeshCombineder, ShowOnlyChildColliderLeavesOnlyTheCombinedRenderersOn) {
    TestWorld tw;
    GameObject* group = tw.Create("Group");
    auto* combiner = group->AddComponent<MeshCombineder>();
    GameObject* a = AddPart(tw, group, "A", {0, 0, 0}, {MakeMaterial("M")});
    combiner->MergeMeshAccordingToShaderKeyword();
    combiner->ShowOnlyChildCollider();
    // The merge had switched the original off. It must be active again for its collider to count,
    // with just its renderer disabled so that it is not drawn on top of the combined mesh.
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_FALSE(a->GetComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(combiner->CombinededObjects[0]->GetComponent<MeshRenderer>()->enabled());
    combiner->ShowChildRenderer();
    EXPECT_TRUE(a->GetComponent<MeshRenderer>()->enabled());
}

// On its first frame the combiner reduces its combined meshes only on phones, only when asked.
TEST(MeshCombineder, CombinedMeshesAreReducedAtStartOnlyOnPhonesWhenAsked) {
    struct Case {
        const char* platform;
        bool vertexDecrease;
        bool reduced;
    };
    // One case meets both conditions and the other two each miss one, so neither the platform nor
    // the flag alone may trigger the reduction.
    for (const Case& k : {Case{"phone", true, true}, Case{"desktop", true, false}, Case{"phone", false, false}}) {
        SCOPED_TRACE(std::string(k.platform) + (k.vertexDecrease ? " on" : " off"));
        TestWorld::Config config;
        config.platform = k.platform;
        TestWorld tw(config);
        GameObject* group = tw.Create("Group");
        // The group stays inactive while it is set up, so the combiner does not start before its
        // flag, quality and list are filled in.
        group->SetActive(false);
        auto* combiner = group->AddComponent<MeshCombineder>();
        combiner->VertexDecrease = k.vertexDecrease;
        combiner->quality = 0.25f;
        GameObject* combined = AddPart(tw, group, "Combined", {}, {MakeMaterial("M")}, PrimitiveType::Sphere);
        // The mesh is kept so that the unreduced cases can compare pointers: the filter must still
        // hold the very same mesh, not an equal copy.
        const std::shared_ptr<Mesh> before = combined->GetComponent<MeshFilter>()->sharedMesh;
        combiner->CombinededObjects = {Ref<GameObject>(combined), Ref<GameObject>()};  // an empty entry is skipped
        group->SetActive(true);
        tw.Step();

        const std::shared_ptr<Mesh> after = combined->GetComponent<MeshFilter>()->sharedMesh;
        if (k.reduced) {
            EXPECT_EQ(after->name, "[RV]" + before->name);
            // The quality is 0.25, but the check asks just for fewer than half the indices, as a
            // simplifier need not hit its target exactly.
            EXPECT_LT(after->indexCount(), before->indexCount() / 2);
            ExpectNear(after->bounds().size(), before->bounds().size(), 0.1f);  // still the same ball
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// The prepared objects come from the scene file, listed by id in CombinededObjects.
TEST(MeshCombineder, ACombinedListStoredInTheSceneIsReducedOnPhones) {
    TestWorld::Config config;
    config.platform = "phone";
    TestWorld tw(config);
    // The list names its object by id, and that object is described further on in the same text,
    // so the reference can be filled in only once the child exists.
    tw.LoadSceneText(R"({"objects": [{"name": "Hall", "components": [
        {"type": "MeshCombineder", "VertexDecrease": true, "quality": 0.25, "CombinededObjects": ["ball"]}],
        "children": [{"id": "ball", "name": "Ball", "components": [
            {"type": "MeshFilter", "mesh": "Primitives/Sphere"}, {"type": "MeshRenderer"}]}]}]})");
    tw.Step();
    const Mesh& mesh = *FindObjectOfType<MeshCombineder>()->CombinededObjects.at(0)->GetComponent<MeshFilter>()->sharedMesh;
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(mesh.name.rfind("[RV]", 0), 0u) << mesh.name;
    EXPECT_LT(mesh.indexCount(), Mesh::Primitive(PrimitiveType::Sphere)->indexCount() / 2);
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 0);
}

TEST(MeshCombineder, SimplifierVariantsReduceAndLeaveMeshlessFiltersAlone) {
    TestWorld tw;
    GameObject* go = AddPart(tw, nullptr, "Ball", {}, {MakeMaterial("M")}, PrimitiveType::Sphere);
    auto* filter = go->GetComponent<MeshFilter>();
    const std::shared_ptr<Mesh> source = filter->sharedMesh;
    ::MeshSimplifier simplifier;

    // Simplify2 hands back a reduced mesh and leaves the filter as it was, while Simplify below
    // replaces the filter's mesh.
    std::shared_ptr<Mesh> copy = simplifier.Simplify2(filter, 0.3f);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(filter->sharedMesh, source);  // returned, not assigned
    EXPECT_LT(copy->indexCount(), source->indexCount());

    filter->sharedMesh = TwoPart(PrimitiveType::Sphere);
    simplifier.Simplify(filter, 0.3f);
    // Splitting the sphere in two does not change its total number of triangles, so the whole
    // sphere's index count still serves as the measure.
    EXPECT_LT(filter->sharedMesh->indexCount(), source->indexCount());
    EXPECT_EQ(filter->sharedMesh->subMeshCount(), 2);
    EXPECT_FALSE(filter->sharedMesh->GetTriangles(1).empty());
    // Vertices are lost in the reduction, so the normals must shrink with them to stay one per
    // vertex.
    ASSERT_EQ(filter->sharedMesh->normals().size(), static_cast<size_t>(filter->sharedMesh->vertexCount()));

    // With no mesh there is nothing to reduce: the filter stays empty, and the variant that
    // returns a mesh returns null, as it does without a filter.
    filter->sharedMesh = nullptr;
    simplifier.Simplify3(filter, 0.3f);
    simplifier.Simplify(filter, 0.3f);
    EXPECT_EQ(filter->sharedMesh, nullptr);
    EXPECT_EQ(simplifier.Simplify2(filter, 0.3f), nullptr);
    EXPECT_EQ(simplifier.Simplify2(nullptr, 0.3f), nullptr);
}

TEST(MeshCombineder, DeleteChildRandomRemovesTheRatedShareOfChildMeshes) {
    struct Case {
        int children;
        float rate;
        int left;
    };
    // A fraction of a part is not removed: 10 * 0.25 = 2.5 takes 2 and leaves 8, and 10 * 0.05 =
    // 0.5 takes none. A lone child stays even at a rate of 1.
    for (const Case& k : {Case{10, 0.25f, 8}, Case{10, 0.05f, 10}, Case{1, 1.0f, 1}}) {
        SCOPED_TRACE(k.children);
        TestWorld tw;
        GameObject* group = tw.Create("Group");
        auto* combiner = group->AddComponent<MeshCombineder>();
        combiner->deleteRate = k.rate;
        for (int i = 0; i < k.children; ++i) AddPart(tw, group, "P" + std::to_string(i), {}, {MakeMaterial("M")});
        combiner->DeleteChildRandom();
        EXPECT_EQ(group->transform()->childCount(), k.left);
    }
}

// Removing a part takes the parts below it too; the combiner's own mesh is never a pick.
TEST(MeshCombineder, DeleteChildRandomSurvivesNestedPartsAndKeepsTheCombiner) {
    TestWorld tw;
    GameObject* group = tw.Create("Group");
    group->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
    auto* combiner = group->AddComponent<MeshCombineder>();
    combiner->deleteRate = 1.0f;
    GameObject* parent = AddPart(tw, group, "Parent", {}, {MakeMaterial("M")});
    // With everything up for removal, Parent may go before its leaves and take them along, so a
    // later pick can be a part that no longer exists.
    for (int i = 0; i < 3; ++i) AddPart(tw, parent, "Leaf" + std::to_string(i), {}, {MakeMaterial("M")});
    AddPart(tw, group, "Other", {}, {MakeMaterial("M")});
    combiner->DeleteChildRandom();
    tw.Step();
    ASSERT_NE(FindObjectOfType<MeshCombineder>(), nullptr);
    EXPECT_EQ(group->transform()->childCount(), 0);
    EXPECT_NE(group->GetComponent<MeshFilter>(), nullptr);
}

// After a merge the originals are hidden and still counted; the combiner's own merged mesh
// counts towards the share (4 parts + 1: half of 5 is 2).
TEST(MeshCombineder, DeleteChildRandomCountsTheHiddenOriginalsAfterAMerge) {
    TestWorld tw;
    GameObject* group = tw.Create("Group");
    auto* combiner = group->AddComponent<MeshCombineder>();
    combiner->deleteRate = 0.5f;
    for (int i = 0; i < 4; ++i) AddPart(tw, group, "P" + std::to_string(i), {}, {MakeMaterial("M")});
    combiner->AdvancedMerge();
    combiner->DeleteChildRandom();
    // Two of the four originals remain. If the hidden ones were passed over, there would be
    // nothing to remove and all four would stay.
    EXPECT_EQ(group->transform()->childCount(), 2);
}

// A combined list that names the combiner itself or its parent is cleared without destroying
// either; the merge then goes ahead.
TEST(MeshCombineder, ClearNeverDestroysTheCombinerOrWhatHoldsIt) {
    TestWorld tw;
    GameObject* room = tw.Create("Room");
    GameObject* group = tw.Create("Group", room);
    auto* combiner = group->AddComponent<MeshCombineder>();
    AddPart(tw, group, "A", {0, 0, 0}, {MakeMaterial("M")});
    // The list is filled by hand as if these were results of an earlier merge, which the next
    // merge clears away before it builds its own.
    combiner->CombinededObjects = {Ref<GameObject>(group), Ref<GameObject>(room)};

    combiner->MergeMeshAccordingToShaderKeyword();

    ASSERT_NE(FindObjectOfType<MeshCombineder>(), nullptr);
    EXPECT_TRUE(room->activeInHierarchy());
    // Two messages, one for the combiner's own object and one for the room above it; destroying
    // the room would take the combiner with it.
    EXPECT_EQ(tw.log().Count("holds the combiner and is not destroyed"), 2);
    // Both old entries have left the list even though their objects live on, so it holds just the
    // new group.
    ASSERT_EQ(combiner->CombinededObjects.size(), 1u);
    EXPECT_EQ(combiner->CombinededObjects[0]->name(), "Group NUM[0] Object");
}
