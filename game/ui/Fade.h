#pragma once
// The full-screen colour fade, made from the template "Prefabs/CanvasFade"; it survives
// scene changes.
#include "engine/core/Color.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Image;
}

class Fade : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Fade>& t);
    exposure::Ref<exposure::Image> img_fade;  // required
    static inline exposure::Ref<exposure::GameObject> go_FadeIn;
    static inline bool b_faded = true;

    // fadein true: clear to colour; false: colour to clear. Real-time seconds.
    static void FadeSetting(bool fadein, float time, exposure::Color c);
    void Start() override;
    void FadeStart(bool fadein, float time, exposure::Color c);
    exposure::Sequence FadeCroutine(bool fadein, float time, exposure::Color c);
};
