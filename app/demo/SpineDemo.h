#pragma once
// The game spine's demo scene: the saved settings, the HUD's notice and subtitle lines, the
// screen fade and a background track, logged step by step.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure::demo {

class SpineDemo : public Behaviour {
public:
    static void Reflect(TypeBuilder<SpineDemo>& t);
    std::string m_Hud = "Prefabs/HUD";
    std::string m_Audio = "Prefabs/AudioManager";
    std::string m_Track = "AmbientScary";
    float m_FadeTime = 1.5f;

    void Start() override;

private:
    Sequence RunCoroutine();
    void Spawn(const std::string& path);
};

}  // namespace exposure::demo
