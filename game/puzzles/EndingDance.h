#pragma once
// The celebration set of the epilogue: the dancing souls, their lights, the epilogue's line
// triggers and the music box that starts the dance.
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Animator;
class Light;
}  // namespace exposure

class EndingDance : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<EndingDance>& t);

    std::vector<exposure::Ref<exposure::GameObject>> deactivationObject;  // hidden when the outro starts
    exposure::Ref<exposure::Light> light_Spot;
    exposure::Ref<exposure::Light> light_Point;
    exposure::Ref<exposure::GameObject> go_Characters;  // the dancing souls
    std::vector<exposure::Ref<exposure::Animator>> anim_souls;
    exposure::Ref<exposure::GameObject> Colliders;  // the epilogue's line triggers
    exposure::Ref<exposure::GameObject> MuseBox;    // the music box

    void Awake() override;
    // The outro's start: no music box on the easiest difficulty.
    void Init();
    // Sets the boolean parameter `name` on every soul.
    void PlayAnimation(const std::string& name);
    void ChangeColor(exposure::Color color);
};
