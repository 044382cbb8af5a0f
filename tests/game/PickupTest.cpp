/*
 * Uses equipment pickups in a small test house and checks what one use changes: the lock on the
 * piece, the pickup object, the notice text and, on a phone, the button's icon. PickupRoom locks
 * all four pieces, builds one pickup and steps the world, so that a test starts from a known
 * state. A test then uses the pickup with the E key, which works on the object the player aims at,
 * or calls Func directly. The last test needs no player and only reads the log.
 */
#include <string>

#include "core/LocalLanguageSetting.h"
#include "engine/ui/Text.h"
#include "flow/FlowEvents.h"
#include "puzzles/SafeBox.h"
#include "tests/game/PlayerFixture.h"
#include "ui/MobileControllerUI.h"
#include "world/GetItemUse.h"
#include "world/ProgressObject.h"

using namespace exposure;
using namespace player_test;

namespace {

enum class Piece { Camera, Flash, Meter, Crystal };

struct PickupRoom {
    PlayerHouse h;
    GetItemUse* pickup = nullptr;
    MobileControllerUI* touch = nullptr;

    explicit PickupRoom(Piece piece, const char* platform = "desktop") : h(platform) {
        // The platform is turned into a std::string because comparing two char pointers would
        // compare addresses, not text.
        if (std::string(platform) != "desktop")
            if (auto t = Resources::Load("Prefabs/TouchControls")) Instantiate(*t);
        // With all four locked at the start, whatever a pickup unlocks shows up as a 0 in
        // Locked().
        h.gm->DontUseCamera = h.gm->DontUseFlashLight = h.gm->DontUseGhostMeter = h.gm->DontUseGhostBall = true;
        GameObject* go = h.tw.Create("Pickup");
        go->transform()->SetPosition(Vector3(0, 1.7f, 2.0f));
        go->AddComponent<BoxCollider>()->SetSize(Vector3(0.4f, 0.4f, 0.4f));
        pickup = go->AddComponent<GetItemUse>();
        // Exactly one flag ends up true. They are set before the first step because, as the last
        // test shows, a pickup with none set has been reported by the end of one.
        pickup->mCamera = piece == Piece::Camera;
        pickup->mFlash = piece == Piece::Flash;
        pickup->mMeter = piece == Piece::Meter;
        pickup->mCrystal = piece == Piece::Crystal;
        h.tw.Step(5);
        touch = CustomUI::UI::mobileControllerUI.get();
    }
    // Which pieces are still locked, in the order camera, flashlight, meter, crystal ball.
    std::string Locked() const {
        std::string s;
        for (bool locked : {h.gm->DontUseCamera, h.gm->DontUseFlashLight, h.gm->DontUseGhostMeter, h.gm->DontUseGhostBall})
            s += locked ? '1' : '0';
        return s;
    }
    // Gives the text only, not whether a notice is on show; tests that expect silence ask
    // noticeRunning() instead.
    std::string Notice() const { return CustomUI::UI::topUI->notice_text->text; }
    static std::string Tip(const std::string& key) { return LocalLanguageSetting::Instance().GetLocalText("Tip", key); }
};

}  // namespace

TEST(EquipmentPickups, EachUnlocksOnlyItsPieceAndNamesItsKey) {
    struct Case {
        Piece piece;
        const char* locked;
        // The text expected between the notice's opening bracket and the FuncKey tip. For the
        // meter the whole notice is "[ [ 1 ]", then the tip, then "]".
        const char* hint;  // "" for none
    };
    const Case cases[] = {{Piece::Camera, "0111", " [ V ]"},
                          {Piece::Flash, "1011", ""},
                          {Piece::Meter, "1101", " [ 1 ]"},
                          {Piece::Crystal, "1110", " [ 2 ]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locked);
        // A new room for each case, so one piece's unlock cannot show in the next one's lock
        // string.
        PickupRoom r(c.piece);
        ASSERT_EQ(r.h.fpc->aimedObject(), r.pickup);
        r.h.Tap("E");
        EXPECT_EQ(r.Locked(), c.locked);
        EXPECT_FALSE(r.pickup->gameObject()->activeSelf());
        EXPECT_EQ(r.pickup->gameObject()->layer(), 0);
        EXPECT_TRUE(r.h.Effect("GrabItem")->isPlaying());
        if (*c.hint) {
            EXPECT_EQ(r.Notice(), "[" + std::string(c.hint) + PickupRoom::Tip("FuncKey") + "]");
        } else {
            EXPECT_FALSE(CustomUI::UI::topUI->noticeRunning());
        }
        // The flashlight is the one piece that comes on by being picked up; the other three must
        // leave it off.
        EXPECT_EQ(r.h.kit->flashLightOn(), c.piece == Piece::Flash);
    }
}

TEST(EquipmentPickups, OnAPhoneTheHintIsTheButtonsTextAndItsIconLights) {
    PickupRoom r(Piece::Meter, "phone");
    ASSERT_NE(r.touch, nullptr);
    // With all three icons off, the one that is lit afterwards can only come from this pickup.
    for (int icon : {0, 1, 2}) r.touch->ActiveIcon(icon, false);  // as a new game starts
    EXPECT_TRUE(r.pickup->Func(std::string()));
    EXPECT_TRUE(r.touch->One->activeSelf());
    EXPECT_FALSE(r.touch->Two->activeSelf());
    EXPECT_EQ(r.Notice(), "[" + PickupRoom::Tip("1") + PickupRoom::Tip("FuncKey") + "]");
}

TEST(EquipmentPickups, AfterTheSafeIsOpenedPickupsUnlockSilently) {
    PickupRoom r(Piece::Camera);
    SafeBox::Activation = true;
    EXPECT_TRUE(r.pickup->Func(std::string()));
    // Activation is static and would outlast this test, so it is put back at once. The call above
    // uses EXPECT, not ASSERT, so this line is reached even if that check fails.
    SafeBox::Activation = false;
    EXPECT_EQ(r.Locked(), "0111");
    EXPECT_FALSE(CustomUI::UI::topUI->noticeRunning());
}

TEST(EquipmentPickups, APickupWhoseStepIsNotDueRefusesShowsTheHintAndStays) {
    PickupRoom r(Piece::Crystal);
    // The crystal ball is the second step of the tutorial's order; the first is elsewhere.
    GameObject* firstGo = r.h.tw.Create("MeterPickup");
    firstGo->transform()->SetPosition(Vector3(5, 1, 5));
    auto* first = firstGo->AddComponent<GetItemUse>();
    first->mMeter = true;
    ProgressObject* firstGate = firstGo->AddComponent<ProgressObject>();
    // The tip sits on the first gate, yet it is the notice shown when the second pickup is tried:
    // a refusal names the step that is due.
    firstGate->keyforTip = "GateCandleHint";
    ProgressObject* gate = r.pickup->gameObject()->AddComponent<ProgressObject>();
    auto* order = r.h.tw.Add<ProgressObjectManager>("Order");
    order->isSequence = true;
    // The position in this list is the order of the steps, so the crystal ball waits for the
    // meter.
    order->progressObjects = {firstGate, gate};
    r.h.tw.Step();

    int shakes = 0;
    FlowEvents::Get().Action_CameraShake.Add([&shakes](float, float) { ++shakes; });
    r.h.Tap("E");
    EXPECT_EQ(shakes, 1);  // a refused use
    EXPECT_EQ(r.Locked(), "1111");
    EXPECT_TRUE(r.pickup->gameObject()->activeSelf());
    EXPECT_EQ(r.Notice(), "[" + PickupRoom::Tip("GateCandleHint") + "]");

    // Taking the meter completes the first step, so the same key press that was refused before now
    // works: the locks go from 1111 to 1101 and then to 1100.
    EXPECT_TRUE(first->Func(std::string()));
    EXPECT_EQ(r.Locked(), "1101");
    r.h.tw.StepSeconds(0.2f);
    r.h.Tap("E");
    EXPECT_EQ(r.Locked(), "1100");
    EXPECT_FALSE(r.pickup->gameObject()->activeSelf());
}

TEST(EquipmentPickups, APickupThatUnlocksNothingIsReportedAtLoad) {
    TestWorld tw;
    tw.Add<GetItemUse>("BarePickup");
    auto* camera = tw.Add<GetItemUse>("CameraPickup");
    // Set after the component is added but before the step, and still in time to keep this pickup
    // out of the log.
    camera->mCamera = true;
    tw.Step();
    EXPECT_TRUE(tw.log().Contains("BarePickup (GetItemUse): none of 'mCamera', 'mFlash', 'mMeter', 'mCrystal' is set"));
    EXPECT_FALSE(tw.log().Contains("CameraPickup (GetItemUse)"));
}
