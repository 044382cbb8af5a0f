#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Calculator.h"
#include "debug/TestingGUI.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

TEST(Calculator, SameFloorMeansLessThanPointNineApart) {
    struct Case {
        float a, b;
        bool same;
    };
    const Case cases[] = {{0, 0.9f, false}, {0, 0.89f, true}, {3, 2.11f, true}, {-1, 0.5f, false}, {2, 2, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Calculator::GetBetweenHeight({1, c.a, 2}, {5, c.b, -3}), c.same) << c.a << " " << c.b;
}

TEST(Calculator, UnitDirectionAndZeroForCoincidentPoints) {
    Vector3 d = Calculator::GetBetweenVecter({4, 5, 1}, {1, 1, 1});
    EXPECT_NEAR(d.x, 0.6f, 1e-6f);
    EXPECT_NEAR(d.y, 0.8f, 1e-6f);
    EXPECT_EQ(Calculator::GetBetweenVecter({1, 1, 1}, {1, 1, 1.000001f}), Vector3::zero());
}

TEST(Calculator, ViewportTestUsesTheMainCamerasFrustum) {
    TestWorld tw;
    EXPECT_FALSE(Calculator::ObjectInViewport({0, 0, 5}));  // no camera, nothing seen
    GameObject* go = tw.Create("Camera");
    go->SetTag("MainCamera");
    auto* cam = go->AddComponent<Camera>();
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 100.0f;
    EXPECT_TRUE(Calculator::ObjectInViewport({0, 0, 5}));
    EXPECT_TRUE(Calculator::ObjectInViewport({0, 0, 0.5f}));  // on the near plane
    EXPECT_FALSE(Calculator::ObjectInViewport({0, 0, 0.49f}));
    EXPECT_FALSE(Calculator::ObjectInViewport({0, 0, -5}));  // behind
    EXPECT_FALSE(Calculator::ObjectInViewport({0, 0, 101}));
    EXPECT_FALSE(Calculator::ObjectInViewport({20, 0, 5}));  // beside
}

TEST(Calculator, PathDistanceFollowsTheNavmeshAndIsInfiniteWithoutOne) {
    TestWorld tw;
    const char* kMissing = "네비 메쉬가 존재하지 않습니다.";
    const float inf = std::numeric_limits<float>::infinity();
    // No target at all: no query, no warning.
    EXPECT_EQ(Calculator::GetPathDistance({0, 0, 0}, {0, inf, 0}), inf);
    EXPECT_FALSE(tw.log().Contains(kMissing));

    // Asked every frame without a navmesh: one warning, not one per query.
    NavMesh::Clear();
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(Calculator::GetPathDistance({0, 0, 0}, {3, 0, 0}), inf);
    EXPECT_EQ(tw.log().Count(kMissing), 1);

    // A floor with a wall across it: the path walks around the wall's end.
    NavMeshBuildInput in;
    in.AddBox({0, -0.5f, 0}, {20, 1, 20});
    in.AddBox({-2, 1.5f, 0}, {16, 3, 0.4f});  // x -10..6 along z = 0
    in.AddBox({30, -0.5f, 0}, {10, 1, 10});  // an island nobody walks to
    ASSERT_TRUE(NavMesh::Build(in));
    float open = Calculator::GetPathDistance({-4, 0, -4}, {0, 0, -4});
    EXPECT_NEAR(open, 4.0f, 0.1f);
    float around = Calculator::GetPathDistance({0, 0, -3}, {0, 0, 3});
    EXPECT_GT(around, 12.0f);  // out to x = 6 and back
    EXPECT_FLOAT_EQ(Calculator::GetPathDistance({-4, 0, -4}, {-4, 0, -4}), 0.0f);

    // Unreachable or off the mesh is far away, not a missing navmesh.
    tw.log().Clear();
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(Calculator::GetPathDistance({0, 0, -3}, {30, 0, 0}), inf);
        EXPECT_EQ(Calculator::GetPathDistance({0, 0, -3}, {0, 0, 80}), inf);
    }
    EXPECT_FALSE(tw.log().Contains(kMissing));

    // Once the navmesh is gone again it is reported again, once.
    NavMesh::Clear();
    for (int frame = 0; frame < 5; ++frame) Calculator::GetPathDistance({0, 0, 0}, {3, 0, 0});
    EXPECT_EQ(tw.log().Count(kMissing), 1);
}

TEST(TestingGUI, ShowsFramesPerSecondAndFrameTime) {
    TestWorld tw;
    auto* gui = tw.Add<TestingGUI>("Testing");
    tw.Step();
    ASSERT_NE(gui->label(), nullptr);
    EXPECT_EQ(gui->label()->text, "60.0 FPS (16.7ms)");
    EXPECT_EQ(gui->label()->fontSize, 30);
}
