#include <cmath>

#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/render/ParticleSystem.h"
#include "flow/FlowEvents.h"
#include "ghosts/Ghost.h"
#include "ghosts/GhostBlack.h"
#include "ghosts/GhostEffect.h"
#include "player/FlashLight.h"
#include "tests/game/PlayerFixture.h"
#include "ui/UI.h"
#include "world/EffectManager.h"

using namespace exposure;
using namespace player_test;

namespace {

constexpr const char* kWakes = "검은 악귀가 활성화됩니다.";
constexpr const char* kNoise = "검은 악귀가 사운드 이벤트를 발생시켰습니다.";

// The player's house with a navmesh and the black ghost as the hub wakes it: built switched
// off, then switched on.
struct BlackGhostHouse : PlayerHouse {
    GhostBlack* black = nullptr;
    GameObject* body = nullptr;
    GameObject* ember = nullptr;
    ParticleSystem* footprint = nullptr;
    BoxCollider* box = nullptr;
    NavMeshAgent* agent = nullptr;

    explicit BlackGhostHouse(float cycle = 10.0f, int souls = 3, Vector3 at = Vector3(0, 0, -15))
        : PlayerHouse("desktop", souls, Difficulty(cycle)) {
        EXPECT_TRUE(NavMesh::BuildFromScene());
        player->isDead = false;
        GameObject* go = tw.Create("GhostBlack");
        go->SetActive(false);
        go->SetTag("GhostBlack");
        go->transform()->SetPosition(at);
        agent = go->AddComponent<NavMeshAgent>();
        box = go->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize(Vector3(0.8f, 2, 0.8f));
        body = tw.Create("Body", go);
        ember = tw.Create("Ember", go);
        footprint = tw.Add<ParticleSystem>("FootPrint");
        black = go->AddComponent<GhostBlack>();
        black->go_Body = body;
        black->go_ParticleEmber = ember;
        black->ps_FootPrint = footprint;
        for (Ref<AudioSource>* s : {&black->source1, &black->source2, &black->source3_Walk}) {
            *s = tw.Create("Source", go)->AddComponent<AudioSource>();
            (*s)->playOnAwake = false;
        }
        hub->go_GhostBlack = go;
    }
    ~BlackGhostHouse() { NavMesh::Clear(); }

    static GameDifficulty Difficulty(float cycle) {
        GameDifficulty d;
        d.GhostBlackCycleTime = cycle;
        return d;
    }
    // Woken, and stepped until it shows itself.
    void WakeAndWaitForIt() {
        hub->ActiveGhostBlack();
        tw.StepSeconds(black->applyActiveCycle() + 0.1f);
        ASSERT_EQ(black->state(), GhostBlack::State::Active);
    }
    float DistanceToPlayer() const { return Vector3::Distance(black->transform()->position(), player->GetPosition()); }
};

}  // namespace

// Dormant for 0.7..1.2 of the cycle, one footstep and footprint half-way, then it shows itself;
// the next dormant phase is drawn then, scaled by twice the share of souls that remain.
TEST(BlackGhost, DormantPhaseGivesOneFootstepHalfWayThenItAppears) {
    struct Case {
        const char* name;
        int souls;
        int ascended;
        float nextShare;  // of the cycle drawn in 0.7..1.2
    };
    const Case cases[] = {{"all three remain", 3, 0, 2.0f}, {"four of seven remain", 7, 3, 8.0f / 7.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlackGhostHouse h(10.0f, c.souls);
        for (int i = 0; i < c.ascended; ++i) h.gm->Ascention();
        h.hub->ActiveGhostBlack();
        h.tw.Step();
        const float first = h.black->applyActiveCycle();
        EXPECT_GE(first, 7.0f);
        EXPECT_LE(first, 12.0f);
        EXPECT_FALSE(h.body->activeSelf());
        EXPECT_FALSE(h.box->enabled());
        EXPECT_FALSE(GhostBlack::activation);

        h.tw.StepSeconds(first * 0.5f - 0.2f);
        EXPECT_FALSE(h.black->premonitorySymptom());
        h.tw.StepSeconds(0.4f);
        EXPECT_TRUE(h.black->premonitorySymptom());
        EXPECT_TRUE(h.footprint->isPlaying());
        EXPECT_NEAR(h.footprint->transform()->position().y, h.player->GetPosition().y + 0.25f, 1e-3f);
        // Given once: the print stays where it was put when the player walks on.
        const Vector3 print = h.footprint->transform()->position();
        h.player->SetPostition(Vector3(3, 0.1f, 3));
        h.tw.StepSeconds(1.0f);
        EXPECT_EQ(h.footprint->transform()->position(), print);
        EXPECT_EQ(h.black->state(), GhostBlack::State::Dormant);

        h.tw.StepSeconds(first * 0.5f - 1.0f + 0.2f);
        EXPECT_EQ(h.black->state(), GhostBlack::State::Active);
        EXPECT_TRUE(GhostBlack::activation);
        EXPECT_TRUE(h.body->activeSelf());
        EXPECT_TRUE(h.box->enabled());
        EXPECT_EQ(h.tw.log().Count(kWakes), 1);
        EXPECT_FALSE(h.black->premonitorySymptom());
        const float next = h.black->applyActiveCycle();
        EXPECT_GE(next, 0.7f * 10.0f * c.nextShare - 1e-3f);
        EXPECT_LE(next, 1.2f * 10.0f * c.nextShare + 1e-3f);
    }
    EXPECT_FALSE(GhostBlack::activation);  // gone with its scene
}

// The body is the ghost effect among its children: it takes a new contorted pose every frame
// it walks, holds it while burning, and bends as far as the phase says. The footprint is the
// scene's "FootPrint" effect when there is an effects manager.
TEST(BlackGhost, ItsBodyContortsAsItWalksAndTheSceneShowsTheFootprint) {
    BlackGhostHouse h(10.0f, 3, Vector3(0, 0, -18));
    GameObject* print = h.tw.Create("SceneFootPrint");
    print->SetActive(false);
    auto* effects = h.tw.Add<EffectManager>("Effects");
    ParticleObject entry;
    entry.Name = "FootPrint";
    entry.TheGo = print;
    entry.Timeout = 4.0f;
    effects->particleObj.push_back(entry);

    Transform* neck = h.tw.Create("Neck", h.body)->transform();
    auto* fx = h.body->AddComponent<GhostEffect>();
    fx->tremble = false;  // only the poses move the joint
    BodyPart part;
    part.partName = "Neck";
    Parts joint;
    joint.part = neck;
    joint.degree = 40.0f;
    part.parts.push_back(joint);
    fx->bodyParts.push_back(part);
    auto* beam = h.tw.Add<FlashLight>("Beam");

    const Vector3 ownPrint = h.footprint->transform()->position();
    h.hub->ActiveGhostBlack();
    h.tw.Step();
    EXPECT_EQ(h.black->ghostEffect(), fx);
    h.tw.StepSeconds(h.black->applyActiveCycle() * 0.5f + 0.2f);
    ASSERT_TRUE(h.black->premonitorySymptom());
    EXPECT_TRUE(print->activeSelf());
    EXPECT_EQ(print->transform()->position(), h.player->GetPosition() + Vector3(0, 0.25f, 0));
    EXPECT_EQ(h.footprint->transform()->position(), ownPrint);

    while (h.black->state() != GhostBlack::State::Active) h.tw.Step();
    EXPECT_FLOAT_EQ(fx->rot, 10.0f);
    const Vector3 pose = neck->localEulerAngles();
    h.tw.Step();
    EXPECT_NE(neck->localEulerAngles(), pose);

    beam->OnTriggerEnter(h.box);
    EXPECT_FLOAT_EQ(fx->rot, 20.0f);
    h.tw.Step();
    const Vector3 burning = neck->localEulerAngles();
    h.tw.StepSeconds(1.0f);
    EXPECT_EQ(neck->localEulerAngles(), burning);
    h.tw.StepSeconds(4.2f);
    EXPECT_EQ(h.black->state(), GhostBlack::State::Dormant);
    EXPECT_FALSE(h.body->activeSelf());
}

// A house may shorten the first dormant phase; the footstep still comes half-way, and the
// phases after it are drawn from the difficulty's cycle as always.
TEST(BlackGhost, AShortFirstDormantPhaseIsTheHousesOnlyTheFirstOne) {
    BlackGhostHouse h(100.0f);
    h.black->firstDormantTime = 3.0f;
    h.hub->ActiveGhostBlack();
    h.tw.Step();
    EXPECT_FLOAT_EQ(h.black->applyActiveCycle(), 3.0f);
    h.tw.StepSeconds(1.6f);
    EXPECT_TRUE(h.black->premonitorySymptom());
    EXPECT_EQ(h.black->state(), GhostBlack::State::Dormant);
    h.tw.StepSeconds(1.6f);
    ASSERT_EQ(h.black->state(), GhostBlack::State::Active);
    // Three of three souls remain: twice 70..120 s.
    EXPECT_GE(h.black->applyActiveCycle(), 140.0f - 1e-3f);
    EXPECT_LE(h.black->applyActiveCycle(), 240.0f + 1e-3f);
}

// While the player is out of play or all movement is held, neither countdown runs.
TEST(BlackGhost, NothingCountsWhileThePlayerIsOutOfPlay) {
    BlackGhostHouse h;
    h.hub->ActiveGhostBlack();
    h.tw.Step();
    h.player->isDead = true;
    const float left = h.black->applyCurrentCycle();
    h.tw.StepSeconds(20.0f);
    EXPECT_FLOAT_EQ(h.black->applyCurrentCycle(), left);
    EXPECT_EQ(h.black->state(), GhostBlack::State::Dormant);
    h.player->isDead = false;
    h.gm->DontMove = true;
    h.tw.StepSeconds(20.0f);
    EXPECT_FLOAT_EQ(h.black->applyCurrentCycle(), left);
    h.gm->DontMove = false;
    h.tw.StepSeconds(1.0f);
    EXPECT_LT(h.black->applyCurrentCycle(), left);
}

// Active, it walks at the player and every 4 s raises a noise of reach 20 at the player, from
// its first active frame on: the ghost hears it when it is within reach.
TEST(BlackGhost, ItsNoisesCallTheGhostToThePlayer) {
    struct Case {
        const char* name;
        Vector3 ghostAt;
        bool heard;
    };
    const Case cases[] = {{"ghost 15 m away", Vector3(15, 0, 0), true}, {"ghost 25 m away", Vector3(-25, 0, 0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlackGhostHouse h;
        // The ghost is awake and about.
        h.hub->GhostWrap->SetActive(true);
        auto* ghost = h.tw.Add<Ghost>("Ghost", h.hub->GhostWrap.get());
        ghost->transform()->SetPosition(c.ghostAt);
        h.hub->ActiveGhostBlack();
        h.tw.Step();
        h.tw.StepSeconds(h.black->applyActiveCycle() - 0.05f);
        EXPECT_EQ(h.tw.log().Count(kNoise), 0);
        const float before = h.DistanceToPlayer();
        // The first active frame raises the first noise.
        while (h.black->state() != GhostBlack::State::Active) h.tw.Step();
        h.tw.Step();
        EXPECT_EQ(h.tw.log().Count(kNoise), 1);
        EXPECT_EQ(h.hub->LocalSoundTarget.get() == h.player->transform(), c.heard);
        h.tw.StepSeconds(8.1f);
        EXPECT_EQ(h.tw.log().Count(kNoise), 3);  // at 0, 4 and 8 s
        EXPECT_LT(h.DistanceToPlayer(), before - 5.0f);
        EXPECT_FLOAT_EQ(h.agent->speed, 8.0f);
        // Standing by the player, it darkens the screen the most.
        ASSERT_TRUE(CustomUI::UI::activityUI);
        EXPECT_GT(CustomUI::UI::activityUI->blackRatio(), 0.6f);
    }
}

// In the flashlight's beam it stops and burns; 5 s of light send it back to the dormant phase,
// and leaving the beam earlier starts the count anew. Switching the light off frees it.
TEST(BlackGhost, TheBeamStopsItAndFiveSecondsOfLightBanishIt) {
    BlackGhostHouse h(10.0f, 3, Vector3(0, 0, -18));
    auto* beam = h.tw.Add<FlashLight>("Beam");
    h.WakeAndWaitForIt();
    const float dormantAfter = h.black->applyActiveCycle();

    beam->OnTriggerEnter(h.box);
    EXPECT_TRUE(h.black->hitTheLight());
    EXPECT_TRUE(h.ember->activeSelf());
    EXPECT_FLOAT_EQ(h.black->bodyRot(), 20.0f);
    h.tw.Step();
    const Vector3 stopped = h.black->transform()->position();
    EXPECT_FLOAT_EQ(h.agent->speed, 0.0f);
    h.tw.StepSeconds(4.0f);
    EXPECT_LT(Vector3::Distance(h.black->transform()->position(), stopped), 0.3f);
    beam->OnTriggerExit(h.box);
    EXPECT_FALSE(h.ember->activeSelf());
    h.tw.Step();
    EXPECT_FLOAT_EQ(h.agent->speed, 8.0f);

    beam->OnTriggerEnter(h.box);
    h.tw.StepSeconds(4.8f);  // 4 + 4.8 s in the light, but not 5 in one go
    EXPECT_EQ(h.black->state(), GhostBlack::State::Active);
    h.tw.StepSeconds(0.3f);
    EXPECT_EQ(h.black->state(), GhostBlack::State::Dormant);
    EXPECT_FALSE(GhostBlack::activation);
    EXPECT_FALSE(h.body->activeSelf());
    EXPECT_FALSE(h.ember->activeSelf());
    EXPECT_FALSE(h.box->enabled());
    EXPECT_FALSE(h.black->hitTheLight());
    EXPECT_FLOAT_EQ(h.black->source1->pitch, 2.0f);
    EXPECT_FLOAT_EQ(CustomUI::UI::activityUI->blackRatio(), 0.0f);
    EXPECT_NEAR(h.black->applyCurrentCycle(), dormantAfter, 0.15f);  // resumes from the length drawn

    // Next time round the light goes off while it burns: it walks on.
    h.tw.StepSeconds(dormantAfter + 0.2f);
    ASSERT_EQ(h.black->state(), GhostBlack::State::Active);
    beam->OnTriggerEnter(h.box);
    h.tw.StepSeconds(1.0f);
    beam->gameObject()->SetActive(false);
    h.tw.Step();
    EXPECT_FALSE(h.black->hitTheLight());
    EXPECT_FLOAT_EQ(h.agent->speed, 8.0f);
    EXPECT_FLOAT_EQ(h.black->source1->pitch, 0.8f);
}

// The beam's volume reaches through walls; the light does not: behind a wall it walks on and
// does not burn, and once nothing stands between them the five seconds begin.
TEST(BlackGhost, TheBeamDoesNotBurnItThroughAWall) {
    BlackGhostHouse h(10.0f, 3, Vector3(0, 0, -18));
    auto* beam = h.tw.Add<FlashLight>("Beam");
    beam->transform()->SetPosition(Vector3(0, 1.5f, -30));
    GameObject* wall = StaticBox(h.tw, "Wall", Vector3(0, 1.5f, -25), Vector3(20, 3, 0.2f));
    h.WakeAndWaitForIt();
    beam->OnTriggerEnter(h.box);
    ASSERT_TRUE(h.black->hitTheLight());
    EXPECT_FALSE(h.black->Lit());
    h.tw.StepSeconds(6.0f);
    EXPECT_EQ(h.black->state(), GhostBlack::State::Active);
    EXPECT_FLOAT_EQ(h.agent->speed, 8.0f);
    DestroyImmediate(wall);
    h.tw.Step();
    EXPECT_TRUE(h.black->Lit());
    EXPECT_FLOAT_EQ(h.agent->speed, 0.0f);
    h.tw.StepSeconds(5.2f);
    EXPECT_EQ(h.black->state(), GhostBlack::State::Dormant);
}

// From half of the souls on the flow wakes it, except on the easiest difficulty.
TEST(BlackGhost, HalfTheSoulsWakeItExceptOnEasy) {
    for (int difficulty : {0, 1, 2}) {
        SCOPED_TRACE(difficulty);
        BlackGhostHouse h(10.0f, 4);
        h.black->gameObject()->SetActive(false);
        DataSet::Instance().SettingValue.CurrentDiff = difficulty;
        h.gm->Ascention();
        EXPECT_FALSE(h.black->gameObject()->activeSelf());
        h.gm->Ascention();
        EXPECT_EQ(h.black->gameObject()->activeSelf(), difficulty != 0);
        h.tw.StepSeconds(20.0f);
        EXPECT_EQ(GhostBlack::activation, difficulty != 0);
    }
}
