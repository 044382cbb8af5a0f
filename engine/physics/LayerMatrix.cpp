/*
 * Keeps one table of 32 masks for the whole process, in which bit b of entry a says whether layers
 * a and b may touch. The table is filled from the content file at the first lookup or edit, and
 * from then on it changes only through Set and Reload. Both raise the version, which users compare
 * with the value they last saw.
 */
#include "LayerMatrix.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/Layers.h"

namespace exposure {

namespace {
struct State {
    std::array<uint32_t, 32> masks;
    uint64_t version = 1;
    bool loaded = false;
};
State& S() {
    static State s = [] {
        State x;
        x.masks.fill(0xffffffffu);
        return x;
    }();
    return s;
}

int LayerFrom(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        int l = v.get<int>();
        return l >= 0 && l < 32 ? l : -1;
    }
    if (v.is_string()) return LayerMask::NameToLayer(v.get<std::string>());
    return -1;
}

void Load() {
    State& s = S();
    // Set before the file is opened, so an absent or damaged file is not read again at the next
    // lookup.
    s.loaded = true;
    s.masks.fill(0xffffffffu);
    auto path = Paths::Content("layers.json");
    std::ifstream in(path);
    if (!in) return;
    try {
        auto j = JsonReader::Parse(in);
        auto it = j.find("collision");
        if (it == j.end()) return;
        if (!it->is_object()) throw std::runtime_error("\"collision\" must be an object");
        auto ig = it->find("ignore");
        if (ig == it->end()) return;
        if (!ig->is_array()) throw std::runtime_error("\"collision.ignore\" must be a list of layer pairs");
        for (size_t i = 0; i < ig->size(); ++i) {
            const auto& pair = (*ig)[i];
            if (!pair.is_array() || pair.size() != 2)
                throw std::runtime_error("collision.ignore[" + std::to_string(i) + "] must be two layers");
            int a = LayerFrom(pair[0]), b = LayerFrom(pair[1]);
            if (a < 0 || b < 0)
                throw std::runtime_error("collision.ignore[" + std::to_string(i) + "] names an unknown layer");
            // Both entries are cleared to keep the table symmetric: [8, 9] drops bit 9 of entry 8
            // and bit 8 of entry 9.
            s.masks[static_cast<size_t>(a)] &= ~(1u << b);
            s.masks[static_cast<size_t>(b)] &= ~(1u << a);
        }
    } catch (const std::exception& e) {
        Log::Error("{}: {}; every layer collides with every layer", path.string(), e.what());
        // Pairs ahead of the damaged one are already cleared, so the table is refilled to undo
        // them.
        s.masks.fill(0xffffffffu);
    }
}
}  // namespace

int LayerMatrix::MaskOf(int layer) {
    if (!S().loaded) Load();
    // The index wraps, so layer 33 reads entry 1; a full mask comes out as -1.
    return static_cast<int>(S().masks[static_cast<size_t>(layer & 31)]);
}

void LayerMatrix::Set(int a, int b, bool collide) {
    // Loading first matters: a later first load would refill the table and lose this edit.
    if (!S().loaded) Load();
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto& m = S().masks;
    if (collide) {
        m[static_cast<size_t>(a)] |= 1u << b;
        m[static_cast<size_t>(b)] |= 1u << a;
    } else {
        m[static_cast<size_t>(a)] &= ~(1u << b);
        m[static_cast<size_t>(b)] &= ~(1u << a);
    }
    ++S().version;
}

void LayerMatrix::Reload() {
    Load();
    ++S().version;
}

uint64_t LayerMatrix::version() { return S().version; }

}  // namespace exposure
