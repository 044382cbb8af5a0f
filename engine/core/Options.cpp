/*
 * Keeps a table of known command-line options, checks arguments against it and hands out the
 * values. Register fills the table and must run before Parse, which looks up each name, validates
 * its value through the OptionSpec and stores it as text. The typed getters parse that text again
 * on each call. Errors travel as strings: in Validate and the file check an empty string means the
 * value is accepted.
 */
#include "Options.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

namespace exposure {

namespace {
// Created on first use, so options can be registered during static initialisation whatever the
// order of the source files.
std::map<std::string, OptionSpec>& Table() {
    static std::map<std::string, OptionSpec> t;
    return t;
}

std::string Join(const std::vector<std::string>& items) {
    std::string list;
    for (const auto& c : items) list += (list.empty() ? "" : "|") + c;
    return list;
}

std::string Shown(double v) { return fmt::format("{}", v); }
}  // namespace

namespace {
// A number option of either kind: the fields the two makers share.
OptionSpec Ranged(std::string name, std::string valueName, std::string help, OptionType type, double min, double max) {
    OptionSpec s;
    s.name = std::move(name);
    s.valueName = std::move(valueName);
    s.help = std::move(help);
    s.type = type;
    s.min = min;
    s.max = max;
    return s;
}
}  // namespace

OptionSpec OptionSpec::Integer(std::string name, std::string valueName, std::string help, double min, double max) {
    return Ranged(std::move(name), std::move(valueName), std::move(help), OptionType::Integer, min, max);
}

OptionSpec OptionSpec::Number(std::string name, std::string valueName, std::string help, double min, double max,
                              bool minExclusive) {
    OptionSpec s = Ranged(std::move(name), std::move(valueName), std::move(help), OptionType::Number, min, max);
    s.minExclusive = minExclusive;
    return s;
}

// Supplies the wording for both error messages and the usage text. A describe callback wins over
// choices, and choices over the numeric bounds; plain text has no range and gives an empty string.
std::string OptionSpec::Range() const {
    if (describe) return describe();
    if (!choices.empty()) return "one of " + Join(choices);
    // An infinite max means there is no upper bound to print.
    const bool open = std::isinf(max);
    switch (type) {
        case OptionType::Text:
            return "";
        case OptionType::Integer:
            return open ? "a whole number of at least " + Shown(min)
                        : "a whole number from " + Shown(min) + " to " + Shown(max);
        case OptionType::Number:
            if (minExclusive)
                return "a number greater than " + Shown(min) + (open ? "" : " and at most " + Shown(max));
            return open ? "a finite number of at least " + Shown(min) : "a number from " + Shown(min) + " to " + Shown(max);
    }
    return "";
}

// Tests in order: choices or the numeric range, then accepts, then check. A failure in the first
// two is reported with Range(), while check supplies its own ending for the message.
std::string OptionSpec::Validate(const std::string& value) const {
    bool ok = true;
    if (!choices.empty()) {
        ok = std::find(choices.begin(), choices.end(), value) != choices.end();
    } else if (type == OptionType::Integer) {
        long long n = 0;
        // The bounds are doubles, so n is compared as one; that is exact up to 2^53.
        ok = Options::ParseInteger(value, n) && static_cast<double>(n) >= min && static_cast<double>(n) <= max;
    } else if (type == OptionType::Number) {
        double n = 0;
        ok = Options::ParseNumber(value, n) && (minExclusive ? n > min : n >= min) && n <= max;
    }
    // Runs only on values that passed so far, so it can narrow the range but not widen it.
    if (ok && accepts) ok = accepts(value);
    if (!ok) return "option '--" + name + "' must be " + Range() + ", not '" + value + "'";
    if (check) {
        std::string why = check(value);
        if (!why.empty()) return "option '--" + name + "' " + why;
    }
    return "";
}

bool Options::ParseInteger(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole text must be consumed: "12x" fails although out already holds 12. A leading space
    // or '+' and an overflowing number fail too, so out counts only when the result is true.
    return ec == std::errc() && ptr == end && !text.empty();
}

bool Options::ParseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // "nan" and "inf" parse, but no option means them.
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out);
}

// Looks at folders without creating or opening the file. The returned text completes the sentence
// "option '--name' ..." begun in Validate.
std::string Options::CheckFileToWrite(const std::string& value) {
    auto isFolder = [](const std::filesystem::path& p) {
        std::error_code ec;
        // The error_code form makes a path that cannot be examined count as no folder instead of
        // throwing.
        return std::filesystem::is_directory(p, ec);
    };
    if (value.empty()) return "needs a file name";
    std::filesystem::path file(value);
    if (isFolder(file)) return "names the folder '" + value + "'; it needs a file name";
    std::filesystem::path folder = file.parent_path();
    // A bare name such as "out.txt" has an empty parent and is accepted as it is; "logs/out.txt"
    // needs logs to exist.
    if (!folder.empty() && !isFolder(folder)) return "names a file in '" + folder.string() + "', which is not a folder";
    return "";
}

// A second spec with the same name replaces the first. The constant true lets a call serve as the
// initialiser of a static variable.
bool Options::Register(OptionSpec spec) {
    std::string key = spec.name;
    Table()[key] = std::move(spec);
    return true;
}

const std::map<std::string, OptionSpec>& Options::Known() { return Table(); }

// Stops at the first error, leaving in out the options stored before it. argv[0] is skipped as the
// program name.
bool Options::Parse(int argc, const char* const* argv, Options& out, std::string& error) {
    const auto& known = Table();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
        std::string name = arg.substr(2), value;
        bool inlineValue = false;
        // Splits at the first '=', so "--a=b=c" gives a the value "b=c". "--a=" is an explicit
        // empty value and does not take the next argument.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        auto it = known.find(name);
        if (it == known.end()) {
            error = "unknown option '--" + name + "'";
            return false;
        }
        const OptionSpec& spec = it->second;
        if (spec.valueName.empty()) {
            if (inlineValue) {
                error = "option '--" + name + "' takes no value";
                return false;
            }
            // A flag is stored as "1", so GetInteger reads it as 1.
            value = "1";
        } else {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    std::string range = spec.Range();
                    error = "option '--" + name + "' needs a value (" + (range.empty() ? spec.valueName : range) + ")";
                    return false;
                }
                // The next argument is taken whatever it starts with, which lets "--name -5" pass
                // a negative number. Advancing i keeps it from being read as an option.
                value = argv[++i];
            }
            if (std::string why = spec.Validate(value); !why.empty()) {
                error = why;
                return false;
            }
        }
        // When an option is repeated, the last value wins.
        out._values[name] = value;
    }
    return true;
}

std::string Options::Usage(const std::string& program) {
    std::ostringstream s;
    s << "usage: " << program << " [options]\n";
    for (const auto& [name, spec] : Table()) {
        std::string left = "  --" + name + (spec.valueName.empty() ? "" : " " + spec.valueName);
        s << left;
        // Help starts at column 28: a left part of 10 characters gets 18 spaces. Longer ones push
        // their help right, two spaces on.
        if (left.size() < 28) s << std::string(28 - left.size(), ' ');
        else s << "  ";
        s << spec.help;
        if (std::string range = spec.Range(); !range.empty()) s << " (" << range << ")";
        s << "\n";
    }
    return s.str();
}

// An absent option gives nullopt, which differs from one given an empty value.
std::optional<std::string> Options::Get(const std::string& name) const {
    auto it = _values.find(name);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

std::string Options::GetOr(const std::string& name, const std::string& fallback) const {
    auto v = Get(name);
    return v ? *v : fallback;
}

// The fallback also covers a stored value that is not a whole number, such as "3.5"; no error is
// reported.
long long Options::GetInteger(const std::string& name, long long fallback) const {
    long long n = 0;
    auto v = Get(name);
    return v && ParseInteger(*v, n) ? n : fallback;
}

double Options::GetNumber(const std::string& name, double fallback) const {
    double n = 0;
    auto v = Get(name);
    return v && ParseNumber(*v, n) ? n : fallback;
}

}  // namespace exposure
