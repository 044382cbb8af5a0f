#include <cmath>

#include "core/LocalLanguageSetting.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "ghosts/GhostMeter.h"
#include "ghosts/Soul.h"
#include "tests/game/PlayerFixture.h"

using namespace exposure;
using namespace player_test;

namespace {

constexpr int kGhostLayer = 12;
constexpr int kSoulLayer = 13;

// A detector as its equipment slot has it: started (and so hidden), then shown and taken out.
template <typename T>
T* MakeDetector(PlayerHouse& h, const char* name, Vector3 at) {
    GameObject* go = h.tw.Create(name);
    go->transform()->SetPosition(at);
    T* detector = go->AddComponent<T>();
    return detector;
}

template <typename T>
bool TakeOut(PlayerHouse& h, T* detector) {
    h.tw.Step();  // started: hidden until its slot shows it
    EXPECT_FALSE(detector->gameObject()->activeSelf());
    detector->gameObject()->SetActive(true);
    return detector->GrabOn(nullptr);
}

GameObject* Target(PlayerHouse& h, Vector3 at, int layer) {
    GameObject* go = StaticBox(h.tw, "Target", at, Vector3(0.4f, 0.4f, 0.4f));
    go->SetLayer(layer);
    return go;
}

float NeedleAngle(const GhostMeter* meter) { return Mathf::DeltaAngle(0.0f, meter->Needle->transform()->localEulerAngles().z); }

}  // namespace

TEST(GhostMeter, BearingsAreClockwiseFromThePlayersForward) {
    struct Case {
        Vector3 forward, target;
        float bearing;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 5}, 0},      {{0, 0, 1}, {5, 0, 0}, 90},     {{0, 0, 1}, {0, 0, -5}, 180},
        {{0, 0, 1}, {-5, 0, 0}, 270},   {{0, 0, 1}, {3, 7, 3}, 45},     {{1, 0, 0}, {0, -2, 5}, 270},
        {{0, 0.9f, 0.1f}, {0, 0, 5}, 0},  // looking up: only the ground direction counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearing);
        EXPECT_NEAR(GhostMeter::Bearing(Vector3(0, 1, 0), c.forward, c.target), c.bearing, 1e-3f);
    }
}

// The first bearings show at once; afterwards one search every two sweeps (3 s), none on the
// way back; only what is on the meter's layers within 20 m is reported.
TEST(GhostMeter, TheNeedleSweepsAndTheBearingsRefreshEveryThreeSeconds) {
    PlayerHouse h;
    GhostMeter* meter = MakeDetector<GhostMeter>(h, "GhostMeter", h.player->GetPosition() + Vector3(0, 1, 0));
    meter->Needle = h.tw.Create("Needle", meter->gameObject());
    meter->layerMask = LayerMask(1 << kGhostLayer);
    GameObject* right = Target(h, Vector3(8, 1, 0), kGhostLayer);
    Target(h, Vector3(-30, 1, 0), kGhostLayer);  // out of reach
    Target(h, Vector3(-3, 1, 0), kSoulLayer);     // another kind
    ASSERT_TRUE(TakeOut(h, meter));
    EXPECT_TRUE(meter->GRAB);

    h.tw.Step();
    ASSERT_EQ(meter->direction.size(), 1u);
    EXPECT_NEAR(meter->direction[0], 90.0f, 0.5f);
    EXPECT_NEAR(NeedleAngle(meter), -38.0f, 2.0f);

    right->transform()->SetPosition(Vector3(0, 1, 8));  // now straight ahead
    h.tw.StepSeconds(0.73f);
    EXPECT_NEAR(NeedleAngle(meter), 0.0f, 2.0f);
    h.tw.StepSeconds(0.74f);
    EXPECT_NEAR(NeedleAngle(meter), 38.0f, 2.0f);
    h.tw.StepSeconds(1.4f);  // the return sweep
    EXPECT_NEAR(meter->direction[0], 90.0f, 0.5f);
    EXPECT_LT(NeedleAngle(meter), -30.0f);
    h.tw.StepSeconds(0.2f);
    ASSERT_EQ(meter->direction.size(), 1u);
    EXPECT_NEAR(meter->direction[0], 0.0f, 0.5f);

    // Put away mid-sweep and taken out again: the sweep starts over at -38 and searches at once.
    right->transform()->SetPosition(Vector3(-8, 1, 0));
    h.tw.StepSeconds(0.7f);
    EXPECT_TRUE(meter->GrabOff(Vector3::zero(), Vector3::zero()));
    EXPECT_FALSE(meter->GRAB);
    EXPECT_TRUE(meter->GrabOn(nullptr));
    h.tw.Step();
    EXPECT_NEAR(NeedleAngle(meter), -38.0f, 2.0f);
    ASSERT_EQ(meter->direction.size(), 1u);
    EXPECT_NEAR(meter->direction[0], 270.0f, 0.5f);
}

// Below half of its budget a detector beeps and stays inert; the ball refills while shown idle.
// On PC the first equip of each detector shows the tip notice; later equips do not.
TEST(GhostDetectors, TheFirstUseHintIsShownOncePerDetector) {
    PlayerHouse h;
    ASSERT_TRUE(CustomUI::UI::topUI);
    const std::string tip = "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", "TapIsTip") + "]";
    Text& notice = *CustomUI::UI::topUI->notice_text;
    GhostMeter* meter = MakeDetector<GhostMeter>(h, "GhostMeter", Vector3(0, 1, 0));
    GhostCrystalBall* ball = MakeDetector<GhostCrystalBall>(h, "CrystalBall", Vector3(0, 1, 0));
    ASSERT_TRUE(TakeOut(h, meter));
    EXPECT_EQ(notice.text, tip);
    EXPECT_EQ(meter->ActivationCount, 1);

    notice.text.clear();
    EXPECT_TRUE(meter->GrabOff(Vector3::zero(), Vector3::zero()));
    EXPECT_TRUE(meter->GrabOn(nullptr));
    EXPECT_EQ(notice.text, "");
    EXPECT_EQ(meter->ActivationCount, 1);

    ball->gameObject()->SetActive(true);
    EXPECT_TRUE(ball->GrabOn(nullptr));
    EXPECT_EQ(notice.text, tip);
}

TEST(GhostDetectors, HalfABudgetIsNeededToWork) {
    PlayerHouse h;
    GhostMeter* meter = MakeDetector<GhostMeter>(h, "GhostMeter", Vector3(0, 1, 0));
    GhostCrystalBall* ball = MakeDetector<GhostCrystalBall>(h, "CrystalBall", Vector3(0, 1, 0));
    h.tw.Step();
    for (EquipAutoObject* d : {static_cast<EquipAutoObject*>(meter), static_cast<EquipAutoObject*>(ball)}) {
        d->gameObject()->SetActive(true);
        d->applyDuration = d->duration * 0.5f - 0.1f;
        EXPECT_FALSE(d->GrabOn(nullptr));
        EXPECT_FALSE(d->GRAB);
    }
    h.tw.StepSeconds(0.2f);
    EXPECT_TRUE(ball->GrabOn(nullptr));
    EXPECT_FALSE(meter->GrabOn(nullptr));  // the meter never refills
}

namespace {

// The player's house with a navmesh, a wall across it at z = 4 from x = -10 to 6, and a
// crystal ball in the hand south of the wall.
struct BallHouse : PlayerHouse {
    GhostCrystalBall* ball = nullptr;
    BallHouse() {
        StaticBox(tw, "Partition", Vector3(-2, 1.5f, 4), Vector3(16, 3, 0.4f));
        tw.Step();
        EXPECT_TRUE(NavMesh::BuildFromScene());
        ball = MakeDetector<GhostCrystalBall>(*this, "CrystalBall", Vector3(0, 1.2f, 2.5f));
        ball->layer = LayerMask(1 << kSoulLayer);
        for (int i = 0; i < 4; ++i) {
            auto* ring = tw.Add<ParticleSystem>("Ring", ball->gameObject());
            ring->playOnAwake = false;
            ball->ParticlesStep.emplace_back(ring);
        }
        ball->ParticleLight = tw.Add<Light>("Light", ball->gameObject());
    }
    ~BallHouse() { NavMesh::Clear(); }
    Soul* AddSoul(Vector3 at, Color colour) {
        GameObject* go = tw.Create("Soul");
        go->transform()->SetPosition(at);
        go->SetLayer(kSoulLayer);
        go->AddComponent<SphereCollider>()->SetIsTrigger(true);
        Soul* soul = go->AddComponent<Soul>();
        soul->SoulColor = colour;
        return soul;
    }
    int Lit() const {
        int n = 0;
        for (const auto& ring : ball->ParticlesStep) n += ring->isEmitting();
        return n;
    }
};

}  // namespace

// The ball shows the soul nearest by walking: one 3 m away behind the wall (12 m round it) is
// out of its 10 m; one 6 m away in the open is taken, and lights rings by how close it is.
TEST(CrystalBall, ShowsTheSoulNearestByWalkingNotByStraightLine) {
    BallHouse h;
    const Color red(1, 0, 0), blue(0, 0, 1);
    h.AddSoul(Vector3(0, 0.8f, 5.5f), red);  // behind the wall
    ASSERT_TRUE(TakeOut(h, h.ball));
    EXPECT_TRUE(h.ball->data.Neutral());
    EXPECT_EQ(h.Lit(), 1);  // ring 0 glows grey
    EXPECT_EQ(h.ball->ParticlesStep[0]->startColor, Color(0.5f, 0.5f, 0.5f, 1.0f));

    h.AddSoul(Vector3(-6, 0.8f, 2.5f), blue);  // in the open, farther as the crow flies
    h.tw.StepSeconds(0.15f);
    EXPECT_EQ(h.ball->data.Color.b, 1.0f);
    EXPECT_EQ(h.ball->data.Color.r, 0.0f);
    EXPECT_NEAR(h.ball->MinDistance, 6.0f, 0.3f);
    EXPECT_NEAR(h.ball->data.DistanceA, 0.4f, 0.03f);
    EXPECT_NEAR(h.ball->data.Color.a, 0.4f * 0.7f + 0.3f, 0.03f);
    EXPECT_EQ(h.Lit(), 2);
    EXPECT_EQ(h.ball->ParticleLight->color, h.ball->data.Color);

    // Put away: rings out, light off, grey again.
    EXPECT_TRUE(h.ball->GrabOff(Vector3::zero(), Vector3::zero()));
    EXPECT_EQ(h.Lit(), 0);
    EXPECT_FALSE(h.ball->ParticleLight->enabled());
    EXPECT_TRUE(h.ball->data.Neutral());
}

TEST(CrystalBall, RingsJoinAtAThirdOfTheCloseness) {
    struct Case {
        float closeness;
        int rings;  // above ring 0
    };
    const Case cases[] = {{0.0f, 0}, {0.2f, 0}, {0.333f, 1}, {0.7f, 2}, {1.0f, 3}};
    GhostCrystalBall::SearchData data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closeness);
        GhostCrystalBall ball;
        ball.data.Set(c.closeness, Color(0, 1, 0));
        EXPECT_EQ(ball.LitRings(), c.rings);
    }
    data.Init();
    EXPECT_TRUE(data.Neutral());
}
