#pragma once
// The layer collision matrix: which layers touch which. Read from content/layers.json:
//   "collision": { "ignore": [["Player", "OverlayObject"], [8, 9], ...] }
// Every pair not listed collides. A damaged entry is reported and the matrix stays full.
#include <cstdint>

namespace exposure {

class LayerMatrix {
public:
    static int MaskOf(int layer);
    static bool Collides(int a, int b) { return (MaskOf(a) >> (b & 31)) & 1; }
    static void Set(int a, int b, bool collide);
    static void Reload();
    // Bumped on every change, so worlds know to refresh their pairs.
    static uint64_t version();
};

}  // namespace exposure
