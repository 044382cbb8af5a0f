#pragma once
// The breath gauge shown while the player holds their breath, with a screen edge that darkens
// as the breath runs out. Invisible until the level first drops; it fades out over a second
// once the breath is full again.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Image;
}

class BreathGage : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<BreathGage>& t);

    // Required: every image.
    exposure::Ref<exposure::Image> image_effect;  // the darkening screen edge
    exposure::Ref<exposure::Image> image_gage;    // filled to the level
    exposure::Ref<exposure::Image> image_gagePanel;
    exposure::Ref<exposure::Image> image_icon;
    float t = 1.0f;  // the level last shown
    exposure::Coroutine gageCroutine;

    void Start() override;
    // `_t` 0..1 (1 = full); `Can`: the breath may be held now (blue icon), else red.
    void SetGage(float _t, bool Can);
    void SetColorAlpha(float _t);

    float alpha() const;

private:
    exposure::Sequence HideCroutine();
};
