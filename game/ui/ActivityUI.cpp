/*
 * Turns reports about aim, nearby ghosts and breath into HUD changes. SetInteractionUI is meant to
 * be called every frame; it records what it was told, then moves a text hint on a PC or just
 * switches a fixed cursor on phones. The proximity calls scale a configured maximum alpha by a
 * ratio, and breath is passed on to the gauge. Start must have run before the tints are right,
 * since it converts their maxima.
 */
#include "ui/ActivityUI.h"

#include "core/GameConfig.h"
#include "core/RequiredReferences.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/EventManager.h"
#include "player/PlayerEvent.h"
#include "ui/BreathGage.h"
#include "ui/DeviceHints.h"

using namespace exposure;

namespace CustomUI {

EXPOSURE_REGISTER(ActivityUI)

namespace {
constexpr float kAlphaScale = 255.0f;  // the tints' maxima are configured on 0..255
// Interaction types as the controller passes them (world/InteractionObjects.h).
constexpr int16_t kThrowing = 0, kGet = 1, kSelf = 2, kExpand = 3, kContinues = 4, kEquipAuto = 5;
}  // namespace

void ActivityUI::Reflect(TypeBuilder<ActivityUI>& t) {
    t.Field("Text_Interaction", &ActivityUI::Text_Interaction)
        .Field("img_MobileCursor", &ActivityUI::img_MobileCursor)
        .Field("aroundMonster_Image", &ActivityUI::aroundMonster_Image)
        .Field("aroundMonster_maxAlpha", &ActivityUI::aroundMonster_maxAlpha)
        .Field("black_Image", &ActivityUI::black_Image)
        .Field("black_maxAlpha", &ActivityUI::black_maxAlpha)
        .Field("breathGage", &ActivityUI::breathGage);
}

void ActivityUI::Start() {
    SingletonBehaviour::Start();
    RequireReferences(this, {{"Text_Interaction", Text_Interaction},
                             {"img_MobileCursor", img_MobileCursor},
                             {"aroundMonster_Image", aroundMonster_Image},
                             {"black_Image", black_Image},
                             {"breathGage", breathGage}});
    // The maxima are converted in place, so this may run only once: 25 becomes about 0.098, and a
    // second pass would shrink it again.
    aroundMonster_maxAlpha /= kAlphaScale;
    black_maxAlpha /= kAlphaScale;
    if (EventManager* hub = EventManager::instance.get()) hub->Action_AroundMonster.Add(this, &ActivityUI::AroundMonster);
    PlayerEvent::Action_Init.Add(this, &ActivityUI::DeActiveCursor);
    // The player's initialisation clears the hint and the black tint again, so neither carries
    // over from before it.
    PlayerEvent::Action_Init.Add(this, [this] { AroundBlack(0.0f); });
    DeActiveCursor();
    AroundMonster(0.0f);
    AroundBlack(0.0f);
}

// The strings are input action names that Badge looks up; one without a binding for the current
// device shows as "[ ? ]". An Expand object that does not take the held item gets the crossed-out
// badge.
std::string ActivityUI::HintText(int16_t type, bool isExpand) {
    switch (type) {
        case kThrowing:
        case kEquipAuto: return DeviceHints::Badge("LeftMouse");
        case kGet:
        case kSelf:
        case kContinues: return DeviceHints::Badge("Function");
        case kExpand: return isExpand ? DeviceHints::Badge("Function") : DeviceHints::NoBadge();
        default: return DeviceHints::NoBadge();
    }
}

void ActivityUI::SetInteractionUI(Vector3 _position, bool _isExpand, int16_t _type) {
    // Recorded ahead of the early returns, so the getters are right on phones and without a text
    // widget too.
    _cursorPosition = _position;
    _cursorExpand = _isExpand;
    _cursorType = _type;
    const bool aimed = _type >= 0;
    if (!GameConfig::IsPc()) {
        if (img_MobileCursor) img_MobileCursor->SetEnabled(aimed);
        return;
    }
    if (!Text_Interaction) return;
    // The controller asks every frame; the text is made again only when it could read
    // differently: another type, the other device, or after frames without an aim (a pause,
    // where the bindings may have changed).
    const unsigned generation = DeviceHints::Generation();
    // A call on the very next frame keeps the text: last made at frame 100, frame 101 passes, but
    // 102 means a frame was skipped and the hint is made again. The starting values of the fields
    // force the first call through.
    if (_type != _hintType || _isExpand != _hintExpand || generation != _hintGeneration || Time::frameCount > _hintFrame + 1) {
        _hintType = _type;
        _hintExpand = _isExpand;
        _hintGeneration = generation;
        const std::string hint = HintText(_type, _isExpand);
        if (Text_Interaction->text != hint) Text_Interaction->SetText(hint);
    }
    _hintFrame = Time::frameCount;
    if (!aimed) {
        Text_Interaction->SetEnabled(false);
        return;
    }
    Text_Interaction->SetEnabled(true);
    Camera* cam = Camera::main();
    RectTransform* rect = Text_Interaction->GetComponent<RectTransform>();
    if (!cam || !rect) return;
    const Vector3 screen = cam->WorldToScreenPoint(_position);
    // Screen points count from a corner while the hint is placed from the centre, so half the
    // screen is taken off: on 1920 by 1080, the point (1160, 540) becomes (200, 0).
    rect->anchoredPosition = Vector2(screen.x - Screen::width * 0.5f, screen.y - Screen::height * 0.5f);
}

void ActivityUI::DeActiveCursor() {
    if (Text_Interaction) Text_Interaction->SetEnabled(false);
    if (img_MobileCursor) img_MobileCursor->SetEnabled(false);
}

void ActivityUI::Tint(Image* image, float maxAlpha, float ratio) {
    // An inactive image keeps its old alpha, so a ratio reported meanwhile shows only when it is
    // reported again.
    if (!image || !image->gameObject()->activeInHierarchy()) return;
    const float a = maxAlpha * ratio;
    if (image->color.a != a) image->color.a = a;
}

void ActivityUI::AroundMonster(float ratio) { Tint(aroundMonster_Image.get(), aroundMonster_maxAlpha, ratio); }

void ActivityUI::AroundBlack(float ratio) {
    // Kept even when Tint skips the image, so blackRatio() gives the last ratio reported.
    _blackRatio = ratio;
    Tint(black_Image.get(), black_maxAlpha, ratio);
}

void ActivityUI::SetBreathGage(float t, bool can) {
    _breath = t;
    _breathCan = can;
    if (breathGage) breathGage->SetGage(t, can);
}

}  // namespace CustomUI
