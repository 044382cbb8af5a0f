#pragma once
// A gamepad for machines without one (`--virtual-pad SCRIPT`): an SDL virtual joystick with
// the standard controller layout, so SDL reports it as a game controller and the game reads it
// exactly as a plugged-in pad (its events, the device hints, the menus' focus). Its buttons and
// sticks follow a script, one command a line:
//
//   # a comment
//   wait 0.5              seconds of real time before the next line
//   press ButtonSouth     down, 0.1 s, up (a second number holds it longer: press Start 1)
//   down DpadUp           held until
//   up DpadUp
//   axis LeftY -1         a stick axis from -1 to 1 with y up, a trigger (LeftTrigger,
//                         RightTrigger) from 0 to 1
//   quit                  asks the game to quit
//
// Buttons are the bindings' gamepad names (ButtonSouth, ButtonEast, ButtonWest, ButtonNorth,
// LeftShoulder, RightShoulder, LeftStickPress, RightStickPress, Start, Select, DpadUp,
// DpadDown, DpadLeft, DpadRight); axes LeftX, LeftY, RightX, RightY, LeftTrigger,
// RightTrigger. A file is read whole before the run; "-" reads standard input as lines
// arrive, each timed from when it came (a pipe or a terminal drives the pad live).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace exposure {

struct VirtualPadScript {
    struct Step {
        enum class Kind { Button, Axis, Quit };
        double at = 0;  // seconds after the script started
        Kind kind = Kind::Quit;
        int index = 0;    // SDL's controller button or axis
        float value = 0;  // a button 0 or 1; an axis as the script wrote it
    };
    std::vector<Step> steps;
    double end = 0;  // when the next line starts

    // Appends one line, starting at `end` or at `now`, whichever is later. False with the
    // reason for a line that does not parse (nothing is appended then).
    bool AddLine(std::string_view line, double now, std::string& error);
    // A whole script; false with "label:line: reason".
    static bool Parse(std::string_view text, const std::string& label, VirtualPadScript& out, std::string& error);
};

class VirtualPad {
public:
    // Reads the script (a file, or "-" for standard input) and attaches the device. Needs SDL's
    // joystick subsystem; false with the reason.
    static std::unique_ptr<VirtualPad> Open(const std::string& source, std::string& error);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Moves the device to the script at `now` (seconds). The script's time starts at the first
    // call after the game opened the pad as a game controller. Each button changes at most
    // once a call, so SDL reports every press and release (later steps wait for the next call);
    // an axis takes the last value due.
    // True once a quit step was reached.
    bool Update(double now);

private:
    struct Live;
    explicit VirtualPad(std::unique_ptr<Live> live);
    std::unique_ptr<Live> _live;
};

}  // namespace exposure
