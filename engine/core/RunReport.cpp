/*
 * Collects a run's results into a JSON-like tree and writes it to disk. Modules register named
 * fill functions in a process-wide table; Build calls them, merges their values with the run's own
 * figures, and Write saves the resulting record. ReportValue is the tree itself, and its Append
 * walks it recursively to make the text. A fill that throws a std::exception is logged and the
 * report carries on, while using Set or Add on the wrong kind of value throws.
 */
#include "RunReport.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "Log.h"
#include "Time.h"

namespace exposure {

// --- values ---

ReportValue::ReportValue(float f) : _kind(Kind::Number), _number(f), _isFloat(true) {}
ReportValue::ReportValue(double d) : _kind(Kind::Number), _number(d) {}
ReportValue::ReportValue(Vector2 v) : ReportValue(List({v.x, v.y})) {}
ReportValue::ReportValue(Vector3 v) : ReportValue(List({v.x, v.y, v.z})) {}

ReportValue ReportValue::List(std::initializer_list<ReportValue> items) {
    ReportValue v;
    v._kind = Kind::List;
    v._items.assign(items.begin(), items.end());
    return v;
}

ReportValue ReportValue::TextList(const std::vector<std::string>& texts) {
    ReportValue v = List();
    for (const std::string& t : texts) v.Add(t);
    return v;
}

ReportValue ReportValue::Record() {
    ReportValue v;
    v._kind = Kind::Record;
    return v;
}

// _keys and _items run in parallel, so both grow together. Setting an existing key replaces its
// value but keeps its place in the output. The return value allows chained calls.
ReportValue& ReportValue::Set(const std::string& key, ReportValue value) {
    if (_kind != Kind::Record) throw std::logic_error("ReportValue::Set on a value that is not a record (key '" + key + "')");
    auto it = std::find(_keys.begin(), _keys.end(), key);
    if (it != _keys.end()) {
        _items[static_cast<size_t>(it - _keys.begin())] = std::move(value);
    } else {
        _keys.push_back(key);
        _items.push_back(std::move(value));
    }
    return *this;
}

ReportValue& ReportValue::Add(ReportValue value) {
    if (_kind != Kind::List) throw std::logic_error("ReportValue::Add on a value that is not a list");
    _items.push_back(std::move(value));
    return *this;
}

// The pointer leads into _items, so a later Set on this record may invalidate it.
const ReportValue* ReportValue::Find(std::string_view key) const {
    if (_kind != Kind::Record) return nullptr;
    auto it = std::find(_keys.begin(), _keys.end(), key);
    return it == _keys.end() ? nullptr : &_items[static_cast<size_t>(it - _keys.begin())];
}

namespace {
void AppendText(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
                else out += c;
        }
    }
    out += '"';
}
}  // namespace

void ReportValue::Append(std::string& out) const {
    switch (_kind) {
        case Kind::Null: out += "null"; break;
        case Kind::Bool: out += _bool ? "true" : "false"; break;
        case Kind::Integer: out += std::to_string(_integer); break;
        case Kind::Number:
            // JSON has no NaN or infinity, so those become null. A float is formatted as a float
            // because 0.1f widened to double would print as 0.10000000149011612 instead of 0.1.
            if (!std::isfinite(_number)) out += "null";
            else if (_isFloat) out += fmt::format("{}", static_cast<float>(_number));
            else out += fmt::format("{}", _number);
            break;
        case Kind::Text: AppendText(out, _text); break;
        case Kind::List:
        case Kind::Record: {
            const bool record = _kind == Kind::Record;
            out += record ? '{' : '[';
            for (size_t i = 0; i < _items.size(); ++i) {
                if (i) out += ", ";
                if (record) {
                    AppendText(out, _keys[i]);
                    out += ": ";
                }
                _items[i].Append(out);
            }
            out += record ? '}' : ']';
            break;
        }
    }
}

std::string ReportValue::ToJson() const {
    std::string out;
    Append(out);
    return out;
}

// --- sections ---

namespace {
// owned records that an owner was given at registration. Build needs it to tell a section whose
// owner has gone, which it drops, from one that never had an owner.
struct Section {
    Ref<Object> owner;
    bool owned = false;
    RunReport::Fill fill;
};

// Name order, so that two runs that added the same sections write the same bytes.
std::map<std::string, Section>& Sections() {
    static std::map<std::string, Section> sections;
    return sections;
}

bool Register(const std::string& name, Object* owner, RunReport::Fill fill) {
    // Build sets the sections after the run's own keys, so a section named "frames" would
    // overwrite the frame count.
    if (name.empty() || std::find_if(RunReport::kRunKeys.begin(), RunReport::kRunKeys.end(),
                                     [&](const char* k) { return name == k; }) != RunReport::kRunKeys.end()) {
        Log::Error("run report: a section may not be named '{}' (the run's own keys are scene, frames, time, errors, "
                   "warnings)",
                   name);
        return false;
    }
    // Adding a name again replaces the earlier section, its owner included.
    Sections()[name] = {Ref<Object>(owner), owner != nullptr, std::move(fill)};
    return true;
}
}  // namespace

bool RunReport::Add(const std::string& name, Fill fill) { return Register(name, nullptr, std::move(fill)); }
bool RunReport::Add(const std::string& name, Object* owner, Fill fill) { return Register(name, owner, std::move(fill)); }
void RunReport::Remove(const std::string& name) { Sections().erase(name); }
void RunReport::Clear() { Sections().clear(); }

namespace {
bool requested = false;
}
void RunReport::SetRequested(bool r) { requested = r; }
bool RunReport::Requested() { return requested; }

ReportValue RunReport::Build(const std::string& scene, int64_t frames) {
    ReportValue report = ReportValue::Record();
    report.Set("scene", scene).Set("frames", frames).Set("time", Time::time);
    // Values wait here until errors and warnings are set, which puts the run's own keys ahead of
    // the sections in the output.
    std::vector<std::pair<std::string, ReportValue>> filled;
    auto& sections = Sections();
    for (auto it = sections.begin(); it != sections.end();) {
        if (it->second.owned && !it->second.owner) {
            it = sections.erase(it);
            continue;
        }
        ReportValue v;
        try {
            // A fill must not remove its own section or call Clear, because the iterator still
            // points at that entry. If it throws, v keeps its default value and the section still
            // appears under its name.
            v = it->second.fill();
        } catch (const std::exception& e) {
            Log::Error("run report: the section '{}' could not be filled: {}", it->first, e.what());
        }
        filled.emplace_back(it->first, std::move(v));
        ++it;
    }
    // Counted last, so that a section's own complaint is in the count.
    report.Set("errors", Log::Count(LogLevel::Error)).Set("warnings", Log::Count(LogLevel::Warning));
    for (auto& [name, v] : filled) report.Set(name, std::move(v));
    return report;
}

// A regular or new file is written to a temporary file beside the target and then renamed over it,
// so a failed write leaves an earlier report untouched. On failure error is set and false
// returned.
bool RunReport::Write(const std::string& path, const ReportValue& report, std::string& error) {
    namespace fs = std::filesystem;
    const std::string text = report.ToJson() + "\n";
    // Reads errno, so cleanup that runs before it has to save and restore the value.
    auto fail = [&] {
        error = fmt::format("cannot write the report {}: {}", path, std::strerror(errno));
        return false;
    };
    // Takes ownership of f and closes it whether or not the write worked. The errno of the first
    // failure is kept, since a later fclose could overwrite it. The flush and close results count
    // because buffered data may only fail there, for example on a full disk.
    auto put = [&](std::FILE* f) {
        bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
        int saved = errno;
        bool closed = std::fclose(f) == 0;
        if (written && !closed) saved = errno;
        errno = saved;
        return written && closed;
    };
    // A device, a pipe or a link (--report /dev/stdout) is written as it is: renaming over
    // it would replace the node itself.
    fs::path target(path);
    std::error_code ec;
    // symlink_status does not follow links, so a link to a regular file also takes the direct
    // route below.
    fs::file_status st = fs::symlink_status(target, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || !put(f)) return fail();
        return true;
    }
    // The temporary file shares the target's folder because a rename can't cross file systems.
    // mkstemp replaces the six X characters in place, so temp then holds the real name.
    std::string temp = (target.parent_path() / (target.filename().string() + ".tmp-XXXXXX")).string();
    int fd = mkstemp(temp.data());
    if (fd < 0) return fail();
    // mkstemp makes the file private; a report is as readable as any file the user makes.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        int saved = errno;
        // A failed fdopen leaves the descriptor with us; after a successful one, the fclose in put
        // closes it.
        close(fd);
        std::remove(temp.c_str());
        errno = saved;
        return fail();
    }
    if (!put(f)) {
        int saved = errno;
        std::remove(temp.c_str());
        errno = saved;
        return fail();
    }
    // The file is already closed and complete here. This call reports through ec and not errno, so
    // the message is built without fail().
    fs::rename(temp, target, ec);
    if (ec) {
        std::remove(temp.c_str());
        error = fmt::format("cannot write the report {}: {}", path, ec.message());
        return false;
    }
    return true;
}

}  // namespace exposure
