#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/core/Paths.h"
#include "tools/synth/Synth.h"

namespace exposure {
namespace {

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Synth, SameRecipeGivesTheSameBytesAsTheBuild) {
    for (const char* name : {"Heartbeat", "CameraShutter"}) {
        SCOPED_TRACE(name);
        std::string recipe = Read(Paths::ContentRoot() / "audio" / (std::string(name) + ".json"));
        auto a = synth::EncodeWav(synth::Render(recipe, name));
        auto b = synth::EncodeWav(synth::Render(recipe, name));
        EXPECT_EQ(a, b);
        std::string built = Read(Paths::GeneratedRoot() / "audio" / (std::string(name) + ".wav"));
        EXPECT_EQ(std::string(a.begin(), a.end()), built) << "the build's WAV differs from a fresh render";
    }
}

TEST(Synth, RendersLengthsAndLevelsTheRecipeAsks) {
    auto s = synth::Render(R"({ "gain": 0.5, "layers": [ { "wave": "square", "freq": 100, "duration": 0.5 },
        { "start": 0.75, "wave": "sine", "freq": 200, "duration": 0.25 } ] })", "t");
    EXPECT_EQ(s.samples.size(), 44100u);
    int16_t peak = 0;
    for (int16_t v : s.samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_NEAR(peak, 0.5 * 32767, 2);
    // Silence between the layers.
    for (size_t i = 23000; i < 33000; ++i) ASSERT_EQ(s.samples[i], 0) << i;
    EXPECT_NEAR(synth::NoteFrequency("A4"), 440.0, 1e-9);
    EXPECT_NEAR(synth::NoteFrequency("C#5"), 554.365, 1e-3);
}

TEST(Synth, BadRecipesNameTheField) {
    struct Case {
        const char* recipe;
        const char* message;
    } cases[] = {
        {"{ \"layers\": [ { \"wave\": \"bell\" } ] }", "layers[0].wave"},
        {"{ \"layers\": [ { \"freq\": \"high\" } ] }", "layers[0].freq"},
        {"{ \"layers\": [ { \"sequence\": { \"notes\": [[\"H9\", 1]] } } ] }", "unknown note 'H9'"},
        {"{ \"layers\": [ { \"volume\": 1 } ] }", "unknown field 'volume'"},
        {"{\n \"layers\": [,]\n}", "x.json:2: not valid JSON"},
        {"{ \"layers\": [] }", "at least one layer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        try {
            synth::Render(c.recipe, "x.json");
            ADD_FAILURE() << "accepted";
        } catch (const synth::RecipeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Synth, EveryRecipeIsBuiltAndLoadsAsAClip) {
    for (const auto& e : std::filesystem::directory_iterator(Paths::ContentRoot() / "audio")) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().string());
        std::string error;
        auto clip = AudioClip::LoadResource("Audio/" + e.path().stem().string(), error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_GT(clip->length(), 0.05f);
    }
}

}  // namespace
}  // namespace exposure
