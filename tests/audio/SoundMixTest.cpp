// The game's sounds as a whole: every recipe clean for its kind (loop or one-shot), the mix
// table in docs/sounds.md current, the audio manager's tables naming recipes of the kind
// they play, and the loudest moment of play under the ceiling through the real mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/core/Paths.h"
#include "engine/scene/SceneLoader.h"
#include "tests/support/TestWorld.h"
#include "tools/synth/Measure.h"

namespace exposure {
namespace {

std::string Read(const std::filesystem::path& p) { return synth::ReadText(p).value_or(""); }

std::filesystem::path Recipe(const std::string& name) { return Paths::ContentRoot() / "audio" / (name + ".json"); }

// "Audio/Heartbeat" → "Heartbeat".
std::string SoundName(const std::string& clip) { return clip.rfind("Audio/", 0) == 0 ? clip.substr(6) : clip; }

TEST(SoundMix, EveryRecipeIsTheBuildsFileAndCleanForItsKind) {
    size_t recipes = 0;
    for (const auto& e : std::filesystem::directory_iterator(Paths::ContentRoot() / "audio")) {
        if (e.path().extension() != ".json") continue;
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        ++recipes;
        const synth::Sound s = synth::Render(Read(e.path()), name);
        // Rendered here and by the build's own process: the same bytes.
        const auto wav = synth::EncodeWav(s);
        EXPECT_EQ(std::string(wav.begin(), wav.end()), Read(Paths::GeneratedRoot() / "audio" / (name + ".wav")));
        EXPECT_FALSE(s.use.empty()) << "the recipe does not say how the game plays it (\"use\")";
        for (const std::string& fault : synth::Faults(synth::Measure(s), s.loop)) ADD_FAILURE() << name << " " << fault;
    }
    EXPECT_GT(recipes, 0u);
}

TEST(SoundMix, TheDocsMixTableIsCurrent) {
    const auto doc = Paths::ContentRoot().parent_path() / "docs" / "sounds.md";
    const std::string text = Read(doc);
    const std::string fresh = synth::ReplaceTable(text, synth::MixTable(Paths::ContentRoot() / "audio"));
    EXPECT_TRUE(fresh == text) << "docs/sounds.md is out of date; rewrite its table with\n"
                               << "  build/release/tools/exposure_synth --table content/audio docs/sounds.md";
}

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
    // A "tail" adds what rings on past the loop onto its start: a note struck just before the
    // end is heard again at the start, and the sound is as long as the loop.
    const synth::Sound ring = synth::Render(
        R"({ "loop": { "tail": 0.5 }, "duration": 1.5, "layers": [ { "start": 0.9, "freq": 440, "duration": 0.6,
             "envelope": { "attack": 0.002, "decay": 0.5, "sustain": 0, "release": 0.05 } } ] })",
        "t");
    ASSERT_EQ(ring.samples.size(), 44100u);
    int16_t head = 0;
    for (size_t i = 0; i < 4410; ++i) head = std::max<int16_t>(head, static_cast<int16_t>(std::abs(ring.samples[i])));
    EXPECT_GT(head, 3000);
    EXPECT_TRUE(synth::Faults(synth::Measure(ring), true).empty());
}

// The kind each table plays: music loops on the manager's two music sources; effects,
// distance sounds, interface sounds and footsteps are one-shots on sources that never loop.
TEST(SoundMix, TableSoundsHaveRecipesOfTheirKind) {
    const auto prefab = nlohmann::json::parse(Read(Paths::ContentRoot() / "prefabs" / "AudioManager.json"));
    const auto& tables = prefab["object"]["components"][0];
    std::vector<std::pair<std::string, bool>> sounds;  // name, loops
    for (const auto& e : tables["bgmSound"]) sounds.emplace_back(e["clip"], true);
    for (const char* table : {"effectiveSound", "uiSound"})
        for (const auto& e : tables[table]) sounds.emplace_back(e["clip"], false);
    for (const auto& e : tables["distanceSound"]) sounds.emplace_back(e["sound"]["clip"], false);
    for (const auto& f : tables["footSounds"]) {
        for (const auto& c : f["clip_foots"]) sounds.emplace_back(c, false);
        sounds.emplace_back(f["clip_jump"], false);
    }
    ASSERT_GT(sounds.size(), 40u);
    for (const auto& [clip, loops] : sounds) {
        SCOPED_TRACE(clip);
        const auto path = Recipe(SoundName(clip));
        ASSERT_TRUE(std::filesystem::exists(path)) << "no recipe " << path;
        const synth::Sound s = synth::Render(Read(path), clip);
        EXPECT_EQ(s.loop, loops) << (loops ? "a looping track needs a loop recipe" : "a one-shot is made as a loop");
    }
}

// What the game turns up at the worst moment: the ghost catches a running player. Everything
// at full settings: the house's ambience, the heartbeat at its fastest, the ghost's murmur
// from beside the player, the death's scream at the factor the death plays it with and
// running steps on stone. Returns the mix of the parts named in `parts`.
std::vector<float> LoudestMoment(const std::vector<std::string>& parts) {
    auto has = [&](const char* part) { return std::find(parts.begin(), parts.end(), part) != parts.end(); };
    TestWorld tw;
    AudioSystem& audio = tw.world().GetSubsystem<AudioSystem>();
    DataSet::Instance().SettingValue.Volume = 1.0f;
    DataSet::Instance().SettingValue.BGMVoulme = 1.0f;
    auto t = Resources::Load("Prefabs/AudioManager");
    EXPECT_TRUE(t);
    if (!t) return {};
    Instantiate(*t);
    tw.Step();
    AudioManager* am = AudioManager::instance.get();
    EXPECT_TRUE(am);
    if (!am) return {};
    if (has("ambience")) am->PlayBGMSound("AmbientScary");
    tw.StepSeconds(2.1f);  // faded in

    auto source = [&](const char* name, const char* clip, Vector3 at, float blend) {
        auto* s = tw.Add<AudioSource>(name);
        s->gameObject()->transform()->SetPosition(at);
        s->playOnAwake = false;
        s->spatialBlend = blend;
        s->minDistance = 1.5f;
        s->maxDistance = 25.0f;
        s->clip = Assets::Load<AudioClip>(clip);
        EXPECT_TRUE(s->clip) << clip;
        return s;
    };
    // The player's heartbeat source: effects volume × 1.2, pitch 1 + nearness (at most 2).
    AudioSource* heart = source("Heart", "Audio/Heartbeat", {}, 0.0f);
    heart->loop = true;
    heart->volume = 1.2f;
    heart->pitch = 2.0f;
    // The ghost's body, a step to the side so all of it pans into one ear.
    AudioSource* ghost = source("Ghost", "Audio/GhostMurmur1", {1.0f, 0.0f, 0.0f}, 1.0f);

    audio.StartCapture();
    if (has("heartbeat")) heart->Play();
    if (has("murmur")) ghost->PlayOneShot(ghost->clip, 0.8f);
    if (has("scream")) am->PlayEffectiveSound("GhostScream", 1.7f, true);
    am->SetFootVolume(1.2f);  // running
    for (int step = 0; step < 8; ++step) {
        if (has("steps")) am->PlayFootSound("Stone", false);
        tw.StepSeconds(0.3f);
    }
    std::vector<float> mix = audio.TakeCapture();
    DataSet::Instance().SettingValue = SettingValue{};
    return mix;
}

double PeakDb(const std::vector<float>& mix) {
    float peak = 0;
    for (float v : mix) peak = std::max(peak, std::abs(v));
    return synth::ToDb(peak);
}

TEST(SoundMix, LoudestMomentStaysUnderTheCeilingThroughTheMixer) {
    const std::vector<std::string> all = {"ambience", "heartbeat", "murmur", "scream", "steps"};
    for (const auto& part : all) std::printf("%s alone: peak %.1f dBFS\n", part.c_str(), PeakDb(LoudestMoment({part})));
    const std::vector<float> mix = LoudestMoment(all);
    ASSERT_FALSE(mix.empty());
    const double peak = PeakDb(mix);
    std::printf("loudest moment: peak %.1f dBFS, RMS %.1f dBFS\n", peak, synth::ToDb(AudioSystem::Rms(mix)));
    EXPECT_LE(peak, synth::kPeakCeilingDb);
    EXPECT_GT(peak, -12.0) << "the worst case hardly sounds: is everything playing?";
}

}  // namespace
}  // namespace exposure
