#pragma once
// Small helpers of the settings screens: step buttons beside a slider, a rectangle sized from
// its canvas, and the phone's button that closes whatever froze the game.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Slider;
class Canvas;
}  // namespace exposure

class SliderButton : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<SliderButton>& t);
    exposure::Ref<exposure::Slider> slider;
    bool Right = true;
    float floatValue = 0.1f;

    void Start() override;
    void Button();
};

class SizeFixer : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<SizeFixer>& t);
    exposure::Ref<exposure::Canvas> canvas;
    float widthRatio = 1.0f;
    float heightRatio = 1.0f;

    void Awake() override;
};

class FrozenOffButton : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<FrozenOffButton>& t);
    void Start() override;
};
