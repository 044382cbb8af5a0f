/*
 * Feeds JSON recipes to synth::Render and checks the resulting samples, the encoded WAV bytes or
 * the refusal text. Good recipes go from text to a Sound and, where bytes matter, on through
 * EncodeWav; bad ones go through RenderError, which turns the exception into a string to search.
 * The tests that read the content and generated folders compare against what the build left there,
 * so the audio must have been built first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/core/Paths.h"
#include "tools/synth/Measure.h"
#include "tools/synth/Synth.h"

namespace exposure {
namespace {

// When ReadText yields nothing the result is an empty string, so a missing built WAV shows up as a
// failed comparison and not as an exception here.
std::string Read(const std::filesystem::path& p) { return synth::ReadText(p).value_or(""); }

// The error a recipe is refused with ("accepted" when it renders).
std::string RenderError(const std::string& recipe, const std::string& label) {
    // Only RecipeError is turned into text. A bad_alloc or a length error passes through and fails
    // the calling test, which is how the limit cases tell a proper refusal from a blow-up further
    // in.
    try {
        synth::Render(recipe, label);
    } catch (const synth::RecipeError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(Synth, SameRecipeGivesTheSameBytesAsTheBuild) {
    for (const char* name : {"Heartbeat", "CameraShutter"}) {
        SCOPED_TRACE(name);
        std::string recipe = Read(Paths::ContentRoot() / "audio" / (std::string(name) + ".json"));
        // Rendering twice in one process shows that nothing carries over from one call to the
        // next; the comparison with the built file below extends that to a separate run.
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
    // The last layer ends at 0.75 + 0.25 = 1 s, so 44100 samples also pins the rate used when the
    // recipe gives none. The first layer fills samples 0 to 22049 and the second starts at 33075;
    // the silence loop below stays inside that gap.
    EXPECT_EQ(s.samples.size(), 44100u);
    int16_t peak = 0;
    for (int16_t v : s.samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    // Full scale is 32767, so a gain of 0.5 should peak near 16383.5; the tolerance of 2 leaves
    // room for rounding.
    EXPECT_NEAR(peak, 0.5 * 32767, 2);
    // Silence between the layers, once the DC blocker has settled after the first.
    for (size_t i = 26500; i < 33000; ++i) ASSERT_EQ(s.samples[i], 0) << i;
    EXPECT_NEAR(synth::NoteFrequency("A4"), 440.0, 1e-9);
    // C#5 lies four semitones above A4: 440 * 2^(4/12) = 554.365.
    EXPECT_NEAR(synth::NoteFrequency("C#5"), 554.365, 1e-3);
}

TEST(Synth, BadRecipesNameTheField) {
    struct Case {
        const char* recipe;
        // A fragment of the expected error and not the whole of it, so wording around the field
        // name may change without breaking the case.
        const char* message;
    } cases[] = {
        {"{ \"layers\": [ { \"wave\": \"bell\" } ] }", "layers[0].wave"},
        {"{ \"layers\": [ { \"freq\": \"high\" } ] }", "layers[0].freq"},
        {"{ \"layers\": [ { \"sequence\": { \"notes\": [[\"H9\", 1]] } } ] }",
         "layers[0].sequence.notes[0]: unknown note 'H9'"},
        {"{ \"layers\": [ { \"note\": \"A999999999\" } ] }", "layers[0].note: unknown note 'A999999999': the octave"},
        {"{ \"layers\": [ { \"note\": \"C-2\" } ] }", "layers[0].note: unknown note 'C-2'"},
        {"{ \"layers\": [ { \"note\": \"G#99999999999\" } ] }", "layers[0].note: unknown note"},
        {"{ \"layers\": [ { \"volume\": 1 } ] }", "unknown field 'volume'"},
        {"{\n \"layers\": [,]\n}", "x.json:2: not valid JSON"},
        {"{ \"layers\": [] }", "at least one layer"},
        {"{ \"loop\": 1, \"layers\": [ {} ] }", "recipe.loop: true, false,"},
        {"{ \"loop\": { \"tail\": 0.1, \"crossfade\": 0.1 }, \"layers\": [ {} ] }", "recipe.loop: one of"},
        {"{ \"loop\": { \"crossfade\": 0.6 }, \"layers\": [ {} ] }", "recipe.loop: 0.6 s is more than half"},
        {"{ \"loop\": { \"fold\": 0.1 }, \"layers\": [ {} ] }", "recipe.loop: unknown field 'fold'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        std::string what = RenderError(c.recipe, "x.json");
        // A recipe that renders gives "accepted", which holds none of the fragments, so wrongly
        // accepting one fails here too.
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
}

// Times, sample counts and numbers that are cast are bounded before anything is allocated:
// each of these once ended in bad_alloc, a vector length error, an undefined cast or a file
// of hundreds of megabytes.
TEST(Synth, RecipesPastTheLimitsFailNamingTheField) {
    // A valid short layer, spliced into recipes whose fault lies elsewhere, so that the layer
    // itself cannot be the reason for the refusal.
    const std::string tone = R"({ "freq": 220, "duration": 0.1 })";
    struct Case {
        std::string recipe;
        // Several limits apply to sums. A repeat at 599.5 s lasting 1 s ends at 600.5 s, and an
        // inner start of -2 inside an outer start of 1 begins at -1 s. Nine repeats of 600 s at
        // 44100 Hz make 238140000 samples, while the limit of 211680000 equals eight. The four
        // inner layers repeated 1000 times give only 4000, so the outer repeats must count towards
        // the 4096 as well.
        const char* message;
    } cases[] = {
        {R"({ "duration": 1e300, "layers": [)" + tone + "] }", "recipe.duration: 1e+300 s is outside 0..600"},
        {R"({ "duration": -1, "layers": [)" + tone + "] }", "recipe.duration: -1 s is outside"},
        {R"({ "duration": 10000, "layers": [)" + tone + "] }", "recipe.duration: 10000 s"},
        {R"({ "duration": 400, "sampleRate": 96000, "layers": [)" + tone + "] }",
         "recipe.duration: the sound would be 38400000 samples long at 96000 Hz, past the limit"},
        {R"({ "sampleRate": 96000, "layers": [)" + tone + R"(, { "start": 250, "duration": 100 } ] })",
         "layers[1]: the sound would be"},
        {R"({ "sampleRate": 1e20, "layers": [)" + tone + "] }", "recipe.sampleRate: 8000..96000"},
        {R"({ "seed": -1, "layers": [)" + tone + "] }", "recipe.seed: 0..4294967295"},
        {R"({ "layers": [ { "start": -1, "duration": 0.1 } ] })", "layers[0].start: begins at -1 s"},
        {R"({ "layers": [ { "start": 1e12, "duration": 0.1 } ] })", "layers[0].start: ends at 1e+12 s, past the limit"},
        {R"({ "layers": [ { "duration": 1, "repeat": { "count": 1e300 } } ] })", "layers[0].repeat.count: 1..1000"},
        {R"({ "layers": [ { "duration": 1, "repeat": { "count": 2, "interval": 599.5 } } ] })",
         "layers[0].start: ends at 600.5 s"},
        {R"({ "layers": [ { "layers": [ { "start": -2, "duration": 0.1 } ], "start": 1 } ] })",
         "layers[0].layers[0].start: begins at -1 s"},
        {R"({ "layers": [ { "sequence": { "notes": [["A4", -0.5]] } } ] })",
         "layers[0].sequence.notes[0]: a length of -0.5 s"},
        {R"({ "layers": [ { "sequence": { "notes": [["rest", 599.95], ["A4", 0.1]] } } ] })",
         "layers[0].sequence.notes[1].start: ends at 600.05 s"},
        {R"({ "layers": [ { "sequence": { "notes": [["A4", 1]], "voice": { "duration": -1 } } } ] })",
         "layers[0].sequence.notes[0].duration: -1 s is outside"},
        {R"({ "layers": [)" + tone + R"(], "effects": [ { "type": "echo", "delay": 1e300 } ] })",
         "effects[0].delay: 1e+300 s is outside"},
        {R"({ "layers": [ { "duration": 1, "envelope": { "attack": 1e30 } } ] })",
         "layers[0].envelope.attack: 1e+30 s is outside 0..600"},
        {R"({ "layers": [ { "sequence": { "notes": [["A4", 1]], "voice": { "envelope": { "release": -1 } } } } ] })",
         "layers[0].sequence.notes[0].envelope.release: -1 s is outside"},
        // Work, not length: many parts, or long voices stacked on each other.
        {R"({ "layers": [ { "duration": 1, "repeat": { "count": 1000 },
             "layers": [ { "duration": 1 }, { "duration": 1 }, { "duration": 1 }, { "duration": 1 } ] } ] })",
         "layers[0].layers[0]: more than 4096 layers, repeats and notes"},
        {R"({ "layers": [ { "duration": 600, "repeat": { "count": 9 } } ] })",
         "layers[0]: the layers would render 238140000 samples in all, past the limit of 211680000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        std::string what = RenderError(c.recipe, "Long.json");
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the label.
        EXPECT_EQ(what.rfind("Long.json: ", 0), 0u) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    // 100,000 one-second layers once rendered for more than a minute; refused before any.
    std::string many = R"({ "layers": [)";
    for (int i = 0; i < 100000; ++i) many += std::string(i ? "," : "") + R"({ "duration": 1 })";
    // The clock starts after the long string is built, so the bound covers only parsing and
    // refusing it.
    const auto start = std::chrono::steady_clock::now();
    // Layers 0 to 4095 use up the allowance, so the first one refused is index 4096.
    EXPECT_NE(RenderError(many + "] }", "Long.json").find("layers[4096]: more than 4096"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The limit itself is allowed.
    auto longest = synth::Render(R"({ "duration": 600, "sampleRate": 8000, "layers": [)" + tone + "] }", "Long.json");
    // The tone lasts 0.1 s, so the length must come from the recipe's own duration: 600 * 8000 =
    // 4800000 samples. It also shows that both 600 s and 8000 Hz are inside their ranges.
    EXPECT_EQ(longest.samples.size(), 600u * 8000u);
    synth::Sound tooBig;
    // Filled by hand to bypass Render, so that EncodeWav has to enforce the sample limit itself.
    tooBig.samples.resize(synth::kMaxSamples + 1);
    EXPECT_THROW(synth::EncodeWav(tooBig), synth::RecipeError);
}

TEST(Synth, EveryRecipeIsBuiltAndLoadsAsAClip) {
    for (const auto& e : std::filesystem::directory_iterator(Paths::ContentRoot() / "audio")) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().string());
        std::string error;
        // The clip is asked for by resource name, without an extension, so this goes through the
        // loader the engine offers and not through the recipe.
        auto clip = AudioClip::LoadResource("Audio/" + e.path().stem().string(), error);
        // Must be an ASSERT, because the next line dereferences the clip.
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_GT(clip->length(), 0.05f);
    }
}

}  // namespace
}  // namespace exposure
