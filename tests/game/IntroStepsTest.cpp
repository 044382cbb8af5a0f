// The intro's triggers and fixtures along the mansion's entrance, each handing the intro on to
// its step, in small scenes built in code with the flow, the HUD and a player state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/core/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneLoader.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "flow/IntroSystem.h"
#include "intro/IntroFixtures.h"
#include "intro/IntroTriggers.h"
#include "player/PlayerEvent.h"
#include "IntroFlowFixture.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// The flow, with the bodies and volumes the intro's tests walk through.
struct Entrance : intro_test::IntroFlow {
    // A collider on an object with `tag`, to walk into the volumes.
    Collider* Body(const std::string& tag) {
        // The objects that tests pass to OnTriggerEnter come from here. The call is made by hand,
        // so a body needs no position and no overlap with the volume; its tag is what the tests
        // vary.
        GameObject* go = tw.Create("Body " + tag);
        go->SetTag(tag);
        return go->AddComponent<BoxCollider>();
    }
    // Returns the behaviour with its scene references still unset. Callers fill them in before the
    // next `tw.Step()`, because that is when an unset required reference gets logged.
    template <typename T>
    T* Volume(const std::string& name) {
        GameObject* go = tw.Create(name);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        return go->AddComponent<T>();
    }
};

struct TriggerCase {
    const char* name;
    // Builds into the Entrance it is given, so one list of cases can furnish a new world per case
    // or a single shared one. The returned pointer is useful only as long as that Entrance lives.
    std::function<IntroTrigger*(Entrance&)> make;
    int step;             // the step it asks for
    float sceneSeconds;   // how long its little scene takes before it asks
    bool everyTime;       // asks again on a second entry
};

// Sorted by step, with 2 left out because the main door asks for that one. The walk through the
// whole intro relies on this order: it places the porch itself and takes the cases from index 1
// on.
std::vector<TriggerCase> Triggers() {
    return {
        {"NewBehaviourScript", [](Entrance& e) { return e.Volume<NewBehaviourScript>("Porch"); }, 1, 0.0f, true},
        {"TriggerOpenDoor",
         [](Entrance& e) {
             auto* t = e.Volume<TriggerOpenDoor>("SideDoorVolume");
             t->obj_right = e.tw.Create("Leaf");
             return t;
         },
         3, 2.0f, false},
        {"Step3",
         [](Entrance& e) {
             auto* t = e.Volume<Step3>("Slam");
             t->obj_rightDoor = e.tw.Create("Leaf");
             t->go_lightning = e.tw.Create("Lightning");
             // Hidden beforehand, since showing the lightning is part of what the slam does.
             t->go_lightning->SetActive(false);
             return t;
         },
         4, 0.0f, true},
        {"Step4", [](Entrance& e) { return e.Volume<Step4>("Gallery"); }, 5, 0.0f, true},
        {"Step5",
         [](Entrance& e) {
             auto* t = e.Volume<Step5>("Hall");
             t->go_Target = e.tw.Create("Portrait");
             t->go_Target->transform()->SetPosition(Vector3(-4, 1.8f, 0));
             return t;
         },
         6, 1.3f, true},
        {"Step6", [](Entrance& e) { return e.Volume<Step6>("Pause"); }, 7, 12.1f, false},
        {"Step7", [](Entrance& e) { return e.Volume<Step7>("Music"); }, 8, 7.1f, false},
        {"Step8",
         [](Entrance& e) {
             auto* t = e.Volume<Step8>("Corridor");
             t->go_Air = e.tw.Create("Air");
             t->go_Air->transform()->SetPosition(Vector3(0, 0.8f, 5));
             t->go_Air->SetActive(false);
             t->go_Target = e.tw.Create("CellarDoor");
             t->go_HeartBeat = e.tw.Create("HeartBeat");
             return t;
         },
         9, 1.6f, false},
    };
}

}  // namespace

TEST(IntroTriggers, EachAnswersOnlyThePlayerAndAsksForItsStepAfterItsScene) {
    for (const TriggerCase& c : Triggers()) {
        SCOPED_TRACE(c.name);
        // A new flow per case, so `asked` starts empty and a step left over from one trigger can't
        // be counted for the next.
        Entrance e;
        IntroTrigger* trigger = c.make(e);
        e.tw.Step();
        // Neither a prop nor the player's own contact volume counts: only the body tagged "Player".
        trigger->OnTriggerEnter(e.Body("Untagged"));
        trigger->OnTriggerEnter(e.Body("PlayerCollision"));
        // A null collider has to be turned away like a wrong tag, without being dereferenced.
        trigger->OnTriggerEnter(nullptr);
        // Long enough for a wrongly started scene to have finished and asked. For Step6 that is
        // 12.1 + 0.5 = 12.6 s of silence.
        e.tw.StepSeconds(c.sceneSeconds + 0.5f);
        EXPECT_TRUE(e.asked.empty());

        Collider* player = e.Body("Player");
        trigger->OnTriggerEnter(player);
        // Together with the wait below, this brackets the moment of asking. A 2.0 s scene must be
        // silent at 1.7 s and have asked by 2.3 s. Cases with no scene skip this part, as the wait
        // would be negative and they may ask at once.
        if (c.sceneSeconds > 0.0f) {
            e.tw.StepSeconds(c.sceneSeconds - 0.3f);
            EXPECT_TRUE(e.asked.empty()) << "asked before its scene was over";
        }
        e.tw.StepSeconds(0.6f);
        // Comparing the whole list checks the step number and also that it was asked for exactly
        // once.
        EXPECT_EQ(e.asked, std::vector<int>{c.step});
        EXPECT_FALSE(e.player->isDead);  // whoever froze the player let go again

        // The same body enters again without having left. Cases marked `everyTime` add a second
        // entry to `asked`, the others stay at one.
        trigger->OnTriggerEnter(player);
        e.tw.StepSeconds(c.sceneSeconds + 0.5f);
        EXPECT_EQ(e.asked.size(), c.everyTime ? 2u : 1u);
    }
}

TEST(IntroTriggers, TheSideDoorSlowsAsItOpensAndTheSlamShutsItWithTheLightning) {
    Entrance e;
    auto* open = e.Volume<TriggerOpenDoor>("SideDoorVolume");
    GameObject* leaf = e.tw.Create("Leaf");
    // Both triggers share one leaf, so the slam has to undo the rotation that the opening left
    // behind.
    open->obj_right = leaf;
    auto* slam = e.Volume<Step3>("Slam");
    slam->obj_rightDoor = leaf;
    slam->go_lightning = e.tw.Create("Lightning");
    slam->go_lightning->SetActive(false);
    e.tw.Step();
    Collider* player = e.Body("Player");

    open->OnTriggerEnter(player);
    e.tw.StepSeconds(0.5f);
    // DeltaAngle gives the signed short way round, so a leaf standing at 280 degrees reads as -80
    // and the comparisons below work on plain negative numbers.
    const float early = Mathf::DeltaAngle(0.0f, leaf->transform()->localEulerAngles().y);
    e.tw.StepSeconds(0.5f);
    const float later = Mathf::DeltaAngle(0.0f, leaf->transform()->localEulerAngles().y);
    // An even swing of 80 degrees over 2 s would cover 20 in each half-second and fail both this
    // check and the next. Passing them takes a fast start that slows down.
    EXPECT_LT(early, -20.0f);
    EXPECT_LT(std::fabs(later - early), std::fabs(early));  // the second half-second turns it less than the first
    e.tw.StepSeconds(1.0f);
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, leaf->transform()->localEulerAngles().y), -80.0f, 0.5f);
    EXPECT_EQ(e.asked, std::vector<int>{3});

    // No frame is stepped after this call, so the leaf's return, the lightning and the request for
    // step 4 must all happen inside it.
    slam->OnTriggerEnter(player);
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, leaf->transform()->localEulerAngles().y), 0.0f, 0.01f);
    EXPECT_TRUE(slam->go_lightning->activeSelf());
    EXPECT_EQ(e.asked, (std::vector<int>{3, 4}));
}

TEST(IntroTriggers, AMissingSceneObjectIsLoggedAndTheIntroGoesOn) {
    Entrance e;
    auto* hall = e.Volume<Step5>("Hall");  // no doors, nothing to look at
    auto* corridor = e.Volume<Step8>("Corridor");
    auto* side = e.Volume<TriggerOpenDoor>("SideDoorVolume");
    // The first frame reports the unset references. The messages expected further down are
    // separate ones, logged when a trigger is entered and finds nothing to work on.
    e.tw.Step();
    EXPECT_TRUE(e.tw.log().Contains("(Step5): the required reference 'go_Target'"));
    EXPECT_TRUE(e.tw.log().Contains("(Step8): the required reference 'go_Air'"));
    EXPECT_TRUE(e.tw.log().Contains("(TriggerOpenDoor): the required reference 'obj_right'"));
    Collider* player = e.Body("Player");
    hall->OnTriggerEnter(player);
    e.tw.StepSeconds(1.5f);
    corridor->OnTriggerEnter(player);
    e.tw.StepSeconds(1.5f);
    side->OnTriggerEnter(player);
    // Two frames are enough here although the wired side door takes 2 s: with no leaf to swing, it
    // asks for its step without playing the opening.
    e.tw.Step(2);
    EXPECT_TRUE(e.tw.log().Contains("Step5 :: 바라볼 대상(go_Target)이 없습니다."));
    EXPECT_TRUE(e.tw.log().Contains("Step8 :: 나타날 대상(go_Air)이 없습니다."));
    EXPECT_TRUE(e.tw.log().Contains("TriggerOpenDoor :: 문짝(obj_right)이 없어 열지 못했습니다."));
    // The order is that of the entries, not of the step numbers. Each trigger still hands the
    // intro on, so a missing object can't leave the player stuck.
    EXPECT_EQ(e.asked, (std::vector<int>{6, 9, 3}));
    EXPECT_FALSE(e.player->isDead);
}

TEST(MainDoor, ATryDuringTheRattleIsRefusedAndTheSecondAcceptedTryGivesUp) {
    Entrance e;
    GameObject* go = e.tw.Create("MainDoor");
    // Put on the Object layer by hand, so that finding layer 0 at the end shows the door itself
    // changed it.
    go->SetLayer(DataSet::Instance().Layers.Object);
    auto* box = go->AddComponent<BoxCollider>();
    GameObject* left = e.tw.Create("Left", go);
    GameObject* right = e.tw.Create("Right", go);
    auto* door = go->AddComponent<MainDoor>();
    door->left_Door = left;
    door->right_Door = right;
    e.tw.Step();

    // An accepted try is counted at once and clears `canTry`, which stays false until the rattle
    // is over.
    EXPECT_TRUE(door->Func(std::string()));
    EXPECT_EQ(door->tryNum, 1);
    EXPECT_FALSE(door->canTry);
    // The leaves rattle against each other, the sign flipping every tenth of a second.
    const float l0 = Mathf::DeltaAngle(0.0f, left->transform()->localEulerAngles().y);
    const float r0 = Mathf::DeltaAngle(0.0f, right->transform()->localEulerAngles().y);
    // The size of the swing is checked as a range and its sign exactly. The right leaf must mirror
    // the left, so -2 on one side means 2 on the other.
    EXPECT_TRUE(l0 <= -0.5f && l0 >= -3.0f) << l0;
    EXPECT_NEAR(r0, -l0, 1e-3f);
    e.tw.StepSeconds(0.1f);
    const float l1 = Mathf::DeltaAngle(0.0f, left->transform()->localEulerAngles().y);
    EXPECT_TRUE(l1 >= 0.5f && l1 <= 3.0f) << l1;

    EXPECT_FALSE(door->Func(std::string()));  // during the rattle: refused, not counted
    EXPECT_EQ(door->tryNum, 1);
    // With the 0.1 s above, 0.7 s have passed since the try and the rattle is over.
    e.tw.StepSeconds(0.6f);
    EXPECT_TRUE(door->canTry);
    // Compared with the exact identity: the leaves must be set back to rest, not left at the last
    // small angle.
    EXPECT_EQ(left->transform()->localRotation(), Quaternion::identity());
    EXPECT_EQ(right->transform()->localRotation(), Quaternion::identity());
    EXPECT_TRUE(e.asked.empty());

    EXPECT_TRUE(door->Func(std::string()));
    // The second accepted try asks within the call, with no rattle to wait for.
    EXPECT_EQ(e.asked, std::vector<int>{2});
    EXPECT_EQ(go->layer(), 0);
    EXPECT_FALSE(box->enabled());
}

TEST(Gimbal, TheFirstPickUpStartsTheWalkAndADropPutsItBackUnderItsParentNextFrame) {
    Entrance e;
    GameObject* shelf = e.tw.Create("Shelf");
    GameObject* hand = e.tw.Create("Hand");
    GameObject* go = e.tw.Create("Gimbal", shelf);
    go->AddComponent<BoxCollider>();
    auto* gimbal = go->AddComponent<Gimbal>();
    // The place to return to is this field; the drop itself leaves the object without a parent
    // until the next frame.
    gimbal->parent = shelf->transform();
    e.tw.Step();

    EXPECT_TRUE(gimbal->GrabOn(hand->transform()));
    EXPECT_TRUE(gimbal->successStep);
    EXPECT_EQ(go->transform()->parent(), hand->transform());
    EXPECT_TRUE(gimbal->GrabOff(Vector3(1, 1, 1), Vector3::zero()));
    EXPECT_EQ(go->transform()->parent(), nullptr);  // the plain drop, at once
    e.tw.Step();
    EXPECT_EQ(go->transform()->parent(), shelf->transform());
    EXPECT_TRUE(gimbal->GrabOn(hand->transform()));
    // Two pick-ups but one request: `successStep`, set by the first, marks the step as done.
    EXPECT_EQ(e.asked, std::vector<int>{1});  // the first pick-up only
}

TEST(Step9, TheFirstTryWakesTheGhoulsAndEndsTheIntroLaterTriesOnlyRattle) {
    Entrance e;
    e.gm->cs_IntroSystem->StepObejcts.resize(10);
    GameObject* go = e.tw.Create("CellarDoor");
    // Switched off before Step9 is added, so that its set-up runs when the object is shown, with
    // the ghouls already assigned. Showing it then hides both ghouls at once, before a frame has
    // passed.
    go->SetActive(false);
    go->AddComponent<BoxCollider>();
    auto* door = go->AddComponent<Step9>();
    door->go_Target = e.tw.Create("GhoulLook");
    door->go_Target->transform()->SetPosition(Vector3(0, 1.3f, 8));
    door->go_Goul1 = e.tw.Create("Ghoul1");
    door->go_Goul2 = e.tw.Create("Ghoul2");
    go->SetActive(true);  // the intro's step shows it
    EXPECT_FALSE(door->go_Goul1->activeSelf());
    EXPECT_FALSE(door->go_Goul2->activeSelf());
    e.tw.Step();

    EXPECT_TRUE(door->Func(std::string()));
    EXPECT_TRUE(door->go_Goul1->activeSelf());
    e.tw.StepSeconds(1.0f);
    EXPECT_TRUE(door->Func(std::string()));  // locked, and nothing starts again
    EXPECT_EQ(e.tw.log().Count("Step 9 Start"), 1);
    // Counted from the first try, the checks fall at 1.0 + 3.3 = 4.3 s (player held), 7.0 s
    // (ghouls swapped) and 8.4 s (step 10 asked for).
    e.tw.StepSeconds(3.3f);
    EXPECT_TRUE(e.player->isDead);  // held, made to look
    // The target lies straight along +z, so looking at it means a yaw of 0.
    EXPECT_NEAR(e.player->transform()->eulerAngles().y, 0.0f, 0.5f);
    e.tw.StepSeconds(2.7f);
    EXPECT_TRUE(door->go_Goul2->activeSelf());
    EXPECT_FALSE(door->go_Goul1->activeSelf());
    EXPECT_TRUE(e.tw.log().Contains("Step9 :: go_Goul2 에 NavMeshAgent 가 없습니다."));
    EXPECT_TRUE(e.asked.empty());
    e.tw.StepSeconds(1.4f);
    // Step 10 is one past the last: the intro ends and the main game starts.
    EXPECT_EQ(e.asked, std::vector<int>{10});
    EXPECT_TRUE(e.tw.log().Contains("Intro :: 다음 단계가 없습니다."));
    EXPECT_TRUE(e.gm->GameStarted);
}

TEST(IntroSteps, WalkedInOrderTheObjectsAskForEveryStepAndTheLastEndsTheIntro) {
    Entrance e;
    Collider* player = e.Body("Player");
    auto* porch = e.Volume<NewBehaviourScript>("Porch");
    GameObject* gimbalObject = e.tw.Create("Gimbal");
    gimbalObject->AddComponent<BoxCollider>();
    auto* gimbal = gimbalObject->AddComponent<Gimbal>();
    GameObject* mainObject = e.tw.Create("MainDoor");
    mainObject->AddComponent<BoxCollider>();
    auto* mainDoor = mainObject->AddComponent<MainDoor>();
    std::vector<TriggerCase> rest = Triggers();
    std::vector<IntroTrigger*> triggers;
    // Starts at 1 because the porch is placed above. From here on `triggers[i]` belongs to `rest[i
    // + 1]`, which the loop below uses to find each scene's length.
    for (size_t i = 1; i < rest.size(); ++i) triggers.push_back(rest[i].make(e));
    GameObject* cellar = e.tw.Create("CellarDoor");
    cellar->AddComponent<BoxCollider>();
    auto* step9 = cellar->AddComponent<Step9>();
    step9->go_Target = e.tw.Create("GhoulLook");
    step9->go_Goul1 = e.tw.Create("Ghoul1");
    step9->go_Goul2 = e.tw.Create("Ghoul2");
    e.tw.Step();

    e.gm->SetIntroStep(0);  // the goal door's passage
    gimbal->GrabOn(e.tw.Create("Hand")->transform());
    porch->OnTriggerEnter(player);
    mainDoor->Func(std::string());
    // Outlasts the rattle. Without it the second try would be refused and step 2 never asked for.
    e.tw.StepSeconds(0.7f);
    mainDoor->Func(std::string());
    for (size_t i = 0; i < triggers.size(); ++i) {
        triggers[i]->OnTriggerEnter(player);
        // Letting each scene end before the next volume is entered keeps the requests in step
        // order.
        e.tw.StepSeconds(rest[i + 1].sceneSeconds + 0.5f);
    }
    step9->Func(std::string());
    e.tw.StepSeconds(9.0f);
    // Step 1 appears twice because both the gimbal and the porch ask for it.
    EXPECT_EQ(e.asked, (std::vector<int>{0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(e.gm->GameStarted);
    EXPECT_TRUE(IntroSystem::Active);
}
