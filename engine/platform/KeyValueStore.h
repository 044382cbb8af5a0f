#pragma once
// The persistent key–value store of text values, one file in the user's data folder
// ($XDG_DATA_HOME/exposure/prefs.store, ~/.local/share/exposure when unset; --data-dir or
// $EXPOSURE_DATA_DIR choose another folder).
//
// Writes are atomic (see WriteFileAtomically). A damaged file is never lost: it is renamed
// to prefs.store.damaged-<timestamp>, reported in the log, and the store starts empty. A
// path that exists but cannot be read (no permission, a folder, a FIFO, a device, a file past
// the 16 MiB a store can be) is left exactly as it is: the store starts empty in memory and
// every save of that run fails.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "StoreFile.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

class Options;

class KeyValueStore {
public:
    static constexpr const char* kFileName = "prefs.store";

    // Reads `file` now; a missing file is an empty store.
    explicit KeyValueStore(std::filesystem::path file);
    virtual ~KeyValueStore() = default;
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool HasKey(std::string_view key) const;
    // `defaultValue` when the key is absent.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Flushes to disk; false (and an error in the log) when the file could not be written,
    // in which case the old file is still whole, or when it could not be read at start-up.
    bool Save();
    // Why the file could not be read when the store was made (empty when it was read, was
    // moved aside as damaged, or did not exist). Saves are refused while this is set.
    const std::string& unreadable() const { return _unreadable; }

    const std::filesystem::path& file() const { return _file; }
    bool dirty() const { return _dirty; }
    const StoreValues& values() const { return _values; }
    // Where the last damaged file was moved (empty when none).
    const std::filesystem::path& quarantined() const { return _quarantined; }

    // Tests: abandons the next writes at a stage, as a crash would.
    void SetWriteInterrupt(std::function<bool(WriteStage)> f) { _interrupt = std::move(f); }

    // The data folder chosen by --data-dir, $EXPOSURE_DATA_DIR, $XDG_DATA_HOME or $HOME.
    static std::filesystem::path DataFolder(const Options& options);

private:
    void Load();
    std::filesystem::path _file;
    StoreValues _values;
    bool _dirty = false;
    std::filesystem::path _quarantined;
    std::string _unreadable;
    std::function<bool(WriteStage)> _interrupt;
};

// The world's store, in the data folder its options name.
class PersistentStore : public Subsystem, public KeyValueStore {
public:
    explicit PersistentStore(World& world);
    // Writes unsaved changes when the world ends (the application quits).
    ~PersistentStore() override;
    static PersistentStore& Get();  // the current world's store
};

}  // namespace exposure
