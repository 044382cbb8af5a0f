#include "JsonReader.h"

#include <nlohmann/json.hpp>

#include <istream>
#include <iterator>

namespace exposure {

using json = nlohmann::json;

namespace {

struct Position {
    int line = 1, column = 1;
};

Position PositionAt(std::string_view text, size_t offset) {
    Position p;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

// "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." -> the
// reason alone (the position is ours, counted the same way for every kind of fault).
std::string Reason(const std::string& what) {
    if (auto p = what.find("parse error at line "); p != std::string::npos) {
        if (auto colon = what.find(": ", p); colon != std::string::npos) return what.substr(colon + 2);
    }
    if (auto p = what.find("] "); p != std::string::npos) return what.substr(p + 2);
    return what;
}

// Calls `stop(i)` for each byte outside string literals; the first offset it accepts, or npos.
template <typename Stop>
size_t ScanOutsideStrings(std::string_view text, Stop stop) {
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (stop(i)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Where the token of "number overflow parsing '1e99999'" first stands outside a string.
size_t FindNumberToken(std::string_view text, std::string_view token) {
    return ScanOutsideStrings(text, [&](size_t i) { return text.substr(i, token.size()) == token; });
}

struct TooDeep {};

JsonError ErrorAt(std::string_view text, const std::string& label, std::string reason, size_t offset) {
    Position p = PositionAt(text, offset);
    return JsonError(label, std::move(reason), offset, p.line, p.column);
}

}  // namespace

JsonError::JsonError(std::string label, std::string reason, size_t offset, int line, int column)
    : std::runtime_error(
          line <= 0 ? (label.empty() ? reason : label + ": " + reason)
          : label.empty()
              ? "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason
              : label + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason),
      _label(std::move(label)),
      _reason(std::move(reason)),
      _offset(offset),
      _line(line),
      _column(column) {}

size_t JsonReader::FindTooDeep(std::string_view text, int maxDepth) {
    int depth = 0;
    return ScanOutsideStrings(text, [&](size_t i) {
        char c = text[i];
        if (c == '[' || c == '{') return ++depth > maxDepth;
        if ((c == ']' || c == '}') && depth > 0) --depth;
        return false;
    });
}

json JsonReader::Parse(std::string_view text, const std::string& label) {
    // The scan is cheap and usually finds nothing; only then does the slower parse with a
    // callback run, so that a syntax error earlier in the file is still the one reported.
    const size_t tooDeep = FindTooDeep(text);
    try {
        if (tooDeep == std::string_view::npos) return json::parse(text.begin(), text.end());
        json::parser_callback_t refuse = [](int depth, json::parse_event_t event, json&) {
            if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
                depth >= kMaxDepth)
                throw TooDeep{};
            return true;
        };
        json unused = json::parse(text.begin(), text.end(), refuse);
        (void)unused;
    } catch (const TooDeep&) {
    } catch (const json::parse_error& e) {
        throw ErrorAt(text, label, Reason(e.what()), e.byte > 0 ? e.byte - 1 : 0);
    } catch (const json::out_of_range& e) {  // valid syntax the library cannot hold: a number too large
        std::string reason = Reason(e.what());
        auto open = reason.find('\''), close = reason.rfind('\'');
        size_t at = open != std::string::npos && close > open
                        ? FindNumberToken(text, std::string_view(reason).substr(open + 1, close - open - 1))
                        : std::string_view::npos;
        if (at == std::string_view::npos) throw JsonError(label, reason, 0, 0, 0);
        throw ErrorAt(text, label, reason, at);
    } catch (const json::exception& e) {
        throw JsonError(label, Reason(e.what()), 0, 0, 0);
    }
    throw ErrorAt(text, label, "nested deeper than " + std::to_string(kMaxDepth) + " levels", tooDeep);
}

json JsonReader::Parse(std::istream& in, const std::string& label) {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Parse(text, label);
}

bool JsonReader::TryParse(std::string_view text, const std::string& label, json& out, std::string& error) {
    try {
        out = Parse(text, label);
        return true;
    } catch (const JsonError& e) {
        error = e.what();
        return false;
    }
}

}  // namespace exposure
