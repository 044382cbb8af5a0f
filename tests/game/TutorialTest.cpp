// The tutorial room: the opening (synopsis and wake-up), the item box and the goal door, in
// small scenes built in code with the flow, the HUD and a player state.
#include <gtest/gtest.h>

#include <string>

#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/core/Mathf.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Text.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "flow/IntroSystem.h"
#include "player/PlayerEvent.h"
#include "player/VantorInputs.h"
#include "puzzles/GoalDoor.h"
#include "puzzles/ItemBox.h"
#include "puzzles/Tutorial.h"
#include "IntroFlowFixture.h"
#include "tests/support/TestWorld.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"
#include "world/GateFixture.h"
#include "world/ProgressObject.h"

using namespace exposure;

namespace {

// The flow, with what the room's tests read.
struct Room : intro_test::IntroFlow {
    // A loose prop the box may want.
    ThrowingObject* Prop(const std::string& name) {
        GameObject* go = tw.Create(name);
        go->SetLayer(DataSet::Instance().Layers.Object);
        go->AddComponent<BoxCollider>()->SetSize(Vector3(0.1f, 0.1f, 0.1f));
        auto* prop = go->AddComponent<ThrowingObject>();
        prop->NAME = name;
        return prop;
    }
    std::string Notice() const { return CustomUI::UI::topUI->notice_text->text; }
    static std::string Tip(const std::string& key) { return "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", key) + "]"; }
};

// An open box wanting a lens and a film, with its lid and its gate.
struct Box {
    ItemBox* box = nullptr;
    GameObject *lid = nullptr, *lens = nullptr, *film = nullptr;  // the lid and the copies inside
    BoxCollider *wall = nullptr, *closed = nullptr;
    ProgressObject* gate = nullptr;

    explicit Box(Room& r) {
        GameObject* go = r.tw.Create("ItemBox");
        go->AddComponent<Rigidbody>();
        closed = go->AddComponent<BoxCollider>();
        auto* volume = go->AddComponent<BoxCollider>();
        volume->SetIsTrigger(true);
        wall = r.tw.Create("Wall", go)->AddComponent<BoxCollider>();
        lid = r.tw.Create("Lid", go);
        lid->transform()->SetLocalEulerAngles(Vector3(-85, 0, 0));
        lens = r.tw.Create("InLens", go);
        film = r.tw.Create("InFilm", go);
        box = go->AddComponent<ItemBox>();
        box->items = {{"Lens", lens}, {"Film", film}};
        box->Cover = lid;
        box->coll_closedBox = closed;
        gate = go->AddComponent<ProgressObject>();
        gate->canActive = true;
        r.tw.Step();
    }
};

}  // namespace

TEST(ItemBox, OnlyListedObjectsLetGoInsideFillItAndTheFullBoxClosesIntoACarryableCrate) {
    Room r;
    Box b(r);
    const LayerSet& layers = DataSet::Instance().Layers;
    // Open: the copies hidden, fixed and out of reach. Its own parts touching the volume in the
    // physics step before its first frame did not fill it.
    EXPECT_FALSE(b.box->completed);
    EXPECT_FALSE(b.lens->activeSelf());
    EXPECT_FALSE(b.film->activeSelf());
    EXPECT_EQ(b.box->gameObject()->layer(), layers.Default);
    EXPECT_TRUE(b.box->Rigidbody->isKinematic());
    EXPECT_FALSE(b.closed->enabled());
    EXPECT_FALSE(b.box->Func());

    ThrowingObject* held = r.Prop("Lens");
    held->GRAB = true;  // dropped in while still in the hand
    b.box->OnTriggerEnter(held->GetComponent<Collider>());
    ThrowingObject* stranger = r.Prop("Book");
    b.box->OnTriggerEnter(stranger->GetComponent<Collider>());
    r.tw.Step();
    Ref<GameObject> heldRef(held->gameObject()), strangerRef(stranger->gameObject());
    EXPECT_TRUE(heldRef);
    EXPECT_TRUE(strangerRef);  // not wanted: it stays in the box untouched
    EXPECT_FALSE(b.lens->activeSelf());

    held->GRAB = false;
    b.box->OnTriggerEnter(held->GetComponent<Collider>());
    r.tw.Step();
    EXPECT_FALSE(heldRef);
    EXPECT_TRUE(b.lens->activeSelf());
    EXPECT_FALSE(b.box->completed);

    ThrowingObject* film = r.Prop("Film");
    film->gameObject()->SetLayer(layers.Default);  // not on the object layer: not looked at
    b.box->OnTriggerEnter(film->GetComponent<Collider>());
    EXPECT_FALSE(b.film->activeSelf());
    film->gameObject()->SetLayer(layers.Object);
    b.box->OnTriggerEnter(film->GetComponent<Collider>());
    EXPECT_TRUE(b.box->completed);
    EXPECT_TRUE(r.tw.log().Contains("모든 오브젝트를 담았습니다."));

    // The lid swings shut over a second of game time, then the box is a loose crate.
    r.tw.StepSeconds(0.5f);
    EXPECT_FALSE(b.gate->activated);
    r.tw.StepSeconds(0.6f);
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, b.lid->transform()->localEulerAngles().x), -0.1f, 0.05f);  // shut
    EXPECT_TRUE(b.gate->activated);
    EXPECT_TRUE(b.closed->enabled());
    EXPECT_FALSE(b.wall->enabled());
    EXPECT_FALSE(b.box->Rigidbody->isKinematic());
    EXPECT_EQ(b.box->gameObject()->layer(), layers.Object);
    EXPECT_EQ(r.tw.log().Count("모든 오브젝트를 담았습니다."), 1);
    b.box->OnTriggerEnter(stranger->GetComponent<Collider>());  // a full box takes nothing more
    EXPECT_EQ(r.tw.log().Count("모든 오브젝트를 담았습니다."), 1);
}

TEST(ItemBox, APropFallingIntoTheVolumeCountsButOneLetGoInsideWaitsUntilItEntersAgain) {
    Room r;
    Box b(r);
    BoxCollider* volume = b.box->GetComponents<BoxCollider>()[1];
    volume->SetCenter(Vector3(0, 0.5f, 0));
    volume->SetSize(Vector3(0.8f, 1.0f, 0.8f));
    GameObject* floor = r.tw.Create("Floor");
    floor->transform()->SetPosition(Vector3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vector3(10, 1, 10));

    // Carried in and let go inside the volume: already there, so it never entered.
    ThrowingObject* film = r.Prop("Film");
    film->gameObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
    film->GRAB = true;
    film->transform()->SetPosition(Vector3(0, 0.4f, 0));
    r.tw.StepSeconds(0.2f);
    film->GRAB = false;
    film->GetComponent<Rigidbody>()->SetIsKinematic(false);
    r.tw.StepSeconds(1.0f);
    EXPECT_FALSE(b.film->activeSelf());

    // Dropped from above: it falls in.
    ThrowingObject* lens = r.Prop("Lens");
    lens->gameObject()->AddComponent<Rigidbody>();
    lens->transform()->SetPosition(Vector3(0.2f, 1.6f, 0));
    r.tw.StepSeconds(1.0f);
    EXPECT_TRUE(b.lens->activeSelf());
    EXPECT_FALSE(b.box->completed);
}

namespace {

// The goal door of a room with one task (a candle), wanting the box in the hand; the tutorial's
// opening is in the scene too, and the mansion's entrance is a point far away.
struct Goal {
    GoalDoor* door = nullptr;
    ProgressObjectManager* tasks = nullptr;
    GateFixture* candle = nullptr;
    GameObject *entrance = nullptr, *tutorial = nullptr;

    explicit Goal(Room& r) {
        GameObject* c = r.tw.Create("Candle");
        candle = c->AddComponent<GateFixture>();
        auto* gate = c->AddComponent<ProgressObject>();
        gate->keyforTip = "TutorialCandleHint";
        entrance = r.tw.Create("Entrance");
        entrance->transform()->SetPosition(Vector3(40, 0, 20));
        tutorial = r.tw.Create("Tutorial");
        tutorial->AddComponent<Tutorial>();
        GameObject* d = r.tw.Create("GoalDoor");
        d->AddComponent<BoxCollider>();
        tasks = d->AddComponent<ProgressObjectManager>();
        tasks->isSequence = true;
        tasks->str_key = "TutorialDone";
        tasks->progressObjects = {gate};
        door = d->AddComponent<GoalDoor>();
        door->TargetObjectName = "TutorialBox";
        door->StartPosition = entrance->transform();
        r.tw.Step();
    }
};

}  // namespace

TEST(GoalDoor, RefusesBeforeTheTasksAndWithTheWrongItemThenTakesThePlayerToTheMansion) {
    Room r;
    Goal g(r);
    EXPECT_EQ(g.door->_progressManager.get(), g.tasks);

    EXPECT_FALSE(g.door->Func("TutorialBox"));  // the candle first
    EXPECT_EQ(r.Notice(), Room::Tip("TutorialCandleHint"));
    EXPECT_TRUE(g.candle->Func(std::string()));
    EXPECT_FALSE(g.door->Func("Lens"));  // the tasks are done, the item is wrong
    EXPECT_EQ(r.Notice(), Room::Tip("TutorialDone"));
    EXPECT_FALSE(g.door->Func(std::string()));
    EXPECT_FALSE(g.door->activated);

    const float closedYaw = g.door->transform()->localEulerAngles().y;
    Ref<GameObject> tutorial(g.tutorial);
    EXPECT_TRUE(g.door->Func("TutorialBox"));
    EXPECT_TRUE(g.door->activated);
    EXPECT_TRUE(r.gm->DontMove);
    EXPECT_FALSE(g.door->Func("TutorialBox"));  // once
    r.tw.StepSeconds(1.1f);
    EXPECT_NEAR(Mathf::DeltaAngle(closedYaw, g.door->transform()->localEulerAngles().y), 90.0f, 0.5f);

    // In the dark for 3.1 s, then the mansion, and the intro's first step.
    r.tw.StepSeconds(1.9f);
    EXPECT_TRUE(r.asked.empty());
    EXPECT_TRUE(tutorial);
    r.tw.StepSeconds(0.2f);
    EXPECT_EQ(r.asked, std::vector<int>{0});
    EXPECT_TRUE(IntroSystem::Active);
    EXPECT_FALSE(r.gm->DontMove);
    EXPECT_TRUE(g.door->passed());
    EXPECT_EQ(r.player->transform()->position(), Vector3(40, 0, 20));
    EXPECT_NEAR(r.player->transform()->eulerAngles().y, 180.0f, 0.01f);
    r.tw.Step();
    EXPECT_FALSE(tutorial);
}

namespace {

// The opening: a synopsis screen, the wake-up camera with its animator, the spawn point.
struct Opening {
    Tutorial* tutorial = nullptr;
    GameObject* canvas = nullptr;
    Text* txt = nullptr;
    VirtualCamera* camera = nullptr;
    VantorInputs* inputs = nullptr;

    Opening(Room& r, bool withCamera) {
        GameObject* go = r.tw.Create("Tutorial");
        go->transform()->SetPosition(Vector3(3, 0, 2));
        go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
        canvas = r.tw.Create("Synopsis", go);
        canvas->SetActive(false);
        txt = r.tw.Create("Text", canvas)->AddComponent<Text>();
        if (withCamera) {
            GameObject* cam = r.tw.Create("WakeUpCamera", go);
            camera = cam->AddComponent<VirtualCamera>();
            camera->priority = -1;
            auto* animator = cam->AddComponent<Animator>();
            animator->controller = Resources::Load<AnimatorController>("Animation/TutorialWakeUp");
        }
        inputs = r.player->gameObject()->AddComponent<VantorInputs>();
        tutorial = go->AddComponent<Tutorial>();
        tutorial->SpawnPosition = go->transform();
        tutorial->canvas = canvas;
        tutorial->txt = txt;
        r.gm->cs_Tutorial = tutorial;
        r.tw.Step();
    }
};

}  // namespace

TEST(Tutorial, TheSynopsisWaitsASecondAndTheUseKeyThenThePlayerWakesToThreeLines) {
    Room r;
    Opening o(r, true);
    Cursor::visible = false;
    r.gm->GameStart(true);
    EXPECT_TRUE(r.tw.log().Contains("Tutorial Start"));
    EXPECT_EQ(r.player->transform()->position(), Vector3(3, 0, 2));
    EXPECT_NEAR(r.player->transform()->eulerAngles().y, 90.0f, 0.01f);
    EXPECT_TRUE(o.canvas->activeSelf());
    EXPECT_EQ(o.camera->priority, 10);
    EXPECT_EQ(o.txt->text, LocalLanguageSetting::Instance().GetLocalText("Story", "Synopsis") + "\n\n\n [E] Or [Click] is Skip.... ");
    EXPECT_TRUE(r.player->isDead);

    o.inputs->funtion = true;  // pressed at once: still held until the first second is over
    r.tw.StepSeconds(0.9f);
    EXPECT_TRUE(o.tutorial->waitingForSynopsis());
    EXPECT_TRUE(o.canvas->activeSelf());
    r.tw.StepSeconds(0.2f);
    EXPECT_FALSE(o.canvas->activeSelf());
    EXPECT_FALSE(o.inputs->funtion);
    EXPECT_TRUE(r.tw.log().Contains("튜토리얼 대기 시간 종료"));
    EXPECT_EQ(RenderSettings::ambientLight, DataSet::Instance().Color_Evening);
    EXPECT_FALSE(Cursor::visible);  // shown for the screen, hidden again
    EXPECT_TRUE(r.player->isDead);  // still getting up

    Ref<VirtualCamera> camera(o.camera);
    r.tw.StepSeconds(3.2f);  // the wake-up clip
    EXPECT_TRUE(o.tutorial->awake());
    EXPECT_FALSE(r.player->isDead);
    r.tw.Step();
    EXPECT_FALSE(camera);
    EXPECT_EQ(CustomUI::UI::staticUI->list_Txt->text, "\"" + LocalLanguageSetting::Instance().GetLocalText("Main", "Tutorial1") + "\"");
}

TEST(Tutorial, TheButtonDismissesTheSynopsisAndAMissingWakeUpCameraIsLoggedAndSkipped) {
    Room r;
    Opening o(r, false);
    r.gm->GameStart(true);
    EXPECT_TRUE(r.tw.log().Contains("Tutorial :: 기상 카메라가 없습니다."));
    r.tw.StepSeconds(1.5f);
    EXPECT_TRUE(Cursor::visible);  // on the synopsis, for its button
    o.tutorial->SkipButton();
    r.tw.Step(2);
    EXPECT_FALSE(Cursor::visible);
    EXPECT_TRUE(o.tutorial->awake());
    EXPECT_FALSE(r.player->isDead);
}

TEST(Tutorial, EscapeDismissesTheSynopsisToo) {
    Room r;
    Opening o(r, false);
    r.gm->GameStart(true);
    r.tw.StepSeconds(1.5f);
    InputSystem& input = r.tw.world().GetSubsystem<InputSystem>();
    input.KeyDown("Escape");
    r.tw.Step(2);
    input.KeyUp("Escape");
    EXPECT_FALSE(o.canvas->activeSelf());
    EXPECT_TRUE(o.tutorial->awake());
    EXPECT_FALSE(Cursor::visible);
}

TEST(Tutorial, SkippedDuringTheSynopsisItGoesAndTakesThePointerWithIt) {
    Room r;
    Opening o(r, true);
    r.gm->GameStart(true);
    r.tw.StepSeconds(1.5f);
    ASSERT_TRUE(Cursor::visible);
    Ref<GameObject> tutorial(o.tutorial->gameObject());
    r.gm->SkipTutorial();
    r.tw.Step();
    EXPECT_FALSE(tutorial);
    EXPECT_FALSE(Cursor::visible);
}
