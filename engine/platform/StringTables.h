#pragma once
// String tables: one JSON file per table under content/localization/ (Main.json, Tip.json,
// Story.json), each entry keyed by its key with one text per locale code:
//
//   { "table": "Tip",
//     "entries": {
//       "EnterTheMansion": { "en": "Enter the mansion", "ja": "屋敷に入る", "ko": "저택에 들어가라" },
//       "Loading{0}":      { "en": "Loading {0}%" } } }
//
// A missing locale text falls back to English ("en"); a key missing everywhere reads as a
// visible marker "[Table/Key]". Errors name the file and line; a damaged file loads nothing
// of that table (a bad entry drops only that entry) and the game goes on.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace exposure {

struct Locale {
    std::string code;  // "en"
    std::string name;  // "English (en)", shown in the language drop-down
};

// Transparent hashing, so lookups by string_view build no string.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class StringTableEntry {
public:
    const std::string& key() const { return _key; }
    // The text for a locale index, or nullptr when that locale has none.
    const std::string* Text(size_t locale) const {
        return locale < _texts.size() && _texts[locale] ? &*_texts[locale] : nullptr;
    }

private:
    friend class StringTables;
    std::string _key;
    std::vector<std::optional<std::string>> _texts;  // by locale index
};

class StringTables {
public:
    // The ordered locale list: 0 English, 1 Japanese, 2 Korean.
    static const std::vector<Locale>& DefaultLocales();
    static constexpr size_t kFallbackLocale = 0;

    explicit StringTables(std::vector<Locale> locales = DefaultLocales());

    // Loads every *.json of `folder`; returns the errors (each "file:line: message").
    std::vector<std::string> LoadFolder(const std::filesystem::path& folder);
    // Loads one table from text; `label` names it in messages. Returns false when the file
    // was rejected as a whole; `errors` also gets the entries that were dropped.
    bool LoadTable(std::string_view text, const std::string& label, std::vector<std::string>& errors,
                   std::string tableName = {});

    const std::vector<Locale>& locales() const { return _locales; }
    bool HasTable(std::string_view table) const { return _tables.find(table) != _tables.end(); }
    // The entry if it has a text in `locale` or in the fallback locale; nullptr otherwise.
    const StringTableEntry* GetEntry(std::string_view table, std::string_view key, size_t locale) const;
    // The text in `locale`, else English, else the marker "[table/key]".
    const std::string& GetString(std::string_view table, std::string_view key, size_t locale) const;
    static std::string Marker(std::string_view table, std::string_view key);
    size_t EntryCount(std::string_view table) const;

private:
    using Table = std::unordered_map<std::string, StringTableEntry, StringHash, std::equal_to<>>;
    std::vector<Locale> _locales;
    std::unordered_map<std::string, Table, StringHash, std::equal_to<>> _tables;
    mutable std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> _markers;
};

}  // namespace exposure
