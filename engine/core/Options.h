#pragma once
// Command-line options of the programs. Each engine module registers the options it reads
// (static registration in its own source file), so the runner knows every option without
// the modules touching the runner.
//
// One rule for values: Parse refuses a value that does not parse whole or lies outside the
// option's range, with a message that names the range, so a reader of a parsed option never
// has to guess at a fallback.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace exposure {

enum class OptionType {
    Text,     // any text (choices may narrow it)
    Integer,  // a whole number written in digits, within [min, max]
    Number,   // a finite decimal number within [min, max] (or (min, max] with minExclusive)
};

struct OptionSpec {
    std::string name;        // without the leading dashes: "data-dir"
    std::string valueName;   // empty for a flag: "DIR"
    std::string help;
    std::vector<std::string> choices;  // allowed values, empty for any
    OptionType type = OptionType::Text;
    double min = 0;
    double max = 0;
    bool minExclusive = false;
    // A further check on a value that passed the above: empty when fine, else what the value
    // must be ("a folder, not an empty name"). Runs at parse time.
    std::function<std::string(const std::string& value)> check;
    // For a range that min..max cannot say ("-1 (unlimited) or a whole number from 1 to 1000",
    // or an upper end known only once content is read): `accepts` narrows min..max and
    // `describe` words the result. Every message about the value and --help then give that one
    // text, so they cannot disagree.
    std::function<bool(const std::string& value)> accepts;
    std::function<std::string()> describe;

    // Shorthands for the number kinds.
    static OptionSpec Integer(std::string name, std::string valueName, std::string help, double min, double max);
    static OptionSpec Number(std::string name, std::string valueName, std::string help, double min, double max,
                             bool minExclusive = false);
    // "a whole number from 16 to 8192", "one of 0|2|4|8", ... (or describe()); empty for free text.
    std::string Range() const;
    // Empty when value is acceptable, else the message Parse reports.
    std::string Validate(const std::string& value) const;
};

class Options {
public:
    static bool Register(OptionSpec spec);
    static const std::map<std::string, OptionSpec>& Known();

    // Parses "--name value" / "--name=value" / "--flag". Returns false and sets error for an
    // unknown option, a missing value or a value the option's spec refuses.
    static bool Parse(int argc, const char* const* argv, Options& out, std::string& error);
    static std::string Usage(const std::string& program);

    // Reads a whole number or a finite number, strictly: the whole text, no spaces.
    static bool ParseInteger(const std::string& text, long long& out);
    static bool ParseNumber(const std::string& text, double& out);
    // An OptionSpec check for a file the run writes (a screenshot, a report): a file name in a
    // folder that exists, found before the run rather than after it.
    static std::string CheckFileToWrite(const std::string& value);

    bool Has(const std::string& name) const { return _values.count(name) > 0; }
    std::optional<std::string> Get(const std::string& name) const;
    std::string GetOr(const std::string& name, const std::string& fallback) const;
    // The value as a number; fallback when absent or not a number (values set in code
    // bypass Parse's checks).
    long long GetInteger(const std::string& name, long long fallback) const;
    double GetNumber(const std::string& name, double fallback) const;
    void Set(const std::string& name, std::string value) { _values[name] = std::move(value); }
    void Erase(const std::string& name) { _values.erase(name); }
    const std::map<std::string, std::string>& values() const { return _values; }

private:
    std::map<std::string, std::string> _values;
};

}  // namespace exposure
