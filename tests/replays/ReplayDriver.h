#pragma once
// The recorded play-throughs in this folder are made with the action driver
// (app/autoplay/ActionDriver.h): it plays a house in-process exactly as `exposure --headless
// --replay-input` would (same frame time, seed and replay path) and records the action values
// it gave; the program fed those values back runs the very same frames. Each Make*Replay.cpp
// holds one house's plan and calls RecordReplay (or RunDriver, which takes the output file from
// the command line).
#include <filesystem>
#include <random>

#include "autoplay/ActionDriver.h"

namespace replay_driver {

// Plays `scene` with `seed` through `play` and writes the recording to `output`; the exit code.
inline int RecordReplay(const char* tool, const char* output, const char* scene, uint32_t seed, const std::function<void(Driver&)>& play) {
    // The program's own run of the file: headless, a data folder of its own.
    std::random_device rd;
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("exposure-replay-" + std::to_string(rd()));
    std::filesystem::create_directories(data);
    WorldOptions o;
    o.headless = true;
    o.frameTime = kFrameTime;
    o.seed = seed;
    o.options.Set("headless", "1");
    o.options.Set("data-dir", data.string());
    int code = 0;
    {
        World world(std::move(o));
        InputSystem& input = world.GetSubsystem<InputSystem>();
        InputRecorder recorder;
        std::string error;
        if (!recorder.Open(output, {scene, seed, "desktop", kFrameTime}, error)) {
            std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
            return 1;
        }
        Driver d(world, input, &recorder);
        d.tool = tool;
        if (!input.StartReplay(std::make_shared<InputRecording>(), error)) return 1;
        world.LoadSceneNow(scene);
        d.Step(Frame{});
        d.fpc = PlayerEvent::instance ? PlayerEvent::instance->GetComponent<FirstPersonController>() : nullptr;
        if (!d.fpc) {
            std::fprintf(stderr, "%s: no player in %s\n", tool, scene);
            return 1;
        }
        play(d);
        if (!recorder.Close(d.frame, error)) {
            std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
            code = 1;
        }
        std::printf("%s: %lld frames\n", output, static_cast<long long>(d.frame));
    }
    std::filesystem::remove_all(data);
    return code;
}

// The whole program: records `scene` played by `play` into the file named on the command line.
inline int RunDriver(int argc, char** argv, const char* program, const char* scene, uint32_t seed,
                     const std::function<void(Driver&)>& play) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.jsonl\n", program);
        return 2;
    }
    return RecordReplay(program, argv[1], scene, seed, play);
}

// The placed door (by its template's name in the house) of a door leaf.
inline Door* DoorNamed(const char* placed) {
    for (Door* door : FindObjectsOfType<Door>())
        if (door->transform()->parent() && door->transform()->parent()->gameObject()->name() == placed) return door;
    return nullptr;
}

}  // namespace replay_driver

namespace replay = replay_driver;
