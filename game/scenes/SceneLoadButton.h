#pragma once
// A start button of the title: loads its scene through the loader and, for the game scene,
// starts the game with or without the tutorial once it is active. On phones it may show an
// advertisement first.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Button;
}

class SceneLoadButton : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<SceneLoadButton>& t);

    std::string LoadSceneName = "Main";
    bool Tutorial = false;
    bool isAd = true;
    exposure::Ref<exposure::Button> button;  // defaults to the button on this object

    void Start() override;
    void OnClick();
    void SceneLoad();
    void EnterTheMain();

private:
    static void Enter(const std::string& name, bool tutorial);
};
