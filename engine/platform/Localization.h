#pragma once
// The localization service: string tables, the ordered locale list (0 English, 1 Japanese,
// 2 Korean), the selected locale, an initialization operation, lookups with fallback, and
// text bindings that refresh when the locale changes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "StringTables.h"
#include "engine/core/Action.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

class LocalizedText;
template <typename T>
class TypeBuilder;

// Exists once the service has started; done when the tables are loaded (on the first frame
// after the service was first used, or at the first lookup, whichever comes first).
// Sequences wait for it with co_await WaitUntil([op] { return op->isDone(); }).
class LocalizationInitOperation {
public:
    bool isDone() const { return _done; }
    float progress() const { return _done ? 1.0f : 0.0f; }
    Action<> completed;

private:
    friend class Localization;
    bool _done = false;
};

class Localization : public Subsystem {
public:
    explicit Localization(World& world);
    ~Localization() override;
    static Localization& Get();  // the current world's service

    const std::vector<Locale>& availableLocales() const { return _tables.locales(); }
    int selectedLocaleIndex() const { return _selected; }
    const Locale& selectedLocale() const { return _tables.locales()[static_cast<size_t>(_selected)]; }
    // Selects a locale and refreshes every text binding; an index outside the list is ignored
    // with a warning.
    void SetSelectedLocale(int index);
    // The locale index for the system language (Japanese 1, Korean 2, anything else 0).
    int SystemLocaleIndex() const;

    bool hasInitializationOperation() const { return static_cast<bool>(_init); }
    const std::shared_ptr<LocalizationInitOperation>& initializationOperation() const { return _init; }

    // The entry of (table, key) in the selected locale (English as fallback), or nullptr.
    const StringTableEntry* GetTableEntry(std::string_view table, std::string_view key);
    // The text in the selected locale, else English, else "[table/key]".
    const std::string& GetLocalizedString(std::string_view table, std::string_view key);

    // Raised with the new index after the selected locale changed.
    Action<int> selectedLocaleChanged;

    // Tests and tools: replace the tables with those of another folder.
    std::vector<std::string> ReloadTables(const std::filesystem::path& folder);
    StringTables& tables() { return _tables; }

    void OnInput() override;  // completes the initialization on the first frame

    // Used by LocalizedText.
    void AddBinding(LocalizedText* t);
    void RemoveBinding(LocalizedText* t);

private:
    void EnsureLoaded();
    StringTables _tables;
    int _selected = 0;
    bool _loaded = false;
    std::shared_ptr<LocalizationInitOperation> _init;
    std::vector<LocalizedText*> _bindings;
};

// Shows one table entry and follows locale changes. Each refresh raises onUpdateString and
// sends "SetText" (a std::string) to the behaviours of its object, so a text component that
// registers a SetText method shows it.
class LocalizedText : public Behaviour {
public:
    static void Reflect(TypeBuilder<LocalizedText>& t);

    std::string table;
    std::string key;
    Action<const std::string&> onUpdateString;

    const std::string& text() const { return _text; }
    void SetEntry(std::string tableName, std::string entryKey);
    void RefreshString();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::string _text;
};

}  // namespace exposure
