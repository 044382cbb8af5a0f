// The run report: the run's own keys, sections that services and game code fill at the end,
// and the file it is written to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/RunReport.h"
#include "tests/support/TestWorld.h"

using namespace exposure;
using nlohmann::ordered_json;

namespace {

// What the game's player section looks like, filled from a behaviour's own state.
class FakePlayer final : public Behaviour {
public:
    static void Reflect(TypeBuilder<FakePlayer>&) {}
    void Awake() override {
        // Passing this as the owner ties the section to the behaviour. The lambda reads through
        // the same pointer when a report is built, so it must not run once the player is
        // destroyed.
        RunReport::Add("player", this, [this] {
            return ReportValue::Record()
                .Set("position", transform()->position())
                .Set("grounded", grounded)
                .Set("battery", battery)
                .Set("permanentDamage", permanentDamage)
                .Set("breath", breath)
                .Set("chances", chances);
        });
    }
    bool grounded = true;
    float battery = 0.3f, permanentDamage = 0.1f, breath = 1.0f;
    int chances = 2;
};
EXPOSURE_REGISTER(FakePlayer)

struct Fresh {
    // Sections and log counts are shared by the whole process, so they are cleared before the test
    // and the sections again after it. Tests declare this ahead of TestWorld and of locals, so it
    // is destroyed after them.
    Fresh() {
        RunReport::Clear();
        Log::ResetCounts();
    }
    ~Fresh() { RunReport::Clear(); }
};

}  // namespace

TEST(RunReport, RunKeysComeFirstThenTheSectionsFilledAtTheEnd) {
    Fresh fresh;
    TestWorld tw;
    auto* player = tw.Add<FakePlayer>("Player");
    player->transform()->SetPosition({1.5f, 0, -2});
    RunReport::Add("zeta", [] { return ReportValue::List({1, "two", ReportValue()}); });
    tw.Step(30);
    player->battery = 0.25f;  // read when the report is built, not when the section was added
    Log::Warning("a warning of the run");
    Log::Error("an error of the run");

    // An ordered parse keeps the keys as written; the plain json type sorts them by name and would
    // hide a wrong order.
    ordered_json report = ordered_json::parse(RunReport::Build("Fixture", 30).ToJson());
    std::vector<std::string> keys;
    for (const auto& [k, v] : report.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"scene", "frames", "time", "errors", "warnings", "player", "zeta"}));
    EXPECT_EQ(report["scene"], "Fixture");
    EXPECT_EQ(report["frames"], 30);
    // 30 frames in half a second is 1/60 of a second a frame.
    EXPECT_NEAR(report["time"].get<double>(), 0.5, 1e-5);
    EXPECT_EQ(report["errors"], 1);
    EXPECT_EQ(report["warnings"], 1);
    // Floats are written in their shortest form: 0.1f as 0.1 and 1.0f as 1, not with the digits a
    // widening to double would add.
    EXPECT_EQ(RunReport::Build("Fixture", 30).Find("player")->ToJson(),
              R"({"position": [1.5, 0, -2], "grounded": true, "battery": 0.25, "permanentDamage": 0.1, "breath": 1, "chances": 2})");
    EXPECT_EQ(report["zeta"].dump(), R"([1,"two",null])");

    // A player that is gone writes no player.
    DestroyImmediate(player->gameObject());
    // The section is left out altogether, unlike a failing one, which stays in the report as null.
    EXPECT_EQ(RunReport::Build("Fixture", 30).Find("player"), nullptr);
}

TEST(RunReport, RunKeysCannotBeTakenAndAFailingSectionIsNullAndCounted) {
    Fresh fresh;
    TestWorld tw;
    // The five keys the report writes itself and the empty name are refused, and each refusal logs
    // one error, hence the 6 below.
    for (const char* name : {"scene", "frames", "time", "errors", "warnings", ""}) {
        EXPECT_FALSE(RunReport::Add(name, [] { return ReportValue(1); })) << name;
    }
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 6);
    // Drops those six, so that the count in the report comes from the broken section alone.
    Log::ResetCounts();
    // Set on a plain number is the failure. The errors key stands ahead of the sections in the
    // report, yet it must already include this one, so the count has to be taken after the
    // sections are filled.
    RunReport::Add("broken", [] { return ReportValue(1).Set("x", 2); });
    ordered_json report = ordered_json::parse(RunReport::Build("Fixture", 0).ToJson());
    EXPECT_TRUE(report["broken"].is_null());
    EXPECT_EQ(report["errors"], 1);
    EXPECT_TRUE(tw.log().Contains("the section 'broken' could not be filled"));
    EXPECT_EQ(report["scene"], "Fixture");
}

TEST(ReportValue, WritesJsonThatReadsBackAsWritten) {
    // The integers would show a detour through another type: 9007199254740993 is 2^53 + 1, which a
    // double rounds to ...992, and 4294967295 would turn negative as a signed 32-bit value. NaN
    // and infinity have no JSON form and become null. Setting "b" again changes its value but
    // keeps its first place.
    struct Case {
        ReportValue value;
        const char* json;
    } cases[] = {
        {ReportValue(), "null"},
        {true, "true"},
        {int64_t{-9007199254740993}, "-9007199254740993"},
        {4294967295u, "4294967295"},
        {0.3f, "0.3"},
        {0.1, "0.1"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {"say \"hi\"\n\\ \x01 \xec\x9c\xa0", "\"say \\\"hi\\\"\\n\\\\ \\u0001 \xec\x9c\xa0\""},
        {Vector3(1, -0.5f, 2), "[1, -0.5, 2]"},
        {ReportValue::Record().Set("b", 1).Set("a", ReportValue::List()).Set("b", 3), "{\"b\": 3, \"a\": []}"},
    };
    for (const Case& c : cases) {
        std::string json = c.value.ToJson();
        EXPECT_EQ(json, c.json);
        EXPECT_TRUE(nlohmann::json::accept(json)) << json;
    }
    // Each kind takes only its own call: lists grow with Add and records with Set.
    EXPECT_THROW(ReportValue::List().Set("k", 1), std::logic_error);
    EXPECT_THROW(ReportValue::Record().Add(1), std::logic_error);
}

TEST(RunReport, WriteReplacesTheFileWholeOrSaysWhyNot) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("exposure-report-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "report.json").string();
    // Longer than the new report, so a write over the old bytes without truncation would leave a
    // tail behind.
    std::ofstream(file) << "an older, longer report that must not show through";
    std::string error;
    ASSERT_TRUE(RunReport::Write(file, ReportValue::Record().Set("scene", "A"), error)) << error;
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "{\"scene\": \"A\"}\n");
    // Only report.json may remain in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary file was left";

    // Write does not create missing folders; it passes on the system's reason.
    EXPECT_FALSE(RunReport::Write((dir / "missing" / "r.json").string(), ReportValue(), error));
    EXPECT_NE(error.find("cannot write the report"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    // A device is written to as it is, never replaced.
    EXPECT_FALSE(RunReport::Write("/dev/full", ReportValue(), error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    fs::remove_all(dir);
}
