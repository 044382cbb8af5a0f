/*
 * Checks how mesh, material and quality data are built, and what is refused, mostly without a
 * world. The mesh cases feed primitives through combining, simplifying or direct setters and read
 * back counts, bounds and indices, often with one mesh as the measure for another. The last two
 * cases use RenderTest: particles advance with World::Step, and the resolution case starts from
 * the fixture's screen size. QualitySettings is static, so the quality case ends by selecting a
 * level again.
 */
#include <nlohmann/json.hpp>

#include "RenderFixture.h"
#include "engine/render/ParticleSystem.h"

namespace exposure::test {

TEST(MeshCombine, TwoMeshesWithTwoMaterialsKeepOrMergeTheirSubMeshes) {
    auto box = Mesh::Primitive(PrimitiveType::Cube);
    auto sphere = Mesh::Primitive(PrimitiveType::Sphere);
    std::vector<CombineInstance> parts = {
        {box, 0, Matrix4x4::Translate({10, 0, 0})},
        {sphere, 0, Matrix4x4::TRS({-10, 0, 0}, Quaternion::identity(), {2, 2, 2})},
    };
    Mesh kept;
    kept.CombineMeshes(parts, /*mergeSubMeshes=*/false);
    ASSERT_EQ(kept.subMeshCount(), 2);  // one per material
    EXPECT_EQ(kept.GetTriangles(0).size(), box->GetTriangles(0).size());
    EXPECT_EQ(kept.GetTriangles(1).size(), sphere->GetTriangles(0).size());
    // Only the vertices the triangles use are copied.
    auto used = [](const Mesh& m) {
        std::vector<bool> seen(static_cast<size_t>(m.vertexCount()));
        for (uint32_t i : m.GetIndices()) seen[i] = true;
        return static_cast<int>(std::count(seen.begin(), seen.end(), true));
    };
    EXPECT_EQ(kept.vertexCount(), used(*box) + used(*sphere));
    // Parts are placed by their transforms.
    EXPECT_EQ(kept.bounds().min(), Vector3(-11, -1, -1));
    // Each axis takes its furthest part. The box gives x, 10 + 0.5, while the sphere, radius 0.5
    // scaled by 2, gives y and z of 1 and the minimum x of -10 - 1.
    EXPECT_EQ(kept.bounds().max(), Vector3(10.5f, 1, 1));
    // The second sub-mesh indexes the sphere's vertices, after the box's.
    for (uint32_t i : kept.GetTriangles(1)) EXPECT_GE(i, static_cast<uint32_t>(box->vertexCount()));
    // Normals stay unit length after a scale.
    for (const Vector3& n : kept.normals()) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-4f);

    Mesh merged;
    merged.CombineMeshes(parts, /*mergeSubMeshes=*/true);
    EXPECT_EQ(merged.subMeshCount(), 1);
    EXPECT_EQ(merged.indexCount(), kept.indexCount());

    // Without matrices the parts stay where their meshes put them.
    Mesh raw;
    // With the matrices ignored both parts sit round the origin with a half extent of 0.5; had
    // they been applied, the maximum x would be 10.5.
    raw.CombineMeshes(parts, true, /*useMatrices=*/false);
    EXPECT_EQ(raw.bounds().max(), Vector3(0.5f, 0.5f, 0.5f));

    // A part naming a missing sub-mesh is skipped.
    LogCapture log;
    Mesh skipped;
    // The bad part comes first to show that the valid one after it is still combined.
    skipped.CombineMeshes({{box, 3, Matrix4x4::identity()}, {box, 0, Matrix4x4::identity()}});
    EXPECT_EQ(skipped.vertexCount(), box->vertexCount());
    EXPECT_TRUE(log.Contains("skipped"));
}

TEST(MeshCombine, LargeCombinesUseThirtyTwoBitIndices) {
    auto sphere = Mesh::Primitive(PrimitiveType::Sphere);
    std::vector<CombineInstance> parts;
    for (int i = 0; i < 200; ++i) parts.push_back({sphere, 0, Matrix4x4::Translate({static_cast<float>(i), 0, 0})});
    LogCapture log;
    Mesh big;
    big.CombineMeshes(parts);
    EXPECT_GT(big.vertexCount(), 65535);
    EXPECT_EQ(big.indexFormat(), IndexFormat::UInt32);
    // The last part's indices are intact (no 16-bit wrap).
    uint32_t maxIndex = 0;
    for (uint32_t i : big.GetTriangles(0)) maxIndex = std::max(maxIndex, i);
    // Each part's indices are shifted by the vertices before it, so the largest must name the very
    // last vertex.
    EXPECT_EQ(maxIndex, static_cast<uint32_t>(big.vertexCount() - 1));
    EXPECT_FALSE(big.SetIndexFormat(IndexFormat::UInt16));
}

TEST(MeshSimplify, HalfQualityHalvesTrianglesAndKeepsTheBounds) {
    for (PrimitiveType t : {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Plane}) {
        auto source = Mesh::CreatePrimitive(t);
        auto simple = MeshSimplifier::Simplified(*source, 0.5f);
        size_t before = source->indexCount() / 3, after = simple->indexCount() / 3;
        // The result may miss half by one triangle but must keep over a quarter, so collapsing too
        // far fails as well: from 100 triangles, 26 to 51 pass.
        EXPECT_LE(after, before / 2 + 1) << source->name;
        EXPECT_GT(after, before / 4) << source->name;
        EXPECT_LT(simple->vertexCount(), source->vertexCount()) << source->name;
        EXPECT_EQ(simple->bounds().min(), source->bounds().min()) << source->name;
        EXPECT_EQ(simple->bounds().max(), source->bounds().max()) << source->name;
        for (uint32_t i : simple->GetIndices()) ASSERT_LT(i, static_cast<uint32_t>(simple->vertexCount()));
    }
    // In place: same mesh object, new contents.
    auto mesh = Mesh::CreatePrimitive(PrimitiveType::Sphere);
    uint64_t id = mesh->id(), version = mesh->version();
    MeshSimplifier::SimplifyInPlace(*mesh, 0.5f);
    EXPECT_EQ(mesh->id(), id);
    EXPECT_GT(mesh->version(), version);
    // Compared with a separate sphere, since this one has already shrunk; the 3 spare indices
    // allow one extra triangle.
    EXPECT_LE(mesh->indexCount(), Mesh::Primitive(PrimitiveType::Sphere)->indexCount() / 2 + 3);
    // Quality 1 keeps everything.
    auto full = MeshSimplifier::Simplified(*Mesh::Primitive(PrimitiveType::Sphere), 1.0f);
    EXPECT_EQ(full->indexCount(), Mesh::Primitive(PrimitiveType::Sphere)->indexCount());
}

TEST(MeshData, TrianglesAreValidatedAndExposedForColliders) {
    LogCapture log;
    Mesh m;
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Index 5 has no vertex among three, and two indices do not make a triangle. Each refusal logs
    // one error, which the count of 2 below relies on.
    EXPECT_FALSE(m.SetTriangles({0, 1, 5}, 0));
    EXPECT_FALSE(m.SetTriangles({0, 1}, 0));
    EXPECT_TRUE(m.SetTriangles({0, 2, 1}, 0));
    EXPECT_EQ(m.GetIndices(), (std::vector<uint32_t>{0, 2, 1}));
    // In index order the edges from vertex 0 are (0, 1, 0) and (1, 0, 0); their cross product is
    // (0, 0, -1).
    m.RecalculateNormals();
    // Clockwise seen from -Z: the normal faces the viewer at -Z.
    EXPECT_EQ(m.normals()[0], Vector3(0, 0, -1));
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
    // The cone primitive keeps the layout colliders build on: 36 side vertices, apex third.
    auto cone = Mesh::Primitive(PrimitiveType::Cone);
    EXPECT_EQ(cone->vertexCount(), 49);
    // Indices 2, 5 and so on to 35 are the third corners of 12 side triangles, each with its own
    // copy of the apex at the origin.
    for (int i = 2; i < 36; i += 3) EXPECT_EQ(cone->vertices()[static_cast<size_t>(i)], Vector3::zero());
    EXPECT_EQ(cone->vertices().back(), Vector3(0, 0, 1));
}

TEST(MaterialFile, ReadsFieldsAndRejectsDamage) {
    std::string error;
    auto m = Material::FromJson(R"({ "color": [0.5, 0.25, 0], "emission": [1, 0, 0], "transparent": true,
                                     "keywords": ["_EMISSION", "_GLOW"] })", "m", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->color, Color(0.5f, 0.25f, 0, 1));
    EXPECT_TRUE(m->transparent());
    EXPECT_TRUE(m->IsKeywordEnabled("_GLOW"));
    m->DisableKeyword("_GLOW");
    EXPECT_EQ(m->shaderKeywords, (std::vector<std::string>{"_EMISSION"}));
    // In order: too few colour components, an unknown key, keywords that are not a list, cut-off
    // JSON, and a texture that cannot be loaded.
    for (const char* bad : {R"({ "color": [1, 0] })", R"({ "colour": [1, 0, 0] })", R"({ "keywords": "x" })", "[1",
                            R"({ "texture": "Textures/DoesNotExist" })"}) {
        // Emptied so that a message from the previous input cannot satisfy the check that the name
        // passed in, bad, appears in the new one.
        error.clear();
        EXPECT_FALSE(Material::FromJson(bad, "bad", error)) << bad;
        EXPECT_NE(error.find("bad"), std::string::npos) << error;
    }
    // Content materials load through the asset system.
    EXPECT_TRUE(Assets::Load<Material>("Materials/SoulOrb"));
    EXPECT_TRUE(Assets::Load<Mesh>("Primitives/Capsule"));
    EXPECT_FALSE(Assets::Load<Mesh>("Primitives/Teapot", &error));
    EXPECT_NE(error.find("Teapot"), std::string::npos);
}

TEST(Quality, LevelsComeFromContentAndSetTheirCounts) {
    auto names = QualitySettings::names();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Low");
    QualitySettings::vSyncCount = 0;
    QualitySettings::SetQualityLevel(2, /*applyExpensiveChanges=*/false);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(QualitySettings::antiAliasing, 4);
    EXPECT_EQ(QualitySettings::vSyncCount, 0);  // left alone without the expensive changes
    // The second argument is left at its default, which applies the expensive changes; hence
    // vSyncCount becomes 1 though the level stays 2.
    QualitySettings::SetQualityLevel(99);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);  // clamped into the table
    EXPECT_EQ(QualitySettings::vSyncCount, 1);
    QualitySettings::SetQualityLevel(1);
}

TEST_F(RenderTest, DisplayResolutionResizesTheHeadlessScreen) {
    EXPECT_FALSE(Display::resolutions().empty());
    Display::SetResolution(1920, 1080, FullScreenMode::FullScreenWindow);
    EXPECT_EQ(Screen::width, 1920);
    EXPECT_EQ(Screen::height, 1080);
    EXPECT_EQ(Display::fullScreenMode(), FullScreenMode::FullScreenWindow);
    Display::SetResolution(1280, 720, FullScreenMode::Windowed);
    EXPECT_FALSE(Display::fullScreen());
}

TEST_F(RenderTest, ParticleSystemsBurstEmitStopAndHide) {
    GameObject* go = GameObject::Create("Embers");
    auto* ps = go->AddComponent<ParticleSystem>();  // plays on awake
    // Set after the system has begun playing but before the first Step, so the whole run uses
    // these values.
    ps->rateOverTime = 10.0f;
    ps->startLifetime = 1.0f;
    ps->duration = 2.0f;
    ps->looping = false;
    ps->bursts = {{0.5f, 25}};
    EXPECT_TRUE(ps->isPlaying());
    for (int i = 0; i < 3; ++i) world->Step(0.1f);  // 0.3 s: ~3 from the rate
    EXPECT_NEAR(ps->particleCount(), 3, 1);
    // At 0.6 s the rate has added about 6 to the burst's 25, and none has reached its 1 s
    // lifetime.
    for (int i = 0; i < 3; ++i) world->Step(0.1f);  // the burst at 0.5 s
    EXPECT_GE(ps->particleCount(), 25);
    // Every particle started inside the sphere shape.
    for (const auto& p : ps->particles()) EXPECT_LE(p.position.magnitude(), ps->shapeRadius + ps->startSpeed * 0.6f + 1e-3f);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());  // living particles finish
    // Another 1.2 s outlasts the 1 s lifetime of the youngest particle. The system counts as
    // playing until emission has stopped and the last particle is gone.
    for (int i = 0; i < 12; ++i) world->Step(0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    // Showing the object again plays it afresh; hiding it clears it.
    ps->Play();
    world->Step(0.1f);
    // Hiding clears at once: no Step runs between this and the checks.
    go->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
}

}  // namespace exposure::test
