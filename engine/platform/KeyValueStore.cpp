/*
 * Keeps a small set of text values in memory, read from one file at construction and written back
 * whole by Save. Edits change only the map and raise the dirty flag, which a successful Save
 * lowers. The load also decides whether saving is allowed: once it sets _unreadable, Save refuses
 * for the life of the object. PersistentStore ties a store to a world, taking the folder from its
 * options and saving leftover edits on destruction.
 */
#include "KeyValueStore.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/scene/World.h"

namespace exposure {

namespace fs = std::filesystem;

KeyValueStore::KeyValueStore(fs::path file) : _file(std::move(file)) { Load(); }

namespace {
// The store holds a few small records; a file far past that is not one of ours, and reading
// it whole could take all the memory there is.
constexpr size_t kMaxStoreBytes = 16 << 20;
}  // namespace

void KeyValueStore::Load() {
    std::string text, reason;
    const FileRead read = ReadIfPresent(_file, kMaxStoreBytes, text, reason);
    if (read == FileRead::Missing) return;
    if (read == FileRead::Unreadable) {
        // Whatever is there may be the user's settings: this run must not write over it.
        _unreadable = reason;
        Log::Error("store: cannot read {} ({}); starting empty, and this run will leave it as it is",
                   _file.string(), reason);
        return;
    }
    std::string error;
    if (StoreFile::Decode(text, _values, error)) return;

    // The damaged file must leave its path, or the next Save would replace it. If the move fails,
    // setting _unreadable blocks Save instead.
    std::error_code ec;
    fs::path aside = MoveAside(_file, ec);
    if (ec) {
        _unreadable = error;
        Log::Error("store: {} is damaged ({}) and could not be moved aside ({}); starting empty, and this run "
                   "will leave it as it is",
                   _file.string(), error, ec.message());
        return;
    }
    _quarantined = aside;
    Log::Error("store: {} is damaged ({}); kept it as {} and started empty", _file.string(), error, aside.string());
}

bool KeyValueStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = _values.find(key);
    return it == _values.end() ? std::string(defaultValue) : it->second;
}

// Raises the dirty flag even when the value is unchanged, whereas the deletes raise it only if
// something was removed.
void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    auto it = _values.find(key);
    if (it == _values.end()) _values.emplace(std::string(key), std::string(value));
    else it->second.assign(value);
    _dirty = true;
}

void KeyValueStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    _values.erase(it);
    _dirty = true;
}

void KeyValueStore::DeleteAll() {
    if (_values.empty()) return;
    _values.clear();
    _dirty = true;
}

bool KeyValueStore::Save() {
    if (!_unreadable.empty()) {
        Log::Error("store: not saving {}: it could not be read at start-up ({}), so it is kept as it is",
                   _file.string(), _unreadable);
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(_file.string(), StoreFile::Encode(_values), error, _interrupt)) {
        Log::Error("store: saving {} failed: {}", _file.string(), error);
        return false;
    }
    // Reached only after a successful write, so a failed one leaves the edits dirty and the
    // destructor of PersistentStore tries again.
    _dirty = false;
    return true;
}

// The first non-empty source wins; an empty variable counts as unset. The option and
// EXPOSURE_DATA_DIR name the folder itself, while the others get a subfolder: HOME=/home/u gives
// /home/u/.local/share/exposure.
fs::path KeyValueStore::DataFolder(const Options& options) {
    if (auto dir = options.Get("data-dir"); dir && !dir->empty()) return *dir;
    if (const char* env = std::getenv("EXPOSURE_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "exposure";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/exposure";
    return fs::path(".") / "exposure-data";
}

PersistentStore::PersistentStore(World& world)
    : Subsystem(world), KeyValueStore(DataFolder(world.options().options) / kFileName) {}

PersistentStore::~PersistentStore() {
    if (dirty()) Save();
}

PersistentStore& PersistentStore::Get() { return World::Get().GetSubsystem<PersistentStore>(); }

}  // namespace exposure
