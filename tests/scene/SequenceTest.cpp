/*
 * Checks on which frame coroutines, delayed calls and timed destruction take effect, by stepping a
 * fresh world a known number of frames. Host's coroutines append marks of the form what@frame to
 * its log, and the tests read the frame back from there. Expected frame numbers count from zero at
 * the creation of the world, so a Step added before a start shifts them. The later tests cover
 * Invoke by function and by name, and clocks that have run for a long time.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/Engine.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

struct Host : Behaviour {
    std::vector<std::string> log;
    // Gives the frame of the first mark with this name, or -1 while there is none. The added @
    // makes the whole name match, so "inner" does not find "inner-start@0"; "next@2" gives 2.
    int64_t frameOf(const std::string& what) const {
        for (auto& l : log)
            if (l.rfind(what + "@", 0) == 0) return std::stoll(l.substr(what.size() + 1));
        return -1;
    }
    void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount)); }

    Sequence Frames() {
        Mark("start");
        co_await NextFrame();
        Mark("next");
        co_await WaitForEndOfFrame();
        Mark("end");
    }
    Sequence GameSeconds(float s) {
        co_await WaitForSeconds(s);
        Mark("game");
    }
    Sequence RealSeconds(float s) {
        co_await WaitForSecondsRealtime(s);
        Mark("real");
    }
    bool flag = false;
    Sequence Until() {
        co_await WaitUntil([this] { return flag; });
        Mark("until");
        co_await WaitWhile([this] { return flag; });
        Mark("while");
    }
    // Yields a value first and waits afterwards, so a test can read the 5 from the outer handle
    // while this sequence is still unfinished.
    Sequence Inner() {
        Mark("inner-start");
        co_yield 5;
        co_await WaitForSeconds(0.1f);
        Mark("inner-end");
    }
    Sequence Outer() {
        Mark("outer-start");
        co_await Inner();
        Mark("outer-end");
        co_yield -1;
        Mark("after-yield");
    }
    // Counts once when started and once per resumed frame, so ticks shows exactly how long it was
    // kept running.
    Sequence Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    int ticks = 0;
    Sequence Waiter(Coroutine other) {
        co_await other;
        Mark("other-done");
    }
};

}  // namespace

TEST(Sequence, NextFrameAndEndOfFrame) {
    TestWorld tw;
    auto* h = tw.Add<Host>("H");
    tw.Step();
    h->StartCoroutine(h->Frames());  // runs at once up to its first wait
    // The world has done one step, so a mark of 1 rather than 2 shows that the body ran inside
    // StartCoroutine.
    EXPECT_EQ(h->frameOf("start"), 1);
    tw.Step();
    EXPECT_EQ(h->frameOf("next"), 2);
    EXPECT_EQ(h->frameOf("end"), 2);  // the same frame, after rendering
}

TEST(Sequence, GameTimeStopsAtTimeScaleZeroRealTimeDoesNot) {
    TestWorld tw;
    auto* h = tw.Add<Host>("H");
    h->StartCoroutine(h->GameSeconds(0.5f));
    h->StartCoroutine(h->RealSeconds(0.5f));
    Time::timeScale = 0.0f;
    tw.Step(60);
    EXPECT_EQ(h->frameOf("game"), -1);
    EXPECT_NE(h->frameOf("real"), -1);
    // Half a second at 60 frames a second is 30 frames; the tolerance allows for rounding at the
    // last one.
    EXPECT_NEAR(static_cast<double>(h->frameOf("real")), 30.0, 1.0);
    Time::timeScale = 1.0f;
    tw.Step(31);
    // Game time stood still for the first 60 frames, so the 30 frames of waiting end near frame
    // 90. Stepping 31 leaves one frame to spare.
    EXPECT_NEAR(static_cast<double>(h->frameOf("game")), 90.0, 1.0);
}

TEST(Sequence, WaitUntilAndWhileCheckOncePerFrame) {
    TestWorld tw;
    auto* h = tw.Add<Host>("H");
    h->StartCoroutine(h->Until());
    tw.Step(3);
    EXPECT_EQ(h->frameOf("until"), -1);
    h->flag = true;
    tw.Step();
    // The flag changes between frames 3 and 4, so frame 4 is the first whose check can see it.
    EXPECT_EQ(h->frameOf("until"), 4);
    tw.Step(2);
    EXPECT_EQ(h->frameOf("while"), -1);
    h->flag = false;
    tw.Step();
    EXPECT_EQ(h->frameOf("while"), 7);
}

TEST(Sequence, NestedSequencesAndYieldedValues) {
    TestWorld tw;
    auto* h = tw.Add<Host>("H");
    Coroutine c = h->StartCoroutine(h->Outer());
    EXPECT_EQ(h->frameOf("inner-start"), 0);
    EXPECT_EQ(c.Current(), 5);  // the nested sequence's value is the handle's
    EXPECT_TRUE(c.IsRunning());
    tw.StepSeconds(0.2f);
    EXPECT_NE(h->frameOf("inner-end"), -1);
    EXPECT_EQ(h->frameOf("outer-end"), h->frameOf("inner-end"));  // resumes when the inner ends
    EXPECT_EQ(c.Current(), -1);
    tw.Step();
    EXPECT_NE(h->frameOf("after-yield"), -1);
    EXPECT_FALSE(c.IsRunning());
    EXPECT_EQ(c.Current(), -1);  // still readable after the end
}

TEST(Sequence, StopOnDeactivationAndDestructionButNotOnDisable) {
    TestWorld tw;
    auto* h = tw.Add<Host>("H");
    Coroutine c = h->StartCoroutine(h->Forever());
    tw.Step(2);
    h->SetEnabled(false);
    tw.Step(2);
    // One tick at the start, then one for each of the four frames stepped so far.
    EXPECT_EQ(h->ticks, 5);  // keeps running while only the behaviour is disabled
    h->gameObject()->SetActive(false);
    tw.Step(2);
    EXPECT_EQ(h->ticks, 5);
    EXPECT_FALSE(c.IsRunning());
    h->gameObject()->SetActive(true);
    h->SetEnabled(true);
    Coroutine d = h->StartCoroutine(h->Forever());
    Coroutine waiter = h->StartCoroutine(h->Waiter(d));
    tw.Step();
    // Stopping a sequence also releases whoever awaits it: Forever never ends by itself, so Waiter
    // can get past its wait only through this call.
    h->StopCoroutine(d);
    tw.Step();
    EXPECT_FALSE(d.IsRunning());
    EXPECT_NE(h->frameOf("other-done"), -1);
    Coroutine e = h->StartCoroutine(h->Forever());
    Destroy(h->gameObject());
    tw.Step(2);
    EXPECT_FALSE(e.IsRunning());
}

TEST(Sequence, StartingOnAnInactiveObjectLogsAndDoesNothing) {
    TestWorld tw;
    auto* h = tw.Add<Host>("Shelf");
    h->gameObject()->SetActive(false);
    Coroutine c = h->StartCoroutine(h->Forever());
    EXPECT_FALSE(c);
    // Forever would raise ticks before its first wait, so zero shows that not even the first part
    // of the body ran.
    EXPECT_EQ(h->ticks, 0);
    EXPECT_TRUE(tw.log().Contains("Coroutine couldn't be started because the the game object 'Shelf' is inactive!"));
}

TEST(Sequence, WaitingSequencesLeaveTheQueueWhenStopped) {
    TestWorld tw;
    auto* h = tw.Add<Host>("H");
    for (int i = 0; i < 100; ++i) h->StartCoroutine(h->GameSeconds(100.0f));
    EXPECT_EQ(h->RunningCoroutineCount(), 100u);
    h->StopAllCoroutines();
    EXPECT_EQ(h->RunningCoroutineCount(), 0u);
    // Runs a frame with the stopped waits gone, which would expose an entry left behind in the
    // queue.
    tw.Step();
}

namespace {
struct Caller : Behaviour {
    // Registers Ping under its name, which the string forms of Invoke need; "Nope" below has no
    // such entry and only logs.
    static void Reflect(TypeBuilder<Caller>& t) { t.Method("Ping", &Caller::Ping); }
    int pings = 0;
    void Ping() { ++pings; }
};
EXPOSURE_REGISTER(Caller)
}  // namespace

TEST(Invoke, DelayedCallsByFunctionAndNameCancelAndDie) {
    TestWorld tw;
    auto* c = tw.Add<Caller>("C");
    int hits = 0;
    c->Invoke([&] { ++hits; }, 0.5f);
    c->Invoke("Ping", 0.25f);
    EXPECT_TRUE(c->IsInvoking("Ping"));
    tw.StepSeconds(0.3f);
    EXPECT_EQ(c->pings, 1);
    EXPECT_EQ(hits, 0);
    EXPECT_FALSE(c->IsInvoking("Ping"));
    tw.StepSeconds(0.3f);
    EXPECT_EQ(hits, 1);

    c->InvokeRepeating("Ping", 0.1f, 0.1f);
    tw.StepSeconds(0.55f);
    // One call came from the earlier Invoke; the repeats are due at 0.1, 0.2, 0.3, 0.4 and 0.5 s,
    // five within 0.55 s. Rounding may move one across the end.
    EXPECT_NEAR(c->pings, 1 + 5, 1);
    c->CancelInvoke("Ping");
    int p = c->pings;
    tw.StepSeconds(0.5f);
    EXPECT_EQ(c->pings, p);

    c->Invoke("Nope", 0.1f);
    EXPECT_TRUE(tw.log().Contains("Trying to Invoke method: Caller.Nope couldn't be called."));

    c->Invoke([&] { ++hits; }, 0.1f);
    Destroy(c->gameObject());
    tw.StepSeconds(0.3f);
    EXPECT_EQ(hits, 1);  // destruction cancels
}

TEST(Time, AnHourOfFramesReadsAnHour) {
    TestWorld tw;
    tw.Step(60 * 60 * 60);
    EXPECT_NEAR(Time::timeAsDouble, 3600.0, 1e-3);
    EXPECT_NEAR(Time::unscaledTimeAsDouble, 3600.0, 1e-3);
    // Floats near 3600 lie about 0.00024 apart, so this leaves room for a few such steps but not
    // for rounding errors summed over 216000 frames.
    EXPECT_NEAR(Time::time, 3600.0f, 1e-3f);
    EXPECT_NEAR(Time::unscaledTime, 3600.0f, 1e-3f);
    EXPECT_NEAR(Time::fixedTime, 3600.0f, 0.02f);  // within one fixed step of game time
    EXPECT_EQ(Time::frameCount, 216000);
}

// Twelve days in, a float clock moves in steps of 1/8 s; waits and delays must still end on
// the frame their length says.
TEST(Time, WaitsAndDelaysKeepTheirLengthOnALongRunningClock) {
    TestWorld tw;
    Time::fixedDeltaTime = 0.0f;  // no fixed steps for the jump below
    // Raises the cap on a frame's length so that the single jump of 1048576 s is not cut short;
    // the usual third of a second returns right after it.
    Time::maximumDeltaTime = 2e6f;
    tw.world().Step(1048576.0f);
    Time::maximumDeltaTime = 1.0f / 3.0f;

    auto* h = tw.Add<Host>("H");
    h->StartCoroutine(h->GameSeconds(0.04f));
    h->StartCoroutine(h->RealSeconds(0.04f));
    h->Invoke([h] { h->Mark("invoke"); }, 0.04f);
    Ref<GameObject> doomed(tw.Create("Doomed"));
    Destroy(doomed.get(), 0.04f);
    const int64_t start = Time::frameCount;
    tw.Step(2);  // 0.033 s
    EXPECT_TRUE(h->log.empty());
    EXPECT_TRUE(doomed);
    tw.Step();  // 0.05 s
    // 0.04 s lies between two frames (0.033 s) and three (0.05 s). Added to a float clock at
    // 1048576 s it would round away entirely, and the waits would end too early.
    for (const char* what : {"game", "real", "invoke"}) EXPECT_EQ(h->frameOf(what), start + 3) << what;
    EXPECT_FALSE(doomed);
}
