// The clip recorder's recipes and recording, and the help clips it made for the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/core/Paths.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoDecoder.h"
#include "tools/cliprec/ClipRec.h"

namespace fs = std::filesystem;
using namespace exposure;

namespace {

// Only builds a path; whoever uses it creates and removes the file. The random number keeps test
// runs that overlap from writing to the same file.
fs::path TempFile(const std::string& name) {
    std::random_device rd;
    return fs::temp_directory_path() / ("exposure-cliprec-" + std::to_string(rd()) + "-" + name);
}

// The stream is a temporary that closes at the end of its statement, so the whole text is on disk
// before ReadRecipe opens the file. The path ends in recipe.json, which is what the tests search
// for in the error.
bool ReadText(const std::string& text, std::string& error) {
    fs::path f = TempFile("recipe.json");
    std::ofstream(f) << text;
    std::vector<cliprec::Clip> clips;
    bool ok = cliprec::ReadRecipe(f, clips, error);
    fs::remove(f);
    return ok;
}

// One valid camera key, spliced into the cases so that the field under test is the only thing
// wrong with the clip.
const char* kCamera = R"("camera": [{"time": 0, "position": [0, 1, 0], "lookAt": [0, 1, 1]}])";

TEST(ClipRecipe, RefusesWhatItCannotRecordNamingTheField) {
    struct Case {
        std::string clip;  // the one clip's fields
        std::string field;
    };
    // Values sit just past a rule where they can: 321 is inside the width range of 16..1920 and so
    // reaches the check for even sizes, and 31 seconds is one past the limit of 30. The two keys
    // at time 1 show that equal times are refused, not just falling ones.
    const Case cases[] = {
        {R"("name": "A", "scene": "S", "width": 321, )" + std::string(kCamera), "width and height must be even"},
        {R"("name": "A", "scene": "S", "fps": 0, )" + std::string(kCamera), "clips[0].fps"},
        {R"("name": "A", "scene": "S", "seconds": 31, )" + std::string(kCamera), "clips[0].seconds"},
        {R"("name": "../A", "scene": "S", )" + std::string(kCamera), "clips[0].name"},
        {R"("name": "A", )" + std::string(kCamera), "clips[0].scene"},
        {R"("name": "A", "scene": "S", "colour": 1, )" + std::string(kCamera), "unknown field \"colour\""},
        {R"("name": "A", "scene": "S")", "clips[0].camera"},
        {R"("name": "A", "scene": "S", "camera": [{"time": 1, "position": [0, 1, 0], "lookAt": [0, 1, 1]},
                                                  {"time": 1, "position": [0, 1, 0], "lookAt": [0, 1, 1]}])",
         "clips[0].camera[1].time"},
        {R"("name": "A", "scene": "S", "camera": [{"position": [0, 1, 0], "lookAt": [0, 1, 0]}])", "looks at its own position"},
        {R"("name": "A", "scene": "S", "props": [{"position": [0, 0, 0]}], )" + std::string(kCamera), "clips[0].props[0].template"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadText(R"({"clips": [{)" + c.clip + "}]}", error)) << c.clip;
        // The reader stops at its first error, so finding this field in the message also shows
        // that no earlier check refused the clip for another reason.
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_NE(error.find("recipe.json"), std::string::npos) << error;
    }
    // Both clips are valid alone; only the second use of the name is wrong.
    std::string error;
    EXPECT_FALSE(ReadText(R"({"clips": [{"name": "A", "scene": "S", )" + std::string(kCamera) + "}, {\"name\": \"A\", \"scene\": \"S\", " +
                              kCamera + "}]}",
                          error));
    EXPECT_NE(error.find("repeats"), std::string::npos) << error;
    // Text that is cut off fails in the parser, before any field is looked at, and the message
    // gives the line as well as the file.
    EXPECT_FALSE(ReadText("{\"clips\": [", error));
    EXPECT_NE(error.find("recipe.json:1:"), std::string::npos) << error;
}

TEST(ClipRecipe, CameraEasesBetweenKeysAndHoldsPastTheEnds) {
    cliprec::Clip c;
    c.camera = {{1, {0, 0, 0}, {0, 0, 1}}, {3, {2, 0, 0}, {2, 0, 1}}};
    Vector3 p, at;
    cliprec::CameraAt(c, 0, p, at);
    EXPECT_FLOAT_EQ(p.x, 0);
    // Halfway between the keys at 1 and 3 the easing gives exactly one half, so x is 1, the same
    // as without easing.
    cliprec::CameraAt(c, 2, p, at);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(at.x, 1);
    // A quarter of the way, u is 0.25 and eases to 0.0625 * 2.5 = 0.15625, so x is about 0.31
    // where a straight line would give 0.5.
    cliprec::CameraAt(c, 1.5f, p, at);
    EXPECT_LT(p.x, 0.5f);  // eased: slower than linear near a key
    cliprec::CameraAt(c, 9, p, at);
    EXPECT_FLOAT_EQ(p.x, 2);
}

TEST(ClipRecorder, RecordsASceneFrameByFrameIntoAClipThatPlays) {
    cliprec::Clip c;
    c.name = "Tiny";
    c.scene = "RenderDemo";
    c.width = 64;
    c.height = 36;
    c.fps = 10;
    c.seconds = 0.5f;
    c.warmUp = 0;
    c.props = {{"Video/Studio/MusicBox", "", {0.35f, 0.79f, 0.55f}, {}}};
    // A single key holds the camera still for the whole clip.
    c.camera = {{0, {0.8f, 1.2f, 0.0f}, {0.33f, 0.86f, 0.55f}}};
    fs::path out = TempFile("Tiny.webm");
    std::string error;
    ASSERT_TRUE(cliprec::Record(c, out, error)) << error;
    VideoDecoder dec;
    ASSERT_TRUE(dec.Open(out, error)) << error;
    EXPECT_EQ(dec.width(), 64);
    EXPECT_EQ(dec.height(), 36);
    VideoFrame f;
    int frames = 0;
    double brightest = 0;
    while (dec.Next(f, error)) {
        ++frames;
        double sum = 0;
        // Steps over whole RGBA pixels and leaves alpha out, since an opaque black frame would
        // otherwise count as bright. Dividing by the pixel count and by 3 gives the mean channel
        // value, 0..255.
        for (size_t i = 0; i < f.rgba.size(); i += 4) sum += f.rgba[i] + f.rgba[i + 1] + f.rgba[i + 2];
        brightest = std::max(brightest, sum / static_cast<double>(f.rgba.size() / 4) / 3);
    }
    // Next returns false at the end of the clip and on a failure alike; the empty error tells the
    // two apart.
    EXPECT_EQ(error, "");
    // 0.5 s at 10 frames a second.
    EXPECT_EQ(frames, 5);
    EXPECT_GT(brightest, 8) << "the lit room shows, not a black frame";
    // Removed before the failing run, so that a file found at the end could only come from that
    // run.
    fs::remove(out);

    // A scene that is not there is an error naming it, and no file is left behind.
    c.scene = "NoSuchScene";
    EXPECT_FALSE(cliprec::Record(c, out, error));
    EXPECT_NE(error.find("NoSuchScene"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out));
}

// The help clips the game ships: the recipe names them, each decodes whole, lasts 3..5 s and
// stays well under 1 MB.
TEST(HelpClips, AreCommittedAndPlayable) {
    std::vector<cliprec::Clip> clips;
    std::string error;
    ASSERT_TRUE(cliprec::ReadRecipe(Paths::ContentRoot() / "video" / "HelpClips.json", clips, error)) << error;
    std::vector<std::string> names;
    for (const auto& c : clips) names.push_back(c.name);
    // Compares the order as well as the names, so reordering the recipe fails here too.
    EXPECT_EQ(names, (std::vector<std::string>{"GhostMeter", "CrystalBall", "MusicBox"}));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fs::path file = VideoClip::Locate("Video/" + name, error);
        ASSERT_FALSE(file.empty()) << error;
        // The limit checked is half a megabyte, 524288 bytes.
        EXPECT_LT(fs::file_size(file), 1024u * 1024u / 2);
        VideoDecoder dec;
        ASSERT_TRUE(dec.Open(file, error)) << error;
        VideoFrame f;
        int frames = 0;
        while (dec.Next(f, error)) ++frames;
        EXPECT_EQ(error, "");
        // The length comes from the frames that really decoded, so a clip that stops early is
        // measured as short whatever length it claims.
        double seconds = frames / dec.frameRate();
        EXPECT_GE(seconds, 3.0);
        EXPECT_LE(seconds, 5.0);
    }
}

}  // namespace
