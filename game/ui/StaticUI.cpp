#include "StaticUI.h"

#include "core/RequiredReferences.h"
#include "flow/FlowEvents.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "player/PlayerEvent.h"
#include "ui/CameraBattery.h"

using namespace exposure;

namespace CustomUI {

EXPOSURE_REGISTER(StaticUI)

namespace {
constexpr float kLineReadSeconds = 7.0f;  // the least a spoken line stays, unless asked to be short
}  // namespace

void StaticUI::Reflect(TypeBuilder<StaticUI>& t) {
    t.Field("list_Txt", &StaticUI::list_Txt).Field("line_Group", &StaticUI::line_Group);
    t.Method("ShowLine", &StaticUI::ShowLine).Method("LineInit", &StaticUI::LineInit);
}

void StaticUI::Awake() {
    SingletonBehaviour::Awake();
    FlowEvents::Get().Action_ShowLine.Add(this, [this](const std::string& text, float seconds) {
        if (!isRegistered()) return;
        EnterLine(text, seconds, false);
        ShowLine();
    });
    if (line_Group) line_Group->gameObject()->SetActive(false);
    _cameraBattery = GetComponentInChildren<CameraBattery>(true);
}

void StaticUI::Start() {
    SingletonBehaviour::Start();
    RequireReferences(this, {{"list_Txt", list_Txt}, {"line_Group", line_Group}});
    PlayerEvent::Action_Init.Add(this, &StaticUI::LineInit);
}

void StaticUI::OnDestroy() {
    PlayerEvent::Action_Init.Remove(this, &StaticUI::LineInit);
    SingletonBehaviour::OnDestroy();
}

void StaticUI::EnterLine(const std::string& txt, float timeout, bool _short) {
    LineText line;
    line.text = "\"" + txt + "\"";
    // Spoken lines stay long enough to read unless the caller asks for a short one.
    line.timeout = (timeout < kLineReadSeconds && !_short) ? kLineReadSeconds : timeout;
    line_List.push_back(std::move(line));
}

void StaticUI::ShowLine() {
    if (showLineCroutine.IsRunning()) StopCoroutine(showLineCroutine);
    showLineCroutine = StartCoroutine(ShowLineCroutine());
}

Sequence StaticUI::ShowLineCroutine() {
    if (line_Group) line_Group->gameObject()->SetActive(true);
    // Lines entered from now on wait for the next ShowLine.
    std::vector<LineText> lines = std::move(line_List);
    line_List.clear();
    if (line_Group) line_Group->alpha = 1.0f;
    for (const LineText& line : lines) {
        if (list_Txt) list_Txt->text = line.text;
        float shown = 0.0f;
        while (shown < line.timeout) {
            shown += Time::deltaTime;  // game time: a line holds while the game is frozen
            co_await NextFrame();
        }
    }
    float alpha = 1.0f;
    while (alpha > 0.0f) {
        alpha -= Time::deltaTime;
        if (line_Group) line_Group->alpha = alpha;
        co_await NextFrame();
    }
    if (line_Group) {
        line_Group->alpha = 0.0f;
        line_Group->gameObject()->SetActive(false);
    }
    showLineCroutine = {};
}

void StaticUI::LineInit() {
    // The show stops with the group: left running, it would hide the next show's lines when it ends.
    if (showLineCroutine.IsRunning()) StopCoroutine(showLineCroutine);
    showLineCroutine = {};
    if (line_Group) {
        line_Group->alpha = 0.0f;
        line_Group->gameObject()->SetActive(false);
    }
}

void StaticUI::SetBattery(float charge, float damged) {
    if (_cameraBattery && _cameraBattery->gameObject()->activeInHierarchy()) _cameraBattery->SetBattery(charge, damged);
}

}  // namespace CustomUI
