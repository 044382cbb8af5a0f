#include <cmath>

#include "core/LocalLanguageSetting.h"
#include "engine/ui/Text.h"
#include "flow/FlowEvents.h"
#include "tests/game/PlayerFixture.h"
#include "ui/TopUI.h"
#include "world/Door.h"
#include "world/GateFixture.h"
#include "world/ProgressDoor.h"
#include "world/ProgressObject.h"

using namespace exposure;
using namespace player_test;

namespace {

constexpr float kLeafWidth = 0.9f;

// A hinged door as the templates build it: the object is the hinge, the leaf's box hangs to
// the right of it (left-anchored) or to the left.
Door* BuildDoor(TestWorld& tw, Vector3 hinge, float yaw, bool leftAnchored, bool locked = false) {
    GameObject* go = tw.Create("Door");
    go->transform()->SetPosition(hinge);
    go->transform()->SetEulerAngles(Vector3(0, yaw, 0));
    auto* leaf = go->AddComponent<BoxCollider>();
    leaf->SetCenter(Vector3(leftAnchored ? kLeafWidth * 0.5f : -kLeafWidth * 0.5f, 1.1f, 0));
    leaf->SetSize(Vector3(kLeafWidth, 2.2f, 0.05f));
    auto* door = go->AddComponent<Door>();
    door->AchorisLeftDoor = leftAnchored;
    door->isLocked = locked;
    return door;
}

// The player rig's contact volume, tagged for the doors.
void AddContactVolume(PlayerHouse& h) {
    GameObject* go = h.tw.Create("PlayerCollision", h.playerObject);
    go->SetTag("PlayerCollision");
    go->SetLayer(kPlayerLayer);
    go->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->SetIsTrigger(true);
    capsule->SetRadius(0.35f);
    capsule->SetHeight(1.9f);
    capsule->SetCenter(Vector3(0, 0.95f, 0));
}

struct DoorHouse : PlayerHouse {
    DoorHouse() {
        Destroy(crate->gameObject());
        AddContactVolume(*this);
        tw.Step();
    }
    float Yaw(const Door* door) const { return Mathf::DeltaAngle(door->defaultY, door->transform()->eulerAngles().y); }
    Vector3 LeafTip(const Door* door) const {
        return door->transform()->position() + door->transform()->right() * (door->AchorisLeftDoor ? kLeafWidth : -kLeafWidth);
    }
    void PressUse() { Tap("E"); }
};

}  // namespace

// Standing on either side of the leaf, the use key swings it away from the player in one
// motion of about 0.8 s, with the opening noise; the next press closes it with its own.
TEST(Door, TheUseKeyOpensAwayFromThePlayerAndClosesAgain) {
    struct Case {
        const char* name;
        Vector3 hinge;
        float yaw;
        float openedYaw;
    };
    const Case cases[] = {
        {"seen from behind", Vector3(-0.45f, 0, 1.5f), 0.0f, -89.0f},
        {"seen from the front", Vector3(0.45f, 0, 1.5f), 180.0f, 89.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorHouse h;
        Door* door = BuildDoor(h.tw, c.hinge, c.yaw, true);
        h.tw.Step(5);
        ASSERT_EQ(h.fpc->aimedObject(), door);
        EXPECT_EQ(door->TYPE, InteractionType::Continues);

        h.PressUse();
        EXPECT_TRUE(h.Effect("DoorOpen")->isPlaying()) << "the noise comes as it starts";
        EXPECT_FALSE(door->collider_Default->enabled());
        h.tw.StepSeconds(1.0f);
        EXPECT_NEAR(h.Yaw(door), c.openedYaw, 0.01f);
        EXPECT_TRUE(door->OpenCloseCheck);
        EXPECT_TRUE(door->collider_Default->enabled());
        EXPECT_GT(h.LeafTip(door).z, 2.3f);  // swung into the far room

        // Open, the leaf is out of the line of sight: the next use comes from the code.
        ASSERT_TRUE(door->Func());
        EXPECT_FALSE(h.Effect("DoorClose")->isPlaying()) << "the closing sounds when it shuts";
        h.tw.StepSeconds(0.45f);
        EXPECT_FALSE(door->collider_Default->enabled()) << "the closing takes about 0.53 s";
        EXPECT_FALSE(h.Effect("DoorClose")->isPlaying());
        h.tw.StepSeconds(0.2f);
        EXPECT_NEAR(h.Yaw(door), 0.0f, 0.01f);
        EXPECT_FALSE(door->OpenCloseCheck);
        EXPECT_TRUE(h.Effect("DoorClose")->isPlaying());
    }
}

// A use while the leaf still stands in its frame is refused; once it has left the frame the
// door counts as open, so a use turns the opening round into a closing, and a use during that
// closing is refused.
TEST(Door, UseDuringAMotionNeverRestartsItAndAlmostClosedCountsAsClosed) {
    DoorHouse h;
    Door* door = BuildDoor(h.tw, Vector3(-0.45f, 0, 1.5f), 0.5f, true);
    h.tw.Step(2);
    door->defaultY = 359.7f;  // closed a little the other side of north: still closed
    ASSERT_TRUE(door->IsClosed());
    ASSERT_TRUE(door->Func());
    EXPECT_FALSE(door->Func()) << "a second opening before the leaf has moved";
    h.tw.StepSeconds(0.2f);
    EXPECT_FALSE(door->IsClosed());
    ASSERT_TRUE(door->Func()) << "turned round";
    EXPECT_FALSE(door->OpenCroutine.IsRunning());
    h.tw.Step(3);
    EXPECT_FALSE(door->Func()) << "a second closing while one runs";
    h.tw.StepSeconds(1.0f);
    EXPECT_TRUE(door->IsClosed());
}

// The wheel takes a door out of its motion where it is; the leaf, without its solid collider
// while it swung, is solid again unless the player stands in it.
TEST(Door, TheWheelDuringAMotionTakesTheDoorInHandAndTheLeafIsSolidAgain) {
    DoorHouse h;
    Door* door = BuildDoor(h.tw, Vector3(-0.45f, 0, 1.5f), 0.0f, true);
    h.tw.Step(2);
    ASSERT_TRUE(door->Func());
    h.tw.StepSeconds(0.2f);
    ASSERT_FALSE(door->collider_Default->enabled());
    door->Func(0.1f);
    EXPECT_FALSE(door->OpenCroutine.IsRunning());
    EXPECT_TRUE(door->collider_Default->enabled());
    const float yaw = h.Yaw(door);
    h.tw.StepSeconds(0.5f);
    EXPECT_NEAR(h.Yaw(door), yaw, 1e-3f) << "the opening does not go on";

    ASSERT_TRUE(door->Func());  // closing
    h.tw.Step(3);
    door->checkPlayerCollsion = true;
    door->Func(0.1f);
    EXPECT_FALSE(door->collider_Default->enabled()) << "not solid round the player";
}

// The wheel swings the door by hand, 250 degrees a second per unit, away from the player for a
// turn up, and stops a degree short of the opening angle.
TEST(Door, TheWheelSwingsTheDoorByHandUpToItsOpeningAngle) {
    DoorHouse h;
    Door* door = BuildDoor(h.tw, Vector3(-0.45f, 0, 1.5f), 0.0f, true);
    h.tw.Step(5);
    ASSERT_EQ(h.fpc->aimedObject(), door);
    h.input.Scroll(Vector2(0, 1));
    h.tw.Step();
    const float oneNotch = 120.0f / 70.0f * 250.0f / 60.0f;
    EXPECT_NEAR(h.Yaw(door), -oneNotch, 0.05f);
    EXPECT_TRUE(door->OpenCloseCheck);
    for (int i = 0; i < 40; ++i) door->Func(1.0f);
    EXPECT_NEAR(h.Yaw(door), -89.0f, 0.01f);
    for (int i = 0; i < 40; ++i) door->Func(-1.0f);
    EXPECT_GT(h.Yaw(door), 0.0f) << "the leaf swings both ways through the frame";
}

// A door swinging into the player stops short of them, by hand or in one motion; the player is
// not shoved (a wall stands right behind them) and the leaf never cuts into their capsule.
TEST(Door, ASwingThatMeetsThePlayerStopsWithoutPushingThem) {
    for (bool byWheel : {true, false}) {
        SCOPED_TRACE(byWheel ? "wheel" : "use");
        DoorHouse h;
        StaticBox(h.tw, "BackWall", Vector3(0, 1.5f, 2.6f), Vector3(3, 3, 0.2f));
        Door* door = BuildDoor(h.tw, Vector3(-0.45f, 0, 1.5f), 0.0f, true);
        h.tw.Step(2);
        door->transform()->SetEulerAngles(Vector3(0, -89.0f, 0));  // it stands open along the wall
        // Into the corner between the open leaf's sweep and the wall.
        h.capsule->SetEnabled(false);
        h.playerObject->transform()->SetPosition(Vector3(0.05f, 0.1f, 2.05f));
        h.capsule->SetEnabled(true);
        h.tw.StepSeconds(0.3f);
        const Vector3 before = h.position();
        h.tw.log().Clear();

        if (byWheel) {
            for (int i = 0; i < 90; ++i) {
                door->Func(1.0f);
                h.tw.Step();
            }
        } else {
            ASSERT_TRUE(door->Func());
            h.tw.StepSeconds(1.0f);
            EXPECT_FALSE(door->collider_Default->enabled()) << "a stopped closing leaves the leaf passable";
        }
        EXPECT_LT(Vector3::Distance(h.position(), before), 0.02f);
        EXPECT_LT(h.Yaw(door), -20.0f) << "stopped well short of closed";
        EXPECT_TRUE(h.tw.log().Contains("플레이어와 충돌하였습니다. 문의 동작을 중지합니다."));
        // The leaf keeps clear of the capsule (radius 0.3) round the player's axis.
        const Vector3 hinge = door->transform()->position();
        const Vector3 along = door->transform()->right();
        const Vector3 p = h.position() - hinge;
        const float t = std::clamp(Vector3::Dot(Vector3(p.x, 0, p.z), along), 0.0f, kLeafWidth);
        EXPECT_GT(Vector3::Distance(Vector3(p.x, 0, p.z), along * t), 0.3f);
    }
}

TEST(Door, AnOpeningDoesNotStartWhileThePlayersContactVolumeTouchesTheLeaf) {
    TestWorld tw;
    Door* door = BuildDoor(tw, Vector3(0, 0, 0), 0.0f, true);
    GameObject* contact = tw.Create("Contact");
    contact->SetTag("PlayerCollision");
    contact->transform()->SetPosition(Vector3(0.4f, 1.0f, 0.1f));
    contact->AddComponent<Rigidbody>()->SetIsKinematic(true);
    contact->AddComponent<SphereCollider>()->SetIsTrigger(true);
    tw.StepSeconds(0.1f);
    ASSERT_TRUE(door->checkPlayerCollsion);
    EXPECT_TRUE(door->Func());
    tw.StepSeconds(1.0f);
    EXPECT_NEAR(door->transform()->eulerAngles().y, 0.0f, 0.01f);
    EXPECT_TRUE(tw.log().Contains("플레이어와 충돌하였습니다. 문의 동작을 중지합니다."));
    contact->SetActive(false);
    tw.StepSeconds(0.1f);
    EXPECT_FALSE(door->checkPlayerCollsion);
}

// The leaf's solid collider goes off while it swings, and the player's contact volume leaves
// it then; that is no sign the player has stepped clear of the leaf.
TEST(Door, AClosingThatStartsAgainstThePlayerStopsAtOnce) {
    TestWorld tw;
    Door* door = BuildDoor(tw, Vector3(0, 0, 0), 0.0f, true);
    tw.Step(2);
    door->transform()->SetEulerAngles(Vector3(0, -89.0f, 0));  // standing open
    GameObject* contact = tw.Create("Contact");
    contact->SetTag("PlayerCollision");
    contact->transform()->SetPosition(Vector3(0.1f, 1.0f, 0.45f));  // against the open leaf
    contact->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* sphere = contact->AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    sphere->SetRadius(0.2f);
    tw.StepSeconds(0.1f);
    ASSERT_TRUE(door->checkPlayerCollsion);

    EXPECT_TRUE(door->Func());
    tw.StepSeconds(1.0f);
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, door->transform()->eulerAngles().y), -89.0f, 0.5f);
    EXPECT_TRUE(door->checkPlayerCollsion);
    EXPECT_FALSE(door->collider_Default->enabled());
    contact->SetActive(false);
    tw.StepSeconds(0.1f);
    EXPECT_FALSE(door->checkPlayerCollsion);
}

// A locked door refuses (the controller beeps), rattles at most every 0.5 s and is a noise on
// every try, heard by the ghost within the door's 5 m.
TEST(Door, ALockedDoorRattlesAndIsHeardWithinItsRadius) {
    for (float ghostDistance : {4.5f, 5.5f}) {
        SCOPED_TRACE(ghostDistance);
        DoorHouse h;
        Door* door = BuildDoor(h.tw, Vector3(-0.45f, 0, 1.5f), 0.0f, true, true);
        auto* ghost = h.tw.Add<AudioSource>("Ghost");
        ghost->transform()->SetPosition(door->transform()->position() + Vector3(0, 0, ghostDistance));
        FlowEvents::Get().ghost = ghost;
        h.hub->GhostWrap->SetActive(true);  // the flow keeps the ghost off until the library
        h.tw.Step(5);
        ASSERT_EQ(h.fpc->aimedObject(), door);

        h.PressUse();
        EXPECT_TRUE(h.Effect("LockedDoor")->isPlaying());
        AudioSource* beep = nullptr;
        for (size_t i = 0; i < h.audio->uiSound.size(); ++i)
            if (h.audio->uiSound[i].name == "Beep") beep = h.audio->uiSource[i].get();
        ASSERT_NE(beep, nullptr);
        EXPECT_TRUE(beep->isPlaying());
        EXPECT_EQ(h.hub->LocalSoundTarget.get() == door->transform(), ghostDistance < 5.0f);
        EXPECT_NEAR(h.Yaw(door), 0.0f, 1e-3f);

        h.hub->LocalSoundTarget = nullptr;
        h.tw.StepSeconds(0.3f);
        AudioSource* rattle = h.Effect("LockedDoor");
        const float played = rattle->time();
        ASSERT_GT(played, 0.2f);
        door->Func(1.0f);  // the wheel too, inside the rattle's delay
        EXPECT_EQ(h.hub->LocalSoundTarget.get() == door->transform(), ghostDistance < 5.0f);
        EXPECT_NEAR(h.Yaw(door), 0.0f, 1e-3f);
        EXPECT_GE(rattle->time(), played) << "no second rattle within 0.5 s";
        h.tw.StepSeconds(0.3f);
        EXPECT_FALSE(door->Func());
        EXPECT_LT(rattle->time(), 0.05f) << "the next rattle after the delay";
    }
}

TEST(Door, ADoorWithoutItsLeafColliderIsReportedAndTheSceneGoesOn) {
    TestWorld tw;
    auto* door = tw.Add<Door>("FrontDoor");
    tw.Step(2);
    EXPECT_TRUE(tw.log().Contains("FrontDoor (Door): the required reference 'collider_Default' is not set"));
    EXPECT_TRUE(door->Func());
    door->Func(1.0f);
    tw.StepSeconds(1.0f);
}

TEST(DoorShowLine, ALockedDoorSpeaksItsLine) {
    DoorHouse h;
    GameObject* go = h.tw.Create("StudyDoor");
    go->AddComponent<BoxCollider>()->SetSize(Vector3(0.9f, 2.2f, 0.05f));
    auto* door = go->AddComponent<DoorShowLine>();
    door->isLocked = true;
    door->Key = "DoorBolted";
    h.tw.Step(2);
    EXPECT_FALSE(door->Func());
    EXPECT_EQ(door->txt, LocalLanguageSetting::Instance().GetLocalText("Story", "DoorBolted"));
    EXPECT_FALSE(door->txt.empty());
    h.tw.Step();
    auto* line = CustomUI::UI::staticUI.get();
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->list_Txt->text.find(door->txt), std::string::npos);
}

// A door behind a task of three steps in order: the use key is refused (the controller beeps)
// and the notice names the first step still to do, until the last step is done.
TEST(ProgressDoor, RefusesUntilItsTaskIsDoneThenOpens) {
    DoorHouse h;
    auto* manager = h.tw.Add<ProgressObjectManager>("Task");
    manager->isSequence = true;
    manager->str_key = "GateSequenceDone";
    std::vector<GateFixture*> steps;
    const char* hints[] = {"GateCandleHint", "GateLeverHint", "GateBellHint"};
    for (int i = 0; i < 3; ++i) {
        GameObject* go = h.tw.Create("Step");
        go->transform()->SetPosition(Vector3(5.0f + i, 1, 5));
        steps.push_back(go->AddComponent<GateFixture>());
        auto* gate = go->AddComponent<ProgressObject>();
        gate->keyforTip = hints[i];
        manager->progressObjects.push_back(gate);
    }
    GameObject* go = h.tw.Create("VaultDoor");
    go->transform()->SetPosition(Vector3(-0.45f, 0, 1.5f));
    auto* leaf = go->AddComponent<BoxCollider>();
    leaf->SetCenter(Vector3(0.45f, 1.1f, 0));
    leaf->SetSize(Vector3(0.9f, 2.2f, 0.05f));
    auto* door = go->AddComponent<ProgressDoor>();
    door->manager = manager;
    h.tw.Step(5);
    ASSERT_EQ(h.fpc->aimedObject(), door);
    auto& tips = LocalLanguageSetting::Instance();

    h.PressUse();
    AudioSource* beep = nullptr;
    for (size_t i = 0; i < h.audio->uiSound.size(); ++i)
        if (h.audio->uiSound[i].name == "Beep") beep = h.audio->uiSource[i].get();
    ASSERT_NE(beep, nullptr);
    EXPECT_TRUE(beep->isPlaying());
    h.tw.Step();
    EXPECT_NE(CustomUI::UI::topUI->notice_text->text.find(tips.GetLocalText("Tip", "GateCandleHint")), std::string::npos);
    for (int i = 0; i < 60; ++i) door->Func(1.0f);  // the wheel cannot force it either
    EXPECT_NEAR(h.Yaw(door), 0.0f, 1e-3f);

    ASSERT_TRUE(steps[0]->Func(""));
    ASSERT_TRUE(steps[1]->Func(""));
    EXPECT_FALSE(door->Func()) << "one step still to do";
    ASSERT_TRUE(steps[2]->Func(""));
    EXPECT_TRUE(door->Func());
    h.tw.StepSeconds(1.0f);
    EXPECT_NEAR(h.Yaw(door), -89.0f, 0.01f);
}

TEST(ProgressDoor, WithoutItsManagerItIsReportedAndStaysShut) {
    TestWorld tw;
    GameObject* go = tw.Create("VaultDoor");
    go->AddComponent<BoxCollider>();
    auto* door = go->AddComponent<ProgressDoor>();
    tw.Step(2);
    EXPECT_TRUE(tw.log().Contains("VaultDoor (ProgressDoor): the required reference 'manager' is not set"));
    EXPECT_FALSE(door->Func());
}
