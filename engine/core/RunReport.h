#pragma once
// The run report (`--report FILE`): one JSON object written when a run ends, for scripts and
// tests to check a run by. The runner fills the run's own keys (kRunKeys); services and game
// code add named sections, each filled by a callback when the report is built:
//
//   RunReport::Add("player", this, [this] {
//       return ReportValue::Record()
//           .Set("position", transform()->position())
//           .Set("battery", battery);
//   });
//
// A section bound to an owner (a behaviour passes `this`) is dropped once the owner is
// destroyed, so a report never calls into a gone object and a player that no longer exists
// writes no "player". A key keeps its meaning once written: a later key is a new name.
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Object.h"
#include "Vector.h"

namespace exposure {

// A JSON value built without the JSON library: null, true/false, a number, a text, a list
// or a record (keys in the order they were first set).
class ReportValue {
public:
    enum class Kind { Null, Bool, Integer, Number, Text, List, Record };

    ReportValue() = default;
    template <typename T>
        requires std::same_as<T, bool>
    ReportValue(T b) : _kind(Kind::Bool), _bool(b) {}  // NOLINT: values convert implicitly by design
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    ReportValue(T n) : _kind(Kind::Integer), _integer(static_cast<int64_t>(n)) {}  // NOLINT
    // A float is written in its shortest form (0.3f as 0.3, not 0.30000001192092896).
    ReportValue(float f);   // NOLINT
    ReportValue(double d);  // NOLINT
    ReportValue(std::string text) : _kind(Kind::Text), _text(std::move(text)) {}  // NOLINT
    ReportValue(std::string_view text) : ReportValue(std::string(text)) {}         // NOLINT
    ReportValue(const char* text) : ReportValue(std::string(text)) {}              // NOLINT
    ReportValue(Vector2 v);  // NOLINT: [x, y]
    ReportValue(Vector3 v);  // NOLINT: [x, y, z]

    static ReportValue List(std::initializer_list<ReportValue> items = {});
    // A list of texts (names in the order something happened).
    static ReportValue TextList(const std::vector<std::string>& texts);
    static ReportValue Record();

    // On a record: sets a key (an existing key keeps its place). Throws std::logic_error on
    // any other kind.
    ReportValue& Set(const std::string& key, ReportValue value);
    // On a list: appends. Throws std::logic_error on any other kind.
    ReportValue& Add(ReportValue value);

    Kind kind() const { return _kind; }
    // A record's value of `key`, or nullptr.
    const ReportValue* Find(std::string_view key) const;

    // Compact JSON with a space after each separator; non-finite numbers are null.
    std::string ToJson() const;

private:
    void Append(std::string& out) const;
    Kind _kind = Kind::Null;
    bool _bool = false;
    int64_t _integer = 0;
    double _number = 0;
    bool _isFloat = false;
    std::string _text;
    std::vector<std::string> _keys;    // a record's keys, parallel to _items
    std::vector<ReportValue> _items;   // a list's items or a record's values
};

class RunReport {
public:
    using Fill = std::function<ReportValue()>;

    // The keys of every report, filled by Build, in this order: the scene active at the end,
    // the frames run, game seconds, and the error and warning lines logged.
    static constexpr std::array<const char*, 5> kRunKeys = {"scene", "frames", "time", "errors", "warnings"};

    // Adds the section `name`, or replaces one of that name. False (and an error in the log)
    // for an empty name or one of kRunKeys.
    static bool Add(const std::string& name, Fill fill);
    static bool Add(const std::string& name, Object* owner, Fill fill);
    static void Remove(const std::string& name);
    // Every section, for a process that runs one world after another (tests).
    static void Clear();

    // Whether this run writes a report (the runner says so for `--report`). A section that
    // must watch every frame to be filled watches only when one was asked for; a section added
    // anyway is still written.
    static void SetRequested(bool requested);
    static bool Requested();

    // The whole report: the run's keys, then each section in name order. A section whose
    // callback throws is logged, and null.
    static ReportValue Build(const std::string& scene, int64_t frames);
    // Writes the report to `path` through a temporary file renamed over it, so a reader never
    // sees half a report; false with the reason.
    static bool Write(const std::string& path, const ReportValue& report, std::string& error);
};

}  // namespace exposure
