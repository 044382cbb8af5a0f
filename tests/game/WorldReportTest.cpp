#include <gtest/gtest.h>

#include <string>

#include "core/DataSet.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "ghosts/GhostReport.h"
#include "ghosts/Soul.h"
#include "tests/support/TestWorld.h"
#include "world/Paper.h"
#include "world/ProgressObject.h"
#include "world/WorldReport.h"

using namespace exposure;

namespace {

// The world demo with a report asked for or not, one note picked up on the way.
struct Outcome {
    bool watching = false;
    bool written = false;
    std::string notes;
};

// A run that asks for a report, for as long as it lives.
struct Requested {
    Requested() { RunReport::SetRequested(true); }
    ~Requested() {
        RunReport::SetRequested(false);
        RunReport::Clear();
    }
};

Outcome RunWorldDemo(bool requested) {
    RunReport::Clear();
    RunReport::SetRequested(requested);
    TestWorld tw;
    DataSet::ResetForTests();
    tw.world().LoadSceneNow("WorldDemo");
    tw.Step();
    Paper* note = nullptr;
    for (Paper* p : FindObjectsOfType<Paper>(true))
        if (p->gameObject()->name() == "ChildNote") note = p;
    WorldReport* report = FindObjectOfType<WorldReport>();
    EXPECT_TRUE(note && report);
    Outcome o;
    if (!note || !report) return o;
    note->GRAB = true;
    tw.Step();
    note->GRAB = false;
    tw.Step();
    o.watching = report->enabled();
    const ReportValue built = RunReport::Build("WorldDemo", 3);
    if (const ReportValue* world = built.Find("world")) {
        o.written = true;
        if (const ReportValue* notes = world->Find("notesRead")) o.notes = notes->ToJson();
    }
    RunReport::SetRequested(false);
    RunReport::Clear();
    return o;
}

}  // namespace

TEST(WorldReport, WatchesTheHouseOnlyWhenARunAsksForAReport) {
    const Outcome asked = RunWorldDemo(true);
    EXPECT_TRUE(asked.watching);
    EXPECT_TRUE(asked.written);
    EXPECT_EQ(asked.notes, "[\"ChildNote\"]") << "a note read mid-run is counted though it is put away";

    const Outcome plain = RunWorldDemo(false);
    EXPECT_FALSE(plain.watching) << "no report: nothing is watched each frame";
    EXPECT_FALSE(plain.written);
}

// The ghosts' section follows the same rule: a plain run of the ghost demo watches nothing.
TEST(GhostReport, WatchesTheHuntOnlyWhenARunAsksForAReport) {
    for (bool requested : {true, false}) {
        SCOPED_TRACE(requested);
        RunReport::Clear();
        RunReport::SetRequested(requested);
        TestWorld tw;
        DataSet::ResetForTests();
        tw.world().LoadSceneNow("GhostDemo");
        tw.Step(2);
        GhostReport* report = FindObjectOfType<GhostReport>();
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->enabled(), requested);
        EXPECT_EQ(RunReport::Build("GhostDemo", 2).Find("ghosts") != nullptr, requested);
        RunReport::SetRequested(false);
        RunReport::Clear();
    }
}

// A soul raised after the start (a spawner's) is watched from the frame it wakes: bound and
// freed within a second, it is still in the report.
TEST(GhostReport, ASoulRaisedLaterIsWatchedAtOnce) {
    Requested requested;
    TestWorld tw;
    DataSet::ResetForTests();
    tw.world().LoadSceneNow("GhostDemo");
    tw.Step(2);
    GameObject* late = tw.Create("LateSoul");
    Soul* soul = late->AddComponent<Soul>();
    tw.Step();
    soul->isEmpty = true;
    tw.Step();
    soul->Ascending = true;
    tw.Step();
    Destroy(late);
    tw.Step();
    const ReportValue built = RunReport::Build("GhostDemo", 5);
    const ReportValue* ghosts = built.Find("ghosts");
    ASSERT_NE(ghosts, nullptr);
    EXPECT_EQ(ghosts->Find("soulsBound")->ToJson(), "[\"LateSoul\"]");
    EXPECT_EQ(ghosts->Find("soulsAscended")->ToJson(), "[\"LateSoul\"]");
}

// A gate counts as done when its manager would open it: an objective that is gone counts as
// done there too. A manager without objectives counts only once it has opened.
TEST(WorldReport, AGateIsDoneByItsManagersOwnRule) {
    Requested requested;
    TestWorld tw;
    DataSet::ResetForTests();
    LogCapture quiet;  // the loose objectives gate no object
    auto* gate = tw.Add<ProgressObjectManager>("Gate");
    auto* empty = tw.Add<ProgressObjectManager>("EmptyGate");
    auto* done = tw.Add<ProgressObject>("Done");
    auto* gone = tw.Add<ProgressObject>("Gone");
    gate->progressObjects = {Ref<ProgressObject>(done), Ref<ProgressObject>(gone)};
    tw.Add<WorldReport>("Report");
    tw.Step();
    done->activated = true;
    Destroy(gone->gameObject());
    tw.Step(2);
    auto completed = [] { return RunReport::Build("Gates", 3).Find("world")->Find("gatesCompleted")->ToJson(); };
    EXPECT_EQ(completed(), "[\"Gate\"]");
    EXPECT_TRUE(gate->ActionObject());
    empty->completed = true;
    tw.Step();
    EXPECT_EQ(completed(), "[\"Gate\", \"EmptyGate\"]");
}
