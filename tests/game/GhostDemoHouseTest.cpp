#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Calculator.h"
#include "core/DataSet.h"
#include "engine/core/Random.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavMeshAgent.h"
#include "flow/EventManager.h"
#include "ghosts/Ghost.h"
#include "ghosts/GhostBlack.h"
#include "ghosts/GhostMeter.h"
#include "ghosts/MusicBox.h"
#include "ghosts/MusicboxSpawn.h"
#include "ghosts/Soul.h"
#include "ghosts/Well.h"
#include "tests/support/TestWorld.h"
#include "world/EffectManager.h"
#include "world/map/MapManager.h"

using namespace exposure;
using Pursuit = Ghost::Pursuit;

namespace {

// The whole ghost demo as the build makes it, on a fixed seed, woken.
struct GhostDemoHouse {
    TestWorld tw;
    InputSystem& input;
    explicit GhostDemoHouse(int difficulty = 1) : input(tw.world().GetSubsystem<InputSystem>()) {
        DataSet::ResetForTests();
        DataSet::Instance().SettingValue.CurrentDiff = difficulty;
        Random::InitState(16);
        tw.world().LoadSceneNow("GhostDemo");
    }
    static std::vector<Soul*> Wanderers() {
        std::vector<Soul*> souls;
        for (Soul* s : FindObjectsOfType<Soul>(true))
            if (s->nav) souls.push_back(s);
        return souls;
    }
    void Press(const std::string& key) {
        input.KeyDown(key);
        tw.Step();
        input.KeyUp(key);
        tw.StepSeconds(0.3f);
    }
    // Error lines other than the game's status lines at that level (the soul count, the
    // settings being applied, a freed soul's removal).
    std::vector<std::string> Faults() {
        static const char* const kStatus[] = {"EventManager : 현재 영혼 수를 반환합니다.", "!! 시작 - 그래픽 설정을 진행합니다.", "제거 Soul "};
        std::vector<std::string> faults;
        for (const LogEntry& e : tw.log().entries()) {
            if (e.level != LogLevel::Error) continue;
            bool status = false;
            for (const char* s : kStatus) status = status || e.text.rfind(s, 0) == 0;
            if (!status) faults.push_back(e.text);
        }
        return faults;
    }
};

}  // namespace

TEST(GhostDemoHouse, HoldsTheSoulsTheWellTheSpawnerAndBothGhosts) {
    GhostDemoHouse h;
    EventManager* hub = EventManager::instance.get();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(hub->SoulWrap);
    // Three wandering souls and the well's, all under the hub's group so the run counts them.
    const std::vector<Soul*> wanderers = GhostDemoHouse::Wanderers();
    EXPECT_EQ(wanderers.size(), 3u);
    EXPECT_EQ(hub->GetActivationSouls(), 4);
    for (Soul* s : FindObjectsOfType<Soul>(true)) EXPECT_TRUE(s->transform()->IsChildOf(hub->SoulWrap->transform())) << s->gameObject()->name();
    Well* well = FindObjectOfType<Well>(true);
    ASSERT_NE(well, nullptr);
    EXPECT_NE(GameObject::Find(well->TargetObjectName), nullptr) << "the well's offering is in the house";
    EXPECT_NE(FindObjectOfType<MusicboxSpawn>(true), nullptr);
    EXPECT_NE(EffectManager::instance.get(), nullptr);
    // Every wandering soul's places are areas of this house.
    MapManager* map = MapManager::instance.get();
    ASSERT_NE(map, nullptr);
    for (Soul* s : wanderers)
        for (const std::string& area : s->traversalLocationName) EXPECT_NE(map->Find(area), nullptr) << area;

    h.tw.StepSeconds(2.5f);  // the wake
    Ghost* ghost = FindObjectOfType<Ghost>(true);
    GhostBlack* black = FindObjectOfType<GhostBlack>(true);
    ASSERT_TRUE(ghost && black);
    EXPECT_TRUE(ghost->gameObject()->activeInHierarchy());
    EXPECT_NE(ghost->pursuit(), Pursuit::None);
    EXPECT_TRUE(black->gameObject()->activeInHierarchy());
    EXPECT_EQ(black->state(), GhostBlack::State::Dormant);
    // Everyone who walks stands on the navmesh.
    EXPECT_TRUE(ghost->GetComponent<NavMeshAgent>()->isOnNavMesh());
    EXPECT_TRUE(black->GetComponent<NavMeshAgent>()->isOnNavMesh());
    for (Soul* s : wanderers) {
        EXPECT_TRUE(s->gameObject()->activeInHierarchy()) << s->gameObject()->name();
        EXPECT_TRUE(s->nav->isOnNavMesh()) << s->gameObject()->name();
    }

    // Both detectors come out of the hand with their keys.
    GhostMeter* meter = FindObjectOfType<GhostMeter>(true);
    GhostCrystalBall* ball = FindObjectOfType<GhostCrystalBall>(true);
    ASSERT_TRUE(meter && ball);
    h.Press("1");
    EXPECT_TRUE(meter->gameObject()->activeInHierarchy());
    EXPECT_FALSE(ball->gameObject()->activeInHierarchy());
    h.Press("2");
    EXPECT_TRUE(ball->gameObject()->activeInHierarchy());
    EXPECT_FALSE(meter->gameObject()->activeInHierarchy());
    EXPECT_EQ(h.Faults(), std::vector<std::string>{});
}

TEST(GhostDemoHouse, ABoxFromTheSpawnerBindsASoulThatAPictureFrees) {
    GhostDemoHouse h;
    h.tw.StepSeconds(4.0f);  // the wake and the spawner's first box
    MusicBox* box = FindObjectOfType<MusicBox>();
    ASSERT_NE(box, nullptr);
    Soul* pale = nullptr;
    for (Soul* s : GhostDemoHouse::Wanderers())
        if (s->gameObject()->name() == "SoulPale") pale = s;
    ASSERT_NE(pale, nullptr);
    // Set down playing beside a soul of the kitchen and dining room: a soul of the ground floor
    // within its range comes to it.
    box->transform()->SetPosition(pale->transform()->position() + Vector3(1.0f, 0.5f, 0));
    ASSERT_TRUE(box->Func());
    h.tw.StepSeconds(1.0f);
    Soul* bound = nullptr;
    for (Soul* s : GhostDemoHouse::Wanderers())
        if (s->musicbox.get() == box) bound = s;
    ASSERT_NE(bound, nullptr);
    EXPECT_LT(std::abs(bound->transform()->position().y - box->transform()->position().y), 1.0f);
    ASSERT_TRUE(bound->CanAscention());
    EXPECT_TRUE(bound->Ascention());  // what the camera's picture does
    EXPECT_TRUE(box->destroy) << "its soul's ascension breaks the box";
    h.tw.StepSeconds(6.0f);
    EXPECT_EQ(GhostDemoHouse::Wanderers().size(), 2u) << "the freed soul is gone";
    EXPECT_EQ(h.Faults(), std::vector<std::string>{});
}

// The black ghost is let out with the ghost, as half the souls freed would, and comes soon for
// a visitor; on the easiest difficulty it never does, as in the game.
TEST(GhostDemoHouse, TheBlackGhostComesWithinTwentySecondsExceptOnTheEasiestDifficulty) {
    for (int difficulty : {0, 1, 2}) {
        SCOPED_TRACE(difficulty);
        GhostDemoHouse h(difficulty);
        GhostBlack* black = FindObjectOfType<GhostBlack>(true);
        ASSERT_NE(black, nullptr);
        h.tw.StepSeconds(2.5f);  // the wake
        // Only the black ghost's timing is watched: the ghost is sent away so it catches no one.
        if (EventManager* hub = EventManager::instance.get(); hub && hub->GhostWrap) hub->GhostWrap->SetActive(false);
        bool appeared = false;
        for (int i = 0; i < 18 * 60 && !appeared; ++i) {
            h.tw.Step();
            appeared = black->state() == GhostBlack::State::Active && black->gameObject()->activeInHierarchy();
        }
        EXPECT_EQ(appeared, difficulty != 0);
        EXPECT_EQ(black->gameObject()->activeSelf(), difficulty != 0);
        EXPECT_EQ(h.Faults(), std::vector<std::string>{});
    }
}

// A player who stands still in the kitchen is found: the black ghost's noises call the ghost
// there. Being caught logs the death at error level, and its camera change finds no cameras in
// a demo house; nothing else may.
// The stairs join the floors: the black ghost, let out upstairs, can walk down to the kitchen.
TEST(GhostDemoHouse, TheStairsJoinTheFloorsForEveryoneWhoWalks) {
    GhostDemoHouse h;
    h.tw.Step();
    const Vector3 kitchen(2.0f, 0.0f, 11.0f), nursery(5.5f, 3.0f, 12.5f);
    const float walk = Calculator::GetPathDistance(kitchen, nursery);
    EXPECT_TRUE(std::isfinite(walk));
    EXPECT_GT(walk, Vector3::Distance(kitchen, nursery) + 5.0f) << "by the stairs in the hall, not through the ceiling";
}

TEST(GhostDemoHouse, RunsHalfAMinuteWithoutAnErrorLine) {
    GhostDemoHouse h;
    h.tw.StepSeconds(30.0f);
    std::vector<std::string> faults;
    for (const std::string& f : h.Faults())
        if (f != "플레이어 사망" && f != "변경을 위한 가상 카메라가 없습니다.") faults.push_back(f);
    EXPECT_EQ(faults, std::vector<std::string>{});
}
