/*
 * Pins down the numeric conventions of the engine's rotations, transforms, scalar helpers and
 * seeded random source. Rotations are checked by reading angles back and by turning axis vectors,
 * because one rotation can be written as several angle triples. Geometry is compared within a
 * tolerance through ExpectVec or EXPECT_NEAR, while rounding, clamping and replayed random values
 * must match exactly. The random generator is shared static state, so its test seeds it before the
 * first draws and again before replaying them.
 */
#include <gtest/gtest.h>

#include "engine/core/Mathf.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Random.h"

using namespace exposure;

namespace {

void ExpectVec(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(Quaternion, EulerRoundTripsReadBackIn0To360) {
    struct Case {
        Vector3 in, expected;
    };
    // Angles read back within a single positive turn: -30 gives 330 and 370 gives 10. Pitch goes
    // no further than 80 either way, because at 90 yaw and roll turn about the same axis and the
    // triple is no longer unique.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 90, 0}, {0, 90, 0}},
        {{30, 45, 60}, {30, 45, 60}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{10, 370, 0}, {10, 10, 0}},
        {{80, 200, 10}, {80, 200, 10}},
        {{-80, -20, -170}, {280, 340, 190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        ExpectVec(e, c.expected, 2e-3f);
        // In half-angle form Euler(330) is the negation of Euler(-30), yet both are one rotation,
        // so equality here has to mean the same rotation and not the same four components.
        EXPECT_TRUE(Quaternion::Euler(e) == Quaternion::Euler(c.in));
    }
}

TEST(Quaternion, LeftHandedAxes) {
    // Turning right (+90 yaw) takes forward to right; pitching down (+90 about X) takes
    // forward to down; rolling +90 about Z takes right to up.
    ExpectVec(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectVec(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectVec(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    // Z is applied first, then X, then Y.
    Quaternion q = Quaternion::Euler(90, 90, 0);
    // The order shows in the result: X first takes forward to down, which yaw leaves alone. Y
    // first would take forward to right, which pitch leaves alone.
    ExpectVec(q * Vector3::forward(), Quaternion::Euler(0, 90, 0) * (Quaternion::Euler(90, 0, 0) * Vector3::forward()));
}

TEST(Quaternion, FromToRotationOfAVectorTurnedRightReadsYaw90) {
    Quaternion q = Quaternion::FromToRotation(Vector3::forward(), Vector3::right());
    EXPECT_NEAR(q.eulerAngles().y, 90.0f, 1e-3f);
    ExpectVec(q * Vector3::forward(), Vector3::right());
    // Opposite vectors still give a half turn.
    Quaternion back = Quaternion::FromToRotation(Vector3::forward(), Vector3::back());
    // Opposite vectors have a zero cross product and so no unique axis; only where forward lands
    // is checked.
    ExpectVec(back * Vector3::forward(), Vector3::back());
}

TEST(Quaternion, LookRotationAngleInverseAndBlends) {
    Quaternion look = Quaternion::LookRotation(Vector3(1, 0, 1));
    EXPECT_NEAR(look.eulerAngles().y, 45.0f, 1e-3f);
    ExpectVec(look * Vector3::up(), Vector3::up());
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 120, 0)), 120.0f, 1e-2f);
    Quaternion q = Quaternion::Euler(20, 50, 70);
    EXPECT_TRUE(q * Quaternion::Inverse(q) == Quaternion::identity());
    Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Slerp(a, b, 0.5f).eulerAngles().y, 45.0f, 1e-2f);
    Quaternion l = Quaternion::Lerp(a, b, 0.5f);
    // Halfway between these two, a plain component blend has a squared length of about 0.854, so
    // this fails if Lerp skips the final scaling.
    EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, 1e-5f);  // normalised
    EXPECT_NEAR(l.eulerAngles().y, 45.0f, 1e-2f);
    EXPECT_TRUE(Quaternion::Slerp(a, b, 2.0f) == b);  // t clamps
}

TEST(Matrix4x4, TrsInverseAndPoints) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // Scale comes first, then rotation, then translation: (0,0,1) becomes (0,0,2), then (2,0,0),
    // then (3,2,3).
    ExpectVec(m.MultiplyPoint3x4({0, 0, 1}), {3, 2, 3});
    ExpectVec(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4({4, 5, 6})), {4, 5, 6});
    ExpectVec(m.lossyScale(), {2, 2, 2});
    EXPECT_NEAR(m.rotation().eulerAngles().y, 90.0f, 1e-3f);
}

TEST(Mathf, Helpers) {
    struct RoundCase {
        float in, out;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
    for (auto c : {RoundCase{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {1.4f, 1}, {1.6f, 2}, {0.5f, 0}})
        EXPECT_EQ(Mathf::Round(c.in), c.out) << c.in;
    EXPECT_EQ(Mathf::Clamp01(-1.0f), 0.0f);
    EXPECT_EQ(Mathf::Clamp01(2.0f), 1.0f);
    EXPECT_NEAR(Mathf::Repeat(-1.0f, 360.0f), 359.0f, 1e-4f);
    EXPECT_NEAR(Mathf::Repeat(725.0f, 360.0f), 5.0f, 1e-4f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 1.0f, 0.3f), 0.3f);
    EXPECT_EQ(Mathf::MoveTowards(0.9f, 1.0f, 0.3f), 1.0f);
    EXPECT_EQ(Mathf::MoveTowards(1.0f, -1.0f, 0.5f), 0.5f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_NEAR(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f, 1e-4f);
}

TEST(Random, RangesAndReproducibility) {
    Random::InitState(42);
    std::vector<float> first;
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);  // int ranges exclude the upper end
        sawLow |= v == 0;
        sawHigh |= v == 2;
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        if (i < 5) first.push_back(f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
    Random::InitState(42);
    for (int i = 0; i < 5; ++i) {
        // The unused integer draw keeps the sequence in step: the recorded floats each followed
        // one.
        Random::Range(0, 3);
        EXPECT_EQ(Random::Range(-1.0f, 1.0f), first[static_cast<size_t>(i)]);
    }
}
