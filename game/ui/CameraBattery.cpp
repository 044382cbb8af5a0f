/*
 * Draws the battery bars and rebuilds the counter text when one of its numbers changes. Start
 * hides everything after a short wait, and SetBattery shows it again with each report. The bars
 * follow reports even before the game has started, while the counter waits for GameStarted.
 * Pictures left are worked out from permanent damage and difficulty, not from the present charge.
 */
#include "CameraBattery.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>

#include "core/DataSet.h"
#include "core/RequiredReferences.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "puzzles/LibraryEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(CameraBattery)

namespace {
constexpr int kHiddenAfterFrames = 2;
constexpr float kFullBattery = 100.0f;
// The counter reckons a picture at 15, whatever the configured cost.
constexpr float kCounterPictureCost = 15.0f;
constexpr float kPercent = 0.01f;
const Color kEnoughForAPicture = Color::white();
const Color kTooLowForAPicture(0, 0, 1, 1);
}  // namespace

void CameraBattery::Reflect(TypeBuilder<CameraBattery>& t) {
    t.Field("img_BatteryCharge", &CameraBattery::img_BatteryCharge)
        .Field("img_BatteryPermanentDamage", &CameraBattery::img_BatteryPermanentDamage)
        .Field("canvas", &CameraBattery::canvas)
        .Field("text", &CameraBattery::text);
}

void CameraBattery::Start() {
    RequireReferences(this, {{"img_BatteryCharge", img_BatteryCharge},
                             {"img_BatteryPermanentDamage", img_BatteryPermanentDamage},
                             {"canvas", canvas}});
    StartCoroutine(HideAtStartCroutine());
}

Sequence CameraBattery::HideAtStartCroutine() {
    // Hidden until the player state first reports the battery.
    for (int i = 0; i < kHiddenAfterFrames; ++i) co_await NextFrame();
    if (canvas) canvas->SetEnabled(false);
    if (text) text->SetEnabled(false);
}

// With a rate of 0.5 a picture costs 7.5 of permanent damage. Undamaged, (100 - 8.5) / 7.5 is
// 12.2, so 12 pictures; at 50 damage 5 are left, and at 95 the result is -1, as nothing here stops
// at zero.
int32_t CameraBattery::PicturesLeft(float damged, float damageRate) {
    const float b = damageRate * kCounterPictureCost;
    const double left = std::floor((kFullBattery - damged - (kCounterPictureCost - b + 1.0f)) / b);
    // A difficulty without damage has no limit: kept inside the counter's range, never cast from
    // infinity or NaN.
    if (std::isnan(left)) return 0;
    // A rate of 0 divides by zero: with damage below 84 the result is infinite and is clamped to
    // INT32_MAX.
    return static_cast<int32_t>(std::clamp(left, double(INT32_MIN), double(INT32_MAX)));
}

void CameraBattery::SetBattery(float charge, float damged) {
    const GameManager* gm = GameManager::Instance.get();
    // When the camera is not to be used the canvas goes dark and the bars keep their last fill.
    if (gm && gm->DontUseCamera) {
        if (canvas) canvas->SetEnabled(false);
        return;
    }
    if (canvas) canvas->SetEnabled(true);
    const PlayerEvent* player = PlayerEvent::instance.get();
    const float pictureCost = player ? player->cam_TakePicture : kCounterPictureCost;
    if (img_BatteryCharge) {
        // The charge must exceed the cost, so with a cost of 15 a charge of exactly 15 already
        // shows the low colour.
        img_BatteryCharge->color = charge > pictureCost ? kEnoughForAPicture : kTooLowForAPicture;
        img_BatteryCharge->fillAmount = charge * kPercent;
    }
    if (img_BatteryPermanentDamage) img_BatteryPermanentDamage->fillAmount = damged * kPercent;
    if (!gm || !gm->GameStarted || !text) return;
    text->SetEnabled(true);
    const int32_t pictures = PicturesLeft(damged, DataSet::Instance().GameDifficulty.BatteryPermanentDamageRate);
    // Souls count as 0 until LibraryEvent is activated.
    const int32_t souls = LibraryEvent::Activation ? gm->GetRemainSouls() : 0;
    // The counter is refreshed ten times a second; it is only rebuilt when a number changed.
    if (_counterShown && pictures == remain && souls == soul) return;
    // Without this flag a first result of 0 and 0 would match the initial fields and the text
    // would never be written.
    _counterShown = true;
    remain = pictures;
    // Must come before `soul` is overwritten, as it keeps the count shown until now.
    previouslySoul = soul;
    soul = souls;
    text->SetText(fmt::format("{0} | {1}", remain, soul));
}
