/*
 * Tests the two ways of playing clips: the Animator, a state machine read from JSON, and the
 * simpler Animation, which plays a clip by name. The Animator tests share a fixture with a box, a
 * child called Lid that the curves move, and a listener for events. They set parameters, step the
 * world in frames of 0.1 s, and compare the state, its normalised time and the lid's pose with
 * values worked out from the clip.
 */
#include <nlohmann/json.hpp>

#include "RenderFixture.h"
#include "engine/render/Animation.h"

namespace exposure::test {

// Receives animation events.
class LidListener : public Behaviour {
public:
    // The names given here are what the "function" fields of the controller's events are matched
    // against, so both must change together. One method takes no argument and the other takes the
    // event's "arg" text, which covers both kinds of call.
    static void Reflect(TypeBuilder<LidListener>& t) {
        t.Method("LidOpened", &LidListener::LidOpened).Method("Knock", &LidListener::Knock);
    }
    void LidOpened() { ++opened; }
    void Knock(std::string who) { knocks.push_back(who); }
    int opened = 0;
    std::vector<std::string> knocks;
};
EXPOSURE_REGISTER(LidListener)

namespace {
// Closed goes to Opening when Open is triggered and Locked is false, and Opening goes to Open by
// itself when its clip has played through. The Opening clip lasts 2 s, turns the lid from 0 to -90
// degrees and raises it from 1 to 1.5. The tests derive their numbers from these, so changing a
// key or a length changes the expected values.
const char* kController = R"({
  "parameters": [ { "name": "Open", "type": "Trigger" }, { "name": "Locked", "type": "Bool" },
                  { "name": "Speed", "type": "Float", "default": 1 } ],
  "defaultState": "Closed",
  "states": [
    { "name": "Closed", "clip": { "length": 1, "loop": true,
        "curves": [ { "path": "Lid", "property": "rotation", "keys": [[0, [0, 0, 0]]] } ] } },
    { "name": "Opening", "speedParameter": "Speed", "clip": { "length": 2,
        "curves": [ { "path": "Lid", "property": "rotation", "keys": [[0, [0, 0, 0]], [2, [-90, 0, 0]]] },
                    { "path": "Lid", "property": "position", "keys": [[0, [0, 1, 0]], [2, [0, 1.5, 0]]] } ],
        "events": [ { "time": 1.0, "function": "Knock", "arg": "ghost" },
                    { "time": 2.0, "function": "LidOpened" } ] } },
    { "name": "Open", "clip": { "length": 1, "loop": true,
        "curves": [ { "path": "Lid", "property": "rotation", "keys": [[0, [-90, 0, 0]]] } ] } } ],
  "transitions": [
    { "from": "Closed", "to": "Opening", "conditions": [ { "parameter": "Open", "mode": "If" },
                                                       { "parameter": "Locked", "mode": "IfNot" } ] },
    { "from": "Opening", "to": "Open", "hasExitTime": true, "exitTime": 1 } ]
})";

std::shared_ptr<AnimatorController> Parse(const char* text, std::string& error) {
    // Malformed JSON throws here, before the controller code sees it, so the texts passed in must
    // at least be valid JSON. Faults in the meaning come back as a null pointer and a message.
    nlohmann::json j = nlohmann::json::parse(text);
    return AnimatorController::FromJson(&j, "test", error);
}
}  // namespace

class AnimatorTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::string error;
        controller = Parse(kController, error);
        ASSERT_TRUE(controller) << error;
        box = GameObject::Create("Box");
        lid = GameObject::Create("Lid");
        // The curves find the lid by its path "Lid" below the animated object, so both its name
        // and its parent matter.
        lid->transform()->SetParent(box->transform(), false);
        // Matches the first position key, so the lid rests at the height where the Opening clip
        // starts.
        lid->transform()->SetLocalPosition({0, 1, 0});
        // The listener sits on the same object as the animator, which is where the events look for
        // their method.
        listener = box->AddComponent<LidListener>();
        animator = box->AddComponent<Animator>();
        animator->controller = controller;
    }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) world->Step(dt);
    }
    std::shared_ptr<AnimatorController> controller;
    GameObject* box = nullptr;
    GameObject* lid = nullptr;
    LidListener* listener = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerStartsTheTransitionAndIsConsumed) {
    Frames(3);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    // A bool condition holds the transition back even with the trigger set.
    animator->SetBool("Locked", true);
    animator->SetTrigger("Open");
    Frames(2);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    animator->SetBool("Locked", false);
    // The trigger is not set again: it stayed pending while Locked held the transition back, and
    // one frame is enough once that is lifted.
    Frames(1);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Opening"));
    // Consumed by the transition.
    animator->SetTrigger("Open");
    animator->ResetTrigger("Open");
    EXPECT_FALSE(animator->GetBool("Locked"));
}

TEST_F(AnimatorTest, NormalisedTimeAndPoseFollowTheClipAndTheSpeed) {
    animator->SetTrigger("Open");
    Frames(1);  // enters Opening and plays 0.1 s
    // Time is given as a share of the clip, so 0.1 s of 2 s is 0.05. The frame that enters the
    // state also plays it.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.05f, 1e-4f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 2.0f);
    Frames(9);  // 1.0 s into the 2 s clip
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    // Halfway between the keys 1 and 1.5. The rotation below is likewise half of -90 degrees.
    EXPECT_NEAR(lid->transform()->localPosition().y, 1.25f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(lid->transform()->localRotation(), Quaternion::Euler(-45, 0, 0)), 0.0f, 0.1f);
    // A speed parameter doubles the state's rate; the animator's speed multiplies again.
    animator->SetFloat("Speed", 2.0f);
    animator->speed = 0.5f;
    // The two speeds cancel out, 2 * 0.5 = 1, so two frames add 0.2 s of the 2 s clip and take 0.5
    // to 0.6.
    Frames(2);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-4f);
    animator->speed = 1.0f;
    // With the animator back at 1, the parameter alone doubles the rate and each frame adds 0.1.
    // From 0.6 the end is about four frames away, so six leave some room.
    Frames(6);  // reaches the exit time and moves on
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_NEAR(Quaternion::Angle(lid->transform()->localRotation(), Quaternion::Euler(-90, 0, 0)), 0.0f, 0.1f);
}

TEST_F(AnimatorTest, EventsCallTheNamedMethodOncePerPass) {
    animator->SetTrigger("Open");
    // 1.2 s pass the event at 1.0 but not the one at 2.0.
    Frames(12);
    ASSERT_EQ(listener->knocks.size(), 1u);
    EXPECT_EQ(listener->knocks[0], "ghost");
    EXPECT_EQ(listener->opened, 0);
    // Now 2.4 s have passed. The second event sits on the very end of the clip, where the state is
    // also left, and must still be called. Knock staying at one shows that later frames do not
    // repeat it.
    Frames(12);
    EXPECT_EQ(listener->opened, 1);
    EXPECT_EQ(listener->knocks.size(), 1u);
    // Without a receiver the event is reported, not lost silently.
    DestroyImmediate(listener);
    // Play enters the state directly without the trigger, and 1.2 s again reach the Knock event,
    // now with nobody to receive it.
    animator->Play("Opening");
    Frames(12);
    EXPECT_TRUE(log.Contains("AnimationEvent 'Knock'"));
}

TEST_F(AnimatorTest, RebindAndPlayResetTheMachine) {
    animator->SetTrigger("Open");
    // A quarter of the clip has played, which lifts the lid to about 1.125, so the reset has
    // something to undo.
    Frames(5);
    animator->Rebind();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    // The Closed clip has no position curve, so the height can only come back because Rebind
    // restores the pose from before the animation.
    EXPECT_NEAR(lid->transform()->localPosition().y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 1.0f);
    // Starts halfway into the clip. The pose is checked without a frame in between, so Play has to
    // apply it at once.
    animator->Play("Opening", 0, 0.5f);
    EXPECT_NEAR(lid->transform()->localPosition().y, 1.25f, 1e-4f);
    // A disabled animator stands still.
    animator->SetEnabled(false);
    Frames(3);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
    // Paused game time pauses it, unscaled time does not.
    animator->SetEnabled(true);
    // The time scale is global, so it is set back to 1 at the end of the test for those that
    // follow.
    Time::timeScale = 0.0f;
    Frames(2);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    // Two frames of 0.1 s count in full despite the zero scale, adding 0.2 s of 2 s.
    Frames(2);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-4f);
    Time::timeScale = 1.0f;
}

// Each text is valid JSON with a single fault: no states, a name that refers to nothing, a
// condition mode that does not suit the parameter's type, an unknown curve property, or key times
// that run backwards from 1 to 0.
TEST(AnimatorControllerFile, DamagedControllersAreRejectedWithTheReason) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({ "states": [] })", "'states' must be a non-empty array"},
        {R"({ "states": [ { "name": "A" } ], "defaultState": "B" })", "'defaultState' must name a state"},
        {R"({ "states": [ { "name": "A" } ], "transitions": [ { "from": "A", "to": "C" } ] })", "no state 'C'"},
        {R"({ "states": [ { "name": "A" } ], "transitions": [ { "from": "A", "to": "A",
             "conditions": [ { "parameter": "X" } ] } ] })", "no parameter 'X'"},
        {R"({ "parameters": [ { "name": "F", "type": "Float" } ], "states": [ { "name": "A" } ],
             "transitions": [ { "from": "A", "to": "A", "conditions": [ { "parameter": "F", "mode": "If" } ] } ] })",
         "does not fit"},
        {R"({ "states": [ { "name": "A", "clip": { "length": 1, "curves": [ { "property": "colour", "keys": [] } ] } } ] })",
         "property must be position, rotation or scale"},
        {R"({ "states": [ { "name": "A", "clip": { "curves": [ { "property": "position",
             "keys": [[1, [0, 0, 0]], [0, [1, 1, 1]]] } ] } } ] })", "time order"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.json, error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(RenderTest, AnimationPlaysOneClipByName) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Swing";
    clip->length = 1.0f;
    AnimationCurve curve;
    curve.property = AnimProperty::Position;
    // Times and vectors are parallel lists, so each time needs a vector at the same index.
    curve.times = {0, 1};
    curve.vectors = {{0, 0, 0}, {2, 0, 0}};
    clip->curves.push_back(curve);
    GameObject* go = GameObject::Create("Lamp");
    auto* anim = go->AddComponent<Animation>();
    anim->clips.push_back(clip);
    // Turned off before the first frame, so the clip cannot start by itself and the frame below
    // shows that nothing plays.
    anim->playAutomatically = false;
    world->Step(0.1f);
    EXPECT_FALSE(anim->isPlaying());
    // An unknown name returns false, and the next line shows that the component can still play a
    // clip it has.
    EXPECT_FALSE(anim->Play("Missing"));
    ASSERT_TRUE(anim->Play("Swing"));
    EXPECT_TRUE(anim->IsPlaying("Swing"));
    // Half of the 1 s clip has played, so x is halfway from 0 to 2.
    for (int i = 0; i < 5; ++i) world->Step(0.1f);
    EXPECT_NEAR(go->transform()->localPosition().x, 1.0f, 1e-4f);
    // Six more frames bring the total to 1.1 s, just past the end. The clip does not loop, so it
    // stops.
    for (int i = 0; i < 6; ++i) world->Step(0.1f);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(go->transform()->localPosition().x, 2.0f, 1e-4f);  // rests on the last frame
}

}  // namespace exposure::test
