#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PlayerFixture.h"
#include "engine/core/Random.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "flow/FlowEvents.h"
#include "ghosts/Ghost.h"
#include "ghosts/GhostEffect.h"
#include "ghosts/GhostWake.h"
#include "world/map/MapManager.h"

using namespace exposure;
using player_test::PlayerHouse;
using player_test::StaticBox;
using Pursuit = Ghost::Pursuit;

namespace {

// The player's test house with the ghost in it: a wall at x = -6 to hide behind, an "Inside"
// patrol point far to the west and an "Outside" one to the east, and the ghost standing 8 m
// north of the player, looking at them, awake.
struct GhostHouse : PlayerHouse {
    Ghost* ghost = nullptr;
    NavMeshAgent* agent = nullptr;
    GhostEffect* body = nullptr;
    MapManager* map = nullptr;
    GameObject* musicBox = nullptr;
    int shakes = 0;

    GhostHouse() {
        Random::InitState(16);
        StaticBox(tw, "HidingWall", Vector3(-6, 2, 0), Vector3(0.4f, 4, 6));
        GameObject* mapObject = tw.Create("MapManager");
        mapObject->SetActive(false);
        map = mapObject->AddComponent<MapManager>();
        map->locations.push_back(Place("Inside", Vector3(-15, 0, -15)));
        map->locations.push_back(Place("Outside", Vector3(15, 0, 15)));
        mapObject->SetActive(true);
        EXPECT_TRUE(NavMesh::BuildFromScene());

        GameObject* ghostObject = tw.Create("Ghost", hub->GhostWrap.get());
        ghostObject->SetActive(false);
        agent = ghostObject->AddComponent<NavMeshAgent>();
        ghost = ghostObject->AddComponent<Ghost>();
        ghost->chaseTheta = 60;
        ghost->chaseRange = 10;
        ghost->chaseDeadRange = 1.5f;
        GameObject* bodyObject = tw.Create("Body");
        bodyObject->AddComponent<AudioSource>();
        body = bodyObject->AddComponent<GhostEffect>();
        ghost->ghostEffect = body;
        ghostObject->SetActive(true);
        FlowEvents::Get().Action_CameraShake.Add([this](float, float) { ++shakes; });
        hub->ActiveSouls(Vector3(0, 0, 8));
        Face(Vector3(0, 0, -1));
    }
    Location Place(const char* name, Vector3 at) {
        GameObject* p = tw.Create(std::string(name) + "Point");
        p->transform()->SetPosition(at);
        Location l;
        l.Name = name;
        l.LocalLocation = {p->transform()};
        return l;
    }
    void Face(Vector3 direction) { ghost->transform()->SetForward(direction); }
    void PlacePlayer(Vector3 at) {
        capsule->SetEnabled(false);
        playerObject->transform()->SetPosition(at);
        capsule->SetEnabled(true);
    }
    Transform* Noise(Vector3 at) {
        GameObject* go = tw.Create("Noise");
        go->transform()->SetPosition(at);
        return go->transform();
    }
    void PlayMusicBox(Vector3 at) {
        musicBox = tw.Create("MusicBox");
        musicBox->transform()->SetPosition(at);
        hub->ActiveTheHightestPrioritySound(ObjectInfo{"MusicBox", musicBox->transform()});
    }
};

}  // namespace

TEST(GhostHunt, GoalFollowsThePriorityEveryFrame) {
    struct Case {
        const char* situation;
        bool inSight, breathHeld, noise, musicBox;
        Pursuit expected;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false, Pursuit::Patrol},
        {"a noise", false, false, true, false, Pursuit::LocalSound},
        {"a music box", false, false, false, true, Pursuit::GlobalSound},
        {"a noise, then a music box", false, false, true, true, Pursuit::GlobalSound},
        {"the player, a noise and a music box", true, false, true, true, Pursuit::Player},
        {"the player holding breath and a noise", true, true, true, false, Pursuit::LocalSound},
    };
    for (const Case& c : cases) {
        GhostHouse h;
        if (!c.inSight) h.Face(Vector3(0, 0, 1));
        if (c.breathHeld) {
            h.Key("Left Ctrl", true);
            h.tw.Step();
        }
        if (c.noise) {
            EXPECT_TRUE(h.hub->EventSound(h.Noise(Vector3(3, 0, 3)), 20));
        }
        if (c.musicBox) h.PlayMusicBox(Vector3(-3, 0, 3));
        h.tw.Step();
        EXPECT_EQ(h.ghost->pursuit(), c.expected) << c.situation;
        int flags = 0;
        for (bool f : h.ghost->chaseState) flags += f;
        EXPECT_EQ(flags, 1) << c.situation;
        EXPECT_FALSE(h.player->isDead) << c.situation;
    }
}

TEST(GhostHunt, SightNeedsTheSameFloorRangeConeAndNoWall) {
    struct Case {
        const char* situation;
        Vector3 ghost, facing, player;
        bool seen;
    };
    // Looking south from (0, 0, 8): 60 degrees each side, 10 m. The wall stands at x = -6,
    // z -3..3.
    const Vector3 south(0, 0, -1), west(-1, 0, 0), at(0, 0, 8);
    const float edge = 8 - 5 / std::tan(60 * Mathf::Deg2Rad);
    const Case cases[] = {
        {"straight ahead at exactly the range", at, south, Vector3(0, 0, -2), true},
        {"just beyond the range", at, south, Vector3(0, 0, -2.1f), false},
        {"at the edge of the cone", at, south, Vector3(5, 0, edge - 0.01f), true},
        {"just outside the cone", at, south, Vector3(5, 0, edge + 0.3f), false},
        {"behind", at, south, Vector3(0, 0, 12), false},
        {"0.89 m higher", at, south, Vector3(0, 0.89f, 4), true},
        {"0.9 m higher, close by", at, south, Vector3(0, 0.9f, 6), false},
        {"0.9 m lower", at, south, Vector3(0, -0.9f, 6), false},
        {"behind the wall", Vector3(-3, 0, 0), west, Vector3(-9, 0, 0), false},
        {"past the end of the wall", Vector3(-3, 0, 5), west, Vector3(-9, 0, 5), true},
    };
    GhostHouse h;
    h.agent->SetEnabled(false);  // the ghost holds still while we look
    for (const Case& c : cases) {
        h.ghost->transform()->SetPosition(c.ghost);
        h.Face(c.facing);
        h.playerObject->transform()->SetPosition(c.player);
        EXPECT_EQ(h.ghost->SightTest(), c.seen) << c.situation;
    }
    EXPECT_FALSE(h.player->isDead);  // nobody came within the kill range
}

TEST(GhostHunt, CatchesOnlyInsideTheKillRange) {
    for (float d : {1.5f, 1.49f}) {
        GhostHouse h;
        h.agent->SetEnabled(false);
        h.ghost->transform()->SetPosition(Vector3(0, 0, d));
        h.playerObject->transform()->SetPosition(Vector3(0, 0, 0));
        EXPECT_TRUE(h.ghost->SightTest()) << d;
        EXPECT_EQ(h.player->isDead, d < 1.5f) << d;
        EXPECT_EQ(h.tw.log().Contains("플레이어 사망"), d < 1.5f) << d;
    }
    // Standing right on top of the ghost, a little higher, there is no bearing to look along:
    // still caught, whichever way it faces.
    GhostHouse h;
    h.agent->SetEnabled(false);
    h.ghost->transform()->SetPosition(Vector3(0, 0, 0));
    h.Face(Vector3(0, 0, 1));
    h.playerObject->transform()->SetPosition(Vector3(0, 0.5f, 0));
    EXPECT_TRUE(h.ghost->SightTest());
    EXPECT_TRUE(h.player->isDead);
}

TEST(GhostHunt, WalksUpToTheSeenPlayerAndKills) {
    GhostHouse h;
    h.tw.StepSeconds(6.0f);
    EXPECT_TRUE(h.player->isDead);
    EXPECT_LT(Vector3::Distance(h.ghost->transform()->position(), h.position()), 1.5f);
}

TEST(GhostHunt, HoldingTheBreathDropsTheChaseForAPatrolPoint) {
    GhostHouse h;
    h.tw.Step();
    ASSERT_EQ(h.ghost->pursuit(), Pursuit::Player);
    h.Key("Left Ctrl", true);
    h.tw.StepSeconds(0.1f);
    EXPECT_EQ(h.ghost->pursuit(), Pursuit::Patrol);
    const Vector3 goal = h.ghost->targetPosition;
    EXPECT_TRUE(goal == Vector3(-15, 0, -15) || goal == Vector3(15, 0, 15));
    h.tw.StepSeconds(1.0f);
    EXPECT_FALSE(h.player->isDead);
    EXPECT_EQ(h.ghost->pursuit(), Pursuit::Patrol);
    // Breathing again in its sight brings it back.
    h.Key("Left Ctrl", false);
    h.Face((h.position() - h.ghost->transform()->position()).normalized());
    h.tw.Step();
    EXPECT_EQ(h.ghost->pursuit(), Pursuit::Player);
}

TEST(GhostHunt, ANoiseIsHeardInsideItsRadiusAndForgottenAfterASecond) {
    struct Case {
        float distance;
        bool heard;
    };
    for (const Case c : {Case{9.99f, true}, Case{10.0f, false}}) {
        GhostHouse h;
        h.Face(Vector3(0, 0, 1));  // looking away: no sight of the player
        Transform* noise = h.Noise(Vector3(c.distance, 0, 8));
        EXPECT_EQ(h.hub->EventSound(noise, 10), c.heard) << c.distance;
        h.tw.Step();
        EXPECT_EQ(h.ghost->pursuit(), c.heard ? Pursuit::LocalSound : Pursuit::Patrol) << c.distance;
        if (c.heard) {
            EXPECT_EQ(h.ghost->targetPosition, Vector3(c.distance, 0, 8));
        }
    }
    // Heard while the ghost chases the player: not taken within a second, it is gone.
    GhostHouse h;
    h.tw.Step();
    ASSERT_EQ(h.ghost->pursuit(), Pursuit::Player);
    EXPECT_TRUE(h.hub->EventSound(h.Noise(Vector3(4, 0, 8)), 10));
    h.tw.StepSeconds(1.05f);
    h.Key("Left Ctrl", true);
    h.tw.StepSeconds(0.1f);
    EXPECT_EQ(h.ghost->pursuit(), Pursuit::Patrol);
}

TEST(GhostHunt, StaysASecondAtANoiseAndASecondNoiseMovesTheGoal) {
    GhostHouse h;
    h.Face(Vector3(0, 0, 1));
    h.PlacePlayer(Vector3(0, 0.1f, -15));  // far away behind it
    ASSERT_TRUE(h.hub->EventSound(h.Noise(Vector3(3, 0, 9)), 10));
    h.tw.Step();
    ASSERT_EQ(h.ghost->pursuit(), Pursuit::LocalSound);
    h.tw.StepSeconds(0.3f);
    ASSERT_TRUE(h.hub->EventSound(h.Noise(Vector3(-3, 0, 9)), 10));
    h.tw.Step();
    EXPECT_EQ(h.ghost->targetPosition, Vector3(-3, 0, 9));
    EXPECT_TRUE(h.tw.log().Count("Ghost 새로운 사운드를 전달 받습니다") == 2);
    // It walks there, stays a second, then goes on patrol.
    float arrivedAt = -1;
    for (int f = 0; f < 60 * 6 && h.ghost->pursuit() == Pursuit::LocalSound; ++f) {
        h.tw.Step();
        if (arrivedAt < 0 && h.agent->remainingDistance() <= h.agent->stoppingDistance) arrivedAt = Time::time;
    }
    ASSERT_GE(arrivedAt, 0);
    EXPECT_EQ(h.ghost->pursuit(), Pursuit::Patrol);
    EXPECT_NEAR(Time::time - arrivedAt, 1.0f, 0.1f);
}

// An agent stops at its stopping distance give or take the navmesh's rounding: a ghost stopped
// a centimetre beyond it has arrived at the noise (and goes on its rounds after its second),
// one a hand's breadth short has not. Without the slack a ghost in the mansion stood in the
// upstairs corridor for good, hunting a noise it had reached.
TEST(GhostHunt, AGhostStoppedWithinAHairOfTheNoiseHasArrived) {
    for (float beyond : {0.012f, 0.1f}) {
        SCOPED_TRACE(beyond);
        GhostHouse h;
        h.Face(Vector3(0, 0, 1));
        h.PlacePlayer(Vector3(0, 0.1f, -15));  // far away behind it
        h.tw.Step();
        h.agent->SetIsStopped(true);
        const Vector3 at = h.ghost->transform()->position();
        ASSERT_TRUE(h.hub->EventSound(h.Noise(Vector3(at.x, 0, at.z + h.agent->stoppingDistance + beyond)), 10));
        h.tw.Step();
        ASSERT_EQ(h.ghost->pursuit(), Pursuit::LocalSound);
        h.tw.StepSeconds(1.5f);
        EXPECT_EQ(h.ghost->pursuit() == Pursuit::LocalSound, beyond > 0.02f) << "stopped " << h.agent->remainingDistance() << " m short";
    }
}

TEST(GhostHunt, AMusicBoxDrawsItWithOneScreamPerNewBox) {
    GhostHouse h;
    h.Face(Vector3(0, 0, 1));
    h.tw.Step();
    ASSERT_EQ(h.ghost->pursuit(), Pursuit::Patrol);
    const int shakesBefore = h.shakes;
    h.PlayMusicBox(Vector3(5, 0, 12));
    h.tw.StepSeconds(0.5f);
    EXPECT_EQ(h.ghost->pursuit(), Pursuit::GlobalSound);
    EXPECT_EQ(h.shakes - shakesBefore, 1);
    EXPECT_FALSE(h.hub->EventSound(h.Noise(Vector3(1, 0, 8)), 10));  // drowned out
    h.musicBox->transform()->SetPosition(Vector3(-5, 0, 12));
    h.tw.Step();
    EXPECT_EQ(h.shakes - shakesBefore, 2);
    EXPECT_EQ(h.ghost->targetPosition, Vector3(-5, 0, 12));
    h.hub->DeActiveTheHightestPrioritySound(ObjectInfo{"MusicBox", h.musicBox->transform()});
    h.tw.Step();
    EXPECT_EQ(h.ghost->pursuit(), Pursuit::Patrol);
    EXPECT_EQ(h.ghost->beforePosition_global, Vector3());
}

TEST(GhostHunt, SpeedStartsFromThePlayersWalkAndRisesWithEachAscension) {
    GhostHouse h;
    const float start = h.fpc->MoveSpeed * 0.7f;
    EXPECT_FLOAT_EQ(h.agent->speed, start);
    for (int n = 1; n <= 3; ++n) {
        FlowEvents::Get().Action_SoulAscended.Invoke();
        EXPECT_NEAR(h.agent->speed, start * std::pow(1.15f, static_cast<float>(n)), 1e-4f) << n;
    }
    EXPECT_NEAR(h.agent->speed / start, 1.520875f, 1e-5f);
    EXPECT_EQ(h.tw.log().Count("영혼이 승천을 하여 속도가 빨라집니다."), 3);
}

TEST(GhostHunt, TheBodyFollowsTheAgentInSteps) {
    GhostHouse h;
    h.Face(Vector3(0, 0, 1));
    h.PlacePlayer(Vector3(0, 0.1f, -15));
    std::vector<Vector3> jumps;
    Vector3 last = h.body->transform()->position();
    for (int f = 0; f < 60 * 4; ++f) {
        h.tw.Step();
        const Vector3 now = h.body->transform()->position();
        if (now != last) jumps.push_back(now);
        last = now;
    }
    // Walking on patrol at 2.1 m/s: one step per 3 m, each landing where the agent was.
    ASSERT_GE(jumps.size(), 3u);
    for (size_t i = 2; i < jumps.size(); ++i) EXPECT_NEAR(Vector3::Distance(jumps[i - 1], jumps[i]), 3.0f, 0.5f) << i;
}

// The body steps once per 2 m of travel chasing the player, 3 m otherwise, and every half
// second while the agent stands.
TEST(GhostHunt, BodyStepsFollowTheDistanceTravelled) {
    struct Case {
        const char* situation;
        bool inSight;
        float speed, period;
    };
    const Case cases[] = {
        {"patrolling at 2 m/s", false, 2.0f, 1.5f},
        {"chasing at 2 m/s", true, 2.0f, 1.0f},
        {"standing", false, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        GhostHouse h;
        if (!c.inSight) h.Face(Vector3(0, 0, 1));
        h.agent->speed = c.speed;
        float longest = 0;
        for (int f = 0; f < 30; ++f) {
            h.tw.Step();
            longest = std::max(longest, h.ghost->applyVisualUpdateRate);
        }
        EXPECT_NEAR(longest, c.period, 0.02f) << c.situation;
        EXPECT_EQ(h.ghost->pursuit(), c.inSight ? Pursuit::Player : Pursuit::Patrol) << c.situation;
    }
}

// Waking without a hub to wake through is said out loud, not passed over.
TEST(GhostWakeUp, SaysSoWhenThereIsNoHub) {
    TestWorld tw;
    GameObject* go = tw.Create("GhostWake");
    go->SetActive(false);
    auto* wake = go->AddComponent<GhostWake>();
    wake->spawn = tw.Create("Spawn")->transform();
    wake->delay = 0.5f;
    go->SetActive(true);
    tw.StepSeconds(0.4f);
    EXPECT_FALSE(tw.log().Contains("GhostWake :: "));
    tw.StepSeconds(0.2f);
    EXPECT_TRUE(tw.log().Contains("GhostWake :: 이벤트 매니저가 없어 유령을 깨우지 못했습니다."));
}

// The demo house: the ghost wakes two seconds in, patrols the mansion's rooms and, met face
// to face, hunts the player down; held breath lets the player stand in its way unseen.
TEST(GhostDemo, TheGhostWakesPatrolsTheHouseAndHuntsThePlayer) {
    auto play = [](bool holdBreath) {
        TestWorld tw;
        InputSystem& input = tw.world().GetSubsystem<InputSystem>();
        DataSet::ResetForTests();
        Random::InitState(5);
        tw.world().LoadSceneNow("GhostDemo");
        MapManager* map = MapManager::instance.get();
        EXPECT_NE(map->Find("Inside"), nullptr);
        EXPECT_NE(map->Find("Outside"), nullptr);
        EXPECT_NE(map->Find("Nursery"), nullptr);
        tw.StepSeconds(1.0f);
        Ghost* ghost = FindObjectOfType<Ghost>(true);
        EXPECT_FALSE(ghost->gameObject()->activeInHierarchy());  // asleep until the wake
        tw.StepSeconds(1.5f);
        EXPECT_TRUE(ghost->gameObject()->activeInHierarchy());
        EXPECT_NE(ghost->pursuit(), Pursuit::None);
        // The player walks into its sight in the parlour.
        PlayerEvent* player = PlayerEvent::instance.get();
        auto* capsule = player->GetComponent<CharacterController>();
        const Vector3 g = ghost->transform()->position();
        capsule->SetEnabled(false);
        player->transform()->SetPosition(g + ghost->transform()->forward() * 4.0f + Vector3(0, 0.05f, 0));
        capsule->SetEnabled(true);
        if (holdBreath) input.KeyDown("Left Ctrl");
        tw.StepSeconds(5.0f);
        return player->isDead;
    };
    EXPECT_TRUE(play(false));
    EXPECT_FALSE(play(true));
}
