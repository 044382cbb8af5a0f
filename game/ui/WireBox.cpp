#include "ui/WireBox.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "player/VantorInputs.h"
#include "ui/ActivityUI.h"
#include "ui/Fade.h"
#include "ui/MobileControllerUI.h"
#include "ui/StaticUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(WireBox)

namespace {
constexpr int32_t kHitsToRepair = 3;
constexpr int32_t kMissesToFaint = 3;
constexpr float kMinGaugeAngle = 80.0f;  // degrees: keeps the widest window clear of 0
constexpr float kFullCircle = 360.0f;
constexpr float kDotRingAtLayout = 0.3f;  // of the gauge's size, for the frame the stage is laid out
constexpr float kDotRing = 0.35f;         // of the gauge's size, while the dot runs
constexpr float kHitSpeedUp = 1.5f;
constexpr float kHitNoiseRadius = 99.9f;  // m
constexpr float kFaintNoiseRadius = 50.0f;
constexpr int32_t kPulsesPerMiss = 3;
constexpr float kPulseStepSeconds = 0.03f;  // real time each size holds, at least
constexpr float kPulseScales[] = {0.8f, 1.2f, 0.9f, 1.0f};
constexpr float kMissFlashSeconds = 0.3f;
constexpr float kFaintFadeSeconds = 0.5f;
constexpr float kTinnitusVolume = 1.0f;
constexpr int32_t kHintCount = 3;
constexpr float kHintSeconds = 3.0f;
const Color kMissFlash{0.7f, 0.0f, 0.0f, 1.0f};
const Color kFaintTint{0.3f, 0.3f, 1.0f, 1.0f};
}  // namespace

void WireBox::Reflect(TypeBuilder<WireBox>& t) {
    t.Field("img_Boundary", &WireBox::img_Boundary)
        .Field("img_dot", &WireBox::img_dot)
        .Field("rect_GageParent", &WireBox::rect_GageParent)
        .Field("clip_CheckIn", &WireBox::clip_CheckIn)
        .Field("clip_CheckOut", &WireBox::clip_CheckOut)
        .Field("source", &WireBox::source)
        .Field("btn", &WireBox::btn)
        .Field("Icon_Text", &WireBox::Icon_Text)
        .Field("dotSpeed", &WireBox::dotSpeed)
        .Field("offsetBoundary", &WireBox::offsetBoundary)
        .Field("rangeBoundary", &WireBox::rangeBoundary)
        .Field("_inputs", &WireBox::_inputs);
    t.Method("Close", &WireBox::Close).Method("ButtonAction", &WireBox::ButtonAction);
}

// A new game loads its scene, and with it the HUD: the repairs count from there.
void WireBox::Awake() { SuccessCount = 0; }

void WireBox::Start() {
    RequireReferences(this, {{"img_Boundary", img_Boundary},
                             {"img_dot", img_dot},
                             {"rect_GageParent", rect_GageParent},
                             {"clip_CheckIn", clip_CheckIn},
                             {"clip_CheckOut", clip_CheckOut},
                             {"source", source}});
}

void WireBox::SetEvent(std::function<void(bool)> action) { _successAction = std::move(action); }

void WireBox::Close() {
    Log::Info("전기함을 닫습니다.");
    gameObject()->SetActive(false);
}

void WireBox::OnEnable() {
    // The aim hint would stand over the panel until the game runs again.
    if (CustomUI::ActivityUI* activity = CustomUI::UI::activityUI.get()) activity->DeActiveCursor();
    if (GameConfig::IsPc()) {
        if (btn) btn->gameObject()->SetActive(false);
        if (Icon_Text) Icon_Text->SetActive(true);
    } else {
        if (MobileControllerUI* touch = CustomUI::UI::mobileControllerUI.get()) touch->SetActive(false);
        if (btn) {
            btn->onClick.RemoveAllListeners();
            btn->onClick.AddListener(this, &WireBox::ButtonAction);
            btn->gameObject()->SetActive(true);
        }
        if (Icon_Text) Icon_Text->SetActive(false);
    }
    _successCount = 0;
    _failedCount = 0;
    dotSpeed = _applyDotSpeed = DataSet::Instance().GameDifficulty.WireBoxDotSpeed;
    RandomBoundary();
    if (!_inputs) _inputs = FindObjectOfType<VantorInputs>();
}

void WireBox::OnDisable() {
    // Closing stops a pulse wherever it was; the next opening shows the gauge at its own size.
    if (rect_GageParent) rect_GageParent->transform()->SetLocalScale(Vector3(1.0f, 1.0f, 0.0f));
    if (GameManager* gm = GameManager::Instance.get()) gm->CursorHide();
    if (!GameConfig::IsPc())
        if (MobileControllerUI* touch = CustomUI::UI::mobileControllerUI.get()) touch->SetActive(true);
}

void WireBox::Update() {
    DotRotate();
    if (_inputs && _inputs->Grab) {
        ButtonAction();
        // The press may have closed the panel and ended the scene's player; look again.
        if (_inputs) _inputs->Grab = false;
    }
}

void WireBox::RandomBoundary() {
    _randomAngle = Random::Range(kMinGaugeAngle, kFullCircle);
    // A shorter table than the stages keeps its last width.
    if (!rangeBoundary.empty()) {
        const int32_t last = static_cast<int32_t>(rangeBoundary.size()) - 1;
        _randomRange = rangeBoundary[static_cast<size_t>(std::clamp(_successCount, 0, last))];
    }
    _dotAngle = Random::Range(0.0f, kFullCircle);
    if (img_Boundary) img_Boundary->fillAmount = _randomRange;
    if (rect_GageParent) rect_GageParent->SetRotation(_randomAngle);
    PlaceDot(kDotRingAtLayout);
}

void WireBox::DotRotate() {
    _dotAngle = std::fmod(_dotAngle + Time::unscaledDeltaTime * _applyDotSpeed, kFullCircle);
    if (_dotAngle < 0.0f) _dotAngle += kFullCircle;
    PlaceDot(kDotRing);
}

// The dot runs about the screen centre on a ring of `offsetBoundary` pixels plus a share of the
// gauge's size on screen. It sits centred on the full-screen panel, so its anchored position is
// the offset from the centre in canvas units.
void WireBox::PlaceDot(float ringFactor) {
    if (!img_dot || !rect_GageParent) return;
    RectTransform* dot = img_dot->GetComponent<RectTransform>();
    if (!dot) return;
    RectTransform::Layout layout;
    const float scale = rect_GageParent->ComputeLayout(layout) && layout.canvasScale > 0.0f ? layout.canvasScale : 1.0f;
    const Rect gauge = rect_GageParent->rect();
    const float rad = _dotAngle * Mathf::Deg2Rad;
    const float x = Screen::width * 0.5f + (offsetBoundary + ringFactor * gauge.width * scale) * std::cos(rad);
    const float y = Screen::height * 0.5f + (offsetBoundary + ringFactor * gauge.height * scale) * std::sin(rad);
    dot->anchoredPosition = Vector2((x - Screen::width * 0.5f) / scale, (y - Screen::height * 0.5f) / scale);
}

bool WireBox::CheckInRange() const {
    const float a = std::fmod(_dotAngle + 90.0f, kFullCircle);
    return _randomAngle - kFullCircle * _randomRange <= a && a <= _randomAngle;
}

void WireBox::ButtonAction() {
    if (CheckInRange()) {
        Log::Info("전선함 판정 성공");
        CheckInSuccess();
    } else {
        Log::Info("전선함 판정 실패");
        CheckInFailed();
    }
}

void WireBox::CheckInSuccess() {
    ++_successCount;
    ++hits;
    if (_successCount >= kHitsToRepair) {
        Log::Info("배전 수리가 완료되었습니다");
        ++SuccessCount;
        if (_successAction) _successAction(true);
        if (GameManager* gm = GameManager::Instance.get()) gm->FrozenOffGame();
        else Close();
        return;
    }
    StartCoroutine(GageScaleChangeCroutine(_successCount));
    if (source && clip_CheckIn) source->PlayOneShot(clip_CheckIn);
    RandomBoundary();
    if (EventManager* events = EventManager::instance.get())
        if (PlayerEvent* player = PlayerEvent::instance.get()) events->EventSound(player->transform(), kHitNoiseRadius);
    _applyDotSpeed *= kHitSpeedUp;
}

void WireBox::CheckInFailed() {
    ++_failedCount;
    ++misses;
    Fade::FadeSetting(false, kMissFlashSeconds, kMissFlash);
    if (source && clip_CheckOut) source->PlayOneShot(clip_CheckOut);
    if (_failedCount < kMissesToFaint) {
        RandomBoundary();
        StartCoroutine(GageScaleChangeCroutine(kPulsesPerMiss * _failedCount));
        return;
    }
    ++faints;
    PlayerEvent* player = PlayerEvent::instance.get();
    if (EventManager* events = EventManager::instance.get())
        if (player) events->EventSound(player->transform(), kFaintNoiseRadius);
    // Taken before the unfreeze closes the panel; a closing panel never reports on its own.
    std::function<void(bool)> action = _successAction;
    if (GameManager* gm = GameManager::Instance.get()) gm->FrozenOffGame();
    else Close();
    if (action) action(false);
    Fade::FadeSetting(true, kFaintFadeSeconds, kFaintTint);
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("Tinnitus", kTinnitusVolume, false);
    if (player) player->PlayerFaint([self = Ref<WireBox>(this)] {
        if (self) self->ShowText();
        else Log::Warning("WireBox: the panel is gone; no hint after the faint");
    });
}

Sequence WireBox::GageScaleChangeCroutine(int32_t repeat) {
    for (int32_t i = 0; i < repeat; ++i) {
        for (float s : kPulseScales) {
            if (!rect_GageParent) co_return;
            rect_GageParent->transform()->SetLocalScale(Vector3(s, s, 0.0f));
            float timer = 0.0f;
            while (timer < kPulseStepSeconds) {
                timer += Time::unscaledDeltaTime;
                co_await NextFrame();  // real time: the game is frozen while the panel runs
            }
        }
    }
}

void WireBox::ShowText() {
    const int32_t n = Random::Range(0, kHintCount);
    const std::string text = LocalLanguageSetting::Instance().GetLocalText("Tip", fmt::format("WireBox{0}", n));
    if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) {
        lines->EnterLine(text, kHintSeconds, false);
        lines->ShowLine();
    }
}
