/*
 * Runs a safe whose two-number code is the count of active objects in two groups of the scene.
 * Func opens or closes the entry panel, and the panel passes its pair to CheckPassword. A wrong
 * pair makes noise and sets isWrong, which blocks Func until WrongTimeOut clears it. The right
 * pair sets _opened for good and starts Croutine, which swings the door and then clears away the
 * groups and the effect. GRAB tells Func whether its next call should show or hide the panel.
 */
#include "puzzles/SafeBox.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/core/Mathf.h"
#include "flow/EventManager.h"
#include "puzzles/ActiveRandomObjects.h"
#include "puzzles/LibraryEvent.h"
#include "ui/Semi_StaticUI.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"
#include "ui/UI.h"
#include "world/EffectManager.h"

using namespace exposure;

EXPOSURE_REGISTER(SafeBox)

namespace {
constexpr float kNoticeSeconds = 5.0f;
constexpr float kClickVolume = 1.0f;
constexpr float kWrongNoiseRadius = 15.0f;  // m
constexpr float kOpenNoiseRadius = 8.0f;
constexpr float kAmbientVolume = 1.0f;
constexpr float kLineSeconds = 10.0f;
constexpr float kClearNoticeSeconds = 15.0f;
constexpr float kDoorSwing = -161.0f;  // degrees about the door's vertical axis
constexpr float kFxSeconds = 10.0f;    // game time the effect stays once the door is open
// The pair that stands for closing the panel and not for a code; CheckPassword leaves it out of
// `attempts`.
constexpr std::array<int32_t, 2> kClosingReport{-1, -1};
}  // namespace

void SafeBox::Reflect(TypeBuilder<SafeBox>& t) {
    t.Base<ExpandObject>().Field("safeBox", &SafeBox::safeBox).Field("Door", &SafeBox::Door).Field("fx", &SafeBox::fx);
    t.Method("WrongTimeOut", &SafeBox::WrongTimeOut);
}

void SafeBox::Init() {
    ExpandObject::Init();
    _source = GetComponent<AudioSource>();
    // A house with one safe need not wire its groups: the scene's set is the one.
    if (!safeBox) safeBox = FindObjectOfType<ActiveRandomObjects>();
    // Comes after the search above, so safeBox is reported only if the scene has no set either.
    RequireReferences(this, {{"safeBox", safeBox}, {"Door", Door}, {"fx", fx}, {"_source (an AudioSource on the safe)", _source}});
    if (fx) fx->SetActive(false);
}

bool SafeBox::GrabOn(Transform*) { return false; }

bool SafeBox::Func(const std::string&) {
    // Tested first, so during the lock a use has no effect at all: no notice, no click and no
    // panel.
    if (isWrong) return false;
    if (!LibraryEvent::Activation) {
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
            top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Tip", "LibraryNotActivation"), false, kNoticeSeconds);
        return false;
    }
    CustomUI::Semi_StaticUI* layer = CustomUI::UI::semiStaticUI.get();
    if (!layer) {
        Log::Error("{0} (SafeBox): no equipment layer (Semi_StaticUI) to show the entry panel on", ObjectPath(this));
        return false;
    }
    AudioManager* audio = AudioManager::instance.get();
    if (GRAB) {
        if (audio) audio->PlayUISound("Check", kClickVolume);
        layer->HideEnterPassword();
        GRAB = false;
    } else {
        if (audio) audio->PlayUISound("Select", kClickVolume);
        // The panel may call back after the safe is gone, so the callback holds a Ref and tests
        // it.
        layer->ShowEnterPassword([self = Ref<SafeBox>(this)](std::array<int32_t, 2> pass) {
            if (self) self->CheckPassword(pass);
        });
        GRAB = true;
    }
    return true;
}

void SafeBox::CheckPassword(std::array<int32_t, 2> pass) {
    // The panel's closing report after the right pair: the safe is open and takes no more
    // entries, but the panel is shut all the same.
    if (_opened) {
        GRAB = false;
        return;
    }
    Log::Info("패스워드를 판단합니다 : {0} / {1}", pass[0], pass[1]);
    if (pass != kClosingReport) ++attempts;
    // Guards the two index reads below. With fewer than two groups no pair can be right, and each
    // entry takes the wrong branch.
    const bool groups = safeBox && safeBox->activeObjects.size() >= 2;
    if (!groups) Log::Error("{0} (SafeBox): 'safeBox' needs two groups of counting objects", ObjectPath(this));
    // Order matters: with 3 active objects in the first group and 7 in the second, {3, 7} opens
    // the safe and {7, 3} does not.
    const bool right = groups && pass[0] == safeBox->activeObjects[0].ActivatedNum && pass[1] == safeBox->activeObjects[1].ActivatedNum;
    if (!right) {
        isWrong = true;
        if (_source) _source->Play();
        // A mistake is heard farther than a success: a radius of 15 m here against 8 m when the
        // safe opens.
        if (EventManager* events = EventManager::instance.get()) events->EventSound(transform(), kWrongNoiseRadius);
        GRAB = false;
        Log::Info("금고 :: 입력을 잘못했습니다.");
        // The lock ends only through this timer, so isWrong must not be set without it.
        Invoke([this] { WrongTimeOut(); }, kWrongLockSeconds);
        return;
    }
    // Set before the effects start, so any later report from the panel takes the early return at
    // the top.
    _opened = true;
    Activation = true;
    Log::Info("금고 상호작용에 성공하셨습니다.");
    AudioManager* audio = AudioManager::instance.get();
    if (audio) audio->PlayEffectiveSound("DeepAmbient", kAmbientVolume, false);
    if (EffectManager* effects = EffectManager::instance.get()) effects->ActiveParticle("ScreenDistortion", transform()->position());
    gameObject()->SetLayer(DataSet::Instance().Layers.Default);
    if (audio) audio->PlayEffectiveSound("DeepAmbient", kAmbientVolume, false);
    if (EventManager* events = EventManager::instance.get()) events->EventSound(transform(), kOpenNoiseRadius);
    if (fx) fx->SetActive(true);
    LocalLanguageSetting& texts = LocalLanguageSetting::Instance();
    if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) {
        lines->EnterLine(texts.GetLocalText("Story", "SafeBoxClear"), kLineSeconds, false);
        lines->ShowLine();
    }
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->ShowNotice(texts.GetLocalText("Tip", "SafeboxClear"), true, kClearNoticeSeconds);
    StartCoroutine(Croutine());
}

void SafeBox::WrongTimeOut() {
    isWrong = false;
    GRAB = false;
    Log::Info("금고 :: 잘못된 입력 초기화");
}

// Opens the door fast and lets it slow down: the rate is 3 up to t = 0.4, 2 up to 0.7 and 1 after
// that. This takes about 0.13 + 0.15 + 0.3 = 0.58 s of game time.
Sequence SafeBox::Croutine() {
    float k = 3.0f;
    float t = 0.0f;
    while (t < 1.0f) {
        t += Time::deltaTime * k;
        // Clamped because the last step can overshoot: t = 1.03 still gives exactly -161 degrees,
        // and t = 0.5 gives -80.5.
        if (Door) Door->SetLocalRotation(Quaternion::Euler(0.0f, kDoorSwing * Mathf::Clamp01(t), 0.0f));
        if (t > 0.7f) k = 1.0f;
        else if (t > 0.4f) k = 2.0f;
        co_await NextFrame();  // game time: the swing reads the scaled frame time
    }
    // The groups can go now, since CheckPassword returns before reading them once _opened is set.
    if (safeBox) safeBox->SetDestroy();
    co_await WaitForSeconds(kFxSeconds);  // game time
    if (fx) Destroy(fx.get());
    else Log::Warning("{0} (SafeBox): the effect was gone before its time", ObjectPath(this));
}
