#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "flow/GameManager.h"
#include "ghosts/Soul.h"
#include "puzzles/Outro.h"
#include "player/PlayerEvent.h"
#include "tests/support/TestWorld.h"
#include "world/Locking.h"

using namespace exposure;

namespace {

// The mansion as the build makes it, on a fixed seed.
struct Mansion {
    TestWorld tw;
    Mansion() {
        DataSet::ResetForTests();
        Random::InitState(7);
        tw.world().LoadSceneNow("Main");
    }
    // The floor point nearest the middle of each named area (the map's rooms).
    std::map<std::string, Vector3> AreaFloors() {
        std::map<std::string, Vector3> out;
        GameObject* areas = GameObject::Find("Areas");
        if (!areas) return out;
        for (Transform* child : areas->transform()->children()) {
            auto* box = child->gameObject()->GetComponent<BoxCollider>();
            if (!box) continue;
            Vector3 c = box->center();
            Vector3 floor(c.x, c.y - box->size().y / 2, c.z);
            NavMeshHit hit;
            if (NavMesh::SamplePosition(floor, hit, 3.0f, NavMesh::AllAreas)) out[child->gameObject()->name()] = hit.position;
            else out[child->gameObject()->name()] = Vector3(1e6f, 0, 0);
        }
        return out;
    }
};

bool Reaches(Vector3 from, Vector3 to) {
    NavMeshPath path;
    return NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path) && path.status() == NavMeshPathStatus::PathComplete;
}

}  // namespace

// The ghost hunts and the souls wander on the navmesh: every room of the house joins the
// entrance hall, except the ones meant as the player's alone (behind narrow doors, through
// the crawl space, the secret room behind the bookshelf, the separate tutorial room).
TEST(MansionHouse, EveryRoomButThePlayersOwnJoinsTheEntranceHall) {
    Mansion m;
    const std::set<std::string> playersOnly = {"TutorialRoom", "OutroStage", "SecretRoom", "StrongRoom", "Attic", "AtticStore",
                                               "CrawlSpace",   "HiddenRoom"};
    auto rooms = m.AreaFloors();
    ASSERT_GE(rooms.size(), 40u);
    const Vector3 hall = rooms.at("EntranceHall");
    for (const auto& [name, at] : rooms) {
        if (playersOnly.count(name)) continue;
        SCOPED_TRACE(name);
        EXPECT_LT(at.x, 1e5f) << "no navmesh near the middle of the room";
        EXPECT_TRUE(Reaches(hall, at)) << "no walk from the entrance hall";
    }
}

TEST(MansionHouse, SevenSoulsEachWanderWhereItCanWalk) {
    Mansion m;
    auto rooms = m.AreaFloors();
    // The souls the game counts are the ones in the souls' group (a wire box's own spare soul
    // is not one of them: the mansion's boxes free the group's).
    GameObject* group = GameObject::Find("Souls");
    ASSERT_TRUE(group);
    int wanderers = 0, all = 0;
    for (Transform* child : group->transform()->children()) {
        Soul* s = child->gameObject()->GetComponent<Soul>();
        if (!s) continue;
        ++all;
        if (s->traversalLocationName.empty()) continue;
        ++wanderers;
        SCOPED_TRACE(s->gameObject()->name());
        NavMeshHit start;
        ASSERT_TRUE(NavMesh::SamplePosition(s->transform()->position(), start, 2.0f, NavMesh::AllAreas));
        for (const std::string& place : s->traversalLocationName) {
            ASSERT_TRUE(rooms.count(place)) << place << " is no area of the house";
            EXPECT_TRUE(Reaches(start.position, rooms.at(place))) << place;
        }
    }
    EXPECT_EQ(all, 7);
    EXPECT_GE(wanderers, 5);
}

// A lock whose key is missing, or lies behind the same lock, stops the game.
TEST(MansionHouse, EveryLockHasItsKeyOutsideIt) {
    Mansion m;
    std::map<std::string, Key*> keys;
    for (Key* k : FindObjectsOfType<Key>(true)) keys[k->NAME] = k;
    auto locks = FindObjectsOfType<Locking>(true);
    ASSERT_FALSE(locks.empty());
    for (Locking* lock : locks) {
        SCOPED_TRACE(lock->gameObject()->name());
        ASSERT_TRUE(keys.count(lock->TargetObjectName)) << "no key " << lock->TargetObjectName;
        Transform* keyRoom = keys[lock->TargetObjectName]->transform()->parent();
        Transform* doorRoom = lock->transform()->root() == lock->transform() ? nullptr : lock->transform();
        while (doorRoom && doorRoom->parent() && doorRoom->parent()->parent()) doorRoom = doorRoom->parent();
        EXPECT_NE(keyRoom, doorRoom) << "the key lies in the room its lock closes";
    }
}

// The last soul's ascension plays the closing scene on its own set and hands the player back to
// the house for the epilogue.
TEST(MansionHouse, TheEndingPlaysThroughToTheEpilogue) {
    Mansion m;
    m.tw.Step(5);
    GameManager* gm = GameManager::Instance.get();
    ASSERT_TRUE(gm);
    gm->GameEnd();
    Outro* outro = FindObjectOfType<Outro>(true);
    ASSERT_TRUE(outro);
    for (int i = 0; i < 60 * 60 && (outro->steps().empty() || outro->steps().back() != "Epilogue"); ++i) m.tw.Step();
    ASSERT_FALSE(outro->steps().empty());
    EXPECT_EQ(outro->steps().back(), "Epilogue");
    EXPECT_FALSE(gm->DontMove);
    EXPECT_FALSE(m.tw.log().Contains("변경을 위한 가상 카메라가 없습니다."));
}

// Starting with the tutorial takes the player to the tutorial's room, apart from the house;
// starting without it leaves the player at the front of the house.
TEST(MansionHouse, TheTutorialRoomIsWhereAGameWithTheTutorialBegins) {
    for (bool tutorial : {true, false}) {
        SCOPED_TRACE(tutorial ? "with the tutorial" : "without");
        Mansion m;
        m.tw.Step(2);
        GameManager::Instance->GameStart(tutorial);
        m.tw.StepSeconds(3.0f);
        ASSERT_TRUE(PlayerEvent::instance);
        const Vector3 p = PlayerEvent::instance->transform()->position();
        const bool inTutorialRoom = p.x > 60.0f && p.x < 65.0f && p.z > 20.0f && p.z < 27.0f;
        EXPECT_EQ(inTutorialRoom, tutorial) << p.x << ", " << p.z;
        EXPECT_FALSE(m.tw.log().Contains("is not set"));
    }
}
