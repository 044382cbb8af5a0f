/*
 * Builds small synthetic scenes and checks how MapManager turns boxes under an area root into
 * named locations, picks points in them and tracks which one the player is in. MapScene supplies
 * the shared layout, while two tests build their own smaller setup because they need target points
 * or a missing box. The manager is configured while its object is inactive, then woken, and the
 * tests read its location list, its current area name and the log. Time scale and the manager
 * instance are static state, so the order of steps matters where a test touches them.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "player/PlayerEvent.h"
#include "tests/support/TestWorld.h"
#include "world/map/MapManager.h"

using namespace exposure;

namespace {

// The house builder's layout: an "Areas" root, one child per named area holding one world
// box per room. Hall and Study are the mansion; Garden lies outside; Porch overlaps Hall.
struct MapScene {
    TestWorld tw;
    GameObject* areas = nullptr;
    MapManager* map = nullptr;

    explicit MapScene(bool withInside = true) {
        // A fixed seed makes the random point picks below repeat from run to run.
        Random::InitState(7);
        areas = tw.Create("Areas");
        Area("Hall", {{Vector3(2.5f, 1.5f, 2.5f), Vector3(4.8f, 3, 4.8f)}});
        Area("Study", {{Vector3(7.5f, 1.5f, 2.5f), Vector3(4.8f, 3, 4.8f)}, {Vector3(7.5f, 4.8f, 2.5f), Vector3(4.8f, 2.7f, 4.8f)}});
        Area("Garden", {{Vector3(2.5f, 1.5f, -10), Vector3(5, 3, 5)}});
        Area("Porch", {{Vector3(2.5f, 1.5f, 0.5f), Vector3(5, 3, 1)}});
        GameObject* go = tw.Create("MapManager");
        // Kept inactive so that waking the manager happens after its areas and configured
        // locations are in place, not on AddComponent.
        go->SetActive(false);
        map = go->AddComponent<MapManager>();
        map->areas = areas;
        if (withInside) {
            Location inside;
            inside.Name = "Inside";
            inside.Areas = {"Hall", "Study"};
            map->locations.push_back(inside);
        }
        go->SetActive(true);
        tw.Step();
    }
    // Centres are given as world positions, which holds because neither the root nor the child is
    // moved from the origin. Each pair becomes one box on the same object, so a two-storey area is
    // one child with two boxes.
    void Area(const char* name, std::vector<std::pair<Vector3, Vector3>> boxes) {
        GameObject* a = tw.Create(name, areas);
        for (auto& [center, size] : boxes) {
            auto* b = a->AddComponent<BoxCollider>();
            b->SetIsTrigger(true);
            b->SetCenter(center);
            b->SetSize(size);
        }
    }
};

}  // namespace

TEST(MapLocations, HouseAreasBecomeLocationsAfterTheConfiguredOnes) {
    MapScene s;
    // Inside (Hall + Study) first, then every area of the house in its order.
    std::vector<std::string> names;
    for (const Location& l : s.map->locations) names.push_back(l.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Inside", "Hall", "Study", "Garden", "Porch"}));
    // Inside gathers the boxes of both its areas: one from Hall and two from Study.
    EXPECT_EQ(s.map->locations[0].BoundaryLength.size(), 3u);
    EXPECT_EQ(s.map->Find("Study")->BoundaryLength.size(), 2u);
    // The boxes outline the areas only; nothing collides with them afterwards.
    for (auto* b : s.areas->GetComponentsInChildren<BoxCollider>(true)) EXPECT_FALSE(b->enabled());
}

TEST(MapLocations, RandomPointOfANamedAreaLiesOnTheFloorOfOneOfItsRooms) {
    MapScene s;
    const Location* inside = s.map->Find("Inside");
    ASSERT_NE(inside, nullptr);
    bool sawUpper = false, sawGround = false;
    // Sixty draws give every box of Inside a fair chance. The ground boxes have their floor at 1.5
    // - 3/2 = 0, Study's upper one at 4.8 - 2.7/2 = 3.45, so a height of 3 tells the storeys
    // apart.
    for (int i = 0; i < 60; ++i) {
        const Vector3 p = s.map->GetLocationByName("Inside");
        EXPECT_TRUE(inside->PlayerInBoundary(p)) << p.x << " " << p.y << " " << p.z;
        EXPECT_FALSE(s.map->Find("Garden")->PlayerInBoundary(p));
        (p.y > 3 ? sawUpper : sawGround) = true;
    }
    EXPECT_TRUE(sawUpper && sawGround);
    const Vector3 g = s.map->GetLocationByName("Garden");
    EXPECT_FLOAT_EQ(g.y, 0.0f);
    EXPECT_FLOAT_EQ(g.z, -10.0f);
}

TEST(MapLocations, ConfiguredTargetPointsArePreferred) {
    TestWorld tw;
    GameObject* point = tw.Create("Point");
    point->transform()->SetPosition(Vector3(1, 2, 3));
    GameObject* go = tw.Create("MapManager");
    go->SetActive(false);
    auto* map = go->AddComponent<MapManager>();
    Location l;
    l.Name = "Outside";
    // A location with a target point and no boxes returns that point exactly, with its own height
    // rather than a floor's.
    l.LocalLocation = {point->transform()};
    map->locations.push_back(l);
    go->SetActive(true);
    EXPECT_EQ(map->GetLocationByName("Outside"), Vector3(1, 2, 3));
    EXPECT_FALSE(map->locations[0].PlayerInBoundary(Vector3(1, 2, 3)));  // no boxes: never inside
}

TEST(MapLocations, UnknownNameLogsAndGivesTheOrigin) {
    MapScene s;
    EXPECT_EQ(s.map->GetLocationByName("Cellar"), Vector3());
    EXPECT_TRUE(s.tw.log().Contains("MapManager :: 지정한 이름의 위치 정보가 없습니다. Cellar"));
    EXPECT_EQ(s.map->GetLocationAroundPlayer(), Vector3());  // "default" names no area, quietly
}

TEST(MapLocations, BoundaryFacesCountAsInside) {
    MapScene s;
    const Location& garden = *s.map->Find("Garden");  // x 0..5, y 0..3, z -12.5..-7.5
    const struct {
        Vector3 p;
        bool inside;
    } cases[] = {
        {{0, 0, -12.5f}, true}, {{5, 3, -7.5f}, true}, {{2.5f, 1, -10}, true},
        {{5.01f, 1, -10}, false}, {{2.5f, -0.01f, -10}, false}, {{2.5f, 1, -7.49f}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(garden.PlayerInBoundary(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
}

// A box that has gone missing from the scene outlines nothing, not the origin.
TEST(MapLocations, AMissingBoxHoldsNoPoint) {
    TestWorld tw;
    Location l;
    // An empty box reference still gets its entry in BoundaryLength, but that entry must not match
    // even the origin.
    l.Bounding.emplace_back();
    l.Init();
    ASSERT_EQ(l.BoundaryLength.size(), 1u);
    EXPECT_FALSE(l.PlayerInBoundary(Vector3()));
}

TEST(MapLocations, FollowsThePlayerAFewTimesASecondAndKeepsTheLastArea) {
    MapScene s;
    GameObject* playerObject = s.tw.Create("Player");
    playerObject->AddComponent<PlayerEvent>();
    Transform* player = playerObject->transform();
    EXPECT_EQ(s.map->playerLocationName, "default");

    // Hall spans z 0.1 to 4.9 and Porch 0 to 1, so z 0.5 is in both. Inside is reported because it
    // holds Hall's box and stands before both in the list.
    player->SetPosition(Vector3(2.5f, 0.1f, 0.5f));  // Hall and Porch overlap: the earlier one wins
    s.tw.StepSeconds(0.2f);
    EXPECT_EQ(s.map->playerLocationName, "Inside");
    player->SetPosition(Vector3(2.5f, 0.1f, -10));
    s.tw.StepSeconds(0.2f);
    EXPECT_EQ(s.map->playerLocationName, "Garden");
    EXPECT_TRUE(s.map->Find("Garden")->PlayerInBoundary(s.map->GetLocationAroundPlayer()));
    player->SetPosition(Vector3(50, 0, 50));  // outside every area: the last one stays
    s.tw.StepSeconds(0.2f);
    EXPECT_EQ(s.map->playerLocationName, "Garden");

    // Frozen, the search waits (a search already due runs once).
    Time::timeScale = 0.0f;
    // Uses up a search already due while the player is still outside every area; moving first
    // could let that search find Inside.
    s.tw.Step();
    player->SetPosition(Vector3(2.5f, 0.1f, 2.5f));
    s.tw.Step(20);
    EXPECT_EQ(s.map->playerLocationName, "Garden");
    // The scale is static, so it has to be restored for the search to resume and for later tests.
    Time::timeScale = 1.0f;
    s.tw.StepSeconds(0.2f);
    EXPECT_EQ(s.map->playerLocationName, "Inside");
}

TEST(MapLocations, TheNewestManagerWinsAndSwitchesTheSun) {
    MapScene s;
    GameObject* sun = s.tw.Create("Sun");
    auto* light = sun->AddComponent<Light>();
    auto* second = s.tw.Add<MapManager>("Second");
    // Lets the newer manager take over; from here on the test uses second, not the fixture's map.
    s.tw.Step(2);
    EXPECT_EQ(MapManager::instance.get(), second);
    EXPECT_EQ(FindObjectsOfType<MapManager>().size(), 1u);
    second->sunLight = light;
    second->SetDirectional(Vector3(50, 30, 0), false);
    EXPECT_FALSE(sun->activeSelf());
    second->SetDirectional(Vector3(50, 30, 0), true);
    EXPECT_TRUE(sun->activeSelf());
    EXPECT_LT(Quaternion::Angle(sun->transform()->rotation(), Quaternion::Euler(Vector3(50, 30, 0))), 0.01f);
    // A pitch of 50 degrees gives a forward y of about -sin(50) = -0.77, well under the limit.
    EXPECT_LT(sun->transform()->forward().y, -0.5f);  // pitched 50 degrees down
}
