#include "PrefsStore.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "Base64.h"
#include "NrbfFormat.h"
#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/QualitySettings.h"

using namespace exposure;

// Each stored record has one member table: the names, kinds and fields in stored order, and
// the values each member may hold. The writer, the reader and the range checks all walk it,
// and the reader only fills in a shape it already holds, so nothing named by the stored text
// is ever created.
namespace {

using ClearTimes = std::array<float, 3>;

template <typename R>
struct StoredMember {
    const char* name;
    std::variant<float R::*, int32_t R::*, bool R::*, ClearTimes R::*> field;
    // A value read back outside the range is replaced with the default (every element of an
    // array on its own); a flag has no range. NaN fails every range.
    bool (*inRange)(double) = nullptr;
    const char* range = "";
};

template <typename R>
struct StoredRecord {
    const char* className;
    std::vector<StoredMember<R>> members;
};

// The settings screens' sliders run 0..1.
constexpr double kSliderMin = 0.0;
constexpr double kSliderMax = 1.0;
constexpr int kDifficultyCount = 3;  // easy, normal, hard
constexpr int kMaxVSyncCount = 4;    // what the renderer accepts

bool OnSlider(double v) { return v >= kSliderMin && v <= kSliderMax; }
bool IsDifficulty(double v) { return v >= 0 && v < kDifficultyCount; }
bool IsClearTime(double v) { return std::isfinite(v) && v >= 0.0; }
bool IsVSyncCount(double v) { return v >= 0 && v <= kMaxVSyncCount; }
// 16 too: the settings screen stores 2^(option + 1) for its last option.
bool IsSampleCount(double v) { return v == 0 || v == 1 || v == 2 || v == 4 || v == 8 || v == 16; }
bool IsQualityLevel(double v) { return v >= 0 && v < static_cast<double>(QualitySettings::levels().size()); }

const StoredRecord<SettingValue>& Layout(const SettingValue*) {
    static const StoredRecord<SettingValue> layout{
        "SettingValue",
        {{"MouseSensitivity", &SettingValue::MouseSensitivity, OnSlider, "0..1"},
         {"BGMVoulme", &SettingValue::BGMVoulme, OnSlider, "0..1"},
         {"Volume", &SettingValue::Volume, OnSlider, "0..1"},
         {"CurrentDiff", &SettingValue::CurrentDiff, IsDifficulty, "0..2"},
         {"ClearTime", &SettingValue::ClearTime, IsClearTime, "0 or more seconds"},
         {"IntroClear", &SettingValue::IntroClear}}};
    return layout;
}

const StoredRecord<GraphicSetValue>& Layout(const GraphicSetValue*) {
    static const StoredRecord<GraphicSetValue> layout{
        "GraphicSetValue",
        {{"VSync", &GraphicSetValue::VSync, IsVSyncCount, "0..4"},
         {"AntiAliasing", &GraphicSetValue::AntiAliasing, IsSampleCount, "0, 1, 2, 4 or 8"},
         {"Brightness", &GraphicSetValue::Brightness, OnSlider, "0..1"},
         {"Quality", &GraphicSetValue::Quality, IsQualityLevel, "a level of content/quality.json"},
         // Any frame rate: it is clamped when applied.
         {"FPS", &GraphicSetValue::FPS}}};
    return layout;
}

template <typename R>
const StoredRecord<R>& LayoutOf() {
    return Layout(static_cast<const R*>(nullptr));
}

template <typename R>
NrbfMemberKind KindOf(const StoredMember<R>& m) {
    return std::visit(
        [](auto field) {
            using M = std::remove_cvref_t<decltype(std::declval<R&>().*field)>;
            if constexpr (std::is_same_v<M, float>) return NrbfMemberKind::Single;
            else if constexpr (std::is_same_v<M, int32_t>) return NrbfMemberKind::Int32;
            else if constexpr (std::is_same_v<M, bool>) return NrbfMemberKind::Boolean;
            else return NrbfMemberKind::SingleArray;
        },
        m.field);
}

template <typename R>
NrbfClass ToRecord(const R& v) {
    const StoredRecord<R>& layout = LayoutOf<R>();
    NrbfClass record{layout.className, {}};
    for (const StoredMember<R>& m : layout.members) {
        NrbfMember& out = record.members.emplace_back(NrbfMember{m.name, KindOf(m)});
        std::visit(
            [&](auto field) {
                const auto& value = v.*field;
                using M = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<M, float>) out.single = value;
                else if constexpr (std::is_same_v<M, int32_t>) out.int32 = value;
                else if constexpr (std::is_same_v<M, bool>) out.boolean = value;
                else out.singles.assign(value.begin(), value.end());
            },
            m.field);
    }
    return record;
}

// `r` was read into the shape ToRecord gives, so its members are in table order.
template <typename R>
bool FromRecord(const NrbfClass& r, R& v, std::string& error) {
    const auto& members = LayoutOf<R>().members;
    for (size_t i = 0; i < members.size(); ++i) {
        const NrbfMember& in = r.members[i];
        bool ok = std::visit(
            [&](auto field) {
                auto& value = v.*field;
                using M = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<M, float>) {
                    value = in.single;
                } else if constexpr (std::is_same_v<M, int32_t>) {
                    value = in.int32;
                } else if constexpr (std::is_same_v<M, bool>) {
                    value = in.boolean;
                } else {
                    // An array of another length is not a record we wrote: refuse it rather than guess.
                    if (in.singles.size() != value.size()) {
                        error = std::string(in.name) + " holds " + std::to_string(in.singles.size()) +
                                " values, expected " + std::to_string(value.size());
                        return false;
                    }
                    std::copy(in.singles.begin(), in.singles.end(), value.begin());
                }
                return true;
            },
            members[i].field);
        if (!ok) return false;
    }
    return true;
}

template <typename V>
void ReplaceIfOutOfRange(const std::string& key, const std::string& member, const char* range,
                         bool (*inRange)(double), V& value, V fallback) {
    if (inRange(static_cast<double>(value))) return;
    Log::Error("저장된 설정 '{0}'의 {1} 값 {2}이(가) 범위({3})를 벗어나 기본값 {4}을(를) 사용합니다.", key, member,
               value, range, fallback);
    value = fallback;
}

// A record that parses may still hold values no screen could have stored (later code indexes
// tables with some of them): each such value takes its default, in memory only.
template <typename R>
void ReplaceOutOfRange(const std::string& key, R& v, const R& defaults) {
    for (const StoredMember<R>& m : LayoutOf<R>().members) {
        if (!m.inRange) continue;
        std::visit(
            [&](auto field) {
                auto& value = v.*field;
                using M = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<M, ClearTimes>) {
                    for (size_t i = 0; i < value.size(); ++i)
                        ReplaceIfOutOfRange(key, std::string(m.name) + "[" + std::to_string(i) + "]", m.range,
                                            m.inRange, value[i], (defaults.*field)[i]);
                } else if constexpr (!std::is_same_v<M, bool>) {
                    ReplaceIfOutOfRange(key, m.name, m.range, m.inRange, value, defaults.*field);
                }
            },
            m.field);
    }
}

template <typename T>
constexpr bool kIsRecord = std::is_same_v<T, SettingValue> || std::is_same_v<T, GraphicSetValue>;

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
    const T defaults = out;
    if (!bytes) {
        error = "the text is not Base64";
    } else if (Deserialize(*bytes, out, error)) {
        if constexpr (kIsRecord<T>) ReplaceOutOfRange(name, out, defaults);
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
