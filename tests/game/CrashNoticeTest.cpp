// The title tells of the last run's crash report once, with the path the player can open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/DataSet.h"
#include "engine/core/Log.h"
#include "engine/platform/CrashHandler.h"
#include "engine/ui/Text.h"
#include "tests/support/TestWorld.h"

using namespace exposure;
namespace fs = std::filesystem;

namespace {

Text* Notice() {
    for (Text* t : FindObjectsOfType<Text>())
        if (t->gameObject()->name() == "Notice") return t;
    return nullptr;
}

}  // namespace

TEST(CrashNotice, TitleShowsTheReportOnceAndTheLogSaysWhere) {
    DataSet::ResetForTests();
    TestWorld tw;
    const fs::path report = tw.dataDir() / "crash-20261224-101500.txt";
    std::ofstream(report) << "Exposure stopped on a fatal signal\n";
    std::ofstream(tw.dataDir() / CrashHandler::kMarkerName) << report.filename().string() << "\n";

    EXPECT_EQ(CrashHandler::CheckPrevious(tw.dataDir()), report);
    EXPECT_TRUE(tw.log().Contains("A crash report was written to " + report.string()));
    EXPECT_FALSE(fs::exists(tw.dataDir() / CrashHandler::kMarkerName));

    tw.LoadScene("TitleScene");
    tw.Step(2);
    Text* notice = Notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->gameObject()->activeInHierarchy());
    EXPECT_EQ(notice->text, "The game stopped unexpectedly last time. A crash report was written to " +
                                Log::Anonymize(report.string()));

    // The next title of the same run, and the next start, say nothing more.
    tw.LoadScene("TitleScene");
    tw.Step(2);
    Text* again = Notice();  // an inactive notice is not found at all
    EXPECT_TRUE(again == nullptr || !again->gameObject()->activeInHierarchy());
    EXPECT_TRUE(CrashHandler::CheckPrevious(tw.dataDir()).empty());
    DataSet::ResetForTests();
}
