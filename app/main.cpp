// The game's program: the desktop player, and the headless runner used by tests,
// benchmarks and the autoplay bot.
//
// Exit codes: 0 a run that ended normally, 1 a content or run failure (a scene that does not
// load, no window, a screenshot, recording or report that cannot be written, a damaged input
// recording), 2 a bad option (among them a file to replay that does not exist, or one to
// write in a folder that does not), 3 a bot run that played every game to its end but lost
// some of them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "autoplay/Autoplay.h"
#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/ui/Font.h"
#include "record/GameRecord.h"
#if EXPOSURE_SCENE_VALIDATOR
#include "app/validate/SceneValidator.h"
#endif

using namespace exposure;

namespace {
constexpr double kMinFrameTime = 0.0001;  // s
}  // namespace

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// A headless run with no limit of its own stops here.
constexpr long long kHeadlessFrames = 600;
// Runs whose logs stay in the data folder.
constexpr int kKeptLogs = 5;

std::string CheckFileToRead(const std::string& value) {
    std::error_code ec;
    if (value.empty()) return "needs a file name";
    if (std::filesystem::is_directory(value, ec)) return "names the folder '" + value + "'; it needs a file";
    if (!std::filesystem::exists(value, ec)) return "names '" + value + "', which does not exist";
    return "";
}

OptionSpec FileOption(std::string name, std::string help, std::function<std::string(const std::string&)> check) {
    OptionSpec spec{std::move(name), "FILE", std::move(help), {}};
    spec.check = std::move(check);
    return spec;
}

[[maybe_unused]] const bool kRegistered = [] {
    Options::Register({"headless", "", "run without a window, at a fixed frame time", {}});
    Options::Register({"scene", "NAME", "the scene to load (content/scenes/NAME.json)", {}});
    Options::Register(OptionSpec::Integer("frames", "N", "stop after N frames (headless default: 600)", 0, kUnbounded));
    Options::Register(OptionSpec::Number("seconds", "S", "stop after S seconds of frame time", 0, kUnbounded));
    Options::Register(OptionSpec::Integer("seed", "N", "seed of the random generator", 0, 4294967295.0));
    Options::Register(
        // At least 0.1 ms: a frame time that rounds to nothing in the engine's float clock would
        // never reach a --seconds limit.
        OptionSpec::Number("dt", "SECONDS", "fixed frame time of a headless run (default 1/60)", kMinFrameTime, 1));
    Options::Register({"platform", "NAME", "run as the desktop player or in phone mode", {"desktop", "phone"}});
    Options::Register({"log", "FILE", "also write the log to FILE", {}});
    Options::Register(FileOption("record-input", "write every action value the game receives to FILE (JSON lines)",
                                 Options::CheckFileToWrite));
    Options::Register(FileOption("replay-input",
                                 "feed the game the action values recorded in FILE instead of the devices; the run "
                                 "takes the recording's scene, seed, platform, frame times and length unless told",
                                 CheckFileToRead));
    Options::Register(FileOption("report", "write a JSON report of the run to FILE when it ends", Options::CheckFileToWrite));
    Options::Register({"autoplay", "", "let the bot play the game from the title to the end, through the input", {}});
    Options::Register(OptionSpec::Integer("difficulty", "N", "the bot's difficulty: 0 easy, 1 normal, 2 hard (default 1)", 0, 2));
    Options::Register({"tutorial", "", "the bot plays the tutorial room and the intro first", {}});
    Options::Register(OptionSpec::Integer("games", "N", "the bot plays N games, visiting the settings between them", 1, 100000));
    Options::Register({"help", "", "show this help", {}});
#if EXPOSURE_SCENE_VALIDATOR
    RegisterSceneValidationOptions();
#endif
    return true;
}();

// The scene a run opens when none is named.
constexpr const char* kDefaultScene = "TitleScene";

// The bot's exit code for a run that played every game to its end but lost some.
constexpr int kOnlyLostGames = 3;

int Fail(int code, const std::string& message) {
    std::cerr << "exposure: " << message << "\n";
    return code;
}

// A replay runs as its recording was made; a setting the command line names itself wins, with
// a warning when it differs, since the replay will then not match the recorded run.
void WarnUnlikeRecording(const Options& opts, const InputRecording::Header& recorded) {
    auto warn = [&](const char* option, bool differs, const std::string& was) {
        if (opts.Has(option) && differs)
            Log::Warning("--{} {} is not the recording's {}, so the replay will not match the recorded run", option,
                         opts.GetOr(option, ""), was);
    };
    auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    warn("scene", lower(opts.GetOr("scene", "")) != lower(recorded.scene), recorded.scene);
    warn("seed", opts.GetInteger("seed", 0) != recorded.seed, std::to_string(recorded.seed));
    warn("platform", opts.GetOr("platform", "") != recorded.platform, recorded.platform);
    warn("dt", static_cast<float>(opts.GetNumber("dt", 0)) != recorded.frameTime, fmt::format("{}", recorded.frameTime));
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
#if EXPOSURE_SCENE_VALIDATOR
    if (auto scene = opts.Get("validate-scene")) return RunSceneValidation(opts, *scene);
#endif

    std::shared_ptr<InputRecording> replay;
    if (auto file = opts.Get("replay-input")) {
        replay = std::make_shared<InputRecording>();
        if (!InputRecording::Load(*file, *replay, error)) return Fail(1, error);
    }
    WorldOptions wo;
    wo.platform = opts.GetOr("platform", replay ? replay->header.platform : "desktop");
    wo.headless = opts.Has("headless");
    if (!wo.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::cerr << "exposure: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open.\n"
                     "Run without a window instead, for example:\n"
                     "  build/release/app/exposure --headless --scene RenderDemo --frames 120 --screenshot shot.png\n";
        return 1;
    }
    // Values were checked by Parse, the recording's by its reader.
    const bool recordedTimes = replay && !opts.Has("dt");
    wo.frameTime = recordedTimes ? replay->header.frameTime : static_cast<float>(opts.GetNumber("dt", wo.frameTime));
    wo.seed = replay && !opts.Has("seed") ? replay->header.seed : static_cast<uint32_t>(opts.GetInteger("seed", wo.seed));
    long long frameLimit = opts.GetInteger("frames", -1);
    double secondsLimit = opts.GetNumber("seconds", -1);
    const std::string screenshot = opts.GetOr("screenshot", "");
    if (!screenshot.empty() && (frameLimit == 0 || secondsLimit == 0))
        return Fail(2, "--screenshot needs a frame to write, and --" + std::string(frameLimit == 0 ? "frames" : "seconds") +
                           " 0 draws none");
    if (replay && replay->endFrame >= 0 && frameLimit < 0 && secondsLimit < 0) frameLimit = replay->endFrame;
    const bool autoplay = opts.Has("autoplay");
    if (autoplay && replay) return Fail(2, "--autoplay plays by itself and cannot replay a recording");
    for (const char* botOnly : {"difficulty", "tutorial", "games"})
        if (!autoplay && opts.Has(botOnly)) return Fail(2, std::string("--") + botOnly + " is an option of --autoplay");
    // The bot steps the world at its own fixed frame time, so another would be ignored.
    if (autoplay && opts.Has("dt"))
        return Fail(2, fmt::format("--autoplay plays at the fixed frame time of {:.4f} s and takes no --dt", autoplay::FrameTime()));
    if (wo.headless && frameLimit < 0 && secondsLimit < 0 && !autoplay) frameLimit = kHeadlessFrames;
    if (auto logFile = opts.Get("log")) {
        if (!Log::OpenFile(*logFile, &error)) return Fail(2, "cannot open the log file '" + *logFile + "': " + error);
    }
    if (replay) WarnUnlikeRecording(opts, replay->header);
    std::string scene = opts.GetOr("scene", replay ? replay->header.scene : kDefaultScene);
    if (SceneManager::ScenePath(scene).empty())
        return Fail(2, SceneLoader::MissingSceneMessage(scene));
    // A run that starts logs to the data folder and leaves a report there if it crashes (one
    // refused for its options leaves nothing).
    const std::filesystem::path dataFolder = KeyValueStore::DataFolder(opts);
    if (auto runLog = Log::OpenRunLog(dataFolder / "logs", kKeptLogs, &error); runLog.empty())
        Log::Warning("this run keeps no log file: {}", error);
    else
        Log::Info("log file: {}", std::filesystem::relative(runLog, dataFolder).string());
    CrashHandler::Install(dataFolder);
    CrashHandler::CheckPrevious(dataFolder);
    wo.options = opts;
    RunReport::SetRequested(opts.Has("report"));

    World world(std::move(wo));
    world.sceneLoaded.Add([](Scene& loaded) { CrashHandler::SetScene(loaded.name()); });
    // A font asked for that cannot be used is said at once, whether or not the scene has UI.
    FontSystem::CheckAskedFonts();
    RenderSystem* renderer = nullptr;
    if (!world.options().headless || !screenshot.empty()) {
        // The renderer starts before the scene loads: a window so that closing it ends the run and
        // a scene without a camera still shows, a screenshot target so that a scene of UI alone
        // is drawn too. Input is polled from the first frame.
        renderer = &world.GetSubsystem<RenderSystem>();
        if (!world.options().headless) world.GetSubsystem<InputSystem>();
        if (RenderSystem::fatalError()) return Fail(RenderSystem::fatalIsBadOption() ? 2 : 1, RenderSystem::fatalMessage());
    }
    // A recording and a replay both start before the scene loads, so they hold its first frame.
    InputSystem* input = nullptr;
    if (replay || opts.Has("record-input")) {
        input = &world.GetSubsystem<InputSystem>();
        if (replay && !input->StartReplay(replay, error)) return Fail(1, error);
        if (auto file = opts.Get("record-input")) {
            const WorldOptions& run = world.options();
            InputRecording::Header header{std::filesystem::path(SceneManager::ScenePath(scene)).stem().string(), run.seed,
                                          run.platform, run.frameTime};
            if (!input->StartRecording(*file, header, error)) return Fail(1, error);
        }
    }
    // The record of games watches from the first scene on; the bot reads it too.
    if (RunReport::Requested() || autoplay) world.GetSubsystem<record::GameRecord>();
    try {
        world.LoadSceneNow(scene);
    } catch (const std::exception& e) {
        return Fail(1, e.what());
    }

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double elapsed = 0;
    long long frames = 0;
    std::vector<autoplay::GameResult> results;  // the report's autoplay section reads them
    if (autoplay) {
        // The bot steps the world itself, at the fixed frame time in a window too, so a watched
        // run plays the same frames as a headless one.
        autoplay::Options bot;
        bot.difficulty = static_cast<int>(opts.GetInteger("difficulty", 1));
        bot.tutorial = opts.Has("tutorial");
        bot.seed = world.options().seed;
        bot.games = static_cast<int>(opts.GetInteger("games", 1));
        bot.frameLimit = frameLimit;
        // A limit in seconds is the frames of the bot's fixed frame time that reach it.
        if (secondsLimit >= 0) {
            const auto frames = static_cast<int64_t>(std::ceil(secondsLimit / autoplay::FrameTime() - 1e-3));
            bot.frameLimit = bot.frameLimit >= 0 ? std::min(bot.frameLimit, frames) : frames;
        }
        bool stopped = false;
        frames = autoplay::Run(world, bot, results, stopped);
        // Exit 1 when a game could not be played to its end; 3 when every game was, but the ghost
        // (or the battery) won some: the program did nothing wrong, the bot played badly.
        if (!stopped && (results.empty() || !std::all_of(results.begin(), results.end(), [](const auto& g) { return g.cleared; })))
            world.Fail(std::all_of(results.begin(), results.end(), [](const auto& g) { return g.cleared || g.lost; }) &&
                               !results.empty()
                           ? kOnlyLostGames
                           : 1);
    }
    while (!world.quitRequested() && !autoplay) {
        if (frameLimit >= 0 && frames >= frameLimit) break;
        if (secondsLimit >= 0 && elapsed >= secondsLimit - 1e-9) break;
        float dt = world.options().frameTime;
        if (recordedTimes) {
            dt = replay->FrameTimeAt(frames + 1);
        } else if (!world.options().headless) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        world.Step(dt);
        elapsed += dt;
        ++frames;
    }
    Log::Info("run ended after {} frames, {:.2f} s of game time", frames, Time::time);

    int code = world.exitCode();
    auto failWith = [&](int failure, const std::string& message) {
        std::cerr << "exposure: " << message << "\n";
        // A run whose only trouble was a lost game (3) that then cannot write its files failed.
        if (code == 0 || code == kOnlyLostGames) code = failure;
    };
    if (input && input->recording() && !input->StopRecording(error)) failWith(1, error);
    if (RenderSystem::fatalError()) {
        failWith(1, RenderSystem::fatalMessage());
    } else if (renderer && !screenshot.empty()) {
        if (!renderer->drewFrame()) failWith(1, "no frame was drawn, so there is no screenshot to write to " + screenshot);
        else if (!renderer->SaveScreenshot(screenshot, error)) failWith(1, "cannot write the screenshot " + screenshot + ": " + error);
        else Log::Info("screenshot written to {}", screenshot);
    }
    // Last, so that it counts every complaint of the run.
    if (auto file = opts.Get("report")) {
        if (!RunReport::Write(*file, RunReport::Build(world.activeScene().name(), frames), error)) failWith(1, error);
    }
    return code;
}
