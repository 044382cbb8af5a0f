#pragma once
// A coloured rectangle, optionally textured with a sprite; filled images show only
// `fillAmount` of it (horizontal, vertical or radial 360 from an origin, either direction).
#include <memory>

#include "Graphic.h"

namespace exposure {

class Image : public Graphic {
public:
    static void Reflect(TypeBuilder<Image>& t);

    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;

    void Populate(UIMesh& mesh, const DrawContext& ctx) override;
    // The drawn shape of the last frame in the rect's unit square (y up), for tests.
    const std::vector<Vector2>& shape() const { return _shape; }

private:
    std::vector<Vector2> _shape;
};

}  // namespace exposure
