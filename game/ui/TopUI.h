#pragma once
// The top HUD layer: notices, the dazzle burst, the in-game settings panel, and the hooks of
// the no-signal screen and the last-chance prompt.
#include <functional>
#include <string>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ui/UI.h"

namespace exposure {
class Canvas;
class CanvasGroup;
class Image;
class Text;
}  // namespace exposure
class NoSignal;
class LastChanceAds_Mobile;

namespace CustomUI {

class TopUI;

// Registers on its first frame (nobody asks for it before then); the newest layer takes over.
class TopUI : public SingletonBehaviour<TopUI, DuplicatePolicy::TakeOver, ReleasePolicy::ClearOwn, RegisterAt::Start, &UI::topUI> {
public:
    static void Reflect(exposure::TypeBuilder<TopUI>& t);

    // Required: notice_text, notice_group. Optional: the dazzle image, the settings canvases
    // (a scene may have no settings panel), the no-signal screen and the last-chance prompt.
    exposure::Ref<exposure::Image> image_dazzle;
    float dazzle_maxScale = 3.0f;
    float dazzle_alpha = 1.0f;
    exposure::Ref<exposure::Canvas> setting_Canvas;
    exposure::Ref<exposure::Canvas> setting_CanvasMobile;
    exposure::Ref<exposure::Text> notice_text;
    exposure::Ref<exposure::CanvasGroup> notice_group;
    exposure::Ref<::NoSignal> NoSignal;  // qualified: the field takes the class's name
    exposure::Ref<::LastChanceAds_Mobile> LastChanceAds_Mobile;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // The window lost the focus: the sound pauses and, in play, the menu opens (settings/WindowFocus.h).
    void OnApplicationFocus(bool hasFocus) override;

    void ShowNotice(const std::string& _note, bool isSave, float time);
    void ReShowNotice();
    void NoticeInit();
    void Dazzle(float _keepTime, float _fadeOutTime);
    void ShowSetting();
    void HideSetting();
    void ShowNoSignal();
    void LastChance(std::function<void()> yes, std::function<void()> no);
    void LastChanceActive(bool active);

    const std::string& note() const { return _note; }
    bool noticeRunning() const { return m_ShowNoticeCroutine.IsRunning(); }
    bool dazzleRunning() const { return dazzleCroutine.IsRunning(); }

private:
    exposure::Sequence ShowNoticeCroutine(std::string _note, float time);
    exposure::Sequence ShowNoticeFadeCroutine(bool _bool);
    exposure::Sequence DazzleCroutine(float _keepTime, float _fadeOutTime);
    exposure::Coroutine dazzleCroutine;
    exposure::Coroutine m_ShowNoticeCroutine;
    std::string _note;
};

}  // namespace CustomUI
