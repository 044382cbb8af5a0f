// The game's program: the desktop player, and the headless runner used by tests,
// benchmarks and the autoplay bot.
//
// Exit codes: 0 a run that ended normally, 1 a content or run failure (a scene that does not
// load, no window, a screenshot that cannot be written), 2 a bad option.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"

using namespace exposure;

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// A headless run with no limit of its own stops here.
constexpr long long kHeadlessFrames = 600;

[[maybe_unused]] const bool kRegistered = [] {
    Options::Register({"headless", "", "run without a window, at a fixed frame time", {}});
    Options::Register({"scene", "NAME", "the scene to load (content/scenes/NAME.json)", {}});
    Options::Register(OptionSpec::Integer("frames", "N", "stop after N frames (headless default: 600)", 0, kUnbounded));
    Options::Register(OptionSpec::Number("seconds", "S", "stop after S seconds of frame time", 0, kUnbounded));
    Options::Register(OptionSpec::Integer("seed", "N", "seed of the random generator", 0, 4294967295.0));
    Options::Register(
        OptionSpec::Number("dt", "SECONDS", "fixed frame time of a headless run (default 1/60)", 0, 1, true));
    Options::Register({"platform", "NAME", "run as the desktop player or in phone mode", {"desktop", "phone"}});
    Options::Register({"log", "FILE", "also write the log to FILE", {}});
    Options::Register({"help", "", "show this help", {}});
    return true;
}();

// The scene a run opens when none is named.
constexpr const char* kDefaultScene = "RenderDemo";

int Fail(int code, const std::string& message) {
    std::cerr << "exposure: " << message << "\n";
    return code;
}

}  // namespace

int main(int argc, char** argv) {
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
    if (!wo.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::cerr << "exposure: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open.\n"
                     "Run without a window instead, for example:\n"
                     "  build/release/app/exposure --headless --scene RenderDemo --frames 120 --screenshot shot.png\n";
        return 1;
    }
    // Values were checked by Parse.
    wo.frameTime = static_cast<float>(opts.GetNumber("dt", wo.frameTime));
    wo.seed = static_cast<uint32_t>(opts.GetInteger("seed", wo.seed));
    long long frameLimit = opts.GetInteger("frames", -1);
    double secondsLimit = opts.GetNumber("seconds", -1);
    if (wo.headless && frameLimit < 0 && secondsLimit < 0) frameLimit = kHeadlessFrames;
    const std::string screenshot = opts.GetOr("screenshot", "");
    if (!screenshot.empty() && (frameLimit == 0 || secondsLimit == 0))
        return Fail(2, "--screenshot needs a frame to write, and --" + std::string(frameLimit == 0 ? "frames" : "seconds") +
                           " 0 draws none");
    if (auto logFile = opts.Get("log")) {
        if (!Log::OpenFile(*logFile, &error)) return Fail(2, "cannot open the log file '" + *logFile + "': " + error);
    }
    std::string scene = opts.GetOr("scene", kDefaultScene);
    if (SceneManager::ScenePath(scene).empty())
        return Fail(2, SceneLoader::MissingSceneMessage(scene));
    wo.options = opts;

    World world(std::move(wo));
    RenderSystem* renderer = nullptr;
    if (!world.options().headless || !screenshot.empty()) {
        // The renderer starts before the scene loads: a window so that closing it ends the run and
        // a scene without a camera still shows, a screenshot target so that a scene of UI alone
        // is drawn too. Input is polled from the first frame.
        renderer = &world.GetSubsystem<RenderSystem>();
        if (!world.options().headless) world.GetSubsystem<InputSystem>();
        if (RenderSystem::fatalError()) return Fail(RenderSystem::fatalIsBadOption() ? 2 : 1, RenderSystem::fatalMessage());
    }
    try {
        world.LoadSceneNow(scene);
    } catch (const std::exception& e) {
        return Fail(1, e.what());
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
    if (RenderSystem::fatalError()) {
        std::cerr << "exposure: " << RenderSystem::fatalMessage() << "\n";
        return world.exitCode() ? world.exitCode() : 1;
    }
    if (renderer && !screenshot.empty()) {
        if (!renderer->drewFrame()) return Fail(1, "no frame was drawn, so there is no screenshot to write to " + screenshot);
        if (!renderer->SaveScreenshot(screenshot, error))
            return Fail(1, "cannot write the screenshot " + screenshot + ": " + error);
        Log::Info("screenshot written to {}", screenshot);
    }
    return world.exitCode();
}

