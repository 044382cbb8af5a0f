#pragma once
// A frame-rate label in the top-left corner, for checking builds on devices.
#include "engine/core/Color.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Text;
}

class TestingGUI : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<TestingGUI>& t);
    int32_t fontSize = 30;
    exposure::Color color{0.0f, 0.0f, 0.0f, 0.5f};
    float width = 0.0f;   // left offset of the label
    float height = 0.0f;  // top offset of the label (the font size is added)

    void Awake() override;
    void Update() override;

    const exposure::Text* label() const { return _label.get(); }

private:
    exposure::Ref<exposure::Text> _label;
};
