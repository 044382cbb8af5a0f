#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "core/DifficultyPresets.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/render/VisibilityRoom.h"
#include "engine/render/Camera.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "intro/IntroFixtures.h"
#include "player/FirstPersonController.h"
#include "ghosts/Soul.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/Outro.h"
#include "player/PlayerEvent.h"
#include "tests/support/TestWorld.h"
#include "world/Door.h"
#include "world/Locking.h"

using namespace exposure;

namespace {

// The mansion as the build makes it, on a fixed seed.
struct Mansion {
    TestWorld tw;
    explicit Mansion(int difficulty = 1) {
        DataSet::ResetForTests();
        DataSet::Instance().GameDifficulty = DifficultyPresets::Load()[static_cast<size_t>(difficulty)];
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

// Rooms meant for the player alone: behind narrow doors, through the crawl space, behind the
// bookshelf, apart from the house.
const std::set<std::string> playersOnly = {"TutorialRoom", "OutroStage", "SecretRoom", "StrongRoom", "StairRoom", "Attic", "AtticStore",
                                           "CrawlSpace",   "HiddenRoom"};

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

// Furniture stands out of the doorways: through every door and passage wide and high enough for
// the ghost the walk is straight, not a detour round a wardrobe or a table put in front of it.
TEST(MansionHouse, EveryDoorwayIsClearOnBothSides) {
    Mansion m;
    int doorways = 0;
    for (VisibilityRoom* room : FindObjectsOfType<VisibilityRoom>()) {
        for (const RoomPortal& portal : room->portals) {
            const float bottom = portal.center.y - portal.size.y / 2;
            const float width = std::max(portal.size.x, portal.size.z);
            // Windows stand on a sill; the low ways and the narrow doors (1 m) are the player's alone.
            if (bottom > room->center.y - room->size.y / 2 + 0.4f || portal.size.y < 1.9f || width < 1.05f) continue;
            if (playersOnly.count(room->gameObject()->name()) || (portal.to && playersOnly.count(portal.to->name()))) continue;
            // The main doors stay stuck after the intro: the way in and out is the music room's side door.
            if (portal.to && (room->gameObject()->name() == "FrontYard") != (portal.to->name() == "FrontYard") &&
                (room->gameObject()->name() == "EntranceHall" || portal.to->name() == "EntranceHall"))
                continue;
            const Vector3 across = portal.size.x < portal.size.z ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
            const Vector3 foot(portal.center.x, bottom, portal.center.z);
            NavMeshHit a, b;
            ++doorways;
            NavMeshPath path;
            // Furniture right in the doorway leaves no floor just beside it.
            const bool walked = NavMesh::SamplePosition(foot - across * 0.8f, a, 0.4f, NavMesh::AllAreas) &&
                                NavMesh::SamplePosition(foot + across * 0.8f, b, 0.4f, NavMesh::AllAreas) &&
                                NavMesh::CalculatePath(a.position, b.position, NavMesh::AllAreas, path) &&
                                path.status() == NavMeshPathStatus::PathComplete;
            EXPECT_TRUE(walked && path.Length() < 2.6f)
                << room->gameObject()->name() << " to " << (portal.to ? portal.to->name() : "?") << " at " << portal.center.x << ", "
                << portal.center.z << (walked ? ": a detour of " + std::to_string(path.Length()) + " m" : ": no way through");
        }
    }
    EXPECT_GT(doorways, 40);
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

// The intro's path runs through the mansion itself: the yard, the stuck main doors, the music
// room's side door, the hall and the ground corridor to the cellar door. Each step's volume is
// where the one before leads, and what only the intro needs is gone once the game begins.
TEST(MansionHouse, TheIntroWalksFromTheYardToTheCellarDoorAndLeavesTheWayClear) {
    Mansion m;
    m.tw.Step(2);
    std::vector<int> asked;
    bool ended = false;
    FlowEvents::Get().Action_IntroStep.Add([&asked](int step) { asked.push_back(step); });
    FlowEvents::Get().Action_IntroEnd.Add([&ended] { ended = true; });
    GameManager::Instance->GameStart(true);
    m.tw.StepSeconds(1.0f);
    ASSERT_TRUE(PlayerEvent::instance);
    auto* mover = PlayerEvent::instance->GetComponent<FirstPersonController>();
    ASSERT_TRUE(mover);
    auto standIn = [&](const char* name) {
        GameObject* o = GameObject::Find(name);
        if (!o) ADD_FAILURE() << "no " << name;
        else mover->SetPosition(o->transform()->position() + Vector3(0, 0.05f, 0));
        m.tw.StepSeconds(0.3f);
    };
    auto last = [&] { return asked.empty() ? -1 : asked.back(); };

    // Through the tutorial's goal door: the player stands in the yard and the intro begins.
    standIn("IntroStart");
    PlayerEvent::instance->isDead = false;
    GameManager::Instance->SetIntroStep(0);
    m.tw.StepSeconds(0.5f);
    standIn("PorchTrigger");
    EXPECT_EQ(last(), 1);
    MainDoor* mainDoor = FindObjectOfType<MainDoor>();
    ASSERT_TRUE(mainDoor);
    mainDoor->Func("");
    m.tw.StepSeconds(1.0f);
    mainDoor->Func("");
    m.tw.StepSeconds(1.0f);
    EXPECT_EQ(last(), 2);
    standIn("SideTrigger");
    m.tw.StepSeconds(2.5f);
    EXPECT_EQ(last(), 3);
    Transform* side = GameObject::Find("SideDoor")->transform()->Find("LeafRight");
    ASSERT_TRUE(side);
    EXPECT_GT(side->Find("Board")->position().z, 12.2f) << "the side door opens into the music room";
    standIn("Step3Trigger");
    EXPECT_EQ(last(), 4);
    EXPECT_NEAR(side->localEulerAngles().y, 0.0f, 0.5f) << "and slams behind the player";
    // The volumes of the music room, the hall and the corridor, each with its scene's length.
    const struct {
        const char* volume;
        float seconds;
        int step;
    } walk[] = {{"Step4Trigger", 0, 5}, {"Step5Trigger", 1.5f, 6}, {"Step6Trigger", 13, 7}, {"Step7Trigger", 8, 8}, {"Step8Trigger", 3, 9}};
    for (const auto& w : walk) {
        standIn(w.volume);
        m.tw.StepSeconds(w.seconds + 0.01f);
        EXPECT_EQ(last(), w.step) << w.volume;
    }
    EXPECT_TRUE(GameObject::Find("Ground/GroundCorridor/Block")) << "the way back is blocked";
    Step9* latch = FindObjectOfType<Step9>();
    ASSERT_TRUE(latch) << "the cellar door's latch is live at step 9";
    standIn("CellarLook");
    latch->Func("");
    m.tw.StepSeconds(12.0f);
    EXPECT_TRUE(ended);
    m.tw.StepSeconds(6.0f);
    for (const char* gone : {"Block", "HeartBeat", "Apparition", "Ghoul2"})
        EXPECT_FALSE(GameObject::Find(std::string("Ground/GroundCorridor/") + gone)) << gone;
    EXPECT_FALSE(PlayerEvent::instance->isDead) << "the player wakes into the game";

    // The side doors are ordinary doors now, the way out to the grounds and the gate.
    Door* leaf = side->gameObject()->GetComponent<Door>();
    ASSERT_TRUE(leaf);
    EXPECT_TRUE(leaf->IsClosed());
    leaf->Func();
    m.tw.StepSeconds(2.0f);
    EXPECT_FALSE(leaf->IsClosed());
    EXPECT_FALSE(m.tw.log().Contains("is not set"));
}

// Each difficulty's souls are all made, each with a totem of the library's trial to light, and the
// death scene's camera is the game's second view (a death would otherwise stay in the player's eyes).
TEST(MansionHouse, EveryDifficultyHasItsSoulsTotemsAndTheDeathView) {
    for (int difficulty : {0, 1, 2}) {
        SCOPED_TRACE(difficulty);
        Mansion m(difficulty);
        m.tw.Step(2);
        ASSERT_TRUE(EventManager::instance);
        GameObject* souls = EventManager::instance->SoulWrap.get();  // asleep until the library wakes it
        ASSERT_TRUE(souls);
        const int want = std::max(7, DataSet::Instance().GameDifficulty.SoulCount);
        EXPECT_EQ(static_cast<int>(souls->transform()->childCount()), want);
        LibraryEvent* trial = FindObjectOfType<LibraryEvent>();
        ASSERT_TRUE(trial);
        EXPECT_GE(trial->go_totems.size(), static_cast<size_t>(want));
        for (const auto& totem : trial->go_totems) EXPECT_TRUE(totem);
        ASSERT_GE(GameManager::Instance->virtualCamera.size(), 2u);
        ASSERT_TRUE(GameManager::Instance->virtualCamera[1]);
        EXPECT_EQ(GameManager::Instance->virtualCamera[1]->gameObject()->name(), "DeathCamera");
    }
}
