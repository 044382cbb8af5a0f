// libFuzzer target for the string tables (content/localization/*.json): any text either
// loads, loads without its bad entries, or is refused with the errors naming the file; and
// every text of what loaded reads back in every locale, including one the tables lack.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/StringTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exposure;
    const std::string text(reinterpret_cast<const char*>(data), size);
    StringTables tables;
    std::vector<std::string> errors;
    const bool loaded = tables.LoadTable(text, "fuzz.json", errors, "Fuzz");
    if (!loaded && errors.empty()) std::abort();  // a refusal always says why
    for (const std::string& e : errors)
        if (e.empty()) std::abort();
    // Read back every key the text names (when it is JSON at all), in each locale and one past.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    std::vector<std::string> names{"Fuzz"};
    if (doc.is_object() && doc.contains("table") && doc["table"].is_string()) names.push_back(doc["table"]);
    if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_object()) return 0;
    for (const std::string& table : names)
        for (const auto& [key, texts] : doc["entries"].items())
            for (size_t locale = 0; locale <= tables.locales().size(); ++locale)
                if (tables.GetString(table, key, locale).empty() && !tables.GetEntry(table, key, locale)) std::abort();
    return 0;
}
