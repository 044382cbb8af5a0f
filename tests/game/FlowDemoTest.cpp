#include <gtest/gtest.h>

#include "core/DataSet.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

// The demo scene loads, reads the settings and walks through its steps; what the HUD and the
// audio manager show and play is theirs to test.
TEST(SpineDemo, SceneLoadsAndRunsItsSteps) {
    TestWorld tw;
    tw.LoadScene("SpineDemo");
    tw.StepSeconds(4.5f);
    EXPECT_TRUE(tw.log().Contains("spine demo: settings ready"));
    EXPECT_TRUE(tw.log().Contains("spine demo: fading in from black"));
    EXPECT_TRUE(tw.log().Contains("spine demo: done at"));
}
