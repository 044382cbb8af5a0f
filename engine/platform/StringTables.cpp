/*
 * Loads translated texts from JSON files and looks them up by table name, key and locale index.
 * LoadFolder passes the folder's .json files to LoadTable, which checks the content and stores one
 * finished table in _tables, where GetEntry and GetString look. A locale index is a position in
 * _locales, both when texts are stored and when they are read. Problems in a file are gathered as
 * "label:line: message" texts, so one bad file does not keep the others from loading.
 */
#include "StringTables.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonReader.h"

namespace exposure {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
int LineAt(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// nlohmann keeps no positions, so a message about a well-formed value finds its line by the
// first occurrence of its quoted key after `from` (keys of one object are unique).
size_t FindKey(std::string_view text, std::string_view key, size_t from) {
    // dump() adds the quotes and JSON escapes, so the search matches the key as it is normally
    // written in the file. A key spelled with different escapes is not found, and the message then
    // points at `from`.
    std::string quoted = json(std::string(key)).dump();
    size_t p = text.find(quoted, from);
    return p == std::string_view::npos ? from : p;
}
}  // namespace

const std::vector<Locale>& StringTables::DefaultLocales() {
    static const std::vector<Locale> locales{
        {"en", "English (en)"}, {"ja", "Japanese (ja)"}, {"ko", "Korean (ko)"}};
    return locales;
}

StringTables::StringTables(std::vector<Locale> locales) : _locales(std::move(locales)) {}

std::vector<std::string> StringTables::LoadFolder(const fs::path& folder) {
    std::vector<std::string> errors;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        errors.push_back(folder.string() + ": string table folder is missing");
        return errors;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the order of loading and of the messages the
    // same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        LoadTable(ss.str(), f.string(), errors, f.stem().string());
    }
    return errors;
}

bool StringTables::LoadTable(std::string_view text, const std::string& label, std::vector<std::string>& errors,
                             std::string tableName) {
    auto fail = [&](size_t offset, const std::string& what) {
        errors.push_back(label + ":" + std::to_string(LineAt(text, offset)) + ": " + what);
    };
    json doc;
    try {
        doc = JsonReader::Parse(text, label);
    } catch (const JsonError& e) {  // bad syntax, too deep, or a number too large to hold
        fail(e.offset(), "not valid JSON: " + e.reason());
        return false;
    }
    if (!doc.is_object()) {
        fail(0, "a table file holds one object with \"entries\"");
        return false;
    }
    if (auto t = doc.find("table"); t != doc.end()) {
        if (!t->is_string()) {
            fail(FindKey(text, "table", 0), "\"table\" must be text");
            return false;
        }
        // A name passed in wins and "table" may only confirm it; "table" supplies the name only
        // when the caller gave none.
        if (tableName.empty()) tableName = t->get<std::string>();
        else if (*t != tableName) {
            fail(FindKey(text, "table", 0), "\"table\" says '" + t->get<std::string>() + "' but the file is named '" +
                                                tableName + "'");
            return false;
        }
    }
    if (tableName.empty()) {
        fail(0, "the table has no name");
        return false;
    }
    auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_object()) {
        fail(entries == doc.end() ? 0 : FindKey(text, "entries", 0), "\"entries\" must be an object of keys");
        return false;
    }
    // Searching for keys from here on keeps an entry named "table" from being located at the field
    // of that name above it.
    size_t entriesAt = FindKey(text, "entries", 0);
    Table table;
    table.reserve(entries->size());
    for (const auto& [key, texts] : entries->items()) {
        size_t at = FindKey(text, key, entriesAt);
        if (!texts.is_object()) {
            fail(at, "entry '" + key + "' must map locale codes to texts");
            // A bad entry is reported and left out while the rest still load, so a true result can
            // come with new errors.
            continue;
        }
        StringTableEntry entry;
        entry._key = key;
        // One slot per locale, in _locales order; a locale the entry does not mention keeps its
        // default slot.
        entry._texts.resize(_locales.size());
        bool ok = true;
        for (const auto& [code, value] : texts.items()) {
            const std::string& wanted = code;  // (clang 14 cannot capture a structured binding)
            auto loc = std::find_if(_locales.begin(), _locales.end(), [&](const Locale& l) { return l.code == wanted; });
            if (loc == _locales.end()) {
                fail(at, "entry '" + key + "': unknown locale '" + code + "'");
                ok = false;
                break;
            }
            if (!value.is_string()) {
                fail(at, "entry '" + key + "': text for '" + code + "' must be a string");
                ok = false;
                break;
            }
            entry._texts[static_cast<size_t>(loc - _locales.begin())] = value.get<std::string>();
        }
        if (ok) table.emplace(key, std::move(entry));
    }
    // Stored only at the end, so a load that returns false leaves an earlier table of this name in
    // place. A successful one replaces it whole, without merging, and ends the life of entries and
    // texts handed out from it.
    _tables[tableName] = std::move(table);
    return true;
}

const StringTableEntry* StringTables::GetEntry(std::string_view table, std::string_view key, size_t locale) const {
    auto t = _tables.find(table);
    if (t == _tables.end()) return nullptr;
    auto e = t->second.find(key);
    if (e == t->second.end()) return nullptr;
    // An entry with neither the wanted nor the fallback text counts as missing. GetString relies
    // on this when it dereferences the fallback without a check.
    if (!e->second.Text(locale) && !e->second.Text(kFallbackLocale)) return nullptr;
    return &e->second;
}

const std::string& StringTables::GetString(std::string_view table, std::string_view key, size_t locale) const {
    if (const StringTableEntry* e = GetEntry(table, key, locale)) {
        if (const std::string* s = e->Text(locale)) return *s;
        return *e->Text(kFallbackLocale);
    }
    std::string marker = Marker(table, key);
    // The result is a reference, so the marker has to outlive this call; it is kept in _markers,
    // one per distinct marker, and a missing text therefore writes there even though the method is
    // const.
    auto it = _markers.find(marker);
    if (it == _markers.end()) it = _markers.emplace(marker, marker).first;
    return it->second;
}

std::string StringTables::Marker(std::string_view table, std::string_view key) {
    return "[" + std::string(table) + "/" + std::string(key) + "]";
}

size_t StringTables::EntryCount(std::string_view table) const {
    auto t = _tables.find(table);
    return t == _tables.end() ? 0 : t->second.size();
}

}  // namespace exposure
