#include "puzzles/DeadScene.h"

#include "core/GameConfig.h"
#include "ui/Fade.h"
#include "ui/MobileControllerUI.h"

using namespace exposure;

EXPOSURE_REGISTER(DeadScene)

namespace {
constexpr float kWhitePaintSeconds = 3.7f;  // the ghost's approach, hold and close-up
constexpr float kBlackPaintSeconds = 4.0f;  // the black ghost's approach and leap
constexpr float kEndFadeSeconds = 0.5f;

void ShowTouchControls(bool show) {
    if (GameConfig::IsPc()) return;
    if (MobileControllerUI* touch = CustomUI::UI::mobileControllerUI.get()) touch->SetActive(show);
}
}  // namespace

void DeadScene::Reflect(TypeBuilder<DeadScene>&) {}

void DeadScene::PaintWhite(std::function<void()> EndAction) { StartCoroutine(PaintCroutine(std::move(EndAction), kWhitePaintSeconds)); }

void DeadScene::PaintBlack(std::function<void()> EndAction) { StartCoroutine(PaintCroutine(std::move(EndAction), kBlackPaintSeconds)); }

Sequence DeadScene::PaintCroutine(std::function<void()> EndAction, float seconds) {
    endDeadScene = false;
    ShowTouchControls(false);
    // Real time, as the scare plays whatever the game clock does.
    co_await WaitForSecondsRealtime(seconds);
    Fade::FadeSetting(true, kEndFadeSeconds, Color(0, 0, 0, 1));
    ShowTouchControls(true);
    endDeadScene = true;
    if (EndAction) EndAction();
}
