/*
 * Pins down the engine's basic utilities: number formatting, references that empty when their
 * target dies, event handler lists, logging and command-line options. Most tests act on local
 * objects and read the outcome from counters or strings. The log's console switch and file, and
 * the registered options, are reached through static calls, so the log tests put the console back
 * and close the file when done. The log file test uses POSIX pipes and descriptors.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "engine/core/Action.h"
#include "engine/core/Log.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/Object.h"
#include "engine/core/Options.h"

using namespace exposure;

namespace {
// The smallest Object that can serve as the target of a Ref and the owner of a handler. It adds up
// the arguments it receives, so hits is a sum and not a number of calls.
struct Thing : Object {
    int hits = 0;
    void Hit(int n) { hits += n; }
};
}  // namespace

TEST(NumberFormat, Table) {
    struct Case {
        double v;
        const char* n1;
        const char* zz;
    };
    // Halves round away from zero: 5.25 gives 5.3 and -3.25 gives -3.3. Rounding happens before
    // grouping, so 999999.96 gains a digit and a comma, and a value that rounds to zero loses its
    // minus sign. The second format drops a zero decimal, so 5.04 becomes 05.
    const Case cases[] = {
        {0, "0.0", "00"},          {5, "5.0", "05"},           {5.25, "5.3", "05.3"},
        {5.04, "5.0", "05"},       {12.96, "13.0", "13"},      {1234.56, "1,234.6", "1234.6"},
        {-3.25, "-3.3", "-03.3"},  {999999.96, "1,000,000.0", "1000000"}, {999999.94, "999,999.9", "999999.9"}, {-0.01, "0.0", "00"},
        {0.05, "0.1", "00.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberFormat::N1(c.v), c.n1) << c.v;
        EXPECT_EQ(NumberFormat::ZeroZeroDotHash(c.v), c.zz) << c.v;
    }
    EXPECT_EQ(NumberFormat::TwoDigits(5), "05");
    EXPECT_EQ(NumberFormat::TwoDigits(59), "59");
    EXPECT_EQ(NumberFormat::TwoDigits(123), "123");
    // The width of two counts digits only, so the sign comes on top; longer numbers are never cut.
    EXPECT_EQ(NumberFormat::TwoDigits(-5), "-05");
}

TEST(Ref, ReadsEmptyOnceTargetIsGoneAndSlotsAreNotConfused) {
    auto a = std::make_unique<Thing>();
    Ref<Thing> r(a.get());
    EXPECT_EQ(r.get(), a.get());
    a.reset();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.get(), nullptr);
    // A new object may reuse the slot; the old handle still reads empty.
    auto b = std::make_unique<Thing>();
    EXPECT_FALSE(r);
    // A Ref converts implicitly to one of a base type, and As brings it back to the derived type
    // with the same target.
    Ref<Object> base = Ref<Thing>(b.get());
    EXPECT_EQ(base.get(), b.get());
    EXPECT_EQ(base.As<Thing>().get(), b.get());
}

TEST(Action, OrderRemovalOwnersAndReentrancy) {
    Action<int> act;
    std::vector<int> order;
    // The factors 1 and 3 mark which handler ran: Invoke(2) must leave 2 and then 6, in the order
    // of adding.
    auto h1 = act.Add([&](int v) { order.push_back(v * 1); });
    auto owner = std::make_unique<Thing>();
    act.Add(owner.get(), &Thing::Hit);
    act.Add([&](int v) { order.push_back(v * 3); });
    act.Invoke(2);
    EXPECT_EQ(order, (std::vector<int>{2, 6}));
    EXPECT_EQ(owner->hits, 2);

    EXPECT_TRUE(act.Remove(h1));
    EXPECT_FALSE(act.Remove(h1));
    EXPECT_TRUE(act.Remove(owner.get(), &Thing::Hit));
    // Added again so that the next line destroys an owner that still has a live handler.
    act.Add(owner.get(), &Thing::Hit);
    owner.reset();  // the owned handler is dropped with its owner
    order.clear();
    act.Invoke(1);
    EXPECT_EQ(order, (std::vector<int>{3}));
    // The dead owner's handler no longer counts, which leaves only the one that multiplies by 3.
    EXPECT_EQ(act.Count(), 1u);

    // A handler that removes itself and adds another during an invoke.
    Action<> a2;
    int calls = 0, added = 0;
    // Declared before the handler and captured by reference, because the handle is known only once
    // Add has returned.
    ActionHandle self = 0;
    self = a2.Add([&] {
        ++calls;
        // The handler goes on after removing itself and still uses its captures on the next line,
        // so Remove must not destroy a callable that is running.
        a2.Remove(self);
        a2.Add([&] { ++added; });
    });
    a2.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(added, 0);  // added during the invoke: runs from the next one
    a2.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(added, 1);
    a2.Clear();
    EXPECT_TRUE(a2.empty());
}

TEST(Log, CaptureSeesLevelsAndText) {
    // Keeps the deliberate warning and error out of the test output; the capture still receives
    // them. The switch is global, so the last line turns it back on.
    Log::SetConsole(false);
    LogCapture cap;
    Log::Info("door {0} opened", 3);
    Log::Warning("low battery");
    Log::Error("bad {}", "thing");
    EXPECT_TRUE(cap.Contains("door 3 opened"));
    EXPECT_EQ(cap.CountLevel(LogLevel::Warning), 1);
    EXPECT_EQ(cap.CountLevel(LogLevel::Error), 1);
    EXPECT_EQ(cap.entries().back().text, "bad thing");
    Log::SetConsole(true);
}

// The log file is only ever a regular file: a FIFO would hold the run at start-up waiting for a
// reader, and a device is no log.
TEST(Log, FileMustBeARegularFileAndIsAppendedTo) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("exposure-log-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        fs::path path;
        std::function<int()> reader;  // a descriptor held open during the attempt, or -1
    } refused[] = {
        {"a folder", dir, [] { return -1; }},
        {"a device", "/dev/null", [] { return -1; }},
        {"a FIFO nobody reads", fifo, [] { return -1; }},
        {"a FIFO with a reader", fifo, [&] { return ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // With a reader present, opening the FIFO for writing succeeds at once, so avoiding the
        // wait is not enough and the file's type has to be checked.
        const int reader = c.reader();
        // Should opening wait for a reader after all, this one lets it go on and fail the case.
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            // Up to 300 waits of 10 ms, about 3 s. That is well past the 1 s allowed below, so an
            // open that had to be released still fails the timing check.
            for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done) ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
        });
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        EXPECT_FALSE(Log::OpenFile(c.path.string(), &error));
        // Must be set before the join, or each case would sit out the watchdog's full wait.
        done = true;
        watchdog.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "opening waited";
        EXPECT_EQ(error, "not a regular file");
        // Should a case be wrongly accepted, this keeps its file from staying open into the next
        // one.
        Log::CloseFile();
        if (reader >= 0) ::close(reader);
    }

    const fs::path file = dir / "run.log";
    std::ofstream(file) << "earlier run\n";
    // Two rounds of opening and closing: truncating on open would lose the earlier line and run 0,
    // so finding all three shows that the file is appended to.
    for (int run = 0; run < 2; ++run) {
        std::string error;
        ASSERT_TRUE(Log::OpenFile(file.string(), &error)) << error;
        Log::Info("run {}", run);
        Log::CloseFile();
    }
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.rfind("earlier run\n", 0), 0u) << text;
    EXPECT_NE(text.find("[info] run 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[info] run 1\n"), std::string::npos) << text;
    std::string error;
    EXPECT_FALSE(Log::OpenFile((dir / "missing" / "x.log").string(), &error));
    // The parent folder is not created; the system's own reason is passed on.
    EXPECT_EQ(error, std::strerror(ENOENT));
    fs::remove_all(dir);
}

TEST(Options, ParsesKnownOptionsAndRejectsBadOnes) {
    // An empty value name makes the option a plain flag, as with quiet, and a non-empty last list
    // restricts the values allowed.
    Options::Register({"frames", "N", "frames to run", {}});
    Options::Register({"quiet", "", "less output", {}});
    Options::Register({"mode", "M", "mode", {"a", "b"}});
    struct Case {
        std::vector<const char*> argv;
        bool ok;
        const char* errorPart;
    };
    const Case cases[] = {
        {{"x", "--frames", "10", "--quiet", "--mode=b"}, true, ""},
        {{"x", "--nope"}, false, "unknown option '--nope'"},
        {{"x", "--frames"}, false, "needs a value"},
        {{"x", "--mode", "c"}, false, "must be one of a|b"},
        {{"x", "--quiet=1"}, false, "takes no value"},
        {{"x", "stray"}, false, "unexpected argument"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string err;
        bool ok = Options::Parse(static_cast<int>(c.argv.size()), c.argv.data(), o, err);
        EXPECT_EQ(ok, c.ok) << err;
        EXPECT_NE(err.find(c.errorPart), std::string::npos) << err;
        // Only the first case is accepted, so the expected values are its own. It covers both ways
        // of giving a value, after a space and after an equals sign.
        if (ok) {
            EXPECT_EQ(o.GetOr("frames", ""), "10");
            EXPECT_TRUE(o.Has("quiet"));
            EXPECT_EQ(o.GetOr("mode", ""), "b");
        }
    }
}

TEST(Action, ClearAndRemoveAllDropEveryHandler) {
    Action<> a;
    auto owner = std::make_unique<Thing>();
    int calls = 0;
    for (int i = 0; i < 5; ++i) a.Add(owner.get(), [&] { ++calls; });
    a.Add([&] { ++calls; });
    // Drops all five handlers tied to the owner in one call; the one added without an owner stays
    // and accounts for the single call.
    a.RemoveAll(owner.get());
    a.Invoke();
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 4; ++i) a.Add([&] { ++calls; });
    a.Clear();
    a.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(a.empty());
}

// An end event whose handler destroys the object that holds the event: the invoke (and the one
// it runs inside) stops without reading the freed action; a copy never inherits a running invoke.
TEST(Action, AHandlerMayDestroyTheActionItRunsFrom) {
    struct Holder {
        Action<int> ended;
    };
    auto holder = std::make_unique<Holder>();
    int after = 0, nested = 0;
    holder->ended.Add([&](int depth) {
        if (depth == 0) {
            holder->ended.Invoke(1);  // re-entrant: the inner invoke destroys the holder
            ++nested;                 // still runs: this handler's own frame is intact
        } else {
            // Frees the action while two of its invokes are on the stack. Control then returns to
            // the outer handler, which still increments nested through its captures, so a running
            // callable has to outlive the action that stored it.
            holder.reset();
        }
    });
    holder->ended.Add([&](int) { ++after; });
    holder->ended.Invoke(0);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(nested, 1);
    // The second handler was next in line in both invokes, so it would have run if either had
    // carried on after the reset.
    EXPECT_EQ(after, 0) << "no handler runs once the action is gone";

    Action<> original;
    int calls = 0;
    Action<> copy;
    original.Add([&] {
        copy = original;  // copied mid-invoke
        ++calls;
    });
    original.Invoke();
    // The copied handler assigns to copy while copy is running it, so this also covers an action
    // being overwritten during its own invoke. One call from each action makes 2.
    copy.Invoke();
    EXPECT_EQ(calls, 2);
}
