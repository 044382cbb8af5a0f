#include "core/Setting.h"
#include "engine/audio/Audio.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "ghosts/SoulSpawn.h"
#include "ghosts/Well.h"
#include "puzzles/LibraryEvent.h"
#include "tests/game/SoulFixture.h"

using namespace soul_test;

namespace {
int VisualLayer(const Soul* soul) { return soul->particle_Soul->layer(); }
}  // namespace

// At creation a soul tints its particles in its colour, hides its ascension effects, drops the
// agent of a soul that never moves and whispers at 0.8 of the effects volume, following later
// volume changes; its ascension shows the effects and sounds at the full volume.
TEST(Soul, TakesItsColourAndVolumeAtCreationAndShowsItsAscension) {
    SoulHouse h;
    DataSet::Instance().SettingValue.Volume = 0.5f;
    GameObject* go = h.tw.Create("StillSoul");
    go->SetActive(false);
    go->AddComponent<NavMeshAgent>();
    auto* soul = go->AddComponent<Soul>();
    soul->DontMove = true;
    soul->SoulColor = Color(0.2f, 0.4f, 1.0f, 1.0f);
    auto* wisp = h.tw.Create("Wisp", go)->AddComponent<ParticleSystem>();
    soul->particles = {wisp};
    GameObject* rising = h.tw.Create("Rising", go);
    soul->particles_Ascended = {rising};
    soul->source_Whisper = h.tw.Create("Whisper", go)->AddComponent<AudioSource>();
    soul->source_Divine = h.tw.Create("Divine", go)->AddComponent<AudioSource>();
    soul->source_Divine->playOnAwake = false;
    soul->source_Divine->clip = AudioClip::FromSamples("Ascension", std::vector<int16_t>(8000, 1000), 1, 8000);
    go->SetActive(true);
    h.tw.Step();

    EXPECT_EQ(wisp->startColor, soul->SoulColor);
    EXPECT_FALSE(rising->activeSelf());
    EXPECT_FALSE(go->GetComponent<NavMeshAgent>()) << "a soul that never moves has no agent";
    EXPECT_FLOAT_EQ(soul->source_Whisper->volume, 0.4f);
    DataSet::Instance().SettingValue.Volume = 1.0f;
    Setting::Action_SoundChanger().Invoke();
    EXPECT_FLOAT_EQ(soul->source_Whisper->volume, 0.8f);

    ASSERT_TRUE(soul->ActiveMusicbox(nullptr, true));
    ASSERT_TRUE(soul->Ascention());
    EXPECT_TRUE(rising->activeSelf());
    EXPECT_TRUE(soul->source_Divine->isPlaying());
    EXPECT_FLOAT_EQ(soul->source_Divine->volume, 1.0f);
    DataSet::Instance().SettingValue.Volume = 0.5f;
}

// A soul runs from the ghost only when the difficulty says souls flee, the ghost is on its
// floor and nearer than its range; it then runs at its running speed.
TEST(Soul, FleesOnlyOnTheSettingsThatSayAndFromTheGhostOnItsFloor) {
    struct Case {
        const char* name;
        bool soulRun;
        Vector3 ghostOffset;
        bool flees;
    };
    const Case cases[] = {
        {"near, same floor", true, Vector3(3, 0, 0), true},
        {"near, just under a floor above", true, Vector3(1, 0.85f, 0), true},
        {"near, a floor up", true, Vector3(1, 0.9f, 0), false},
        {"beyond its range", true, Vector3(5.2f, 0, 0), false},
        {"the setting says souls stay", false, Vector3(1, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoulHouse h(c.soulRun);
        Soul* soul = h.MakeSoul(Vector3(5, 0, 8), true);
        h.tw.Step(3);
        EXPECT_EQ(soul->state(), SoulState::Wander);
        h.PutGhost(soul->GetPosition() + c.ghostOffset);
        h.tw.Step();
        EXPECT_EQ(soul->state() == SoulState::Flee, c.flees);
        EXPECT_EQ(soul->chaseState[0], c.flees);
        EXPECT_FLOAT_EQ(soul->nav->speed, c.flees ? soul->runSpeed : soul->defaultSpeed);
    }
}

namespace {
// A wandering soul with the ghost two metres off, on the frame it takes flight.
Soul* FleeingSoul(SoulHouse& h) {
    Soul* soul = h.MakeSoul(Vector3(5, 0, 8), true);
    h.tw.Step(2);
    h.PutGhost(soul->GetPosition() + Vector3(2, 0, 0));
    h.tw.Step();
    return soul;
}
}  // namespace

// Fleeing lasts until it has reached its goal and stayed its time there; while it flees it
// can be neither bound nor freed. An inactive ghost frightens nobody.
TEST(Soul, AFleeingSoulRefusesTheBoxAndThePictureUntilItHasStayedItsTime) {
    SoulHouse h(true);
    Soul* soul = FleeingSoul(h);
    ASSERT_EQ(soul->state(), SoulState::Flee);
    MusicBox* box = h.MakeBox(soul->GetPosition() + Vector3(0, 0, 2));
    EXPECT_FALSE(soul->ActiveMusicbox(box, false));
    EXPECT_TRUE(h.tw.log().Contains("오르골이 활성화되지 못했습니다."));
    EXPECT_FALSE(h.Registered(soul));
    EXPECT_FALSE(soul->Ascention());
    EXPECT_FALSE(soul->Ascending);

    h.hub->GhostWrap->SetActive(false);  // gone: its height reads as infinite
    h.tw.StepSeconds(1.5f);
    EXPECT_EQ(soul->state(), SoulState::Flee) << "the stay at the goal is 2 s";
    h.tw.StepSeconds(0.7f);
    EXPECT_EQ(soul->state(), SoulState::Wander);
    EXPECT_TRUE(soul->CanAscention());
}

// An agent stops at its stopping distance give or take the navmesh's rounding: a fleeing soul
// stopped a centimetre beyond it has arrived (and stays its time), one a hand's breadth short
// has not. Without the slack a soul in the mansion fled for good and no box bound it again.
TEST(Soul, AFleeingSoulStoppedWithinAHairOfItsGoalHasArrived) {
    for (float beyond : {0.012f, 0.1f}) {
        SCOPED_TRACE(beyond);
        SoulHouse h(true);
        Soul* soul = FleeingSoul(h);
        ASSERT_EQ(soul->state(), SoulState::Flee);
        h.hub->GhostWrap->SetActive(false);
        soul->target = soul->GetPosition() + Vector3(0, 0, soul->nav->stoppingDistance + beyond);
        soul->nav->SetIsStopped(true);
        h.tw.StepSeconds(2.5f);
        EXPECT_EQ(soul->state() == SoulState::Wander, beyond < 0.02f) << "stopped " << soul->nav->remainingDistance() << " m short";
    }
}

// Bound (by a box or by the well), the soul's visual goes to its visible layer and the hub
// lists it once; released, it is hidden and unlisted again.
TEST(Soul, BindingShowsAndRegistersTheSoulOnceAndReleasingUndoesIt) {
    SoulHouse h;
    Soul* soul = h.MakeSoul(Vector3(2, 0, 5));
    h.tw.Step();
    const int hidden = VisualLayer(soul);
    EXPECT_EQ(hidden, h.hiddenLayer);
    EXPECT_TRUE(soul->ActiveMusicbox(nullptr, true));
    EXPECT_TRUE(soul->ActiveMusicbox(nullptr, true));
    EXPECT_EQ(VisualLayer(soul), h.shownLayer);
    EXPECT_EQ(soul->particle_Soul->transform()->GetChild(0)->gameObject()->layer(), h.shownLayer);
    EXPECT_EQ(h.hub->list_Soul.size(), 1u);
    EXPECT_TRUE(soul->isEmpty);
    soul->DeActiveMusicbox();
    EXPECT_EQ(VisualLayer(soul), hidden);
    EXPECT_TRUE(h.hub->list_Soul.empty());
}

// The picture frees a bound soul: it leaves the hub, is counted, lowers the camera, shows the
// rising stars where it is, breaks its box, and five seconds later says farewell in its own
// colour and is gone.
TEST(Soul, APictureFreesABoundSoulWhichSaysFarewellInItsColourAndIsGone) {
    SoulHouse h;
    Soul* soul = h.MakeSoul(Vector3(2, 0, 5));
    MusicBox* box = h.MakeBox(Vector3(2, 0, 3));
    ASSERT_TRUE(box->Func());
    h.tw.StepSeconds(0.3f);
    ASSERT_TRUE(h.Registered(soul));
    ASSERT_EQ(box->imusicBox(), soul);

    h.player->CameraTakePicture();
    EXPECT_TRUE(soul->Ascending);
    EXPECT_TRUE(h.tw.log().Contains("승천합니다."));
    EXPECT_TRUE(h.hub->list_Soul.empty());
    EXPECT_EQ(h.gm->GetRemainSouls(), 2);
    EXPECT_TRUE(box->destroy) << "its box breaks";
    EXPECT_TRUE(h.upStar->activeSelf());
    EXPECT_NEAR(Vector3::Distance(h.upStar->transform()->position(), soul->GetPosition()), 0.0f, 1e-4f);
    EXPECT_FALSE(soul->Ascention()) << "once only";

    Ref<Soul> ref = soul;
    h.tw.StepSeconds(4.9f);
    EXPECT_TRUE(ref);
    h.tw.StepSeconds(0.2f);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(h.tw.log().Contains("Soul 영혼이 제거됩니다."));
    EXPECT_TRUE(h.tw.log().Contains("제거 Soul Soul"));
    const std::string& line = CustomUI::UI::staticUI->list_Txt->text;
    EXPECT_NE(line.find("<color=#FFEB04>"), std::string::npos) << line;
    EXPECT_NE(line.find("</color>"), std::string::npos);
}

// The last soul's ascension has nobody left to speak to: no farewell line, still removed.
TEST(Soul, TheLastSoulLeavesWithoutAFarewellLine) {
    SoulHouse h;
    Soul* soul = h.MakeSoul(Vector3(2, 0, 5));
    h.gm->Ascention();
    h.gm->Ascention();
    ASSERT_EQ(h.gm->GetRemainSouls(), 1);
    ASSERT_TRUE(soul->ActiveMusicbox(nullptr, true));
    ASSERT_TRUE(soul->Ascention());
    Ref<Soul> ref = soul;
    h.tw.StepSeconds(5.2f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(CustomUI::UI::staticUI->list_Txt->text.find("<color="), std::string::npos);
}

// The spawner adds the souls the difficulty asks for beyond the six placed by hand.
TEST(SoulSpawn, AddsOnlyTheSoulsBeyondThoseInTheHouse) {
    const std::pair<int, int> cases[] = {{7, 1}, {9, 3}, {6, 0}, {4, 0}};
    for (auto [count, extra] : cases) {
        SCOPED_TRACE(count);
        TestWorld tw;
        DataSet::Instance().GameDifficulty.SoulCount = count;
        GameObject* go = tw.Create("SoulSpawn");
        go->SetActive(false);
        go->AddComponent<SoulSpawn>();
        go->SetActive(true);
        EXPECT_EQ(go->transform()->childCount(), extra);
        DataSet::Instance().GameDifficulty = GameDifficulty{};
    }
}

namespace {

struct WellHouse : SoulHouse {
    Well* well = nullptr;
    Soul* kept = nullptr;
    Transform* spawnPoint = nullptr;

    WellHouse() {
        LibraryEvent::Activation = false;
        GameObject* wellObject = tw.Create("Well");
        wellObject->SetActive(false);
        wellObject->transform()->SetPosition(Vector3(6, 0, 6));
        wellObject->SetStatic(true);
        wellObject->AddComponent<BoxCollider>()->SetSize(Vector3(1.2f, 0.2f, 1.2f));
        kept = MakeSoul(Vector3(0, -1.0f, 0));
        kept->transform()->SetParent(wellObject->transform(), false);
        GameObject* point = tw.Create("ItemSpawnPoint");
        point->transform()->SetPosition(Vector3(8, 0.5f, 6));
        spawnPoint = point->transform();
        well = wellObject->AddComponent<Well>();
        well->TargetObjectName = "Doll";
        well->itemSpawnPoint = spawnPoint;
        well->_Soul = kept;
        wellObject->SetActive(true);
        tw.Step();
    }
    ~WellHouse() { LibraryEvent::Activation = false; }

    GameObject* Drop(const std::string& name) {
        GameObject* go = tw.Create(name);
        go->SetLayer(DataSet::Instance().Layers.Object);
        go->transform()->SetPosition(Vector3(6, 0.6f, 6));
        go->AddComponent<BoxCollider>()->SetSize(Vector3(0.2f, 0.2f, 0.2f));
        go->AddComponent<Rigidbody>();
        go->AddComponent<ThrowingObject>()->NAME = name;
        tw.StepSeconds(1.0f);
        return go;
    }
};

}  // namespace

// The offering dropped before the library's trial waits in the well; once the trial is
// cleared the kept soul rises 1.5 m in two seconds, bound without a box and ready for a picture.
TEST(Well, TheOfferingWaitsForTheTrialAndThenRaisesTheKeptSoulBound) {
    WellHouse h;
    const Vector3 start = h.kept->transform()->localPosition();
    Ref<GameObject> doll = h.Drop("Doll");
    EXPECT_TRUE(h.well->OntheDish);
    EXPECT_TRUE(h.tw.log().Contains("도서관 이벤트가 활성화되지 않았습니다."));
    EXPECT_TRUE(CustomUI::UI::topUI->noticeRunning());
    EXPECT_TRUE(doll) << "it waits in the well";
    EXPECT_FALSE(h.Registered(h.kept));

    LibraryEvent::Activation = true;
    h.tw.Step(2);
    EXPECT_FALSE(doll) << "the offering is taken";
    EXPECT_TRUE(h.tw.log().Contains("우물 동작 확인"));
    EXPECT_TRUE(h.Effect("DeepAmbient")->isPlaying());
    EXPECT_TRUE(h.Registered(h.kept));
    EXPECT_TRUE(h.kept->isEmpty);
    h.tw.StepSeconds(1.0f);
    EXPECT_NEAR(h.kept->transform()->localPosition().y - start.y, 0.75f, 0.05f);
    h.tw.StepSeconds(1.1f);
    EXPECT_NEAR(h.kept->transform()->localPosition().y - start.y, 1.5f, 1e-4f);
    EXPECT_TRUE(h.tw.log().Contains("영혼 등장"));
    h.well->OntheDish = true;
    const int waited = h.tw.log().Count("Hole : 도서관 이벤트를 대기 중입니다.");
    h.tw.Step(3);
    EXPECT_EQ(h.tw.log().Count("Hole : 도서관 이벤트를 대기 중입니다."), waited) << "it waits no more";
    h.well->OntheDish = false;

    ASSERT_TRUE(h.kept->Ascention()) << "bound without a box, it ascends";
    EXPECT_FALSE(h.well->OntheDish);
}

// Anything but the offering is put back at the spawn point, before the soul has risen and
// after it, and the soul stays where it is.
TEST(Well, AnyOtherObjectIsPutBackAtTheSpawnPoint) {
    for (bool risen : {false, true}) {
        SCOPED_TRACE(risen ? "after the soul has risen" : "before the offering");
        WellHouse h;
        LibraryEvent::Activation = true;
        if (risen) {
            h.Drop("Doll");
            h.tw.StepSeconds(2.5f);
            ASSERT_TRUE(h.tw.log().Contains("영혼 등장"));
        }
        const Vector3 soulAt = h.kept->transform()->position();
        GameObject* stone = h.Drop("Stone");
        EXPECT_LT(Vector3::Distance(stone->transform()->position(), h.spawnPoint->position()), 0.6f);
        EXPECT_EQ(h.Registered(h.kept), risen);
        EXPECT_TRUE(h.well->Func("Stone")) << "the function input does nothing but answer";
        EXPECT_EQ(h.Registered(h.kept), risen);
        EXPECT_EQ(h.kept->transform()->position(), soulAt);
    }
}
