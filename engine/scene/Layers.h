#pragma once
// The project's 32 named layers and its tags, from content/layers.json.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace exposure {

struct LayerMask {
    int value = 0;
    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}  // NOLINT: masks are plain bit sets
    constexpr operator int() const { return value; }  // NOLINT
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1; }

    static int NameToLayer(std::string_view name);     // -1 when unknown
    static std::string LayerToName(int layer);         // "" when unnamed
    static int GetMask(std::initializer_list<std::string_view> names);
    static LayerMask Everything() { return LayerMask(-1); }
};

class LayerTable {
public:
    // Loads content/layers.json on first use; a damaged file is reported and the built-in
    // default layers are used.
    static const LayerTable& Get();
    static void Reload();
    const std::vector<std::string>& names() const { return _names; }
    const std::vector<std::string>& tags() const { return _tags; }
    bool HasTag(std::string_view tag) const;

private:
    std::vector<std::string> _names = std::vector<std::string>(32);
    std::vector<std::string> _tags;
};

}  // namespace exposure
