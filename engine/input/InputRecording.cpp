/*
 * Turns a run's input into lines of JSON text and back. When reading, Load hands the file's text
 * to Parse, which takes the first line that isn't blank to ReadHeader and later ones to ReadLine;
 * these helpers throw LineError on the first thing they refuse, and Parse alone catches it and
 * adds file and line. When writing, Open comes first, then the Write calls with EndFrame after
 * each frame, then Close. The Write calls and the end line all go through Put, and the first
 * failure is kept in `_error` and stops all later output.
 */
#include "InputRecording.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonReader.h"

namespace exposure {

namespace {
// The smallest frame time a run takes (as the runner's --dt): less would never move the clock.
constexpr float kMinFrameTime = 0.0001f;
}  // namespace

using json = nlohmann::json;

namespace {

// WriteAction leaves this map's name out of the line, and an entry read without "map" keeps an
// empty one, which stands for the same map.
constexpr const char* kDefaultMap = "Player";

// A refusal at one line of the file.
struct LineError {
    std::string reason;
    // Counted within the line; 0 makes Parse leave the column out of the message.
    int column = 0;  // for bad JSON
};

// Takes only JSON integers, so 3.0 is refused although its value is whole. `max` must not be
// negative, because the unsigned branch casts it to uint64_t.
bool WholeNumber(const json& j, int64_t min, int64_t max, int64_t& out) {
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        // Compared while still unsigned: a number above the int64_t range would turn negative in
        // the cast below.
        if (u > static_cast<uint64_t>(max)) return false;
        out = static_cast<int64_t>(u);
        return out >= min;
    }
    if (!j.is_number_integer()) return false;
    out = j.get<int64_t>();
    return out >= min && out <= max;
}

// A number that a float holds (the values were floats when they were written).
bool FloatNumber(const json& j, float& out) {
    if (!j.is_number()) return false;
    out = static_cast<float>(j.get<double>());
    // A double beyond float's range, such as 1e39, becomes infinity in the cast and is refused
    // here. `out` has been overwritten by then, so callers use it only after true.
    return std::isfinite(out);
}

// Returns a reference into `line`, valid only while that object lives. `what` only explains the
// key in the message.
const json& Required(const json& line, const char* key, const char* what) {
    auto it = line.find(key);
    if (it == line.end()) throw LineError{fmt::format("\"{}\" is missing ({})", key, what)};
    return *it;
}

// Keeps a quoted value to 40 characters at most: a longer one is cut to 37 plus three dots.
std::string Shown(const json& j) {
    std::string s = j.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

void ReadHeader(const json& line, InputRecording::Header& h) {
    auto format = line.is_object() ? line.find("format") : line.end();
    // The object test comes first so that a line holding an array or a plain number gets this
    // message too, and `format` is only dereferenced once it is known to be found.
    if (!line.is_object() || format == line.end() || *format != InputRecording::kFormat)
        throw LineError{fmt::format("not an input recording: the first line must be {{\"format\": \"{}\", \"version\": {}, "
                                    "\"scene\": ..., \"seed\": ..., \"platform\": ..., \"dt\": ...}}",
                                    InputRecording::kFormat, InputRecording::kVersion)};
    for (const auto& [key, value] : line.items())
        if (key != "format" && key != "version" && key != "scene" && key != "seed" && key != "platform" && key != "dt")
            throw LineError{fmt::format("unknown key \"{}\" in the first line", key)};
    int64_t n = 0;
    const json& version = Required(line, "version", "the format's version");
    if (!WholeNumber(version, 1, std::numeric_limits<int64_t>::max(), n) || n != InputRecording::kVersion)
        throw LineError{fmt::format("version {} is not one this program reads ({})", Shown(version), InputRecording::kVersion)};
    const json& scene = Required(line, "scene", "the scene the run played");
    if (!scene.is_string() || scene.get<std::string>().empty())
        throw LineError{fmt::format("\"scene\" must be a scene name, not {}", Shown(scene))};
    h.scene = scene.get<std::string>();
    const json& seed = Required(line, "seed", "the run's random seed");
    // The upper limit is the largest uint32_t, so the cast below loses nothing.
    if (!WholeNumber(seed, 0, 4294967295LL, n))
        throw LineError{fmt::format("\"seed\" must be a whole number from 0 to 4294967295, not {}", Shown(seed))};
    h.seed = static_cast<uint32_t>(n);
    const json& platform = Required(line, "platform", "desktop or phone");
    if (platform != "desktop" && platform != "phone")
        throw LineError{fmt::format("\"platform\" must be \"desktop\" or \"phone\", not {}", Shown(platform))};
    h.platform = platform.get<std::string>();
    const json& dt = Required(line, "dt", "the frame time");
    // The comparison is made in float, so a "dt" written as 0.0001 rounds to the same value as
    // kMinFrameTime and passes. The upper limit of 1 holds for the header only; "dt" lines have
    // none.
    if (!FloatNumber(dt, h.frameTime) || !(h.frameTime >= kMinFrameTime) || h.frameTime > 1.0f)
        throw LineError{fmt::format("\"dt\" must be a number from 0.0001 to 1, not {}", Shown(dt))};
}

// The JSON type alone decides the kind: true becomes a Button with (1, 0), 3 a Value with (3, 0),
// [3, -2] a Vector2. WriteAction writes these same shapes, so changing one side means changing the
// other.
void ReadValue(const json& v, InputRecording::Entry& e) {
    if (v.is_boolean()) {
        e.kind = InputActionType::Button;
        e.value = {v.get<bool>() ? 1.0f : 0.0f, 0.0f};
        return;
    }
    float x = 0, y = 0;
    if (v.is_number()) {
        if (!FloatNumber(v, x)) throw LineError{fmt::format("the value {} is too large", Shown(v))};
        e.kind = InputActionType::Value;
        e.value = {x, 0.0f};
        return;
    }
    // A pair with a wrong or too large number falls through to the general error below.
    if (v.is_array() && v.size() == 2 && FloatNumber(v[0], x) && FloatNumber(v[1], y)) {
        e.kind = InputActionType::Vector2;
        e.value = {x, y};
        return;
    }
    throw LineError{fmt::format("the value must be true or false, a number or a pair of numbers, not {}", Shown(v))};
}

// One line after the first; false when it was the end line.
void ReadLine(const json& line, int lineNo, int64_t& lastFrame, InputRecording& out) {
    if (!line.is_object()) throw LineError{fmt::format("expected an object, not {}", Shown(line))};
    // endFrame is -1 until an end line sets it, so it also tells that the end was seen. Blank
    // lines after the end never get here, as Parse skips them.
    if (out.endFrame >= 0) throw LineError{"a line after the end of the recording"};
    const bool isAction = line.contains("action"), isTime = line.contains("dt"), isEnd = line.contains("end"),
               isPointer = line.contains("pointer");
    // A recording of no frames at all ends at frame 0.
    const int64_t first = isEnd ? 0 : 1;
    int64_t frame = 0;
    const json& f = Required(line, "frame", "the frame it happened in");
    if (!WholeNumber(f, first, std::numeric_limits<int64_t>::max(), frame))
        throw LineError{fmt::format("\"frame\" must be a whole number of at least {}, not {}", first, Shown(f))};
    // Equal frames pass, since one frame may have several lines. FrameTimeAt depends on this
    // order.
    if (frame < lastFrame) throw LineError{fmt::format("frame {} comes after frame {}", frame, lastFrame)};
    lastFrame = frame;

    // The bools add up as 0 or 1, so the sum is the number of kinds the line claims to be.
    if (isAction + isTime + isEnd + isPointer != 1)
        throw LineError{"a line holds exactly one of \"action\" (with \"value\"), \"pointer\" (with \"at\"), \"dt\" or \"end\""};
    // The allowed keys depend on the kind: "value" on a "dt" line is refused. Without this check a
    // misspelt "map" would go unnoticed and the entry would count for the default map.
    for (const auto& [key, value] : line.items()) {
        bool known = key == "frame" || (isAction && (key == "action" || key == "value" || key == "map" || key == "actions")) ||
                     (isTime && key == "dt") || (isEnd && key == "end") || (isPointer && (key == "pointer" || key == "at"));
        if (!known) throw LineError{fmt::format("unknown key \"{}\"", key)};
    }
    if (isEnd) {
        // `line` is const, where operator[] requires the key to exist; the `isEnd` test guarantees
        // that, as `isTime` and `isPointer` do for their lookups below.
        if (line["end"] != true) throw LineError{fmt::format("\"end\" must be true, not {}", Shown(line["end"]))};
        out.endFrame = frame;
        return;
    }
    if (isTime) {
        float dt = 0;
        // As the runner's --dt: a frame time too small to move the clock would never end the run.
        if (!FloatNumber(line["dt"], dt) || !(dt >= kMinFrameTime))
            throw LineError{fmt::format("\"dt\" must be a number of at least 0.0001, not {}", Shown(line["dt"]))};
        out.frameTimes.push_back({frame, dt});
        return;
    }
    if (isPointer) {
        using Type = InputRecording::Pointer::Type;
        // Starts as Move, so "move" needs no assignment below, only to be let through.
        InputRecording::Pointer p{frame, lineNo, Type::Move, {}};
        const json& kind = line["pointer"];
        if (kind == "down") p.type = Type::Down;
        else if (kind == "up") p.type = Type::Up;
        else if (kind != "move") throw LineError{fmt::format("\"pointer\" must be \"move\", \"down\" or \"up\", not {}", Shown(kind))};
        const json& at = Required(line, "at", "the pointer's screen position");
        if (!at.is_array() || at.size() != 2 || !FloatNumber(at[0], p.position.x) || !FloatNumber(at[1], p.position.y))
            throw LineError{fmt::format("\"at\" must be a pair of numbers, not {}", Shown(at))};
        out.pointers.push_back(p);
        return;
    }
    InputRecording::Entry e;
    e.frame = frame;
    e.line = lineNo;
    // A missing key leaves the field empty, which means the default; a key that is present but
    // empty is an error. "action" itself is known to be present here.
    auto text = [&](const char* key, std::string& into) {
        auto it = line.find(key);
        if (it == line.end()) return;
        if (!it->is_string() || it->get<std::string>().empty())
            throw LineError{fmt::format("\"{}\" must be a name, not {}", key, Shown(*it))};
        into = it->get<std::string>();
    };
    text("action", e.action);
    text("actions", e.actions);
    text("map", e.map);
    ReadValue(Required(line, "value", "what the action was set to"), e);
    out.entries.push_back(std::move(e));
}

// For example, 1.0f / 60.0f is written as 0.01666666753590107.
std::string Number(float f) {
    // Through double's shortest form, which reads back as the same double and so the same float.
    return fmt::format("{}", static_cast<double>(f));
}

}  // namespace

// The path doubles as the label, so Parse's messages begin with it.
bool InputRecording::Load(const std::string& path, InputRecording& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("cannot read the input recording {}: {}", path, std::strerror(errno));
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        error = fmt::format("cannot read the input recording {}", path);
        return false;
    }
    return Parse(ss.str(), path, out, error);
}

bool InputRecording::Parse(std::string_view text, const std::string& label, InputRecording& out, std::string& error) {
    // Clears whatever an earlier load left. After a failure `out` holds the lines accepted before
    // the bad one, so it is complete only when true is returned.
    out = InputRecording{};
    out.path = label;
    int lineNo = 0;
    bool sawHeader = false;
    int64_t lastFrame = 0;
    size_t pos = 0;
    try {
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view raw = text.substr(pos, end - pos);
            // Steps over the newline. In "a\nb" the second line ends at 3, the text's size, so
            // `pos` becomes 4 and the loop stops; a final newline therefore adds no extra line.
            pos = end + 1;
            ++lineNo;
            // Skipped only after being counted, so line numbers in messages match the file.
            if (raw.find_first_not_of(" \t\r") == std::string_view::npos) continue;
            json line;
            try {
                line = JsonReader::Parse(raw);
            } catch (const JsonError& e) {
                // The parser sees a single line, so its own line number is dropped in favour of
                // lineNo and only the column is kept.
                throw LineError{e.reason(), e.line() > 0 ? e.column() : 0};
            }
            if (!sawHeader) {
                if (lineNo != 1) throw LineError{"not an input recording: the first line is empty"};
                ReadHeader(line, out.header);
                sawHeader = true;
            } else {
                ReadLine(line, lineNo, lastFrame, out);
            }
        }
        // Reached without a header only when the text is empty or all blank. A missing end line is
        // no error: endFrame then stays -1.
        if (!sawHeader) {
            lineNo = 1;
            throw LineError{"not an input recording: the file is empty"};
        }
    } catch (const LineError& e) {
        error = e.column > 0 ? fmt::format("{}:{}:{}: {}", label, lineNo, e.column, e.reason)
                             : fmt::format("{}:{}: {}", label, lineNo, e.reason);
        return false;
    }
    return true;
}

// With "dt" lines at frames 2 and 5, frame 1 gets the header's time, frames 2 to 4 the first
// line's and frame 5 onwards the second's. Of two lines for one frame the later wins. Each call
// scans from the start.
float InputRecording::FrameTimeAt(int64_t frame) const {
    float dt = header.frameTime;
    for (const FrameTime& t : frameTimes) {
        if (t.frame > frame) break;
        dt = t.seconds;
    }
    return dt;
}

// --- writing ---

InputRecorder::~InputRecorder() {
    // Closes without an end line, so a recorder destroyed before Close leaves a recording that
    // loads with endFrame -1.
    if (_file) std::fclose(_file);
}

bool InputRecorder::Open(const std::string& path, const InputRecording::Header& header, std::string& error) {
    _path = path;
    // Replaces an existing file. Binary mode keeps the newlines as written on every platform.
    _file = std::fopen(path.c_str(), "wb");
    if (!_file) {
        error = fmt::format("cannot write the input recording {}: {}", path, std::strerror(errno));
        return false;
    }
    // Doubled braces are literal ones to fmt. The strings go through json's dump, which adds the
    // quotes and escapes.
    Put(fmt::format(R"({{"format": "{}", "version": {}, "scene": {}, "seed": {}, "platform": {}, "dt": {}}})", InputRecording::kFormat,
                    InputRecording::kVersion, json(header.scene).dump(), header.seed, json(header.platform).dump(),
                    Number(header.frameTime)));
    // Flushing now lets a header that cannot be written fail in Open instead of during the first
    // frame.
    EndFrame();
    if (failed()) {
        error = _error;
        return false;
    }
    return true;
}

// `frame` must be at least 1 and never lower than in an earlier line. Nothing here checks that,
// but ReadLine refuses such a file.
void InputRecorder::WriteAction(int64_t frame, std::string_view actions, std::string_view map, std::string_view action,
                                InputActionType type, InputValue value) {
    std::string v;
    switch (type) {
        case InputActionType::Button: v = value.pressed ? "true" : "false"; break;
        case InputActionType::Value: v = Number(value.vector.x); break;
        case InputActionType::Vector2: v = "[" + Number(value.vector.x) + ", " + Number(value.vector.y) + "]"; break;
    }
    std::string where;
    if (!actions.empty()) where += R"(, "actions": )" + json(actions).dump();
    if (!map.empty() && map != kDefaultMap) where += R"(, "map": )" + json(map).dump();
    Put(fmt::format(R"({{"frame": {}, "action": {}{}, "value": {}}})", frame, json(action).dump(), where, v));
}

// ReadLine refuses times below 0.0001, so `seconds` must not be smaller.
void InputRecorder::WriteFrameTime(int64_t frame, float seconds) {
    Put(fmt::format(R"({{"frame": {}, "dt": {}}})", frame, Number(seconds)));
}

void InputRecorder::WritePointer(int64_t frame, InputRecording::Pointer::Type type, Vector2 position) {
    using Type = InputRecording::Pointer::Type;
    const char* kind = type == Type::Down ? "down" : type == Type::Up ? "up" : "move";
    Put(fmt::format(R"({{"frame": {}, "pointer": "{}", "at": [{}, {}]}})", frame, kind, Number(position.x), Number(position.y)));
}

void InputRecorder::Put(const std::string& line) {
    // After a failure nothing more is written, which keeps the first reason in `_error` and avoids
    // a gap in the middle of the recording.
    if (!_file || failed()) return;
    if (std::fwrite(line.data(), 1, line.size(), _file) != line.size() || std::fputc('\n', _file) == EOF)
        _error = fmt::format("cannot write the input recording {}: {}", _path, std::strerror(errno));
}

void InputRecorder::EndFrame() {
    if (!_file || failed()) return;
    // Hands the buffered lines to the operating system, so a write error that fwrite did not show
    // can surface here.
    if (std::fflush(_file) != 0) _error = fmt::format("cannot write the input recording {}: {}", _path, std::strerror(errno));
}

bool InputRecorder::Close(int64_t lastFrame, std::string& error) {
    // Never opened or already closed: repeats the outcome so far, so a second Close is harmless.
    if (!_file) {
        error = _error;
        return !failed();
    }
    Put(fmt::format(R"({{"frame": {}, "end": true}})", lastFrame));
    EndFrame();
    // fclose stands first in the condition so that the file is closed even after an earlier
    // failure, whose reason is then kept.
    if (std::fclose(_file) != 0 && !failed())
        _error = fmt::format("cannot write the input recording {}: {}", _path, std::strerror(errno));
    // Keeps the destructor from closing the file a second time.
    _file = nullptr;
    error = _error;
    return !failed();
}

}  // namespace exposure
