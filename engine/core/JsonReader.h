#pragma once
// The one way the engine and its tools turn JSON text into a document. Every file the game
// reads may be damaged, so a refusal always says where: "label:line:column: reason". Nesting
// deeper than kMaxDepth is refused before the document is built, because code that walks a
// document (dump(), the object builder) recurses once per level and would run out of stack.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace exposure {

// Bad JSON. what() is "label:line:column: reason" ("label: reason" when the library gave no
// position); with an empty label it is "line L, column C: reason", for callers that put the
// file name in front themselves.
class JsonError : public std::runtime_error {
public:
    JsonError(std::string label, std::string reason, size_t offset, int line, int column);
    const std::string& label() const { return _label; }
    const std::string& reason() const { return _reason; }
    // Byte offset, line and column (1-based) of the fault; line 0 when unknown.
    size_t offset() const { return _offset; }
    int line() const { return _line; }
    int column() const { return _column; }

private:
    std::string _label, _reason;
    size_t _offset;
    int _line, _column;
};

struct JsonReader {
    // Far more than any content file needs, far less than what overflows a thread's stack.
    static constexpr int kMaxDepth = 256;

    // Throws JsonError on bad syntax, nesting past kMaxDepth, or a number too large to hold.
    static nlohmann::json Parse(std::string_view text, const std::string& label = {});
    // Reads the whole stream first.
    static nlohmann::json Parse(std::istream& in, const std::string& label = {});
    // False with JsonError's message in `error` instead of throwing.
    static bool TryParse(std::string_view text, const std::string& label, nlohmann::json& out, std::string& error);

    // Offset of the first '[' or '{' that opens a level past `maxDepth`, or npos.
    static size_t FindTooDeep(std::string_view text, int maxDepth = kMaxDepth);
};

}  // namespace exposure
