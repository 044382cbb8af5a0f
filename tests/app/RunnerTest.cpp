// The program run as a player or a script would run it: what it prints, its exit code and the
// picture it leaves. Every run is headless and keeps its saved settings in a folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "RunnerFixture.h"

namespace {

namespace fs = std::filesystem;
using runner_test::Has;
using runner_test::Outcome;
using runner_test::Runner;

// Each case must be refused with exit code 2 and a message that names the option at fault.
// Exposure already passes a --data-dir of its own ahead of these arguments, so the --data-dir
// cases give the option a second time and expect the later value to be judged.
TEST_F(Runner, ValuesThatDoNotParseOrAreOutOfRangeExitTwoNamingTheRange) {
    // A regular file for the case that passes a file where --data-dir needs a folder.
    std::ofstream(dir / "file.txt") << "not a folder";
    const std::string file = (dir / "file.txt").string();
    // The message is searched for as a part of the output, so a case may give just the piece that
    // matters to it.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The values sit at or past the edges of what a parser accepts: "12abc" starts with a valid
    // number, 4294967296 is one more than 32 bits hold, 99999999999999999999 does not fit in 64
    // bits, and 1e-300 is positive but far below the smallest dt. nan needs its own cases because
    // it compares false with both ends of a range.
    const Case cases[] = {
        {{"--width", "abc"}, "'--width' must be a whole number from 16 to 8192, not 'abc'"},
        {{"--width", "12abc"}, "'--width' must be a whole number from 16 to 8192, not '12abc'"},
        {{"--width", "0"}, "'--width' must be a whole number from 16 to 8192, not '0'"},
        {{"--width", "100000", "--height", "100000", "--screenshot", (dir / "big.png").string()}, "'--width' must be a whole number from 16 to 8192"},
        {{"--height=", "--frames", "1"}, "'--height' must be a whole number from 16 to 8192, not ''"},
        {{"--frames", "abc"}, "'--frames' must be a whole number of at least 0, not 'abc'"},
        {{"--frames", "1.5"}, "'--frames' must be a whole number of at least 0"},
        {{"--frames", "99999999999999999999"}, "'--frames' must be a whole number of at least 0"},
        {{"--dt", "nan"}, "'--dt' must be a number from 0.0001 to 1, not 'nan'"},
        {{"--dt", "0"}, "'--dt' must be a number from 0.0001 to 1, not '0'"},
        {{"--dt", "1e-300"}, "'--dt' must be a number from 0.0001 to 1, not '1e-300'"},
        {{"--seconds", "nan"}, "'--seconds' must be a finite number of at least 0, not 'nan'"},
        {{"--seconds", "inf"}, "'--seconds' must be a finite number of at least 0, not 'inf'"},
        {{"--seconds", "-1"}, "'--seconds' must be a finite number of at least 0, not '-1'"},
        {{"--seed", "4294967296"}, "'--seed' must be a whole number from 0 to 4294967295"},
        {{"--msaa", "3"}, "'--msaa' must be one of 0|2|4|8, not '3'"},
        {{"--quality", "99"}, "'--quality' must be a whole number from 0 to 2"},
        {{"--vsync", "-1"}, "'--vsync' must be a whole number from 0 to 4"},
        {{"--fps", "0"}, "'--fps' must be -1 (unlimited) or a whole number from 1 to 1000"},
        {{"--ads-delay", "nan"}, "'--ads-delay' must be a finite number of at least 0"},
        {{"--data-dir", ""}, "'--data-dir' must name a folder, not ''"},
        {{"--data-dir", "  "}, "'--data-dir' must name a folder"},
        {{"--data-dir", "--frames"}, "write ./--frames"},
        {{"--data-dir", file}, "is a file"},
        {{"--screenshot", dir.string()}, "it needs a file name"},
        {{"--screenshot", (dir / "missing" / "shot.png").string()}, "which is not a folder"},
        {{"--screenshot", "/dev/null"}, "'--screenshot' names '/dev/null', which is not a regular file"},
        {{"--screenshot", "/dev/full"}, "'--screenshot' names '/dev/full', which is not a regular file"},
        {{"--screenshot", (dir / "shot.png").string(), "--frames", "0"}, "--frames 0 draws none"},
        {{"--autoplay", "--dt", "0.01"}, "--autoplay plays at the fixed frame time of 0.0167 s and takes no --dt"},
        {{"--tutorial"}, "--tutorial is an option of --autoplay"},
        {{"--scene", "NoSuchScene"}, "Scene 'NoSuchScene' couldn't be loaded: there is no scenes/NoSuchScene.json (content folder"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The quotes keep empty and blank arguments visible in a failure's trace.
        for (const auto& a : c.args) shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        // The captured output goes to output.txt beside the data folder, not into it, so the check
        // for an empty folder after the loop sees only what the program itself saved.
        Outcome r = Exposure(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(Has(r.output, c.message)) << r.output;
    }
    // Nothing ran, so nothing was saved.
    EXPECT_TRUE(fs::is_empty(dir / "data"));
}

// The folder /proc exists, so the path is not refused up front like the missing folder in the test
// above; the failure comes when the picture is written, and the exit code is 1 instead of 2.
TEST_F(Runner, ScreenshotsThatCannotBeWrittenExitOneWithTheReason) {
    struct Case {
        std::string file;
        std::string reason;
    };
    // Root writes into read-only folders, so the read-only case is a file system that refuses
    // new files to everyone.
    const Case cases[] = {
        {"/proc/exposure-shot.png", "cannot write the screenshot /proc/exposure-shot.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // One small frame is enough, since only the writing of the file is tested.
        Outcome r = Exposure({"--scene", "UIDemo", "--frames", "1", "--width", "64", "--height", "36", "--screenshot", c.file});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The colon after the path makes sure that a reason follows it.
        EXPECT_TRUE(Has(r.output, "cannot write the screenshot " + c.file + ": ")) << r.output;
        EXPECT_TRUE(Has(r.output, c.reason)) << r.output;
        // "written" belongs to the success message, which must not appear beside the error.
        EXPECT_FALSE(Has(r.output, "written")) << r.output;
    }
}

TEST_F(Runner, UiOnlySceneScreenshotShowsItsUi) {
    const std::string shot = (dir / "ui.png").string();
    Outcome r = Exposure({"--scene", "UIDemo", "--frames", "3", "--width", "320", "--height", "180", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "screenshot written to " + shot));
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels, so each pixel takes four bytes whatever the file
    // holds; n receives the file's own count.
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 4);
    // A failed load gives null, so the test has to stop before the pixels are read.
    ASSERT_TRUE(px) << "not a PNG";
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    // The demo's texts, bars and button: a good share of bright pixels on the dark page.
    int bright = 0;
    // A pixel is bright when its strongest colour channel is above 128, so a pure red of 200
    // counts as well as white; alpha is left out. Each comparison adds 0 or 1.
    for (int i = 0; i < w * h; ++i) bright += std::max({px[i * 4], px[i * 4 + 1], px[i * 4 + 2]}) > 128;
    stbi_image_free(px);
    // At 320 by 180 there are 57600 pixels, so more than 1152 of them, 2 percent, must be bright.
    // An empty dark page would fail.
    EXPECT_GT(bright, w * h / 50);
}

// A missing font is no reason to fail the run. The message is matched up to the first slash of the
// replacement's path, because which font is found depends on the machine.
TEST_F(Runner, MissingUiFontIsNamedWithTheFontUsedInstead) {
    Outcome r = Exposure({"--scene", "UIDemo", "--frames", "1", "--ui-font", "/no/such/font.ttf"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "the font file /no/such/font.ttf (--ui-font) does not exist; using /")) << r.output;
}

}  // namespace
