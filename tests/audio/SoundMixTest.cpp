// The levels and faults the mix table reports.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/synth/Measure.h"

namespace exposure {
namespace {

// The synthesizer's own checks, on small recipes that show each fault.
TEST(SoundMix, MeasureFindsEachFault) {
    const std::string hum = R"({ "wave": "sine", "freq": 100, "duration": 2, "envelope": { "release": 0.3 } })";
    struct Case {
        const char* what;
        std::string recipe;
        const char* fault;  // nullptr: clean
    } cases[] = {
        {"a clean one-shot", R"({ "use": "x", "layers": [)" + hum + "] }", nullptr},
        {"too loud", R"({ "gain": 0.95, "layers": [)" + hum + "] }", "peaks at"},
        {"cut off", R"({ "duration": 1, "layers": [)" + hum + "] }", "is cut off while sounding"},
        {"a seamless loop", R"({ "loop": true, "layers": [ { "wave": "noise", "duration": 2 } ] })", nullptr},
        // 100 Hz over 2.005 s is not a whole number of cycles: the wrap steps.
        {"a loop that steps", R"({ "loop": { "crossfade": 0 }, "layers": [ { "wave": "sine", "freq": 100,
             "duration": 2.0025, "envelope": { "attack": 0, "release": 0 } } ] })",
         "steps at the loop seam"},
        {"a loop that swells", R"({ "loop": { "crossfade": 0 }, "layers": [ { "wave": "noise", "duration": 2,
             "envelope": { "attack": 2, "release": 0 } } ] })",
         "changes level across the loop seam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const synth::Sound s = synth::Render(c.recipe, "t");
        const auto faults = synth::Faults(synth::Measure(s), s.loop);
        std::string all;
        for (const auto& f : faults) all += f + "; ";
        if (!c.fault) EXPECT_TRUE(faults.empty()) << all;
        else EXPECT_NE(all.find(c.fault), std::string::npos) << all;
    }
    // A lopsided wave comes out centred, and a sound that is not would be reported.
    const synth::Sound lopsided = synth::Render(R"({ "layers": [ { "wave": "square", "duty": 0.2, "freq": 50,
        "duration": 1, "envelope": { "attack": 0.1, "release": 0.1 } } ] })", "t");
    EXPECT_LT(std::abs(synth::Measure(lopsided).dc), 0.002);
    synth::Levels offZero = synth::Measure(lopsided);
    offZero.dc = 0.01;
    const auto faults = synth::Faults(offZero, false);
    ASSERT_EQ(faults.size(), 1u) << faults[0];
    EXPECT_NE(faults[0].find("-40.0 dBFS (DC offset)"), std::string::npos) << faults[0];

    // A loop folds its crossfade onto its start: that much shorter, and its last sample runs
    // into its first.
    const synth::Sound loop = synth::Render(
        R"({ "loop": { "crossfade": 0.5 }, "layers": [ { "wave": "sine", "freq": 100, "duration": 2.0025,
             "envelope": { "attack": 0, "release": 0 } } ] })",
        "t");
    EXPECT_EQ(loop.samples.size(), static_cast<size_t>(std::llround(1.5025 * 44100)));
    EXPECT_LT(synth::Measure(loop).seamStep, 2.0);
}

}  // namespace
}  // namespace exposure
