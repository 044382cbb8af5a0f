#pragma once
// Appends the UI's triangles to the overlay draw list, merging consecutive draws that share
// a texture into one batch.
#include <memory>

#include "Geometry.h"
#include "engine/scene/Overlay.h"

namespace exposure {

class UIMesh {
public:
    explicit UIMesh(OverlayDrawList& list) : _list(list) {}
    void SetTexture(const std::shared_ptr<const OverlayTexture>& t) { _texture = t; }
    uint32_t AddVertex(float x, float y, float u, float v, Color c) {
        _list.vertices.push_back({x, y, u, v, c});
        return static_cast<uint32_t>(_list.vertices.size() - 1);
    }
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
        Batch().indexCount += 3;
        _list.indices.insert(_list.indices.end(), {a, b, c});
    }
    // An axis-aligned or transformed quad: p0..p3 around the rect, uv the same order.
    void AddQuad(const Vector2 p[4], const Vector2 uv[4], Color c) {
        uint32_t i0 = AddVertex(p[0].x, p[0].y, uv[0].x, uv[0].y, c);
        AddVertex(p[1].x, p[1].y, uv[1].x, uv[1].y, c);
        AddVertex(p[2].x, p[2].y, uv[2].x, uv[2].y, c);
        AddVertex(p[3].x, p[3].y, uv[3].x, uv[3].y, c);
        AddTriangle(i0, i0 + 1, i0 + 2);
        AddTriangle(i0, i0 + 2, i0 + 3);
    }
    OverlayDrawList& list() { return _list; }

private:
    OverlayBatch& Batch() {
        if (_list.batches.empty() || _list.batches.back().texture != _texture) {
            OverlayBatch b;
            b.texture = _texture;
            b.firstIndex = static_cast<uint32_t>(_list.indices.size());
            _list.batches.push_back(b);
        }
        return _list.batches.back();
    }
    OverlayDrawList& _list;
    std::shared_ptr<const OverlayTexture> _texture;
};

}  // namespace exposure
