/*
 * Runs the notice line, the dazzle burst and the settings menu above the rest of the HUD. Notices
 * and bursts are coroutines whose handles tell whether one is running: a new notice replaces the
 * current one, while a burst runs on. Notices marked for saving stay in _note, from which
 * ReShowNotice repeats the latest. The settings menu opens together with a freeze, and HideSetting
 * is the callback that closes it when the game unfreezes.
 */
#include "TopUI.h"

#include "core/RequiredReferences.h"
#include "flow/FlowEvents.h"

#include "audio/AudioManager.h"
#include "core/GameConfig.h"
#include "flow/GameManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "online/LastChanceAds_Mobile.h"
#include "player/PlayerEvent.h"
#include "scenes/SceneLoader.h"
#include "settings/InGameSetting.h"
#include "settings/WindowFocus.h"
#include "ui/NoSignal.h"

using namespace exposure;

namespace CustomUI {

EXPOSURE_REGISTER(TopUI)

namespace {
constexpr float kNoticeFadeSeconds = 1.0f;        // real time, in or out
constexpr float kReshownNoticeSeconds = 5.0f;     // a notice shown again after a screen closes
constexpr float kDazzleGrowPerSecond = 10.0f;     // the burst reaches full size in 0.1 s of real time
constexpr float kDazzleHoldFraction = 0.33f;      // of the fade-out, before the light starts to dim
}  // namespace

void TopUI::Reflect(TypeBuilder<TopUI>& t) {
    t.Field("image_dazzle", &TopUI::image_dazzle)
        .Field("dazzle_maxScale", &TopUI::dazzle_maxScale)
        .Field("dazzle_alpha", &TopUI::dazzle_alpha)
        .Field("setting_Canvas", &TopUI::setting_Canvas)
        .Field("setting_CanvasMobile", &TopUI::setting_CanvasMobile)
        .Field("notice_text", &TopUI::notice_text)
        .Field("notice_group", &TopUI::notice_group)
        .Field("NoSignal", &TopUI::NoSignal)
        .Field("LastChanceAds_Mobile", &TopUI::LastChanceAds_Mobile);
    t.Method("ReShowNotice", &TopUI::ReShowNotice)
        .Method("NoticeInit", &TopUI::NoticeInit)
        .Method("ShowSetting", &TopUI::ShowSetting)
        .Method("HideSetting", &TopUI::HideSetting)
        .Method("ShowNoSignal", &TopUI::ShowNoSignal)
        .Method("LastChanceActive", &TopUI::LastChanceActive);
}

namespace {
Canvas* PlatformCanvas(const Ref<Canvas>& pc, const Ref<Canvas>& mobile) {
    return GameConfig::IsPc() ? pc.get() : mobile.get();
}
}  // namespace

void TopUI::Awake() {
    SingletonBehaviour::Awake();
    FlowEvents::Get().Action_ShowNotice.Add(this, [this](const std::string& note, bool isSave, float time) {
        // A layer that has lost the registration to a newer one ignores the event, so a notice
        // does not appear on both.
        if (isRegistered()) ShowNotice(note, isSave, time);
    });
}

void TopUI::Start() {
    SingletonBehaviour::Start();
    RequireReferences(this, {{"notice_text", notice_text}, {"notice_group", notice_group}});
    if (image_dazzle) image_dazzle->SetEnabled(false);

    // Only one platform's settings canvas is kept. The other is destroyed, and PlatformCanvas
    // picks the kept one from here on.
    Canvas* other = GameConfig::IsPc() ? setting_CanvasMobile.get() : setting_Canvas.get();
    if (other) Destroy(other->gameObject());
    if (Canvas* kept = PlatformCanvas(setting_Canvas, setting_CanvasMobile)) kept->SetEnabled(false);

    PlayerEvent::Action_Init.Add(this, &TopUI::NoticeInit);

    if (notice_group) notice_group->alpha = 0.0f;
    if (notice_text) {
        notice_text->color = Color(1, 1, 1, 1);
        notice_text->SetEnabled(false);
    }
    if (notice_group) notice_group->gameObject()->SetActive(false);
}

void TopUI::OnDestroy() {
    // Action_Init is static and can outlive this layer, so the handler must be taken out before
    // the object goes.
    PlayerEvent::Action_Init.Remove(this, &TopUI::NoticeInit);
    SingletonBehaviour::OnDestroy();
}

// --- notices ---

void TopUI::ShowNotice(const std::string& _note, bool isSave, float time) {
    // Start and each finished notice leave the group inactive, so it has to be woken before the
    // fade can be seen.
    if (notice_group && !notice_group->gameObject()->activeSelf()) notice_group->gameObject()->SetActive(true);
    if (isSave && AudioManager::instance) AudioManager::instance->PlayUISound("Hint", 1.0f);
    if (m_ShowNoticeCroutine.IsRunning()) StopCoroutine(m_ShowNoticeCroutine);  // its fade runs nested, so it stops too
    m_ShowNoticeCroutine = {};
    // The plain name is the parameter and this->_note the stored text. ReShowNotice passes false,
    // so a repeat neither stores the text again nor plays the hint sound.
    if (isSave) this->_note = _note;
    m_ShowNoticeCroutine = StartCoroutine(ShowNoticeCroutine(_note, time));
}

// The text is taken by value because the coroutine runs on after the caller's string may be gone.
// A notice of 5 s takes about 7 s in all, with one second of fade on each side.
Sequence TopUI::ShowNoticeCroutine(std::string _note, float time) {
    if (notice_text) {
        notice_text->SetEnabled(true);
        notice_text->text = "[" + _note + "]";
    }
    co_await ShowNoticeFadeCroutine(true);
    co_await WaitForSeconds(time);  // game time: a notice holds while the game is frozen
    co_await ShowNoticeFadeCroutine(false);
    if (notice_group) notice_group->gameObject()->SetActive(false);
    m_ShowNoticeCroutine = {};
}

Sequence TopUI::ShowNoticeFadeCroutine(bool _bool) {
    const float target = _bool ? 1.0f : 0.0f;
    // Starts from the opposite end and not from the group's present alpha, so a notice that
    // replaces another fades in from 0.
    float alpha = 1.0f - target;
    float elapsed = 0.0f;
    // Front-loaded on purpose: the notice pops in and then settles.
    while (true) {
        elapsed += Time::unscaledDeltaTime;
        // Each step closes a growing share of the remaining gap. With frames of 0.1 s, a fade-in
        // goes 0.1, 0.28, 0.50, 0.70, 0.85, so it is nearly done at half time; shorter frames get
        // there sooner.
        alpha = alpha + (target - alpha) * Mathf::Clamp01(elapsed / kNoticeFadeSeconds);
        if (notice_group) notice_group->alpha = alpha;
        co_await NextFrame();
        if (elapsed >= kNoticeFadeSeconds) break;
    }
    if (notice_group) notice_group->alpha = target;
}

void TopUI::ReShowNotice() {
    if (_note.empty()) return;
    ShowNotice(_note, false, kReshownNoticeSeconds);
}

void TopUI::NoticeInit() {
    // With no notice running, nothing is stopped, and a burst on its own plays to its end.
    if (!m_ShowNoticeCroutine.IsRunning()) return;
    // Read before StopAllCoroutines, which also stops the burst; afterwards the handle could no
    // longer tell that one was cut off.
    const bool dazzling = dazzleCroutine.IsRunning();
    StopAllCoroutines();
    if (notice_group) notice_group->gameObject()->SetActive(false);
    m_ShowNoticeCroutine = {};
    // A burst cut off here would otherwise stay on screen half-drawn.
    if (dazzling) {
        if (image_dazzle) image_dazzle->SetEnabled(false);
        dazzleCroutine = {};
    }
}

// --- dazzle ---

void TopUI::Dazzle(float _keepTime, float _fadeOutTime) {
    if (image_dazzle) image_dazzle->SetEnabled(true);
    // A call during a burst neither restarts nor lengthens it; its times are ignored.
    if (dazzleCroutine.IsRunning()) return;
    dazzleCroutine = StartCoroutine(DazzleCroutine(_keepTime, _fadeOutTime));
}

Sequence TopUI::DazzleCroutine(float _keepTime, float _fadeOutTime) {
    if (!image_dazzle) co_return;
    // The image can be destroyed while the coroutine waits, so the Ref is tested after each wait,
    // before the raw transform pointer is used again.
    Ref<Image> image = image_dazzle;
    Transform* tf = image->transform();
    Color c = image->color;
    float t = 0.001f;
    while (t < 1.0f) {
        const float k = Mathf::Clamp01(t);
        c.a = k * dazzle_alpha;
        image->color = c;
        tf->SetLocalScale(Vector3(dazzle_maxScale * k, dazzle_maxScale * k, 1.0f));
        t += kDazzleGrowPerSecond * Time::unscaledDeltaTime;
        co_await NextFrame();
        if (!image) co_return;
    }
    // The loop's last drawn frame is still below full size, so the exact final alpha and scale are
    // set here.
    c.a = dazzle_alpha;
    image->color = c;
    tf->SetLocalScale(Vector3(dazzle_maxScale, dazzle_maxScale, 1.0f));
    // The hold counts game time while growth and collapse count real time, so a freeze lengthens
    // only the hold.
    co_await WaitForSeconds(_keepTime);
    if (!image) co_return;

    // Holds its light for the first third, then collapses into a horizontal line.
    t = 0.0001f;
    // A fade-out time of zero or less skips the loop, so the divisions by it are never reached
    // with zero.
    while (t < _fadeOutTime) {
        const float a = Mathf::Clamp01(t / _fadeOutTime);
        // With a fade-out of 2 s, at 0.6 s the height is down to 70 % and the light still full; at
        // 1 s both are at half. Dimming begins at about 67 %, since the formula counts from the
        // start of the fade.
        if (t / _fadeOutTime > kDazzleHoldFraction) {
            c.a = dazzle_alpha * (1.0f - a);
            image->color = c;
        }
        // Only the height shrinks; the width stays at full scale, which leaves the line.
        tf->SetLocalScale(Vector3(dazzle_maxScale, dazzle_maxScale * (1.0f - a), 1.0f));
        t += Time::unscaledDeltaTime;
        co_await NextFrame();
        if (!image) co_return;
    }
    image->SetEnabled(false);
    dazzleCroutine = {};
}

// --- settings panel ---

void TopUI::ShowSetting() {
    if (AudioManager::instance) AudioManager::instance->PlayUISound("Check", 1.0f);
    if (Canvas* canvas = PlatformCanvas(setting_Canvas, setting_CanvasMobile)) {
        canvas->SetEnabled(true);
        // Runs on every opening, not just the first, so the menu is set up anew each time.
        if (auto* menu = canvas->GetComponent<InGameSetting>()) menu->Init();
    }
    if (GameManager::Instance) {
        GameManager::Instance->CursorShow();
        Ref<TopUI> self(this);
        GameManager::Instance->FrozenOnGame([self] {
            if (self) self->HideSetting();
        });
    }
}

void TopUI::OnApplicationFocus(bool hasFocus) {
    if (!WindowFocus::Changed(hasFocus)) return;
    // As Escape would open it; never over a panel that froze the game, a load or the death.
    if (::SceneLoader::SceneLoading) return;
    GameManager* gm = GameManager::Instance.get();
    // A freeze already in place has its own closing callback, which opening the settings on top
    // would disturb.
    if (!gm || gm->FrozenGame) return;
    if (PlayerEvent* player = PlayerEvent::instance.get(); player && player->isDead) return;
    ShowSetting();
}

void TopUI::HideSetting() {
    // Hides the canvas and the cursor but does not unfreeze, so closing the menu has to start at
    // GameManager; a direct call would leave the game frozen.
    if (Canvas* canvas = PlatformCanvas(setting_Canvas, setting_CanvasMobile)) canvas->SetEnabled(false);
    if (GameManager::Instance) GameManager::Instance->CursorHide();
}

// --- hooks of the no-signal screen and the last-chance prompt ---

void TopUI::ShowNoSignal() {
    if (NoSignal) NoSignal->Show();
}

void TopUI::LastChance(std::function<void()> yes, std::function<void()> no) {
    // The prompt's object is activated before Show, so it is already active when it receives the
    // two callbacks.
    LastChanceActive(true);
    if (LastChanceAds_Mobile) LastChanceAds_Mobile->Show(std::move(yes), std::move(no));
}

void TopUI::LastChanceActive(bool active) {
    if (LastChanceAds_Mobile) LastChanceAds_Mobile->gameObject()->SetActive(active);
}

}  // namespace CustomUI
