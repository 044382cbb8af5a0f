#pragma once
// Command-line options of the programs. Each engine module registers the options it reads
// (static registration in its own source file), so the runner knows every option without
// the modules touching the runner.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace exposure {

struct OptionSpec {
    std::string name;        // without the leading dashes: "data-dir"
    std::string valueName;   // empty for a flag: "DIR"
    std::string help;
    std::vector<std::string> choices;  // allowed values, empty for any
};

class Options {
public:
    static bool Register(OptionSpec spec);
    static const std::map<std::string, OptionSpec>& Known();

    // Parses "--name value" / "--name=value" / "--flag". Returns false and sets error for an
    // unknown option, a missing value or a value outside the choices.
    static bool Parse(int argc, const char* const* argv, Options& out, std::string& error);
    static std::string Usage(const std::string& program);

    bool Has(const std::string& name) const { return _values.count(name) > 0; }
    std::optional<std::string> Get(const std::string& name) const;
    std::string GetOr(const std::string& name, const std::string& fallback) const;
    void Set(const std::string& name, std::string value) { _values[name] = std::move(value); }
    void Erase(const std::string& name) { _values.erase(name); }
    const std::map<std::string, std::string>& values() const { return _values; }

private:
    std::map<std::string, std::string> _values;
};

}  // namespace exposure
