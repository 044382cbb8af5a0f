#include "PrefsStore.h"

#include "Base64.h"
#include "NrbfFormat.h"
#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"

using namespace exposure;

// Each stored type knows its record shape; the reader only fills in a shape it already
// holds, so nothing named by the stored text is ever created.
namespace {

NrbfClass ToRecord(const SettingValue& v) {
    return NrbfClass{"SettingValue",
                     {{"MouseSensitivity", NrbfMemberKind::Single, v.MouseSensitivity},
                      {"BGMVoulme", NrbfMemberKind::Single, v.BGMVoulme},
                      {"Volume", NrbfMemberKind::Single, v.Volume},
                      {"CurrentDiff", NrbfMemberKind::Int32, 0, v.CurrentDiff},
                      {"ClearTime", NrbfMemberKind::SingleArray, 0, 0, false, {v.ClearTime.begin(), v.ClearTime.end()}},
                      {"IntroClear", NrbfMemberKind::Boolean, 0, 0, v.IntroClear}}};
}

NrbfClass ToRecord(const GraphicSetValue& v) {
    return NrbfClass{"GraphicSetValue",
                     {{"VSync", NrbfMemberKind::Int32, 0, v.VSync},
                      {"AntiAliasing", NrbfMemberKind::Int32, 0, v.AntiAliasing},
                      {"Brightness", NrbfMemberKind::Single, v.Brightness},
                      {"Quality", NrbfMemberKind::Int32, 0, v.Quality},
                      {"FPS", NrbfMemberKind::Int32, 0, v.FPS}}};
}

bool FromRecord(const NrbfClass& r, SettingValue& v, std::string& error) {
    const auto& m = r.members;
    // An array of another length is not a record we wrote: refuse it rather than guess.
    if (m[4].singles.size() != v.ClearTime.size()) {
        error = "ClearTime holds " + std::to_string(m[4].singles.size()) + " values, expected 3";
        return false;
    }
    v.MouseSensitivity = m[0].single;
    v.BGMVoulme = m[1].single;
    v.Volume = m[2].single;
    v.CurrentDiff = m[3].int32;
    for (size_t i = 0; i < v.ClearTime.size(); ++i) v.ClearTime[i] = m[4].singles[i];
    v.IntroClear = m[5].boolean;
    return true;
}

bool FromRecord(const NrbfClass& r, GraphicSetValue& v, std::string&) {
    const auto& m = r.members;
    v.VSync = m[0].int32;
    v.AntiAliasing = m[1].int32;
    v.Brightness = m[2].single;
    v.Quality = m[3].int32;
    v.FPS = m[4].int32;
    return true;
}

template <typename T>
std::vector<uint8_t> Serialize(const T& data) {
    if constexpr (std::is_same_v<T, int32_t>) {
        return NrbfFormat::WriteInt32(data);
    } else if constexpr (std::is_same_v<T, float>) {
        return NrbfFormat::WriteSingle(data);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return NrbfFormat::WriteString(data);
    } else {
        return NrbfFormat::WriteClass(ToRecord(data));
    }
}

template <typename T>
bool Deserialize(const std::vector<uint8_t>& bytes, T& out, std::string& error) {
    if constexpr (std::is_same_v<T, int32_t>) {
        auto v = NrbfFormat::ReadInt32(bytes, error);
        if (v) out = *v;
        return v.has_value();
    } else if constexpr (std::is_same_v<T, float>) {
        auto v = NrbfFormat::ReadSingle(bytes, error);
        if (v) out = *v;
        return v.has_value();
    } else if constexpr (std::is_same_v<T, std::string>) {
        auto v = NrbfFormat::ReadString(bytes, error);
        if (v) out = std::move(*v);
        return v.has_value();
    } else {
        NrbfClass shape = ToRecord(T{});
        if (!NrbfFormat::ReadClass(bytes, shape, error)) return false;
        T read{};
        if (!FromRecord(shape, read, error)) return false;
        out = read;
        return true;
    }
}

// Reads `name` into `out`. False when the key is absent, or (logged) when its text is
// damaged; `out` is left alone then.
template <typename T>
bool TryFileLoad(const std::string& name, T& out) {
    auto& store = PersistentStore::Get();
    if (!store.HasKey(name)) return false;
    std::string text = store.GetString(name);
    auto bytes = Base64::Decode(text);
    std::string error;
    if (!bytes) {
        error = "the text is not Base64";
    } else if (Deserialize(*bytes, out, error)) {
        return true;
    }
    // The damaged text stays in the store (it is only replaced by the next save), so
    // nothing the user had is thrown away by reading it.
    Log::Error("저장된 설정 '{}'을(를) 읽을 수 없어 기본값을 사용합니다: {}", name, error);
    return false;
}

}  // namespace

template <typename T>
T PrefsStore::Load(const std::string& name, const T& defaultValue) {
    if (!HasKey(name)) Save(name, defaultValue);
    T value = defaultValue;
    TryFileLoad(name, value);
    return value;
}

template <typename T>
void PrefsStore::Save(const std::string& name, const T& data) {
    FileSave(name, data);
}

template <typename T>
void PrefsStore::FileSave(const std::string& name, const T& data) {
    auto& store = PersistentStore::Get();
    store.SetString(name, Base64::Encode(Serialize(data)));
    store.Save();
}

template <typename T>
T PrefsStore::FileLoad(const std::string& name) {
    T value{};
    TryFileLoad(name, value);
    return value;
}

bool PrefsStore::RegisterKey(const std::string& key) { return HasKey(key); }
bool PrefsStore::HasKey(const std::string& key) { return PersistentStore::Get().HasKey(key); }
void PrefsStore::DeleteKey(const std::string& key) { PersistentStore::Get().DeleteKey(key); }
void PrefsStore::DeleteAll() { PersistentStore::Get().DeleteAll(); }
void PrefsStore::Save() { PersistentStore::Get().Save(); }

void PrefsStore::SetInt(const std::string& key, int32_t value) { Save(key, value); }
int32_t PrefsStore::GetInt(const std::string& key, int32_t defaultValue) { return Load(key, defaultValue); }
void PrefsStore::SetFloat(const std::string& key, float value) { Save(key, value); }
float PrefsStore::GetFloat(const std::string& key, float defaultValue) { return Load(key, defaultValue); }
void PrefsStore::SetString(const std::string& key, const std::string& value) { Save(key, value); }
std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
    return Load(key, defaultValue);
}

#define EXPOSURE_PREFS_TYPE(T)                                            \
    template T PrefsStore::Load<T>(const std::string&, const T&);        \
    template void PrefsStore::Save<T>(const std::string&, const T&);     \
    template void PrefsStore::FileSave<T>(const std::string&, const T&); \
    template T PrefsStore::FileLoad<T>(const std::string&);
EXPOSURE_PREFS_TYPE(SettingValue)
EXPOSURE_PREFS_TYPE(GraphicSetValue)
EXPOSURE_PREFS_TYPE(int32_t)
EXPOSURE_PREFS_TYPE(float)
EXPOSURE_PREFS_TYPE(std::string)
#undef EXPOSURE_PREFS_TYPE
