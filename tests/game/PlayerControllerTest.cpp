/*
 * Drives the player controller with simulated keys, mouse, wheel and stick, and checks the
 * resulting speed, noise, jumps, falls, view angles, crouching, carrying, item use, fainting and
 * pushing. Tests build a PlayerHouse, change input or a tuning field, step the world, then read
 * the controller, the player or the hub. Table-driven tests build a new house for each case, so
 * held keys and spent breath do not pass from one case to the next. Input is set before a step and
 * its effect read after it, so the number of steps between a press and a check matters.
 */
#include <cmath>

#include "flow/FlowEvents.h"
#include "tests/game/PlayerFixture.h"

using namespace exposure;
using namespace player_test;

namespace {

// Steps until the player stands still on the floor again.
void Settle(PlayerHouse& h) { h.tw.StepSeconds(0.5f); }

// A fixture that counts the uses it is given and answers with `accept`.
// A fixture worked with the wheel (a door, say), keeping what it was turned by.
class WheelFixture : public InteractionObjects {
public:
    static void Reflect(TypeBuilder<WheelFixture>& t) { t.Base<InteractionObjects>(); }
    // Turns are kept in order of arrival, so front() is the first notch and back() the latest.
    std::vector<float> turns;
    void Func(float v) override { turns.push_back(v); }

protected:
    // The base setup runs first, so whatever it does to TYPE cannot replace the value set here.
    void Init() override {
        InteractionObjects::Init();
        TYPE = InteractionType::Continues;
    }
};

// Counts uses and answers with a settable yes or no. The noise tests also place it as the ghost,
// where its position is what matters.
class CountingFixture : public InteractionObjects {
public:
    static void Reflect(TypeBuilder<CountingFixture>& t) { t.Base<InteractionObjects>(); }
    int uses = 0;
    bool accept = true;
    // The count goes up before the answer is given, so a refused use is counted as well; the
    // cool-down test relies on that when it expects a third use.
    bool Func() override {
        ++uses;
        return accept;
    }

protected:
    void Init() override {
        InteractionObjects::Init();
        TYPE = InteractionType::Get;
    }
};

}  // namespace

// Registration stands outside the unnamed namespace, whose names are still visible in the rest of
// the same source file.
EXPOSURE_REGISTER(CountingFixture)
EXPOSURE_REGISTER(WheelFixture)

TEST(FirstPersonController, SpeedAndStanceFollowPostureBreathAndRun) {
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        float before;  // s held before measuring
        float speed;   // m/s the player settles at
        EnumPlayerEvent stance;
        bool canHold;
    };
    // The full breath is 8 s; once spent it takes 3 s to come back far enough to hold again.
    const Case cases[] = {
        {"walk", {"S"}, 1.5f, 3.0f, EnumPlayerEvent::Walk, true},
        {"run", {"S", "Left Shift"}, 1.5f, 4.5f, EnumPlayerEvent::Run, true},
        {"crouched holding breath", {"S", "Left Ctrl"}, 1.5f, 0.5f, EnumPlayerEvent::HoldOnBreath, true},
        {"crouched, breath spent, running ignored", {"S", "Left Ctrl", "Left Shift"}, 8.7f, 1.5f, EnumPlayerEvent::Sit, false},
        {"still holding breath", {"Left Ctrl"}, 1.5f, 0.0f, EnumPlayerEvent::HoldOnBreath, true},
        {"still", {}, 1.5f, 0.0f, EnumPlayerEvent::Idle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerHouse h;
        // S walks backwards, away from the crate 2.5 m ahead, so nothing gets in the way while the
        // speed is measured.
        for (const char* k : c.keys) h.Key(k, true);
        // Time to reach a steady state. In the spent-breath case 8.7 s is past the 8 s of breath,
        // and the measured second ends at 9.7 s, before breath may be held again at about 11 s.
        h.tw.StepSeconds(c.before);
        const Vector3 from = h.position();
        h.tw.StepSeconds(1.0f);
        const Vector3 d = h.position() - from;
        // Distance over exactly one second reads directly as metres per second: a run passes
        // between 4.42 and 4.58 m. Height is left out, as only movement along the floor counts.
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), c.speed, 0.08f);
        EXPECT_EQ(h.player->_previous_playerEvent, c.stance);
        EXPECT_EQ(h.player->CanHoldOnBreath, c.canHold);
    }
}

TEST(FirstPersonController, StanceNoiseReachesTheHubWithinItsRadius) {
    // The ghost 3.5 m away hears a run (radius 4) but not a walk (radius 3).
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        bool heard;
    };
    const Case cases[] = {{"walk", {"S"}, false}, {"run", {"S", "Left Shift"}, true}, {"still", {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerHouse h;
        auto* ghost = h.tw.Add<CountingFixture>("Ghost", h.hub->GhostWrap.get());
        FlowEvents::Get().ghost = ghost;
        h.hub->GhostWrap->SetActive(true);
        for (const char* k : c.keys) h.Key(k, true);
        bool heard = false;
        for (int i = 0; i < 90; ++i) {
            // Moved again before each step to stay 3.5 m to the side. Placed once, it would be
            // left behind, since a run covers more than 6 m in these 90 frames.
            ghost->transform()->SetPosition(h.position() + Vector3(3.5f, 0, 0));
            h.tw.Step();
            // Remembers a hearing from any frame; reading the target after the loop would show
            // just the last one.
            heard = heard || static_cast<bool>(h.hub->LocalSoundTarget);
        }
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(FirstPersonController, JumpPeaksAtJumpHeightAndALandingIsAJumpNoise) {
    PlayerHouse h;
    // The ghost 4.5 m away hears only a jump's noise (radius 5), never the idle stance (1).
    auto* ghost = h.tw.Add<CountingFixture>("Ghost", h.hub->GhostWrap.get());
    FlowEvents::Get().ghost = ghost;
    h.hub->GhostWrap->SetActive(true);
    // Placing the ghost once is enough here, because the player jumps on the spot.
    ghost->transform()->SetPosition(h.position() + Vector3(4.5f, 0, 0));
    h.tw.StepSeconds(0.5f);
    // Guards the last check: a target already set here would let it pass without any landing
    // noise.
    ASSERT_FALSE(h.hub->LocalSoundTarget);

    const float ground = h.position().y;
    h.Key("Space", true);
    h.tw.Step(2);
    h.Key("Space", false);
    float top = ground;
    bool heardInTheAir = false;
    // While top still equals ground the jump has not been seen to rise, so the loop must not end
    // yet. After that it ends within 1 cm of the floor, or after 120 frames if the player never
    // comes down.
    for (int frame = 0; frame < 120 && (h.position().y > ground + 0.01f || top == ground); ++frame) {
        h.tw.Step();
        top = std::max(top, h.position().y);
        // Grounded is tested together with the target, so a noise made in the very frame of
        // touching down does not count as heard in the air.
        heardInTheAir = heardInTheAir || (!h.fpc->Grounded && h.hub->LocalSoundTarget);
    }
    EXPECT_NEAR(top - ground, h.fpc->JumpHeight, 0.1f);
    EXPECT_FALSE(heardInTheAir);
    h.tw.Step(3);
    EXPECT_TRUE(h.hub->LocalSoundTarget);  // the landing, with the player standing still
}

TEST(FirstPersonController, AFallStopsGatheringSpeedAtTerminalVelocity) {
    PlayerHouse h;
    // Both ways of being put back are moved out of reach, a million metres down and a million
    // seconds, so the fall is not cut short.
    h.fpc->FallLimitY = -1e6f;
    h.fpc->FallOutSeconds = 1e6f;
    h.fpc->SetPosition(Vector3(100, 0, 100));  // off the floor's edge
    h.tw.StepSeconds(3.0f);
    // More than 40 m/s after 3 s means over 13 m/s gained each second. Unchecked, that would pass
    // 66 m/s at 5 s, so a reading of 53 shows the cap at work.
    EXPECT_LT(h.fpc->verticalVelocity(), -40.0f);
    h.tw.StepSeconds(2.0f);
    EXPECT_FLOAT_EQ(h.fpc->verticalVelocity(), -53.0f);
}

TEST(FirstPersonController, FallingOutOfTheLevelPutsThePlayerBackAtTheRespawnPoint) {
    struct Case {
        const char* name;
        float limitY, outSeconds, within;
    };
    // Below the floor limit, or long enough without ground whatever the height.
    const Case cases[] = {{"below the limit", -10.0f, 1e6f, 1.6f}, {"no ground for too long", -1e6f, 1.0f, 1.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerHouse h;
        // Each case puts the other trigger out of reach with a value of a million, so the two
        // routes are proved separately.
        h.fpc->FallLimitY = c.limitY;
        h.fpc->FallOutSeconds = c.outSeconds;
        h.fpc->SetPosition(Vector3(100, 0, 100));
        h.tw.StepSeconds(c.within);
        // The rescue is recognised by its log text, so a change to that message must be made here
        // and in the check at the end of this test. This check comes before Settle to hold the
        // rescue to its time limit.
        EXPECT_TRUE(h.tw.log().Contains("리스폰 위치로 옮깁니다")) << "still falling at " << h.position().y;
        Settle(h);
        // The respawn point hangs 0.1 m above the floor and the player settles below it; 0.15 m
        // allows for that drop.
        EXPECT_NEAR((h.position() - h.respawn->position()).magnitude(), 0.0f, 0.15f);
        EXPECT_TRUE(h.fpc->Grounded);
    }
    // Standing about for a long time is not falling.
    PlayerHouse h;
    // Standing for 2 s against a limit of 0.5 s would trigger the rescue if time on the ground
    // were counted.
    h.fpc->FallOutSeconds = 0.5f;
    h.tw.StepSeconds(2.0f);
    EXPECT_FALSE(h.tw.log().Contains("리스폰 위치로 옮깁니다"));
}

TEST(FirstPersonController, PitchStaysWithinTheClampsAndMouseUpLooksUp) {
    PlayerHouse h;
    h.input.MoveMouse(Vector2(0, 50));  // up
    h.tw.Step();
    // Negative pitch looks up and positive looks down, so moving the mouse up must lower the
    // value.
    EXPECT_LT(h.fpc->targetPitch(), 0.0f);
    // Each move is far larger than the whole range, and the limit is checked after every frame, so
    // a brief overshoot fails as surely as a wrong final angle.
    for (int i = 0; i < 30; ++i) {
        h.input.MoveMouse(Vector2(0, 5000));
        h.tw.Step();
        EXPECT_GE(h.fpc->targetPitch(), -80.0f);
    }
    EXPECT_FLOAT_EQ(h.fpc->targetPitch(), -80.0f);
    for (int i = 0; i < 30; ++i) {
        h.input.MoveMouse(Vector2(0, -5000));
        h.tw.Step();
        EXPECT_LE(h.fpc->targetPitch(), 80.0f);
    }
    EXPECT_FLOAT_EQ(h.fpc->targetPitch(), 80.0f);
    // The transform has to reach the limit too, not just the target value it follows.
    EXPECT_NEAR(h.pitch->localEulerAngles().x, 80.0f, 0.01f);
    // Sideways turns the player about the vertical axis.
    const float yaw = h.playerObject->transform()->eulerAngles().y;
    h.input.MoveMouse(Vector2(100, 0));
    h.tw.Step();
    // DeltaAngle takes the shortest way round, so a yaw that crosses from 0 to 360 is not mistaken
    // for a nearly full turn.
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(yaw, h.playerObject->transform()->eulerAngles().y)), 1.0f);
}

TEST(FirstPersonController, AStickHeldSteadyKeepsTurningTheView) {
    PlayerHouse h;
    h.input.SetGamepadStick(false, Vector2(0.6f, 0));  // the right stick, held
    float turned = 0.0f, lastHalf = 0.0f;
    for (int i = 0; i < 60; ++i) {
        const float before = h.playerObject->transform()->eulerAngles().y;
        h.tw.Step();
        const float step = std::fabs(Mathf::DeltaAngle(before, h.playerObject->transform()->eulerAngles().y));
        turned += step;
        // Frames 30 to 59. A perfectly steady turn puts 0.5 of the total here, and 0.4 leaves some
        // room, while a turn that fades out falls below it. With no turn at all the check is 0 > 0
        // and fails too.
        if (i >= 30) lastHalf += step;
    }
    EXPECT_GT(lastHalf, 0.4f * turned);  // still turning a second later, not faded out
    h.input.SetGamepadStick(false, Vector2(0, 0));
    // Lets any leftover turning die away before the resting angle is taken.
    h.tw.Step(3);
    const float still = h.playerObject->transform()->eulerAngles().y;
    h.tw.Step(10);
    EXPECT_NEAR(Mathf::DeltaAngle(still, h.playerObject->transform()->eulerAngles().y), 0.0f, 0.01f);
}

TEST(FirstPersonController, ALowCeilingKeepsTheCrouchAndRefusesJumps) {
    PlayerHouse h;
    h.fpc->SetPosition(Vector3(10, 0.1f, -6.5f));  // at the crawl space's mouth (z -7), facing out
    Settle(h);
    // Crouching comes before moving, because the ceiling's underside is at 1.3 m and a standing
    // player would not fit.
    h.Key("Left Ctrl", true);
    h.Key("S", true);  // backwards, into the crawl space
    // Crouched with held breath the player moves at 0.5 m/s: 4.5 s covers about 2.25 m, from z
    // -6.5 to about -8.75, past the -8 asserted below.
    h.tw.StepSeconds(4.5f);
    h.Key("S", false);
    ASSERT_LT(h.position().z, -8.0f) << "did not get under the ceiling";
    h.Key("Left Ctrl", false);
    // With the key up for a whole second, only the ceiling can still be keeping the player down.
    h.tw.StepSeconds(1.0f);
    EXPECT_TRUE(h.head->CeilingCollsion);
    EXPECT_TRUE(h.fpc->sitting());
    EXPECT_NEAR(h.capsule->height(), h.fpc->CharacterSittingHeight, 0.02f);
    const float y = h.position().y;
    h.Key("Space", true);
    h.tw.StepSeconds(0.5f);
    h.Key("Space", false);
    EXPECT_NEAR(h.position().y, y, 0.02f);

    h.Key("W", true);  // out again, and up
    // Even at 0.5 m/s this covers 2.5 m, enough to get from about z -8.75 past the ceiling's edge
    // at -7.
    h.tw.StepSeconds(5.0f);
    h.Key("W", false);
    h.tw.StepSeconds(1.0f);
    EXPECT_FALSE(h.head->CeilingCollsion);
    EXPECT_FALSE(h.fpc->sitting());
    EXPECT_NEAR(h.capsule->height(), h.fpc->CharacterHeight, 0.02f);
}

TEST(FirstPersonController, GrabCarryAndThrowKeepTheirCoolDownAndImpulse) {
    PlayerHouse h;
    // The eye is about 1.6 m up and the crate's centre 0.25 m up, 2.5 m ahead. That is a drop of
    // 1.35 m, or about 28 degrees, so 29 meets the crate near its middle.
    h.Aim(29.0f);  // down at the crate
    h.tw.Step(5);
    ASSERT_EQ(h.fpc->aimedObject(), h.crate);
    EXPECT_EQ(CustomUI::UI::activityUI->cursorType(), 0);  // a prop to throw

    h.input.SetMouseButton(MouseButton::Left, true);
    h.tw.Step();
    h.input.SetMouseButton(MouseButton::Left, false);
    ASSERT_EQ(h.fpc->heldObject(), h.crate);
    EXPECT_TRUE(h.crate->GRAB);
    // Parent, kinematic flag and layer are the three things a grab changes and a release must put
    // back.
    EXPECT_EQ(h.crate->transform()->parent(), h.fpc->GrabPoint.get());
    EXPECT_TRUE(h.crate->Rigidbody->isKinematic());
    EXPECT_EQ(h.crate->gameObject()->layer(), DataSet::Instance().Layers.OverlayObject);

    // Carried along.
    h.Key("S", true);
    // Kept short so the throw below is pressed only about 0.12 s after the grab, well inside the
    // cool-down.
    h.tw.StepSeconds(0.1f);
    h.Key("S", false);
    EXPECT_EQ(h.fpc->heldObject(), h.crate);

    // A throw pressed inside the 0.3 s cool-down waits for it, then throws along the view.
    h.input.SetMouseButton(MouseButton::Right, true);
    h.tw.Step();
    h.input.SetMouseButton(MouseButton::Right, false);
    EXPECT_EQ(h.fpc->heldObject(), h.crate);
    // Brings the time since the grab to about 0.38 s, just past the cool-down, so the waiting
    // throw has happened but the crate has not flown far.
    h.tw.StepSeconds(0.25f);
    ASSERT_EQ(h.fpc->heldObject(), nullptr);
    EXPECT_FALSE(h.crate->Rigidbody->isKinematic());
    EXPECT_EQ(h.crate->gameObject()->layer(), DataSet::Instance().Layers.Object);
    const Vector3 v = h.crate->Rigidbody->velocity();
    // An impulse divided by the mass gives the speed, so the 2 must match the mass set in
    // BuildCrate. The y part is not compared, since gravity has already changed it.
    const Vector3 expected = h.pitch->forward() * (h.fpc->GrabThrowForce / 2.0f);  // 2 kg
    EXPECT_NEAR(v.x, expected.x, 0.6f);
    EXPECT_NEAR(v.z, expected.z, 0.6f);
    EXPECT_GT(v.magnitude(), 8.0f);
}

TEST(FirstPersonController, ADropLetsGoWithoutAnImpulse) {
    PlayerHouse h;
    h.Aim(29.0f);
    h.tw.Step(5);
    h.Click(MouseButton::Left);
    ASSERT_EQ(h.fpc->heldObject(), h.crate);
    // Longer than the 0.3 s cool-down, so the second click acts at once as a drop.
    h.tw.StepSeconds(0.4f);
    h.Click(MouseButton::Left);
    EXPECT_EQ(h.fpc->heldObject(), nullptr);
    EXPECT_EQ(h.crate->transform()->parent(), nullptr);
    EXPECT_FALSE(h.crate->Rigidbody->isKinematic());
    // The view points along z, where a throw would show; falling changes y alone.
    EXPECT_LT(std::fabs(h.crate->Rigidbody->velocity().z), 1.0f);  // no throw, it only falls
}

TEST(FirstPersonController, OneWheelNotchTurnsAWheelFixtureByANotchOverSeventy) {
    PlayerHouse h;
    GameObject* go = h.tw.Create("Door");
    // The box spans 1.45 to 1.95 m in height, so a level view from about 1.6 m meets it without
    // any aiming.
    go->transform()->SetPosition(Vector3(0, 1.7f, 2.0f));
    go->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f, 0.5f, 0.5f));
    auto* door = go->AddComponent<WheelFixture>();
    h.tw.Step(5);
    ASSERT_EQ(h.fpc->aimedObject(), door);
    h.input.Scroll(Vector2(0, 1));  // one notch up
    h.tw.Step(2);
    ASSERT_FALSE(door->turns.empty());
    // A notch counts as 120 and is divided by 70, about 1.714 per notch; turning the wheel back
    // gives the same size with the sign reversed.
    EXPECT_NEAR(door->turns.front(), 120.0f / 70.0f, 1e-4f);
    h.input.Scroll(Vector2(0, -1));
    h.tw.Step(2);
    EXPECT_NEAR(door->turns.back(), -120.0f / 70.0f, 1e-4f);
}

TEST(FirstPersonController, TheFunctionInputActsOncePerCoolDownAndARefusalBeeps) {
    PlayerHouse h;
    GameObject* go = h.tw.Create("Switch");
    go->transform()->SetPosition(Vector3(0, 1.7f, 2.0f));
    go->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f, 0.5f, 0.5f));
    auto* fixture = go->AddComponent<CountingFixture>();
    int shakes = 0;
    // A refusal shakes the camera as well as beeping, so this counter must stay at 0 until accept
    // is turned off.
    FlowEvents::Get().Action_CameraShake.Add([&shakes](float, float) { ++shakes; });
    h.tw.Step(5);
    ASSERT_EQ(h.fpc->aimedObject(), fixture);

    // Two presses 1/60 s apart: one use.
    h.input.KeyDown("E");
    h.input.KeyUp("E");
    h.tw.Step();
    h.input.KeyDown("E");
    h.input.KeyUp("E");
    h.tw.Step();
    EXPECT_EQ(fixture->uses, 1);
    // Waits out the cool-down, so the next tap counts as a new use.
    h.tw.StepSeconds(0.15f);
    h.Tap("E");
    EXPECT_EQ(fixture->uses, 2);
    EXPECT_EQ(shakes, 0);

    fixture->accept = false;
    h.tw.StepSeconds(0.15f);
    h.Tap("E");
    EXPECT_EQ(fixture->uses, 3);
    EXPECT_EQ(shakes, 1);
    AudioSource* beep = nullptr;
    // The sound list and the source list share their indices: the entry named Beep gives the
    // position of the source that plays it.
    for (size_t i = 0; i < h.audio->uiSound.size(); ++i)
        if (h.audio->uiSound[i].name == "Beep") beep = h.audio->uiSource[i].get();
    ASSERT_NE(beep, nullptr);
    EXPECT_TRUE(beep->isPlaying());
}

TEST(FirstPersonController, OutOfPlayClearsHeldInputsButKeepsRequests) {
    PlayerHouse h;
    h.Aim(29.0f);
    h.tw.Step(5);
    // Set before any key goes down, so all of the input arrives while the player is out of play.
    h.player->isDead = true;
    h.Key("S", true);
    h.Key("Left Shift", true);
    h.input.SetMouseButton(MouseButton::Left, true);
    h.tw.Step();
    h.input.SetMouseButton(MouseButton::Left, false);
    h.tw.Step(5);
    EXPECT_EQ(h.inputs->move, Vector2::zero());
    EXPECT_FALSE(h.inputs->run);
    EXPECT_TRUE(h.inputs->Grab);  // served once back in play
    EXPECT_EQ(h.fpc->heldObject(), nullptr);
    // The keys are released before play resumes, so the player does not walk off the aim, and the
    // grab that follows can only come from the request kept earlier.
    h.Key("S", false);
    h.Key("Left Shift", false);
    h.player->isDead = false;
    h.tw.Step(2);
    EXPECT_EQ(h.fpc->heldObject(), h.crate);
    EXPECT_FALSE(h.inputs->Grab);
}

TEST(FirstPersonController, AFaintWakesThePlayerAtTheRespawnPointThenRunsTheAction) {
    PlayerHouse h;
    // Starts well away from the respawn point at (-5, 0.1, -5), so the position check proves a
    // real move.
    h.fpc->SetPosition(Vector3(3, 0.1f, 3));
    int woke = 0;
    h.player->PlayerFaint([&woke] { ++woke; });
    EXPECT_TRUE(h.player->isDead);
    EXPECT_TRUE(h.tw.log().Contains("---------------Player Paint-------------------"));
    // Waking is due at about 6.1 s. Checking at 6.0 and again at 6.2 s pins it between the two.
    h.tw.StepSeconds(6.0f);  // 3.1 s out, 3 s of reveal
    EXPECT_EQ(woke, 0);
    EXPECT_TRUE(h.player->isDead);
    h.tw.StepSeconds(0.2f);
    EXPECT_EQ(woke, 1);
    EXPECT_FALSE(h.player->isDead);
    EXPECT_NEAR((h.position() - h.respawn->position()).magnitude(), 0.0f, 0.15f);
    EXPECT_TRUE(h.bobbing->GetBool("Idle"));
    h.tw.StepSeconds(1.1f);
    EXPECT_TRUE(h.kit->flashLightOn());  // the light comes back a second after waking
}

TEST(BasicRigidBodyPush, WalkingIntoALoosePropPushesIt) {
    PlayerHouse h;
    const Vector3 from = h.crate->transform()->position();
    h.Key("W", true);
    // Contact comes after about 1.95 m, the crate's near face at 2.25 less the player's 0.3
    // radius. At 3 m/s that takes about 0.65 s, leaving roughly half a second of pushing.
    h.tw.StepSeconds(1.2f);
    h.Key("W", false);
    EXPECT_GT(h.crate->transform()->position().z - from.z, 0.3f);
}
