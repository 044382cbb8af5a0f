// The game's own scenes run as a player runs them: the title opens by default, and the loader
// and the title draw their UI into a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "RunnerFixture.h"

using namespace runner_test;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<int> value;  // brightest channel per pixel, rows from the top
    int At(int x, int y) const { return value[static_cast<size_t>(y * w + x)]; }
};

Picture Load(const std::string& file) {
    Picture p;
    int n = 0;
    unsigned char* px = stbi_load(file.c_str(), &p.w, &p.h, &n, 4);
    if (!px) return p;
    for (int i = 0; i < p.w * p.h; ++i) p.value.push_back(std::max({px[i * 4], px[i * 4 + 1], px[i * 4 + 2]}));
    stbi_image_free(px);
    return p;
}

class SceneShot : public Runner {
protected:
    // A 320 x 180 screenshot of `scene` after `frames` frames; empty when the run failed.
    Picture Shoot(const std::string& scene, int frames) {
        const std::string shot = (dir / (scene + ".png")).string();
        Outcome r = Exposure({"--scene", scene, "--frames", std::to_string(frames), "--width", "320", "--height", "180",
                              "--screenshot", shot});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return Load(shot);
    }
};

TEST_F(Runner, ARunWithoutASceneOpensTheTitle) {
    const std::string report = (dir / "report.json").string();
    Outcome r = Exposure({"--frames", "3", "--report", report});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(report);
    EXPECT_EQ(nlohmann::json::parse(in).value("scene", ""), "TitleScene");
}

TEST_F(SceneShot, LoaderShowsTheBarPartlyFilledOverTheDarkScreen) {
    // 2.5 s in: the reveal is over and the bar is on its way.
    Picture p = Shoot("LoadScene", 150);
    ASSERT_EQ(p.w, 320) << "not a PNG";
    // The bar lies 60 of 720 units above the bottom, 900 of 1280 wide, centred.
    const int row = p.h - 1 - 60 * p.h / 720;
    const int left = p.w / 2 - 900 * p.w / 1280 / 2 + 4;
    const int right = p.w / 2 + 900 * p.w / 1280 / 2 - 4;
    EXPECT_GT(p.At(left, row), 120) << "the filled part";
    EXPECT_LT(p.At(right, row), 60) << "the part still to fill";
    EXPECT_LT(p.At(p.w / 2, p.h / 3), 20) << "a dark screen";
}

TEST_F(SceneShot, TitleShowsItsMenuOverTheMansion) {
    Picture p = Shoot("TitleScene", 10);
    ASSERT_EQ(p.w, 320) << "not a PNG";
    int bright = 0;
    for (int v : p.value) bright += v > 128;
    EXPECT_GT(bright, p.w * p.h / 400) << "the title and the buttons' labels";
}

}  // namespace
