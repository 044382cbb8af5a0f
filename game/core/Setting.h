#pragma once
// The settings panel of the desktop player: tab buttons, each showing one page, and one apply
// button for the page on show. Its two static members are used far beyond the screens:
// applying the saved settings when a scene starts, and the notification that volumes changed.
// The panel's own behaviour is built with the settings screens (game/settings/Setting.cpp).
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Color.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Button;
class Image;
}  // namespace exposure

// One tab: its button, its page, and the page's settings (a Setter, found at creation).
struct SettingButtonConnect {
    static void Reflect(exposure::TypeBuilder<SettingButtonConnect>& t);
    exposure::Ref<exposure::Button> button;
    exposure::Ref<exposure::GameObject> go_Active;
    exposure::Ref<exposure::Behaviour> setter;
};

class Setting : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Setting>& t);

    static void LoadInitializeSetting();
    // The volumes changed. Emptied at every change of scene (kept by GameServices).
    static exposure::Action<>& Action_SoundChanger();

    std::vector<SettingButtonConnect> buttonConnect;
    exposure::Color c_ActiveButton{1, 1, 1, 1};
    exposure::Color c_DeactiveButton{0.5f, 0.5f, 0.5f, 1};
    exposure::Ref<exposure::Button> btn_Apply;
    exposure::Ref<exposure::Image> img_Apply;
    bool delay = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void ActiveOptionPanel(int index);
    void ApplyButton();
};
