#pragma once
// The game's wrapper over the engine's persistent key-value store: records and plain values
// are kept as Base64 text of the binary object format (core/NrbfFormat.h).
// The generic members exist for SettingValue, GraphicSetValue, int32_t, float and std::string.
// A stored text that is not Base64 or not the expected record is logged as an error and read
// as the default; the text itself stays in the store until the key is saved again.
#include <cstdint>
#include <string>

#include "core/DataSet.h"

class PrefsStore {
public:
    // The record under `name`; when the key is absent `defaultValue` is stored first.
    template <typename T>
    static T Load(const std::string& name, const T& defaultValue);
    template <typename T>
    static void Save(const std::string& name, const T& data);
    // Serializes, stores and flushes.
    template <typename T>
    static void FileSave(const std::string& name, const T& data);
    // T's empty value when the key is absent; see the .cpp for damaged values.
    template <typename T>
    static T FileLoad(const std::string& name);

    static bool RegisterKey(const std::string& key);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();

    static void SetInt(const std::string& key, int32_t value);
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
};
