/*
 * Serves translated text from string tables that are loaded late, at the first lookup or the first
 * OnInput, and pushes new text to enabled components when the locale changes. LocalizedText joins
 * the binding list in OnEnable and leaves it in OnDisable; in between, SetSelectedLocale calls its
 * RefreshString, which looks the text up again and passes it on. The list holds plain pointers, so
 * a component must leave it before it dies.
 */
#include "Localization.h"

#include <algorithm>
#include <any>

#include "Application.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/World.h"

namespace exposure {

Localization::Localization(World& world) : Subsystem(world), _init(std::make_shared<LocalizationInitOperation>()) {
    _selected = SystemLocaleIndex();
}

Localization::~Localization() = default;

Localization& Localization::Get() { return World::Get().GetSubsystem<Localization>(); }

// A match counts only at index 1 or 2; a locale at any other index gives 0 here and is reached
// through SetSelectedLocale.
int Localization::SystemLocaleIndex() const {
    const char* code = Application::LanguageCode(Application::LanguageFromOptions(world().options().options));
    const auto& locales = _tables.locales();
    for (size_t i = 0; i < locales.size(); ++i)
        if (locales[i].code == code && (i == 1 || i == 2)) return static_cast<int>(i);
    return 0;
}

void Localization::EnsureLoaded() {
    if (_loaded) return;
    // Set before loading, so the folder is tried once even if it has errors, and a lookup made by
    // a `completed` listener does not load again.
    _loaded = true;
    for (const std::string& e : _tables.LoadFolder(Paths::Content("localization"))) Log::Error("localization: {}", e);
    if (!_init->_done) {
        _init->_done = true;
        _init->completed.Invoke();
    }
}

std::vector<std::string> Localization::ReloadTables(const std::filesystem::path& folder) {
    // Fresh tables keep the locale list, so _selected stays a valid index, but drop the old
    // entries. Setting _loaded stops EnsureLoaded from adding the content folder on top.
    _tables = StringTables(_tables.locales());
    _loaded = true;
    auto errors = _tables.LoadFolder(folder);
    for (const std::string& e : errors) Log::Error("localization: {}", e);
    _init->_done = true;
    for (LocalizedText* t : std::vector<LocalizedText*>(_bindings)) t->RefreshString();
    return errors;
}

void Localization::OnInput() { EnsureLoaded(); }

void Localization::SetSelectedLocale(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _tables.locales().size()) {
        Log::Warning("localization: there is no locale {}", index);
        return;
    }
    if (index == _selected) return;
    // Must change before the walk, because RefreshString looks its text up through it. The search
    // in the live list skips a binding that an earlier refresh removed.
    _selected = index;
    // A binding's refresh may enable or disable others; walk a copy.
    for (LocalizedText* t : std::vector<LocalizedText*>(_bindings))
        if (std::find(_bindings.begin(), _bindings.end(), t) != _bindings.end()) t->RefreshString();
    selectedLocaleChanged.Invoke(index);
}

const StringTableEntry* Localization::GetTableEntry(std::string_view table, std::string_view key) {
    EnsureLoaded();
    return _tables.GetEntry(table, key, static_cast<size_t>(_selected));
}

const std::string& Localization::GetLocalizedString(std::string_view table, std::string_view key) {
    EnsureLoaded();
    return _tables.GetString(table, key, static_cast<size_t>(_selected));
}

void Localization::AddBinding(LocalizedText* t) {
    if (std::find(_bindings.begin(), _bindings.end(), t) == _bindings.end()) _bindings.push_back(t);
}

void Localization::RemoveBinding(LocalizedText* t) {
    _bindings.erase(std::remove(_bindings.begin(), _bindings.end(), t), _bindings.end());
}

EXPOSURE_REGISTER(LocalizedText)

void LocalizedText::Reflect(TypeBuilder<LocalizedText>& t) {
    t.Field("table", &LocalizedText::table).Field("key", &LocalizedText::key);
    t.Method("RefreshString", &LocalizedText::RefreshString);
}

void LocalizedText::SetEntry(std::string tableName, std::string entryKey) {
    table = std::move(tableName);
    key = std::move(entryKey);
    // While disabled, only the names are stored; OnEnable looks the text up later.
    if (isActiveAndEnabled()) RefreshString();
}

void LocalizedText::RefreshString() {
    _text = Localization::Get().GetLocalizedString(table, key);
    onUpdateString.Invoke(_text);
    gameObject()->SendMessage("SetText", std::any(_text));
}

void LocalizedText::OnEnable() {
    Localization::Get().AddBinding(this);
    RefreshString();
}

void LocalizedText::OnDisable() {
    // Disabling can happen when the world or the service is gone; then there is no list to leave,
    // and nothing is created for it.
    if (World* w = World::Current())
        if (Localization* l = w->FindSubsystem<Localization>()) l->RemoveBinding(this);
}

}  // namespace exposure
