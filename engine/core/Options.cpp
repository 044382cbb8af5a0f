#include "Options.h"

#include <algorithm>
#include <sstream>

namespace exposure {

namespace {
std::map<std::string, OptionSpec>& Table() {
    static std::map<std::string, OptionSpec> t;
    return t;
}
}  // namespace

bool Options::Register(OptionSpec spec) {
    std::string key = spec.name;
    Table()[key] = std::move(spec);
    return true;
}

const std::map<std::string, OptionSpec>& Options::Known() { return Table(); }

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
            value = "1";
        } else if (!inlineValue) {
            if (i + 1 >= argc) {
                error = "option '--" + name + "' needs a value (" + spec.valueName + ")";
                return false;
            }
            value = argv[++i];
        }
        if (!spec.choices.empty() &&
            std::find(spec.choices.begin(), spec.choices.end(), value) == spec.choices.end()) {
            std::string list;
            for (const auto& c : spec.choices) list += (list.empty() ? "" : "|") + c;
            error = "option '--" + name + "' must be one of " + list + ", not '" + value + "'";
            return false;
        }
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
        if (left.size() < 28) s << std::string(28 - left.size(), ' ');
        else s << "  ";
        s << spec.help;
        if (!spec.choices.empty()) {
            s << " (";
            for (size_t i = 0; i < spec.choices.size(); ++i) s << (i ? "|" : "") << spec.choices[i];
            s << ")";
        }
        s << "\n";
    }
    return s.str();
}

std::optional<std::string> Options::Get(const std::string& name) const {
    auto it = _values.find(name);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

std::string Options::GetOr(const std::string& name, const std::string& fallback) const {
    auto v = Get(name);
    return v ? *v : fallback;
}

}  // namespace exposure
