#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "ghosts/Soul.h"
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
        tw.world().LoadSceneNow("Mansion");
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
    const std::set<std::string> playersOnly = {"TutorialRoom", "SecretRoom", "StrongRoom", "Attic", "AtticStore",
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
