#pragma once
// The title's small widgets: the hover fill of its buttons, the panel toggles, the quit button,
// the version label, and the title manager that shows a notice left by a failed load.
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Image;
class Text;
class Button;
struct PointerEventData;
}  // namespace exposure

// Fills the child "ImageFill" while the pointer stays over the button and drains it after.
class ButtonFocusEvent : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ButtonFocusEvent>& t);
    exposure::Ref<exposure::Image> imageFill;
    float fillMultipleSec = 2.0f;
    bool isFocucing = false;
    float timeRatio = 0.0f;

    void Start() override;
    void Update() override;
    void OnPointerEnter(exposure::PointerEventData& e) override;
    void OnPointerExit(exposure::PointerEventData& e) override;
};

// Shows and hides a panel; opening it closes the panels of the buttons it lists.
class OnOffButton : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<OnOffButton>& t);
    exposure::Ref<exposure::GameObject> go_Panel;
    std::vector<exposure::Ref<OnOffButton>> cs_Deactive;
    bool cascade = false;

    void Awake() override;
    void OnOff();
    void Off();
};

class ExitButton : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ExitButton>& t);
    void Start() override;
    void Exit();
};

class Version : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Version>& t);
    void Start() override;
};

class TitleManager : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<TitleManager>& t);
    // Where a failed load is reported (optional; the log has it in any case).
    exposure::Ref<exposure::Text> txt_notice;
    float noticeSeconds = 4.0f;

    void Start() override;
    // The window lost the focus: the title's music pauses until it returns.
    void OnApplicationFocus(bool hasFocus) override;

private:
    exposure::Sequence NoticeCroutine(std::string text);
};
