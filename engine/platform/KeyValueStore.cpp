#include "KeyValueStore.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/scene/World.h"

namespace exposure {

namespace fs = std::filesystem;

KeyValueStore::KeyValueStore(fs::path file) : _file(std::move(file)) { Load(); }

void KeyValueStore::Load() {
    std::error_code ec;
    if (!fs::exists(_file, ec)) return;
    std::ifstream in(_file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in.good() && !in.eof()) {
        Log::Error("store: cannot read {}; starting empty and leaving the file as it is", _file.string());
        return;
    }
    std::string error;
    if (StoreFile::Decode(ss.str(), _values, error)) return;

    // Keep the damaged file beside the new one, named by the time it was found.
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    fs::path aside = _file.string() + ".damaged-" + stamp;
    for (int i = 1; fs::exists(aside, ec); ++i) aside = _file.string() + ".damaged-" + stamp + "-" + std::to_string(i);
    fs::rename(_file, aside, ec);
    if (ec) {
        Log::Error("store: {} is damaged ({}) and could not be moved aside ({}); starting empty", _file.string(),
                   error, ec.message());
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
    std::string error;
    if (!WriteFileAtomically(_file.string(), StoreFile::Encode(_values), error, _interrupt)) {
        Log::Error("store: saving {} failed: {}", _file.string(), error);
        return false;
    }
    _dirty = false;
    return true;
}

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
