/*
 * Plays generated tones through the audio system of a headless world and checks source state,
 * timing and loudness. Time moves only when the world runs frames, so lengths are counted in
 * frames of 1/60 s. Loudness is the RMS of captured output, compared as a ratio to a reference
 * taken in the same test, which keeps the checks free of the mixer's absolute level. A tone must
 * therefore outlast the measurements made on it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "tests/support/TestWorld.h"

namespace exposure {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A mono 440 Hz sine. The sample count is seconds times rate, cut to a whole number: 0.25 s at
// 44100 gives 11025 samples. An amplitude above 1 would leave the 16-bit range.
std::shared_ptr<AudioClip> Tone(float seconds, float amplitude = 0.5f, int rate = 44100) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * static_cast<float>(rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(amplitude * 32767.0f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / static_cast<float>(rate)));
    return AudioClip::FromSamples("tone", std::move(s), 1, rate);
}

class AudioTest : public ::testing::Test {
protected:
    TestWorld tw;
    // Declared after tw because members are initialised in order, and both references reach into
    // it.
    World& world = tw.world();
    AudioSystem& audio = world.GetSubsystem<AudioSystem>();

    AudioSource* MakeSource(std::shared_ptr<AudioClip> clip, Vector3 at = {}) {
        GameObject* go = GameObject::Create("Speaker");
        go->transform()->SetPosition(at);
        auto* s = go->AddComponent<AudioSource>();
        // The object is already active here, so the tests start the sound themselves once its
        // settings are made.
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }
    // Steady-state loudness of what plays over `frames` frames (the first two are skipped,
    // as OpenAL ramps gains in).
    float MeasureRms(int frames) {
        world.Run(2);
        audio.StartCapture();
        world.Run(frames);
        return AudioSystem::Rms(audio.TakeCapture());
    }
};

TEST_F(AudioTest, HeadlessUsesTheSilentLoopbackDevice) {
    EXPECT_TRUE(audio.hasDevice());
    EXPECT_TRUE(audio.loopback());
}

TEST_F(AudioTest, ClipLengthAndPlaybackEndFollowPitch) {
    struct Case {
        float length, pitch;
    } cases[] = {{2.0f, 2.0f}, {1.0f, 1.0f}, {1.0f, 0.5f}, {0.5f, 1.5f}};
    for (Case c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + " pitch " + std::to_string(c.pitch));
        auto clip = Tone(c.length);
        EXPECT_NEAR(clip->length(), c.length, 1e-4f);
        AudioSource* s = MakeSource(clip);
        s->pitch = c.pitch;
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        // Playing time is length over pitch: 2 s at pitch 2 lasts 1 s, or 60 frames. The sound
        // must still play at frame 58 and be over by frame 62. At frame 58 time() is about 1.93,
        // as it counts seconds of the clip, not of the world.
        int endFrame = static_cast<int>(std::lround(c.length / c.pitch / kDt));
        world.Run(endFrame - 2);
        EXPECT_TRUE(s->isPlaying());
        EXPECT_NEAR(s->time(), (endFrame - 2) * kDt * c.pitch, 0.03f);
        world.Run(4);
        EXPECT_FALSE(s->isPlaying());
        DestroyImmediate(s->gameObject());
    }
}

TEST_F(AudioTest, LoopingKeepsPlayingPauseHoldsAndStopEnds) {
    AudioSource* s = MakeSource(Tone(0.25f));
    s->loop = true;
    s->Play();
    // 40 frames are about 0.67 s, more than two passes of the 0.25 s clip.
    world.Run(40);
    EXPECT_TRUE(s->isPlaying());
    s->Pause();
    float at = s->time();
    world.Run(10);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_NEAR(s->time(), at, 1e-3f);
    s->UnPause();
    world.Run(1);
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    s->loop = false;
    s->Play();  // after a stop, Play starts from the beginning
    EXPECT_LT(s->time(), 0.02f);
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabledAndDisableStops) {
    GameObject* go = GameObject::Create("Ambience");
    // Inactive while the clip is assigned, so that activation finds a clip to play; playOnAwake is
    // left at its default.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = Tone(1.0f);
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, OneShotScalesTheSourceVolume) {
    auto clip = Tone(1.0f);
    // No clip of its own: isPlaying() must count one-shots too.
    AudioSource* s = MakeSource(nullptr);
    s->volume = 0.8f;
    s->PlayOneShot(clip, 1.0f);
    EXPECT_TRUE(s->isPlaying());
    float full = MeasureRms(20);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    world.Run(2);
    s->PlayOneShot(clip, 0.5f);
    float half = MeasureRms(20);
    // Guards the division below: near silence would make the ratio meaningless.
    ASSERT_GT(full, 0.05f);
    EXPECT_NEAR(half / full, 0.5f, 0.02f);
    // Two one-shots at once add up.
    s->Stop();
    world.Run(2);
    // Both start in the same frame with the same tone, so their waves line up and the amplitudes
    // add: 0.5 + 0.5 matches the full one-shot. Out of step they would partly cancel.
    s->PlayOneShot(clip, 0.5f);
    s->PlayOneShot(clip, 0.5f);
    EXPECT_NEAR(MeasureRms(20) / full, 1.0f, 0.03f);
}

TEST_F(AudioTest, LinearRolloffAtMinMidAndMaxDistance) {
    GameObject* ear = GameObject::Create("Ear");
    ear->AddComponent<AudioListener>();
    auto clip = Tone(2.0f);
    AudioSource* flat = MakeSource(clip);
    flat->Play();
    float reference = MeasureRms(15);
    flat->Stop();
    ASSERT_GT(reference, 0.05f);

    // Gain falls in a straight line from 1 at minDistance to 0 at maxDistance and is held at those
    // ends: at 6 it is 1 - (6 - 1) / (11 - 1) = 0.5. The blend mixes that with an unattenuated 1,
    // so distance 11 at blend 0.5 gives 0.5 * 1 + 0.5 * 0 = 0.5.
    struct Case {
        float distance, blend, expected;
    } cases[] = {
        {0.5f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {6.0f, 1.0f, 0.5f}, {11.0f, 1.0f, 0.0f},
        {20.0f, 1.0f, 0.0f}, {11.0f, 0.5f, 0.5f}, {6.0f, 0.0f, 1.0f},
    };
    for (Case c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + " blend " + std::to_string(c.blend));
        // Placed along z, so the distance changes without moving the sound to one side.
        AudioSource* s = MakeSource(clip, Vector3(0, 0, c.distance));
        s->spatialBlend = c.blend;
        s->minDistance = 1.0f;
        s->maxDistance = 11.0f;
        // The computed gain is held to a tight tolerance, the captured sound below to a looser
        // one.
        EXPECT_NEAR(audio.GainOf(*s), c.expected, 1e-5f);
        s->Play();
        EXPECT_NEAR(MeasureRms(15) / reference, c.expected, 0.03f);
        // Removed so that it doesn't add to the next case's measurement; the two frames let the
        // mixer settle.
        DestroyImmediate(s->gameObject());
        world.Run(2);
    }
}

TEST_F(AudioTest, MuteSilencesAndVolumeChangesApplyNextFrame) {
    AudioSource* s = MakeSource(Tone(2.0f));
    s->Play();
    float full = MeasureRms(10);
    s->volume = 0.25f;
    EXPECT_NEAR(MeasureRms(10) / full, 0.25f, 0.02f);
    s->mute = true;
    EXPECT_LT(MeasureRms(10), 1e-4f);
    // Muting silences the source but doesn't stop it; only 36 of the tone's 120 frames have run.
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, SceneFilesNameClipsByResourcePath) {
    // The generated heartbeat (content/audio/Heartbeat.json, 2 s) plays from a scene file.
    tw.LoadSceneText(R"({ "objects": [ { "name": "Heart", "components": [
        { "type": "AudioSource", "clip": "Audio/Heartbeat", "volume": 0.7, "loop": false } ] } ] })", "Heart");
    GameObject* heart = GameObject::Find("Heart");
    ASSERT_NE(heart, nullptr);
    auto* s = heart->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->clip);
    EXPECT_NEAR(s->clip->length(), 2.0f, 1e-3f);
    world.Run(1);
    EXPECT_TRUE(s->isPlaying());
    // Frame 119 of the 120 that 2 s take; four more frames carry it past the end.
    world.Run(118);
    EXPECT_TRUE(s->isPlaying());
    world.Run(4);
    EXPECT_FALSE(s->isPlaying());
}

TEST(AudioClip, MissingOrDamagedFilesAreErrors) {
    std::string error;
    EXPECT_EQ(AudioClip::LoadResource("Audio/NoSuchSound", error), nullptr);
    EXPECT_NE(error.find("NoSuchSound"), std::string::npos);
    // Emptied so that the first message can't satisfy the last check. The next file is JSON, not
    // sound.
    error.clear();
    EXPECT_EQ(AudioClip::LoadFile("content/localization/Main.json", error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace exposure
