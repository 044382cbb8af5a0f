/*
 * Drives a GhostEffect on a small jointed body and checks how it bends, shakes, jumps and murmurs.
 * A Puppet wakes the body and runs one step before handing over, so the rest angles are captured
 * and a murmur has begun when a test starts. From there UpdateNextMonement draws new pose offsets
 * into changeRotates, while Movement strikes a pose and carries it through the jump and the bone
 * sounds over the following steps. The checks compare a joint's local rotation with defaultRotates
 * plus a scaled changeRotates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Random.h"
#include "ghosts/GhostEffect.h"
#include "player/PlayerEvent.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// A constant tone whose sample count sets its length: 0.5 s gives 4000 samples at 8000 per second.
// The tests time the voice by these lengths.
std::shared_ptr<AudioClip> Clip(const char* name, float seconds) {
    return AudioClip::FromSamples(name, std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 1000), 1, 8000);
}

// A small puppet: a spine of two joints that poses and trembles, an arm that only poses (it
// may not tremble) and a head that only trembles; the player stands beside it.
struct Puppet {
    // Owns the objects that the raw pointers below refer to, so they are good only while the
    // puppet lives.
    TestWorld tw;
    GhostEffect* body = nullptr;
    AudioSource* voice = nullptr;
    Transform* player = nullptr;
    Transform* spine[2] = {};
    Transform* arm = nullptr;
    Transform* head = nullptr;

    explicit Puppet(float rot = 0.0f) {
        // A fixed seed makes the random poses and trembling repeat from run to run.
        Random::InitState(43);
        GameObject* p = tw.Create("Player");
        p->AddComponent<PlayerEvent>();
        player = p->transform();
        GameObject* go = tw.Create("Ghost");
        // Kept inactive until the joints, groups and sounds are filled in, so the body wakes with
        // all of them in place.
        go->SetActive(false);
        voice = go->AddComponent<AudioSource>();
        body = go->AddComponent<GhostEffect>();
        spine[0] = tw.Create("Spine", go)->transform();
        spine[1] = tw.Create("Chest", spine[0]->gameObject())->transform();
        arm = tw.Create("Arm", spine[1]->gameObject())->transform();
        head = tw.Create("Head", spine[1]->gameObject())->transform();
        spine[0]->SetLocalEulerAngles(Vector3(10, -20, 0));
        // The tests reach the groups by this order: 0 spine, 1 arm, 2 head. The number beside a
        // joint is its bend in degrees.
        body->bodyParts = {Group("Spine", {{spine[0], 30}, {spine[1], 20}}), Group("Arm", {{arm, 60}}), Group("Head", {{head, 40}})};
        body->bodyParts[1].CantTremble = true;
        body->bodyParts[2].OnlyTremble = true;
        body->rot = rot;
        body->sound_Grudge = {Clip("Murmur", 0.5f)};
        body->sound_BoneBreaking = {Clip("Crack", 0.1f)};
        body->sound_boneBreakingSmall = {Clip("Snap", 0.3f)};
        go->SetActive(true);
        tw.Step();
    }
    static BodyPart Group(const char* name, std::vector<std::pair<Transform*, float>> joints) {
        BodyPart b;
        b.partName = name;
        for (auto& [t, d] : joints) b.parts.push_back(Parts{t, d});
        return b;
    }
};

float AbsSum(Vector3 v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }
float AbsMax(Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
// Compares rotations rather than Euler numbers, so -20 and 340 degrees count as equal.
float AngleBetween(Transform* t, Vector3 euler) { return Quaternion::Angle(t->localRotation(), Quaternion::Euler(euler)); }

}  // namespace

TEST(GhostBody, RestAnglesArePositiveAndAPoseSplitsTheBendOverThreeAxes) {
    Puppet p;
    const Vector3 rest = p.body->bodyParts[0].defaultRotates[0];
    EXPECT_NEAR(rest.x, 10, 1e-3f);
    EXPECT_NEAR(rest.y, 340, 1e-3f);  // -20 made positive
    for (int i = 0; i < 50; ++i) {
        p.body->UpdateNextMonement();
        const Vector3 c = p.body->bodyParts[0].changeRotates[0];  // degree 30, no random share
        // The axes' absolute values add up to 1.2 times the degree, 30 * 1.2 = 36, and the largest
        // axis takes 50 to 80 percent of that: 18 to 28.8.
        EXPECT_NEAR(AbsSum(c), 36.0f, 1e-3f);
        EXPECT_GE(AbsMax(c), 18.0f - 1e-3f);
        EXPECT_LE(AbsMax(c), 28.8f + 1e-3f);
    }
    // The head group only trembles: its pose offset stays zero.
    EXPECT_EQ(p.body->bodyParts[2].changeRotates[0], Vector3());
}

TEST(GhostBody, ARandomShareBendsBetweenThirtyAndAHundredPercent) {
    Puppet p;
    p.body->bodyParts[1].RandomRotation = true;
    float lo = 1e9f, hi = 0;
    for (int i = 0; i < 200; ++i) {
        p.body->UpdateNextMonement();
        const float s = AbsSum(p.body->bodyParts[1].changeRotates[0]);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    // With degree 60 the full bend is 72, so the share runs from 21.6 to 72. The two checks after
    // these bounds fail if the draws bunch up, as they need one below 36 and one above 64.8.
    EXPECT_GE(lo, 0.3f * 60 * 1.2f - 1e-3f);
    EXPECT_LE(hi, 60 * 1.2f + 1e-3f);
    EXPECT_LT(lo, 0.5f * 60 * 1.2f);  // the whole range is used
    EXPECT_GT(hi, 0.9f * 60 * 1.2f);
}

TEST(GhostBody, TremblingShakesTheFirstJointOfGroupsThatMayTremble) {
    {
        Puppet p(0.0f);  // no amplitude: held at the full pose every frame
        p.body->UpdateNextMonement();
        p.body->Movement(Vector3(1, 0, 1), Vector3(1, 0, 0));
        for (int f = 0; f < 30; ++f) {
            p.tw.Step();
            const BodyPart& spine = p.body->bodyParts[0];
            EXPECT_LT(AngleBetween(p.spine[0], spine.defaultRotates[0] + spine.changeRotates[0]), 0.05f) << f;
        }
    }
    Puppet p(20.0f);
    p.body->UpdateNextMonement();
    const BodyPart& spine = p.body->bodyParts[0];
    const BodyPart& arm = p.body->bodyParts[1];
    const BodyPart& head = p.body->bodyParts[2];
    float moved = 0;
    for (int f = 0; f < 30; ++f) {
        p.tw.Step();
        // The group is held by reference, so the target is read afresh in each frame and what is
        // measured is the tremble alone: up to the amplitude of 20, with half a degree of slack.
        const float a = AngleBetween(p.spine[0], spine.defaultRotates[0] + spine.changeRotates[0]);
        EXPECT_LE(a, 20.5f);
        moved = std::max(moved, a);
        // The second joint and the group that may not tremble keep their pose.
        EXPECT_LT(AngleBetween(p.spine[1], spine.defaultRotates[1] + spine.changeRotates[1]), 0.05f);
        EXPECT_LT(AngleBetween(p.arm, arm.defaultRotates[0] + arm.changeRotates[0]), 0.05f);
    }
    // Without this a body that never shook would pass the upper limit too.
    EXPECT_GT(moved, 2.0f);
    // The head trembles around its unchanged rest pose.
    EXPECT_EQ(head.changeRotates[0], Vector3());
    EXPECT_LE(AngleBetween(p.head, head.defaultRotates[0]), 20.5f);
}

TEST(GhostBody, AStepPosesCracksJumpsAndOvershoots) {
    Puppet p;
    // Silence the murmur so the voice plays only the bones.
    p.body->sound_Grudge.clear();
    // Emptying the list does not end the murmur begun in the puppet's first step, and that would
    // hide the silences checked below.
    p.voice->Stop();
    ASSERT_FALSE(p.voice->isPlaying());
    const BodyPart& arm = p.body->bodyParts[1];
    p.body->Movement(Vector3(4, 0, 2), Vector3(0, 0, -1));
    const Vector3 pose = arm.changeRotates[0];
    EXPECT_GT(AbsSum(pose), 1.0f);
    // The arm may not tremble, so its rotation shows the pose exactly. It is struck at 80 percent
    // and ends at 120: an offset of 50 degrees stands at 40 now and at 60 after the landing.
    EXPECT_LT(AngleBetween(p.arm, arm.defaultRotates[0] + pose * 0.8f), 0.05f);
    EXPECT_TRUE(p.voice->isPlaying());  // the bones break (a 0.1 s crack)
    // 0.15 s in: the 0.1 s crack is over, but the body has not jumped.
    p.tw.StepSeconds(0.15f);
    EXPECT_FALSE(p.voice->isPlaying());
    EXPECT_EQ(p.body->transform()->position(), Vector3());  // not yet
    // 0.25 s in: the body has jumped and turned, still without the landing sound.
    p.tw.StepSeconds(0.1f);
    EXPECT_EQ(p.body->transform()->position(), Vector3(4, 0, 2));
    EXPECT_NEAR(Vector3::Distance(p.body->transform()->forward(), Vector3(0, 0, -1)), 0.0f, 1e-4f);
    EXPECT_FALSE(p.voice->isPlaying());
    // 0.42 s in: the overshoot is reached, and the 0.3 s snap is long enough to be caught playing.
    p.tw.StepSeconds(0.17f);
    EXPECT_LT(AngleBetween(p.arm, arm.defaultRotates[0] + pose * 1.2f), 0.05f);
    EXPECT_TRUE(p.voice->isPlaying());  // and the small snap as it lands
}

TEST(GhostBody, TheMurmurIsLoudOnThePlayersFloorAndFaintElsewhere) {
    struct Case {
        float playerHeight, volume;
    };
    // The ghost stands at height 0, so the player's height is the difference between them: below
    // 0.9 counts as the same floor, 0.9 itself does not.
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.89f, 1.0f}, Case{0.9f, 0.1f}, Case{-3.0f, 0.1f}}) {
        Puppet p;
        p.player->SetPosition(Vector3(2, c.playerHeight, 0));
        p.tw.Step(2);
        EXPECT_FLOAT_EQ(p.voice->volume, c.volume) << c.playerHeight;
        EXPECT_TRUE(p.voice->isPlaying()) << c.playerHeight;
    }
    // One murmur follows another without a gap: the next starts when the clip's length is up.
    Puppet p;
    EXPECT_NEAR(p.body->grudgeTimeout, 0.5f, 0.05f);
    // 0.48 s leaves a little of the 0.5 s clip; 0.05 s more passes its end, and the timeout is
    // back near 0.5, less the few hundredths already run.
    p.tw.StepSeconds(0.48f);
    EXPECT_GT(p.body->grudgeTimeout, 0.0f);
    p.tw.StepSeconds(0.05f);
    EXPECT_NEAR(p.body->grudgeTimeout, 0.5f, 0.05f);
}
