/*
 * Keeps the table of 32 layer names and the tag list, and turns layer names into indices and bit
 * masks. The table is read from layers.json on the first Get and kept in one shared instance,
 * which the LayerMask lookups go through. Reload builds a complete new table before replacing the
 * old one.
 */
#include "Layers.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace exposure {

namespace {
std::unique_ptr<LayerTable>& Instance() {
    static std::unique_ptr<LayerTable> t;
    return t;
}

// The engine's own layers; the project file names the rest.
void Defaults(std::vector<std::string>& names, std::vector<std::string>& tags) {
    // Layers not named here stay empty, which marks them as unnamed; NameToLayer skips them, so an
    // empty name gives -1.
    names.assign(32, "");
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    tags = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
}
}  // namespace

const LayerTable& LayerTable::Get() {
    if (!Instance()) Reload();
    return *Instance();
}

// The swap at the end destroys the previous table, so references taken from an earlier Get must
// not be kept across a reload.
void LayerTable::Reload() {
    auto t = std::make_unique<LayerTable>();
    Defaults(t->_names, t->_tags);
    auto path = Paths::Content("layers.json");
    std::ifstream in(path);
    if (!in) {
        Log::Warning("{}: not found, using the default layers", path.string());
    } else {
        try {
            auto j = JsonReader::Parse(in);
            if (auto it = j.find("layers"); it != j.end()) {
                if (!it->is_object()) throw std::runtime_error("\"layers\" must map layer numbers to names");
                for (auto& [k, v] : it->items()) {
                    // A key that is not a number makes stoi throw, which ends in the catch below
                    // like the other format errors.
                    int index = std::stoi(k);
                    if (index < 0 || index > 31 || !v.is_string())
                        throw std::runtime_error("layer \"" + k + "\" must be 0..31 with a name");
                    t->_names[static_cast<size_t>(index)] = v.get<std::string>();
                }
            }
            if (auto it = j.find("tags"); it != j.end()) {
                if (!it->is_array()) throw std::runtime_error("\"tags\" must be a list of names");
                for (auto& v : *it) {
                    std::string tag = v.get<std::string>();
                    if (!t->HasTag(tag)) t->_tags.push_back(tag);
                }
            }
        } catch (const std::exception& e) {
            Log::Error("{}: {}; using the default layers", path.string(), e.what());
            // Resetting both lists drops whatever was read before the error: valid layers followed
            // by a bad tag list still end as the default layers.
            Defaults(t->_names, t->_tags);
        }
    }
    Instance() = std::move(t);
}

bool LayerTable::HasTag(std::string_view tag) const {
    for (const auto& t : _tags)
        if (t == tag) return true;
    return false;
}

int LayerMask::NameToLayer(std::string_view name) {
    const auto& names = LayerTable::Get().names();
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i] == name) return static_cast<int>(i);
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return "";
    return LayerTable::Get().names()[static_cast<size_t>(layer)];
}

// Ors one bit per known name: with the default names, "Default" and "UI" give 1 | 32 = 33. Unknown
// names add nothing.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

}  // namespace exposure
