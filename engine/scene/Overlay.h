#pragma once
// Screen-space 2D drawing handed from the UI module to the renderer: textured, coloured
// triangles in screen pixels (origin top-left, y down), batched by texture and clip
// rectangle, in drawing order. The UI fills it in the late phase of each frame; the renderer
// draws it over the 3D image and empties it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/LiveCounts.h"

namespace exposure {

// An RGBA8 image the renderer uploads once and again whenever `version` changes.
struct OverlayTexture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
    uint64_t version = 0;
    bool linearFilter = true;
    [[no_unique_address]] LiveCounted<LiveKind::Image> counted;
};

struct OverlayVertex {
    float x, y;  // pixels
    float u, v;  // texture coordinates 0..1 (top-left origin)
    Color color;
};

struct OverlayBatch {
    std::shared_ptr<const OverlayTexture> texture;  // null: plain colour
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool clip = false;
    float clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // pixels
};

struct OverlayDrawList {
    std::vector<OverlayVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<OverlayBatch> batches;
    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
    bool empty() const { return batches.empty(); }
};

}  // namespace exposure
