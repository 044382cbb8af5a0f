#include "KeyValueStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/scene/World.h"

namespace exposure {

namespace fs = std::filesystem;

KeyValueStore::KeyValueStore(fs::path file) : _file(std::move(file)) { Load(); }

namespace {

// The store holds a few small records; a file far past that is not one of ours, and reading
// it whole could take all the memory there is.
constexpr off_t kMaxStoreBytes = 16 << 20;

// The whole of a regular file, or false with the reason. Anything else (a folder, a FIFO, a
// device) is refused before a byte is read: opening a FIFO would wait for a writer and a
// device may never end. The check is on the opened descriptor, so the path cannot be
// swapped for something else between the check and the read.
bool ReadRegularFile(const fs::path& file, std::string& out, std::string& reason) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        ::close(fd);
        return false;
    }
    if (st.st_size > kMaxStoreBytes) {
        reason = std::to_string(st.st_size) + " bytes, past the store's limit of " + std::to_string(kMaxStoreBytes);
        ::close(fd);
        return false;
    }
    out.clear();
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > static_cast<size_t>(kMaxStoreBytes)) {  // grew while being read
            reason = "it grew past the store's limit of " + std::to_string(kMaxStoreBytes) + " bytes while being read";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

void KeyValueStore::Load() {
    std::error_code ec;
    auto status = fs::status(_file, ec);
    if (status.type() == fs::file_type::not_found) return;
    std::string text;
    std::string reason = ec ? ec.message() : std::string();
    if (!ec && ReadRegularFile(_file, text, reason)) reason.clear();
    if (!reason.empty()) {
        // Whatever is there may be the user's settings: this run must not write over it.
        _unreadable = reason;
        Log::Error("store: cannot read {} ({}); starting empty, and this run will leave it as it is",
                   _file.string(), reason);
        return;
    }
    std::string error;
    if (StoreFile::Decode(text, _values, error)) return;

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
