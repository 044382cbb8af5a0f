/*
 * Drives the static Fade::FadeSetting in a stepped test world and reads the overlay's alpha as
 * time passes. A reveal runs from full colour to clear and then removes itself; a cover runs up to
 * full colour, holds, then goes. Both report through the shared go_FadeIn and b_faded, so a new
 * fade takes over from the one before it.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "ui/Fade.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {
Image* Overlay() {
    // Looked up again on each call, because a new FadeSetting replaces the object behind
    // go_FadeIn.
    if (!Fade::go_FadeIn) return nullptr;
    Fade* f = Fade::go_FadeIn->GetComponent<Fade>();
    return f ? f->img_fade.get() : nullptr;
}
const Color kBlack(0, 0, 0, 1);
}  // namespace

TEST(Fade, RevealEndsWithNoOverlay) {
    TestWorld tw;
    Fade::FadeSetting(false, 1.0f, kBlack);
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_FALSE(Fade::b_faded);
    EXPECT_EQ(Fade::go_FadeIn->scene(), &tw.world().persistentScene());
    tw.StepSeconds(0.5f);
    EXPECT_NEAR(Overlay()->color.a, 0.5f, 0.03f);
    EXPECT_FALSE(Fade::b_faded);
    tw.StepSeconds(0.55f);
    EXPECT_TRUE(Fade::b_faded);
    tw.Step();
    EXPECT_FALSE(Fade::go_FadeIn);
    EXPECT_EQ(FindObjectOfType<Fade>(true), nullptr);
}

TEST(Fade, CoverCutShortByARevealStartsFromTheFullColour) {
    TestWorld tw;
    Fade::FadeSetting(true, 0.5f, kBlack);
    Ref<GameObject> cover = Fade::go_FadeIn;
    tw.StepSeconds(0.2f);
    EXPECT_LT(Overlay()->color.a, 0.5f);
    Fade::FadeSetting(false, 1.0f, kBlack);
    EXPECT_NE(Fade::go_FadeIn.get(), cover.get());
    EXPECT_FALSE(cover->activeSelf());  // hidden at once
    EXPECT_GT(Overlay()->color.a, 0.95f);
    tw.Step();
    EXPECT_FALSE(cover);
    EXPECT_EQ(FindObjectsOfType<Fade>(true).size(), 1u);
    tw.StepSeconds(0.6f);
    EXPECT_FALSE(Fade::b_faded);  // the old cover's end never counts
    tw.StepSeconds(0.5f);
    EXPECT_TRUE(Fade::b_faded);
}

TEST(Fade, CoverHoldsFiveSecondsOfGameTimeThenClears) {
    TestWorld tw;
    Fade::FadeSetting(true, 0.5f, Color(0.7f, 0, 0, 0.2f));  // the colour's alpha plays no part
    tw.StepSeconds(0.25f);
    EXPECT_NEAR(Overlay()->color.a, 0.5f, 0.04f);
    EXPECT_FLOAT_EQ(Overlay()->color.r, 0.7f);
    tw.StepSeconds(0.3f);
    EXPECT_TRUE(Fade::b_faded);
    EXPECT_FLOAT_EQ(Overlay()->color.a, 1.0f);
    tw.world().ResetActiveScene("Elsewhere");  // survives the change of scene
    // The cover ends near 0.5 s and its hold near 5.5 s: 0.55 + 4.9 = 5.45 s is still inside it,
    // 0.2 s more is past it.
    tw.StepSeconds(4.9f);
    ASSERT_TRUE(Fade::go_FadeIn);
    EXPECT_FLOAT_EQ(Overlay()->color.a, 1.0f);
    tw.StepSeconds(0.2f);
    EXPECT_FALSE(Fade::go_FadeIn);
}

TEST(Fade, RunsWhileFrozenButTheHoldWaits) {
    TestWorld tw;
    Time::timeScale = 0.0f;
    Fade::FadeSetting(true, 0.5f, kBlack);
    tw.StepSeconds(0.55f);
    EXPECT_TRUE(Fade::b_faded);
    tw.StepSeconds(20.0f);
    ASSERT_TRUE(Fade::go_FadeIn);
    // The frozen seconds did not count towards the hold, so it still needs its full 5 s once time
    // runs.
    Time::timeScale = 1.0f;
    tw.StepSeconds(5.1f);
    EXPECT_FALSE(Fade::go_FadeIn);
}
