// The video module: clips made here with the encoder are decoded, played onto an image, looped
// and frozen-played; missing, damaged and escaping clips are refused with the file named and
// the still shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Image.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoEncoder.h"
#include "engine/video/VideoPlayer.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace exposure;

namespace {

constexpr int kW = 64, kH = 48, kFps = 15, kFrames = 12;

// Frame i is one flat grey, far enough from its neighbours to survive the lossy codec.
uint8_t GreyOf(int64_t i) { return static_cast<uint8_t>(20 + 18 * i); }

void WriteClip(const fs::path& file, int frames = kFrames) {
    VideoEncoder enc;
    std::string error;
    ASSERT_TRUE(enc.Open(file, {kW, kH, kFps, 400000}, error)) << error;
    std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
    for (int i = 0; i < frames; ++i) {
        for (size_t p = 0; p < rgba.size(); p += 4) {
            rgba[p] = rgba[p + 1] = rgba[p + 2] = GreyOf(i);
            rgba[p + 3] = 255;
        }
        ASSERT_TRUE(enc.Add(rgba.data(), error)) << error;
    }
    ASSERT_TRUE(enc.Finish(error)) << error;
}

std::vector<char> ReadBytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void WriteBytes(const fs::path& f, const std::vector<char>& bytes) {
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Clips live in a content folder of the test's own (the generated one, so the authored
// content stays as it is for everything else).
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        _oldGenerated = Paths::GeneratedRoot();
        std::random_device rd;
        _root = fs::temp_directory_path() / ("exposure-video-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(_root / "video");
        Paths::SetGeneratedRoot(_root);
        Resources::ClearCache();
    }
    void TearDown() override {
        Paths::SetGeneratedRoot(_oldGenerated);
        Resources::ClearCache();
        std::error_code ec;
        fs::remove_all(_root, ec);
    }
    fs::path Clip(const std::string& name) const { return _root / "video" / (name + ".webm"); }

    // A screen image with a player on it, playing Video/<name>.
    VideoPlayer* Screen(TestWorld& tw, const std::string& name) {
        auto* img = tw.Add<Image>("Screen");
        auto* vp = img->gameObject()->AddComponent<VideoPlayer>();
        std::string error;
        vp->clip = VideoClip::Load("Video/" + name, error);
        EXPECT_TRUE(vp->clip) << error;
        return vp;
    }
    static Image* ImageOf(VideoPlayer* vp) { return vp->gameObject()->GetComponent<Image>(); }
    // The grey of the frame on screen.
    static int ShownGrey(VideoPlayer* vp) {
        const auto& s = vp->frameSprite();
        if (!s || ImageOf(vp)->sprite != s || s->texture->rgba.empty()) return -1;
        return s->texture->rgba[static_cast<size_t>(kW) * kH * 2 + kW * 2];  // the middle pixel
    }

    fs::path _root, _oldGenerated;
};

TestWorld::Config AtClipRate() {
    TestWorld::Config c;
    c.frameTime = 1.0f / kFps;
    return c;
}

TEST_F(VideoTest, DecoderReadsEveryFrameInOrderWithItsTimes) {
    WriteClip(Clip("Count"));
    VideoDecoder dec;
    std::string error;
    ASSERT_TRUE(dec.Open(Clip("Count"), error)) << error;
    EXPECT_EQ(dec.width(), kW);
    EXPECT_EQ(dec.height(), kH);
    EXPECT_NEAR(dec.frameRate(), kFps, 0.01);
    EXPECT_NEAR(dec.length(), static_cast<double>(kFrames) / kFps, 0.01);
    VideoFrame f;
    int n = 0;
    while (dec.Next(f, error)) {
        EXPECT_EQ(f.index, n);
        EXPECT_NEAR(f.time, static_cast<double>(n) / kFps, 0.001);
        ASSERT_EQ(f.rgba.size(), static_cast<size_t>(kW) * kH * 4);
        EXPECT_NEAR(f.rgba[0], GreyOf(n), 4) << "frame " << n;
        ++n;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(n, kFrames);
    // Rewinding starts over at the first frame.
    ASSERT_TRUE(dec.Rewind(error)) << error;
    ASSERT_TRUE(dec.Next(f, error));
    EXPECT_EQ(f.index, 0);
    EXPECT_NEAR(f.rgba[0], GreyOf(0), 4);
}

TEST_F(VideoTest, PlaysEachFrameOnceThenEndsOnItsLastPicture) {
    WriteClip(Clip("Once"));
    TestWorld tw(AtClipRate());
    VideoPlayer* vp = Screen(tw, "Once");
    int ends = 0;
    vp->loopPointReached.Add([&](VideoPlayer*) { ++ends; });
    vp->Play();
    std::vector<int64_t> shown;
    for (int i = 0; i < kFrames; ++i) {
        tw.Step();
        shown.push_back(vp->frame());
        EXPECT_NEAR(ShownGrey(vp), GreyOf(i), 4) << "frame " << i;
    }
    std::vector<int64_t> expected;
    for (int i = 0; i < kFrames; ++i) expected.push_back(i);
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(vp->isPlaying());
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(vp->width(), kW);
    EXPECT_NEAR(vp->length(), static_cast<double>(kFrames) / kFps, 0.01);

    tw.Step();  // the last frame's time is over
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_EQ(vp->frameCount(), kFrames);
    EXPECT_NEAR(ShownGrey(vp), GreyOf(kFrames - 1), 4);
    tw.Step(5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 0);
}

TEST_F(VideoTest, LoopingStartsOverAndRaisesTheEndEveryLap) {
    WriteClip(Clip("Loop"));
    TestWorld tw(AtClipRate());
    VideoPlayer* vp = Screen(tw, "Loop");
    vp->isLooping = true;
    std::vector<int64_t> endsAfter;
    vp->loopPointReached.Add([&](VideoPlayer* p) { endsAfter.push_back(p->loops()); });
    vp->Play();
    for (int i = 0; i < kFrames * 2 + 5; ++i) {
        tw.Step();
        ASSERT_EQ(vp->frame(), i % kFrames) << "step " << i;
        EXPECT_NEAR(ShownGrey(vp), GreyOf(i % kFrames), 4) << "step " << i;
    }
    EXPECT_EQ(endsAfter, (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(vp->isPlaying());
    // Turning the loop off lets the current lap be the last.
    vp->isLooping = false;
    tw.Step(kFrames * 2);
    EXPECT_FALSE(vp->isPlaying());
}

// The end event's handlers may restart the player or hand it another clip (the camera's
// screen does when the player switches detectors): the lap that raised it must not go on with
// the worker it had.
TEST_F(VideoTest, EndHandlerMayRestartOrSwitchTheClip) {
    WriteClip(Clip("First"));
    WriteClip(Clip("Second"), 4);
    TestWorld tw(AtClipRate());
    VideoPlayer* vp = Screen(tw, "First");
    vp->isLooping = true;
    std::string error;
    auto second = VideoClip::Load("Video/Second", error);
    int ends = 0;
    vp->loopPointReached.Add([&](VideoPlayer* p) {
        ++ends;
        if (ends == 1) {
            p->Stop();
            p->Play();  // the same clip, afresh
        } else if (ends == 2) {
            p->clip = second;
            p->Play();
        }
    });
    vp->Play();
    tw.Step(kFrames + 1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(vp->isPlaying());
    EXPECT_EQ(vp->frame(), 0);
    tw.Step(kFrames);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(vp->frame(), 0);
    EXPECT_NEAR(vp->length(), 4.0 / kFps, 0.001);
    tw.Step(3);
    EXPECT_EQ(vp->frame(), 3);
    EXPECT_NEAR(ShownGrey(vp), GreyOf(3), 4);
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 0);
}

TEST_F(VideoTest, RealTimeClockPlaysWhileTheGameIsFrozenAndGameTimeWaits) {
    WriteClip(Clip("Frozen"));
    TestWorld tw(AtClipRate());
    VideoPlayer* real = Screen(tw, "Frozen");
    VideoPlayer* game = Screen(tw, "Frozen");
    game->timeUpdateMode = VideoTimeUpdateMode::GameTime;
    Time::timeScale = 0;
    real->Play();
    game->Play();
    tw.Step(6);
    EXPECT_EQ(real->frame(), 5);
    EXPECT_EQ(game->frame(), 0);
    Time::timeScale = 1;
    tw.Step(2);
    EXPECT_EQ(game->frame(), 2);
}

TEST_F(VideoTest, PauseHoldsTheFrameAndStopShowsTheStill) {
    WriteClip(Clip("Still"));
    TestWorld tw(AtClipRate());
    VideoPlayer* vp = Screen(tw, "Still");
    auto still = Sprite::FromPixels(2, 2, std::vector<uint8_t>(16, 200));
    vp->Play();
    tw.Step(3);
    vp->Pause();
    tw.Step(4);
    EXPECT_EQ(vp->frame(), 2);
    vp->Play();
    tw.Step();
    EXPECT_EQ(vp->frame(), 3);

    vp->Stop();
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_EQ(vp->frame(), -1);
    Image* img = ImageOf(vp);
    ASSERT_TRUE(img->sprite);
    EXPECT_NE(img->sprite, vp->frameSprite());
    EXPECT_LT(img->sprite->texture->rgba[0], 20);  // a dark frame
    vp->still = still;
    vp->Play();
    tw.Step();
    vp->Stop();
    EXPECT_EQ(img->sprite, still);
    // Playing again starts from the first frame.
    vp->Play();
    tw.Step();
    EXPECT_EQ(vp->frame(), 0);
    // Play while playing goes on; with another clip set it starts that one.
    tw.Step(2);
    vp->Play();
    tw.Step();
    EXPECT_EQ(vp->frame(), 3);
    WriteClip(Clip("Other"), 4);
    std::string error;
    vp->clip = VideoClip::Load("Video/Other", error);
    vp->Play();
    tw.Step();
    EXPECT_EQ(vp->frame(), 0);
    EXPECT_NEAR(vp->length(), 4.0 / kFps, 0.001);
    // Destroying a playing player ends its worker.
    tw.Step(2);
    DestroyImmediate(vp->gameObject());
    tw.Step();
}

// As scenes author it: the player on its own object, drawing onto an image elsewhere.
TEST_F(VideoTest, SceneAuthoredPlayerPlaysOnAwakeOntoItsTargetImage) {
    WriteClip(Clip("Authored"));
    TestWorld tw(AtClipRate());
    tw.LoadSceneText(R"({"objects": [
        {"id": "screen", "name": "Screen", "components": [{"type": "Image"}]},
        {"name": "Player", "components": [{"type": "VideoPlayer", "clip": "Video/Authored", "targetImage": "screen",
                                           "playOnAwake": true, "isLooping": true, "timeUpdateMode": "UnscaledGameTime"}]}]})");
    auto* vp = GameObject::Find("Player")->GetComponent<VideoPlayer>();
    auto* img = GameObject::Find("Screen")->GetComponent<Image>();
    ASSERT_TRUE(vp && img);
    EXPECT_EQ(vp->clip->path, "Video/Authored");
    tw.Step(kFrames + 2);
    EXPECT_TRUE(vp->isPlaying());
    EXPECT_EQ(vp->frame(), 1);
    EXPECT_EQ(img->sprite, vp->frameSprite());
    // Switching the player's object off stops it and leaves the still; back on, it starts over.
    vp->gameObject()->SetActive(false);
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_NE(img->sprite, vp->frameSprite());
    vp->gameObject()->SetActive(true);
    tw.Step();
    EXPECT_EQ(vp->frame(), 0);
    // A scene change while it plays takes the player, its worker and its screen away together.
    tw.LoadSceneText(R"({"objects": [{"name": "Next", "components": [{"type": "Image"}]}]})", "Next");
    tw.Step(2);
    EXPECT_EQ(GameObject::Find("Player"), nullptr);
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 0);
}


TEST_F(VideoTest, MissingClipIsAnErrorNamingTheFileAndShowsTheStill) {
    TestWorld tw(AtClipRate());
    VideoPlayer* vp = Screen(tw, "Nowhere");
    EXPECT_TRUE(tw.log().Contains("Nowhere.webm")) << "the loader reports it already";
    std::string reported;
    vp->errorReceived.Add([&](VideoPlayer*, const std::string& m) { reported = m; });
    vp->Play();
    tw.Step(3);
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_NE(reported.find("Nowhere.webm"), std::string::npos) << reported;
    EXPECT_EQ(vp->lastError(), reported);
    ASSERT_TRUE(ImageOf(vp)->sprite);
    EXPECT_LT(ImageOf(vp)->sprite->texture->rgba[0], 20);

    // No clip at all is an error too, not a crash.
    vp->clip = nullptr;
    vp->Play();
    EXPECT_NE(vp->lastError().find("no clip"), std::string::npos);
}

TEST_F(VideoTest, PathsThatLeaveTheContentFolderAreRefused) {
    std::string error;
    for (const char* path : {"../video/X", "/etc/passwd", "Video/../../X", "Video/./X", "", "Video\\X"}) {
        EXPECT_FALSE(VideoClip::Load(path, error)) << path;
        EXPECT_TRUE(VideoClip::Locate(path, error).empty()) << path;
    }
    // A link inside the folder that leads out of it.
    fs::path outside = _root.parent_path() / (_root.filename().string() + "-outside.webm");
    WriteClip(outside);
    fs::create_symlink(outside, Clip("Link"));
    EXPECT_TRUE(VideoClip::Locate("Video/Link", error).empty());
    EXPECT_NE(error.find("leads out"), std::string::npos) << error;
    fs::remove(outside);
    // Only regular files are clips.
    fs::create_directories(Clip("Folder"));
    EXPECT_TRUE(VideoClip::Locate("Video/Folder", error).empty());
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // A good clip is found under either case of the first folder.
    WriteClip(Clip("Good"), 2);
    for (const char* path : {"Video/Good", "video/Good", "VIDEO/Good"})
        EXPECT_EQ(VideoClip::Locate(path, error), fs::canonical(Clip("Good"))) << path << ": " << error;
}

// Truncated, emptied and overwritten clips: each one is an error that names the file, the
// still shows, and nothing crashes (under the sanitizers too).
TEST_F(VideoTest, DamagedClipsAreRefusedWithTheFileNamed) {
    WriteClip(Clip("Whole"));
    const std::vector<char> whole = ReadBytes(Clip("Whole"));
    ASSERT_GT(whole.size(), 400u);
    std::mt19937 rng(7);
    auto garbage = [&](size_t n) {
        std::vector<char> g(n);
        for (char& c : g) c = static_cast<char>(rng());
        return g;
    };
    struct Case {
        std::string name;
        std::vector<char> bytes;
    };
    std::vector<Case> cases;
    for (double cut : {0.0, 0.05, 0.25, 0.5, 0.8}) {
        size_t n = static_cast<size_t>(static_cast<double>(whole.size()) * cut);
        cases.push_back({"Cut" + std::to_string(static_cast<int>(cut * 100)), {whole.begin(), whole.begin() + static_cast<long>(n)}});
    }
    cases.push_back({"Garbage", garbage(whole.size())});
    {
        // A good header followed by noise.
        std::vector<char> b(whole.begin(), whole.begin() + 200);
        auto g = garbage(whole.size() - 200);
        b.insert(b.end(), g.begin(), g.end());
        cases.push_back({"Noise", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Clip(c.name), c.bytes);
        TestWorld tw(AtClipRate());
        VideoPlayer* vp = Screen(tw, c.name);
        vp->Play();
        tw.Step(kFrames + 3);
        EXPECT_FALSE(vp->isPlaying());
        EXPECT_NE(vp->lastError().find(c.name + ".webm"), std::string::npos) << vp->lastError();
        EXPECT_TRUE(tw.log().Contains(c.name + ".webm"));
        ASSERT_TRUE(ImageOf(vp)->sprite);
        EXPECT_NE(ImageOf(vp)->sprite, vp->frameSprite());
    }
}

// Bytes changed at random inside a good clip may decode as other pictures (VP8 carries no
// checksum), but a run never crashes and whatever is refused is refused with the file named.
TEST_F(VideoTest, FlippedBytesNeverCrashThePlayer) {
    WriteClip(Clip("Source"));
    const std::vector<char> whole = ReadBytes(Clip("Source"));
    std::mt19937 rng(11);
    TestWorld tw(AtClipRate());
    for (int round = 0; round < 24; ++round) {
        std::vector<char> b = whole;
        for (int k = 0; k < 1 + round; ++k) b[rng() % b.size()] = static_cast<char>(rng());
        std::string name = "Flip" + std::to_string(round);
        WriteBytes(Clip(name), b);
        VideoPlayer* vp = Screen(tw, name);
        vp->isLooping = round % 2 == 1;
        vp->Play();
        tw.Step(kFrames + 2);
        if (!vp->lastError().empty()) {
            EXPECT_NE(vp->lastError().find(name + ".webm"), std::string::npos);
        }
        DestroyImmediate(vp->gameObject());
    }
}

}  // namespace
