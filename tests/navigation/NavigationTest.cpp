#include <gtest/gtest.h>

#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "tests/support/TestWorld.h"

namespace exposure {
namespace {

// A 20 x 20 floor split by a wall along z = 0 with a doorway at x = 6..8, plus a closed
// room (four walls) around (-6, -6).
NavMeshBuildInput DoorwayFixture() {
    NavMeshBuildInput in;
    in.AddBox({0, -0.5f, 0}, {20, 1, 20});
    in.AddBox({-2, 1.5f, 0}, {16, 3, 0.4f});  // x -10..6
    in.AddBox({9, 1.5f, 0}, {2, 3, 0.4f});    // x 8..10
    // Closed room: x -8..-4, z -8..-4.
    in.AddBox({-6, 1.5f, -8}, {4.4f, 3, 0.4f});
    in.AddBox({-6, 1.5f, -4}, {4.4f, 3, 0.4f});
    in.AddBox({-8, 1.5f, -6}, {0.4f, 3, 4.4f});
    in.AddBox({-4, 1.5f, -6}, {0.4f, 3, 4.4f});
    return in;
}

TEST(NavMesh, PathGoesThroughTheDoorwayAndAClosedRoomIsUnreachable) {
    TestWorld tw;
    ASSERT_TRUE(NavMesh::Build(DoorwayFixture()));
    EXPECT_GT(NavMesh::polygonCount(), 0);
    NavMeshPath path;
    Vector3 a(0, 0, -3), b(0, 0, 3);
    ASSERT_TRUE(NavMesh::CalculatePath(a, b, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.corners().size(), 3u);
    EXPECT_GT(path.Length(), Vector3::Distance(a, b) + 4.0f);
    for (const Vector3& c : path.corners()) EXPECT_NEAR(c.y, 0.0f, 0.2f);
    // The corners pass the wall inside the doorway.
    bool throughDoor = false;
    for (size_t i = 1; i < path.corners().size(); ++i) {
        Vector3 p = path.corners()[i - 1], q = path.corners()[i];
        if ((p.z < 0) != (q.z < 0)) {
            float t = p.z / (p.z - q.z);
            float x = p.x + (q.x - p.x) * t;
            throughDoor = x > 6.0f && x < 8.0f;
        }
    }
    EXPECT_TRUE(throughDoor);

    // Inside the closed room there may be navmesh, but no way out to it.
    EXPECT_FALSE(NavMesh::CalculatePath(a, {-6, 0, -6}, NavMesh::AllAreas, path));
    EXPECT_NE(path.status(), NavMeshPathStatus::PathComplete);
    // Off the navmesh entirely.
    EXPECT_FALSE(NavMesh::CalculatePath(a, {50, 0, 50}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
    // Area mask 1 is area 0 only, which the floor is; a mask without it finds nothing.
    EXPECT_TRUE(NavMesh::CalculatePath(a, b, 1, path));
    EXPECT_FALSE(NavMesh::CalculatePath(a, b, 1 << 2, path));
}

// Queries between nearly the same points keep their corridor; the answer must still be the
// one a fresh navmesh gives for the new ends.
TEST(NavMesh, RepeatedQueriesMatchAFreshSearch) {
    TestWorld tw;
    const Vector3 a(0, 0, -3), b(0, 0, 3);
    struct Case {
        const char* what;
        Vector3 fromMove, toMove;
    } cases[] = {
        {"same ends", {}, {}},
        {"both ends a little", {0.2f, 0, 0.1f}, {-0.2f, 0, 0.2f}},
        {"start past the re-plan distance", {1.5f, 0, 0}, {}},
        {"end through the doorway side", {}, {4, 0, 2}},
        {"end behind the wall", {}, {0, 0, -5.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(NavMesh::Build(DoorwayFixture()));
        NavMeshPath warm, path, fresh;
        NavMesh::CalculatePath(a, b, NavMesh::AllAreas, warm);
        const Vector3 from = a + c.fromMove, to = b + c.toMove;
        bool ok = NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path);
        ASSERT_TRUE(NavMesh::Build(DoorwayFixture()));  // forgets every corridor
        ASSERT_EQ(NavMesh::CalculatePath(from, to, NavMesh::AllAreas, fresh), ok);
        EXPECT_EQ(path.status(), fresh.status());
        ASSERT_EQ(path.corners().size(), fresh.corners().size());
        for (size_t i = 0; i < path.corners().size(); ++i)
            EXPECT_LT(Vector3::Distance(path.corners()[i], fresh.corners()[i]), 1e-4f) << "corner " << i;
    }
}

TEST(NavMesh, SamplePositionFindsTheNearestPoint) {
    TestWorld tw;
    ASSERT_TRUE(NavMesh::Build(DoorwayFixture()));
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({3, 1.0f, 3}, hit, 2.0f, NavMesh::AllAreas));
    EXPECT_NEAR(hit.position.y, 0.0f, 0.2f);
    EXPECT_NEAR(hit.position.x, 3.0f, 0.2f);
    EXPECT_EQ(hit.mask, 1);
    EXPECT_FALSE(NavMesh::SamplePosition({3, 5.0f, 3}, hit, 1.0f, NavMesh::AllAreas));
}

TEST(NavMesh, TwoFloorsJoinedByStairs) {
    TestWorld tw;
    NavMeshBuildInput in;
    in.AddBox({0, -0.5f, 0}, {10, 1, 10});         // ground floor, x -5..5
    in.AddBox({0, 2.9f, 14}, {10, 0.2f, 8});        // upper floor at y 3, z 10..18
    for (int i = 0; i < 15; ++i) {                  // 15 steps of 0.2 m, 0.33 m deep
        float top = 0.2f * static_cast<float>(i + 1);
        in.AddBox({0, top * 0.5f, 5.0f + 0.333f * static_cast<float>(i) + 0.1665f}, {2, top, 0.333f});
    }
    ASSERT_TRUE(NavMesh::Build(in));
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, 0}, {0, 3, 14}, NavMesh::AllAreas, path));
    EXPECT_NEAR(path.corners().back().y, 3.0f, 0.2f);
    EXPECT_GT(path.Length(), 14.0f);
}

TEST(NavMesh, SceneLoadBuildsFromStaticColliders) {
    TestWorld tw;
    tw.LoadSceneText(R"({ "objects": [
        { "name": "Floor", "static": true, "position": [0, -0.5, 0],
          "components": [ { "type": "BoxCollider", "size": [12, 1, 12] } ] },
        { "name": "Crate", "position": [0, 0.5, 0],
          "components": [ { "type": "BoxCollider", "size": [2, 1, 2] } ] } ] })");
    ASSERT_TRUE(NavMesh::exists());
    NavMeshHit hit;
    // The crate is not static, so the floor under it is still walkable.
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.3f, NavMesh::AllAreas));
    std::vector<NavMeshLine> lines;
    NavMesh::DebugLines(lines);
    EXPECT_FALSE(lines.empty());
}

// A house wakes room by room: an agent that wakes before the floor it stands on is placed by
// the one build made once the whole scene is awake, not refused by a build of half a house.
TEST(NavMesh, AnAgentWakingBeforeItsFloorIsPlacedByTheWholeScenesBuild) {
    TestWorld tw;
    tw.LoadSceneText(R"({ "objects": [
        { "name": "FloorA", "static": true, "position": [0, -0.5, 0],
          "components": [ { "type": "BoxCollider", "size": [8, 1, 8] } ] },
        { "name": "Walker", "position": [20, 0, 0], "components": [ { "type": "NavMeshAgent" } ] },
        { "name": "FloorB", "static": true, "position": [20, -0.5, 0],
          "components": [ { "type": "BoxCollider", "size": [8, 1, 8] } ] } ] })");
    EXPECT_FALSE(tw.log().Contains("not close enough to the navmesh"));
    EXPECT_EQ(tw.log().Count("navmesh: "), 1) << "one build, of the whole scene";
    auto* walker = GameObject::Find("Walker")->GetComponent<NavMeshAgent>();
    EXPECT_TRUE(walker->isOnNavMesh());
}

// An agent at (0, 0, -3) in the doorway fixture, quick to reach its speed.
NavMeshAgent* AgentInDoorwayFixture(TestWorld& tw, const char* name, float speed) {
    EXPECT_TRUE(NavMesh::Build(DoorwayFixture()));
    auto* agent = tw.Add<NavMeshAgent>(name);
    agent->Warp({0, 0, -3});
    agent->speed = speed;
    agent->acceleration = 20;
    return agent;
}

TEST(NavMeshAgent, ReachesItsDestinationWithinTheStoppingDistance) {
    TestWorld tw;
    auto* agent = AgentInDoorwayFixture(tw, "Ghost", 4);
    agent->stoppingDistance = 0.5f;
    ASSERT_TRUE(agent->SetDestination({0, 0, 3}));
    EXPECT_FALSE(agent->pathPending());
    EXPECT_TRUE(agent->hasPath());
    float initial = agent->remainingDistance();
    EXPECT_GT(initial, 10.0f);
    tw.StepSeconds(1.0f);
    EXPECT_LT(agent->remainingDistance(), initial - 3.0f);
    EXPECT_GT(agent->velocity().magnitude(), 1.0f);
    tw.StepSeconds(6.0f);
    EXPECT_LE(agent->remainingDistance(), agent->stoppingDistance + 1e-3f);
    EXPECT_NEAR(agent->remainingDistance(), agent->stoppingDistance, 0.05f);
    EXPECT_LT(agent->velocity().magnitude(), 1e-3f);
    EXPECT_NEAR(Vector3::Distance(agent->transform()->position(), {0, 0, 3}), 0.5f, 0.1f);
    // It faces the way it walked (the doorway lies at +x of the target).
    EXPECT_LT(agent->transform()->forward().x, 0.0f);
}

TEST(NavMeshAgent, DisablingStopsAndEnablingReattaches) {
    TestWorld tw;
    ASSERT_TRUE(NavMesh::Build(DoorwayFixture()));
    auto* agent = tw.Add<NavMeshAgent>("Soul");
    agent->Warp({0, 0, -3});
    ASSERT_TRUE(agent->SetDestination({0, 0, -8}));
    tw.Step(10);
    agent->SetEnabled(false);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), Vector3());
    Vector3 at = agent->transform()->position();
    tw.Step(10);
    EXPECT_EQ(agent->transform()->position(), at);
    EXPECT_FALSE(agent->SetDestination({0, 0, -8}));
    agent->transform()->SetPosition({3, 0.3f, 3});  // moved while off
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->transform()->position().y, 0.0f, 0.2f);
    ASSERT_TRUE(agent->SetDestination({3, 0, 6}));
    agent->SetIsStopped(true);
    tw.Step(30);
    EXPECT_NEAR(agent->transform()->position().z, 3.0f, 0.01f);
    agent->SetIsStopped(false);
    tw.StepSeconds(3.0f);
    EXPECT_NEAR(agent->transform()->position().z, 6.0f, 0.1f);
}

// A hunter re-planning to a moving target every frame walks the path a fresh query gives.
TEST(NavMeshAgent, ReplanningEveryFrameFollowsTheShortestPath) {
    TestWorld tw;
    auto* agent = AgentInDoorwayFixture(tw, "Hunter", 3.5f);
    NavMeshPath fresh;
    for (int f = 0; f < 240; ++f) {
        // The target walks along the far side of the wall, then back through the doorway.
        const float t = static_cast<float>(f) / 60.0f;
        const Vector3 target = t < 2 ? Vector3(-4 + 5 * t, 0, 3) : Vector3(6, 0, 3 - 2.5f * (t - 2));
        ASSERT_TRUE(agent->SetDestination(target));
        ASSERT_TRUE(NavMesh::CalculatePath(agent->transform()->position(), target, NavMesh::AllAreas, fresh));
        EXPECT_NEAR(agent->remainingDistance(), fresh.Length(), 0.02f) << "frame " << f;
        EXPECT_LT(Vector3::Distance(agent->destination(), fresh.corners().back()), 0.01f) << "frame " << f;
        tw.Step(1);
    }
    EXPECT_LT(agent->transform()->position().z, 0.5f);  // followed it back through the doorway
    // Where the target stops, the agent arrives and its used-up path is dropped.
    tw.StepSeconds(2.0f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    EXPECT_LT(Vector3::Distance(agent->transform()->position(), agent->destination()), 0.01f);
}

}  // namespace
}  // namespace exposure
