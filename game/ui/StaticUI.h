#pragma once
// The static HUD layer: queued subtitle lines and the camera battery display.
#include <string>
#include <vector>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ui/LineText.h"
#include "ui/UI.h"

namespace exposure {
class CanvasGroup;
class Text;
}  // namespace exposure
class CameraBattery;

namespace CustomUI {

class StaticUI;

// The newest layer takes over the registration.
class StaticUI : public SingletonBehaviour<StaticUI, DuplicatePolicy::TakeOver, ReleasePolicy::ClearOwn, RegisterAt::Awake, &UI::staticUI> {
public:
    static void Reflect(exposure::TypeBuilder<StaticUI>& t);

    // Required: the line text and its group.
    exposure::Ref<exposure::Text> list_Txt;
    exposure::Ref<exposure::CanvasGroup> line_Group;
    std::vector<LineText> line_List;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void EnterLine(const std::string& txt, float timeout, bool _short);
    void ShowLine();
    void LineInit();
    void SetBattery(float charge, float damged);

    bool showing() const { return showLineCroutine.IsRunning(); }

private:
    exposure::Sequence ShowLineCroutine();
    exposure::Coroutine showLineCroutine;
    exposure::Ref<CameraBattery> _cameraBattery;
};

}  // namespace CustomUI
