// libFuzzer target for the saved-settings reader: any stored text is either refused with a
// reason or read as a SettingValue, never a crash; what is read survives a write and a re-read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "game/core/Base64.h"
#include "game/core/NrbfFormat.h"

namespace {
NrbfMember Member(const char* name, NrbfMemberKind kind) {
    NrbfMember m{};
    m.name = name;
    m.kind = kind;
    return m;
}

NrbfClass Shape() {
    NrbfClass shape;
    shape.className = "SettingValue";
    shape.members = {Member("MouseSensitivity", NrbfMemberKind::Single), Member("BGMVoulme", NrbfMemberKind::Single),
                     Member("Volume", NrbfMemberKind::Single),           Member("CurrentDiff", NrbfMemberKind::Int32),
                     Member("ClearTime", NrbfMemberKind::SingleArray),   Member("IntroClear", NrbfMemberKind::Boolean)};
    return shape;
}

bool SameBits(const NrbfClass& a, const NrbfClass& b) {
    for (size_t i = 0; i < a.members.size(); ++i) {
        const NrbfMember& x = a.members[i];
        const NrbfMember& y = b.members[i];
        if (std::memcmp(&x.single, &y.single, sizeof(float)) != 0 || x.int32 != y.int32 || x.boolean != y.boolean ||
            x.singles.size() != y.singles.size())
            return false;
        if (!x.singles.empty() && std::memcmp(x.singles.data(), y.singles.data(), x.singles.size() * sizeof(float)) != 0)
            return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto bytes = Base64::Decode(text);
    if (!bytes) return 0;
    if (Base64::Encode(*bytes) != text) std::abort();  // only canonical text is accepted
    NrbfClass read = Shape();
    std::string error;
    if (!NrbfFormat::ReadClass(*bytes, read, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    NrbfClass again = Shape();
    if (!NrbfFormat::ReadClass(NrbfFormat::WriteClass(read), again, error) || !SameBits(read, again)) std::abort();
    return 0;
}
