#pragma once
// A run's input as JSON lines: what `--record-input FILE` writes and `--replay-input FILE`
// feeds back. One object per line:
//
//   {"format": "exposure-input", "version": 1, "scene": "PlayerDemo", "seed": 7,
//    "platform": "desktop", "dt": 0.01666666753590107}
//   {"frame": 1, "action": "Move", "value": [0, 1]}
//   {"frame": 1, "action": "Jump", "value": true}
//   {"frame": 2, "action": "Look", "value": [3, -2]}
//   {"frame": 2, "dt": 0.017}
//   {"frame": 3, "pointer": "down", "at": [640, 360]}
//   {"frame": 600, "end": true}
//
// The first line says what the file is and how the run was set up (its scene, seed, platform
// and frame time). Then, frame by frame (frame 1 is the first frame of the recording, and
// frames never go back), every change of an action's value as the game received it: a
// Button's value is true or false, a Value action's a number, a Vector2 action's a pair
// (look deltas are pairs like any other). An action of another bindings file or map names
// them ("actions": "Input/other", "map": "Menu"); the game's own Player map of Input/bindings
// needs neither. A "dt" line gives the real frame time from that frame on, where it differs
// from the frame before (a windowed run's frames vary; a headless run's never do), and the
// last line gives the recording's last frame. A "pointer" line is the mouse's pointer as the
// menus see it ("move", "down" or "up" of the left button, at screen pixels from the top left):
// the title and the settings are clicked, not driven by actions. Numbers are written so that they read back as
// the very same float. Blank lines are allowed; any other key, kind or order is refused with
// the file and line.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "InputValue.h"

namespace exposure {

struct InputRecording {
    static constexpr int kVersion = 1;
    static constexpr const char* kFormat = "exposure-input";

    // How the recorded run was set up; a replay with the same settings reproduces it.
    struct Header {
        std::string scene;
        uint32_t seed = 0;
        std::string platform = "desktop";
        float frameTime = 1.0f / 60.0f;  // real frame time of the frames no "dt" line changes
    };
    // One action value the game received.
    struct Entry {
        int64_t frame = 0;
        int line = 0;              // in the file, for messages
        std::string actions;       // bindings resource; empty for the game's own
        std::string map;           // action map; empty for "Player"
        std::string action;
        InputActionType kind = InputActionType::Button;  // the kind the value was written as
        Vector2 value;             // a Button's is (1, 0) or (0, 0), a Value's (x, 0)
    };
    // The mouse pointer's happenings, which the menus read instead of actions.
    struct Pointer {
        enum class Type { Down, Move, Up };
        int64_t frame = 0;
        int line = 0;
        Type type = Type::Move;
        Vector2 position;  // screen pixels, origin top-left
    };
    struct FrameTime {
        int64_t frame = 0;
        float seconds = 0;
    };

    std::string path;
    Header header;
    std::vector<Entry> entries;  // in file order
    std::vector<Pointer> pointers;  // in file order
    std::vector<FrameTime> frameTimes;
    int64_t endFrame = -1;       // the last frame, when the file says (a run cut short does not)

    // Reads and checks a whole file; false with "file:line: reason" (and the column for bad
    // JSON). The action names are checked against the action maps when a replay starts.
    static bool Load(const std::string& path, InputRecording& out, std::string& error);
    static bool Parse(std::string_view text, const std::string& label, InputRecording& out, std::string& error);

    // The real frame time of a frame: the last one given at or before it, else the header's.
    float FrameTimeAt(int64_t frame) const;
};

// Writes a recording line by line, flushing each frame so that a run that dies leaves every
// frame it finished.
class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    bool Open(const std::string& path, const InputRecording::Header& header, std::string& error);
    void WriteAction(int64_t frame, std::string_view actions, std::string_view map, std::string_view action,
                     InputActionType type, InputValue value);
    void WriteFrameTime(int64_t frame, float seconds);
    void WritePointer(int64_t frame, InputRecording::Pointer::Type type, Vector2 position);
    // Pushes the frame's lines to the file.
    void EndFrame();
    // Writes the last line and closes the file; false with the reason when any of it could
    // not be written.
    bool Close(int64_t lastFrame, std::string& error);

    bool isOpen() const { return _file != nullptr; }
    bool failed() const { return !_error.empty(); }
    const std::string& path() const { return _path; }

private:
    void Put(const std::string& line);
    std::FILE* _file = nullptr;
    std::string _path;
    std::string _error;  // the first write that failed
};

}  // namespace exposure
