// The game's program: the desktop player, and the headless runner used by tests,
// benchmarks and the autoplay bot.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/core/Time.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"

using namespace exposure;

namespace {

const bool kRegistered = [] {
    Options::Register({"headless", "", "run without a window, at a fixed frame time", {}});
    Options::Register({"scene", "NAME", "the scene to load (content/scenes/NAME.json)", {}});
    Options::Register({"frames", "N", "stop after N frames (headless default: 600)", {}});
    Options::Register({"seconds", "S", "stop after S seconds of frame time", {}});
    Options::Register({"seed", "N", "seed of the random generator", {}});
    Options::Register({"dt", "SECONDS", "fixed frame time of a headless run (default 1/60)", {}});
    Options::Register({"platform", "NAME", "run as the desktop player or in phone mode", {"desktop", "phone"}});
    Options::Register({"log", "FILE", "also write the log to FILE", {}});
    Options::Register({"help", "", "show this help", {}});
    return true;
}();

constexpr const char* kDefaultScene = "CoreDemo";

bool ParseNumber(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

int Fail(const std::string& message) {
    std::cerr << "exposure: " << message << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    (void)kRegistered;
    Options opts;
    std::string error;
    if (!Options::Parse(argc, argv, opts, error)) {
        std::cerr << "exposure: " << error << "\n" << Options::Usage("exposure");
        return 2;
    }
    if (opts.Has("help")) {
        std::cout << Options::Usage("exposure");
        return 0;
    }

    WorldOptions wo;
    wo.platform = opts.GetOr("platform", "desktop");
    wo.headless = opts.Has("headless");
    // The window arrives with the renderer; until a renderer is linked in, every run is headless.
    const bool haveRenderer = Options::Known().count("screenshot") > 0;
    if (!wo.headless && !haveRenderer) {
        std::cout << "exposure: this build has no renderer yet; running the headless runner instead\n";
        wo.headless = true;
        opts.Set("headless", "1");
    }
    double number = 0;
    if (auto dt = opts.Get("dt")) {
        if (!ParseNumber(*dt, number) || number <= 0 || number > 1) return Fail("--dt must be a number of seconds in (0, 1], not '" + *dt + "'");
        wo.frameTime = static_cast<float>(number);
    }
    if (auto seed = opts.Get("seed")) {
        if (!ParseNumber(*seed, number) || number < 0 || number > 4294967295.0 || number != static_cast<double>(static_cast<uint64_t>(number)))
            return Fail("--seed must be a whole number from 0 to 4294967295, not '" + *seed + "'");
        wo.seed = static_cast<uint32_t>(number);
    }
    long long frameLimit = -1;
    if (auto f = opts.Get("frames")) {
        if (!ParseNumber(*f, number) || number < 0 || number != static_cast<double>(static_cast<long long>(number)))
            return Fail("--frames must be a whole number, not '" + *f + "'");
        frameLimit = static_cast<long long>(number);
    }
    double secondsLimit = -1;
    if (auto s = opts.Get("seconds")) {
        if (!ParseNumber(*s, number) || number < 0) return Fail("--seconds must be a number of seconds, not '" + *s + "'");
        secondsLimit = number;
    }
    if (wo.headless && frameLimit < 0 && secondsLimit < 0) frameLimit = 600;
    if (auto logFile = opts.Get("log")) {
        if (!Log::OpenFile(*logFile, &error)) return Fail("cannot open the log file '" + *logFile + "': " + error);
    }
    std::string scene = opts.GetOr("scene", kDefaultScene);
    if (SceneManager::ScenePath(scene).empty()) return Fail("unknown scene '" + scene + "' (no content/scenes/" + scene + ".json)");
    wo.options = opts;

    World world(std::move(wo));
    try {
        world.LoadSceneNow(scene);
    } catch (const std::exception& e) {
        std::cerr << "exposure: " << e.what() << "\n";
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double elapsed = 0;
    long long frames = 0;
    while (!world.quitRequested()) {
        if (frameLimit >= 0 && frames >= frameLimit) break;
        if (secondsLimit >= 0 && elapsed >= secondsLimit - 1e-9) break;
        float dt = world.options().frameTime;
        if (!world.options().headless) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        world.Step(dt);
        elapsed += dt;
        ++frames;
    }
    Log::Info("run ended after {} frames, {:.2f} s of game time", frames, Time::time);
    return world.exitCode();
}
