/*
 * Turns script lines into timed button, axis and quit steps, then plays those steps into an SDL
 * virtual joystick as the game's clock passes them. A file is parsed twice: once to check the
 * command line option, and again in Open, which attaches the device. With "-", a detached thread
 * queues lines of standard input under a mutex, and Update drains that queue and parses each line
 * at the moment it sees it. Update must be called regularly, and plays nothing until the game has
 * opened the joystick as a controller. The steps stay sorted by time, so one index is enough to
 * remember how far playback has come.
 */
#include "VirtualPad.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Options.h"

namespace exposure {

namespace {

using Kind = VirtualPadScript::Step::Kind;

constexpr double kPressTime = 0.1;  // s a "press" holds its button

// The bindings' gamepad names, as SDL numbers the standard controller's buttons and axes.
constexpr std::pair<const char*, int> kButtons[] = {
    {"ButtonSouth", SDL_CONTROLLER_BUTTON_A},
    {"ButtonEast", SDL_CONTROLLER_BUTTON_B},
    {"ButtonWest", SDL_CONTROLLER_BUTTON_X},
    {"ButtonNorth", SDL_CONTROLLER_BUTTON_Y},
    {"LeftShoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"RightShoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"LeftStickPress", SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {"RightStickPress", SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {"Start", SDL_CONTROLLER_BUTTON_START},
    {"Select", SDL_CONTROLLER_BUTTON_BACK},
    {"DpadUp", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"DpadDown", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"DpadLeft", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"DpadRight", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};
constexpr std::pair<const char*, int> kAxes[] = {
    {"LeftX", SDL_CONTROLLER_AXIS_LEFTX},   {"LeftY", SDL_CONTROLLER_AXIS_LEFTY},
    {"RightX", SDL_CONTROLLER_AXIS_RIGHTX}, {"RightY", SDL_CONTROLLER_AXIS_RIGHTY},
    {"LeftTrigger", SDL_CONTROLLER_AXIS_TRIGGERLEFT}, {"RightTrigger", SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
};

// Compares names exactly, including case. The result is -1 for an unknown name because 0 is a real
// index: SDL numbers both ButtonSouth and LeftX as 0.
template <size_t N>
int Lookup(const std::pair<const char*, int> (&table)[N], std::string_view name) {
    for (const auto& [n, index] : table)
        if (name == n) return index;
    return -1;
}

bool IsTrigger(int axis) { return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT; }

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    // A '#' ends the line wherever it stands, even inside a word: "press Start#now" gives "press"
    // and "Start". Without one, find returns npos and substr keeps the whole line. A blank or
    // comment line gives no words.
    std::istringstream in{std::string(line.substr(0, line.find('#')))};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The range test also turns away NaN, which fails every comparison.
bool Seconds(const std::string& text, double& out) { return Options::ParseNumber(text, out) && out >= 0 && out <= 3600; }

// The path doubles as the label in parse errors, so a message reads "path:line: reason". `out` is
// written only when the whole script parses.
bool ReadScript(const std::string& path, VirtualPadScript& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read '" + path + "'";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return VirtualPadScript::Parse(text.str(), path, out, error);
}

// Lines typed or piped in while the game runs. The reader thread blocks on standard input for
// the rest of the process, so it is detached and shares this with the pad.
struct StdinLines {
    // Guards the fields below, which the reader thread writes while Update takes lines out.
    std::mutex mutex;
    std::deque<std::string> lines;
    bool closed = false;
};

// Checked when the command line is read, so a script with a slip stops the run before it starts.
std::string CheckScript(const std::string& value) {
    // Standard input cannot be checked ahead without using up its lines, so "-" passes here and
    // bad lines are reported as they arrive.
    if (value == "-") return "";
    VirtualPadScript script;
    std::string error;
    // The parsed script is thrown away; Open reads the file again. The empty result means the
    // value is accepted.
    return ReadScript(value, script, error) ? "" : "needs a pad script: " + error;
}

// The initializer runs during static initialization, which puts the option in place before main
// reads the command line.
[[maybe_unused]] const bool registered = [] {
    OptionSpec pad{"virtual-pad", "SCRIPT",
                   "attach a virtual gamepad driven by SCRIPT: lines of wait, press, down, up, axis and quit (a file, or - for standard input)",
                   {}};
    pad.check = CheckScript;
    Options::Register(pad);
    return true;
}();

}  // namespace

bool VirtualPadScript::AddLine(std::string_view line, double now, std::string& error) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return true;
    // A line never starts before the previous one ended. With `end` at 2.0, a live line arriving
    // at 5.0 starts at 5.0, while one arriving at 1.0 waits until 2.0. This keeps `steps` in time
    // order, which Update depends on.
    const double start = std::max(end, now);
    auto arity = [&](size_t lo, size_t hi) {
        // w is not empty here, so the subtraction cannot wrap around. It leaves out the command
        // word itself.
        if (w.size() - 1 >= lo && w.size() - 1 <= hi) return true;
        error = "'" + w[0] + "' takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " or " + std::to_string(hi)) +
                (hi == 1 ? " word" : " words") + " after it";
        return false;
    };
    auto button = [&](int& out) {
        out = Lookup(kButtons, w[1]);
        if (out < 0) error = "unknown button '" + w[1] + "'";
        return out >= 0;
    };
    const std::string& command = w[0];
    if (command == "wait") {
        double s = 0;
        if (!arity(1, 1)) return false;
        if (!Seconds(w[1], s)) {
            error = "'wait' needs seconds from 0 to 3600, not '" + w[1] + "'";
            return false;
        }
        // A wait adds no step; it only moves the start of the next line.
        end = start + s;
    } else if (command == "press") {
        int b = -1;
        double hold = kPressTime;
        if (!arity(1, 2) || !button(b)) return false;
        if (w.size() == 3 && (!Seconds(w[2], hold) || hold <= 0)) {
            error = "'press' holds for seconds above 0 and up to 3600, not '" + w[2] + "'";
            return false;
        }
        // Both halves of the press are queued at once. "press Start 1" starting at 2.0 puts the
        // press at 2.0 and the release at 3.0, and the next line starts at 3.0.
        steps.push_back({start, Kind::Button, b, 1});
        steps.push_back({start + hold, Kind::Button, b, 0});
        end = start + hold;
    } else if (command == "down" || command == "up") {
        int b = -1;
        if (!arity(1, 1) || !button(b)) return false;
        steps.push_back({start, Kind::Button, b, command == "down" ? 1.0f : 0.0f});
        end = start;
    } else if (command == "axis") {
        if (!arity(2, 2)) return false;
        const int a = Lookup(kAxes, w[1]);
        if (a < 0) {
            error = "unknown axis '" + w[1] + "'";
            return false;
        }
        double v = 0;
        // A trigger has no negative half, so its lower bound is 0 where a stick's is -1.
        const double lo = IsTrigger(a) ? 0 : -1;
        if (!Options::ParseNumber(w[2], v) || v < lo || v > 1) {
            error = "'" + w[1] + "' takes a value from " + (IsTrigger(a) ? "0" : "-1") + " to 1, not '" + w[2] + "'";
            return false;
        }
        steps.push_back({start, Kind::Axis, a, static_cast<float>(v)});
        end = start;
    } else if (command == "quit") {
        if (!arity(0, 0)) return false;
        steps.push_back({start, Kind::Quit, 0, 0});
        end = start;
    } else {
        error = "unknown command '" + command + "' (wait, press, down, up, axis or quit)";
        return false;
    }
    return true;
}

bool VirtualPadScript::Parse(std::string_view text, const std::string& label, VirtualPadScript& out, std::string& error) {
    VirtualPadScript script;
    int number = 0;
    // The bound is <= so that text after the last newline, or an empty text, still goes through
    // once. Setting `at` to eol + 1 then passes the end and stops the loop.
    for (size_t at = 0; at <= text.size();) {
        size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(at, eol - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        std::string why;
        // With `now` at 0, each line starts exactly where the previous one ended.
        if (!script.AddLine(line, 0, why)) {
            error = label + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        at = eol + 1;
    }
    // Handed over only now, so a script that fails midway leaves the caller's object as it was.
    out = std::move(script);
    return true;
}

// --- the device ---

struct VirtualPad::Live {
    VirtualPadScript script;
    // The first step not yet played. Played steps stay in the list, so lines appended later do not
    // disturb this index.
    size_t next = 0;
    std::shared_ptr<StdinLines> input;  // null for a file
    int deviceIndex = -1;
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
    double origin = -1;  // when the script's clock started
};

std::unique_ptr<VirtualPad> VirtualPad::Open(const std::string& source, std::string& error) {
    auto live = std::make_unique<Live>();
    if (source == "-") {
        live->input = std::make_shared<StdinLines>();
        // The thread holds its own shared_ptr, so the queue outlives the pad if the pad is
        // destroyed while a read is still blocking.
        std::thread([lines = live->input] {
            for (std::string line; std::getline(std::cin, line);) {
                // Locked after getline has returned, so a blocked read never holds up Update.
                std::lock_guard lock(lines->mutex);
                lines->lines.push_back(std::move(line));
            }
            std::lock_guard lock(lines->mutex);
            lines->closed = true;
        }).detach();
    } else if (!ReadScript(source, live->script, error)) {
        return nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
        error = "SDL's joystick subsystem is not running";
        return nullptr;
    }
    // The standard controller's buttons and axes in SDL's own order, so SDL maps it as one.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    // One bit for each control: 15 buttons give 0x7FFF and 6 axes give 0x3F.
    desc.button_mask = (1u << desc.nbuttons) - 1;
    desc.axis_mask = (1u << desc.naxes) - 1;
    desc.name = "Exposure virtual pad";
    live->deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (live->deviceIndex < 0) {
        error = std::string("SDL could not attach a virtual joystick: ") + SDL_GetError();
        return nullptr;
    }
    // Kept because a device index can change when other devices connect or leave, while the
    // instance id stays with this one.
    live->id = SDL_JoystickGetDeviceInstanceID(live->deviceIndex);
    live->joystick = SDL_JoystickOpen(live->deviceIndex);
    if (!live->joystick) {
        // The error text is copied before the detach, since another SDL call may replace it.
        error = std::string("SDL could not open its virtual joystick: ") + SDL_GetError();
        SDL_JoystickDetachVirtual(live->deviceIndex);
        return nullptr;
    }
    // Triggers rest at the bottom of their travel.
    SDL_JoystickSetVirtualAxis(live->joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    SDL_JoystickSetVirtualAxis(live->joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    Log::Info("Input: a virtual gamepad plays {}", source == "-" ? "standard input" : "'" + source + "'");
    return std::unique_ptr<VirtualPad>(new VirtualPad(std::move(live)));
}

VirtualPad::VirtualPad(std::unique_ptr<Live> live) : _live(std::move(live)) {}

VirtualPad::~VirtualPad() {
    if (_live->joystick) SDL_JoystickClose(_live->joystick);
    // The index may have moved as other devices came and went; the instance id has not.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == _live->id) {
            // Detaching changes the device list being walked, so the loop must end here.
            SDL_JoystickDetachVirtual(i);
            break;
        }
}

bool VirtualPad::Update(double now) {
    Live& l = *_live;
    // The script starts once the game opened the pad as a controller: SDL reports no button of
    // a controller nobody has opened.
    if (l.origin < 0) {
        // Until then the queued input lines stay where they are, and the clock has not begun.
        // `now` must not be negative, as a negative origin means "not started".
        if (!SDL_GameControllerFromInstanceID(l.id)) return false;
        l.origin = now;
    }
    now -= l.origin;
    if (l.input) {
        std::deque<std::string> lines;
        {
            // The swap keeps the lock short; parsing and logging happen without it.
            std::lock_guard lock(l.input->mutex);
            lines.swap(l.input->lines);
        }
        for (const std::string& line : lines) {
            std::string error;
            if (!l.script.AddLine(line, now, error)) Log::Warning("Input: virtual pad: '{}' is skipped: {}", line, error);
        }
    }
    bool quit = false;
    std::vector<int> changed;  // buttons
    // The loop stops at the first step that is not due, which is right only because the steps are
    // sorted. A quit does not end it, so other steps already due are still played.
    for (; l.next < l.script.steps.size() && l.script.steps[l.next].at <= now; ++l.next) {
        const VirtualPadScript::Step& s = l.script.steps[l.next];
        if (s.kind == Kind::Quit) {
            quit = true;
            continue;
        }
        if (s.kind == Kind::Button) {
            // A press and its release in one call would cancel out before SDL looked; an axis
            // only ever shows where it ended.
            if (std::find(changed.begin(), changed.end(), s.index) != changed.end()) break;
            // Leaving the loop for a repeated button skips ++next, so that step and those behind
            // it wait for the next call. If a late frame finds both halves of a 0.1 s press due,
            // it sends the press now and the release one call later.
            changed.push_back(s.index);
            SDL_JoystickSetVirtualButton(l.joystick, s.index, s.value > 0 ? SDL_PRESSED : SDL_RELEASED);
            continue;
        }
        // SDL's sticks run downwards; the script's y runs up, as the game's does.
        double v = s.value;
        if (s.index == SDL_CONTROLLER_AXIS_LEFTY || s.index == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
        // Stretches a trigger's 0 to 1 over the full axis range: 0 becomes -1, 0.5 becomes 0 and 1
        // stays 1.
        if (IsTrigger(s.index)) v = v * 2 - 1;
        SDL_JoystickSetVirtualAxis(l.joystick, s.index, static_cast<Sint16>(std::clamp(v * 32767.0, -32768.0, 32767.0)));
    }
    return quit;
}

}  // namespace exposure
