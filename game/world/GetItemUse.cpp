/*
 * Turns an equipment pick-up into a lasting unlock. Func asks the gate, then ItemActive clears the
 * matching DontUse flag in GameManager and shows the key hint, and finally the pick-up is hidden.
 * The unlock itself comes before the touch icon and the notice, so a missing UI does not prevent
 * it.
 */
#include "world/GetItemUse.h"

#include "audio/AudioManager.h"
#include "core/GameConfig.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/core/Log.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "puzzles/SafeBox.h"
#include "ui/DeviceHints.h"
#include "ui/MobileControllerUI.h"
#include "ui/TopUI.h"
#include "world/ProgressObject.h"

using namespace exposure;

EXPOSURE_REGISTER(GetItemUse)

namespace {
constexpr float kHintSeconds = 5.0f;
constexpr int kCameraIcon = 0;
constexpr int kMeterIcon = 1;
constexpr int kCrystalIcon = 2;
}  // namespace

void GetItemUse::Reflect(TypeBuilder<GetItemUse>& t) {
    t.Base<ExpandObject>()
        .Field("mCamera", &GetItemUse::mCamera)
        .Field("mFlash", &GetItemUse::mFlash)
        .Field("mMeter", &GetItemUse::mMeter)
        .Field("mCrystal", &GetItemUse::mCrystal)
        .Field("showTip", &GetItemUse::showTip);
}

void GetItemUse::Init() {
    ExpandObject::Init();
    // Still usable (it leaves the world), but it would unlock nothing.
    if (!mCamera && !mFlash && !mMeter && !mCrystal)
        Log::Error("{0} (GetItemUse): none of 'mCamera', 'mFlash', 'mMeter', 'mCrystal' is set", ObjectPath(this));
}

bool GetItemUse::Func(const std::string&) {
    // The gate is asked before anything changes, so a refused pick-up stays in place and can be
    // tried again.
    if (_progressObject && !_progressObject->ActionObject()) return false;
    ItemActive();
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GrabItem", 1.0f, true);
    Hide();
    return true;
}

void GetItemUse::ItemActive() {
    GameManager* gm = GameManager::Instance.get();
    const bool pc = GameConfig::IsPc();
    std::string prefix;
    // Stays -1 when the piece has no touch icon, as with the flashlight.
    int icon = -1;
    // The flags are tested in order and the first one set wins: with mCamera and mMeter both set,
    // only the camera is unlocked.
    if (mCamera) {
        if (gm) gm->DontUseCamera = false;
        prefix = pc ? " " + DeviceHints::Badge("CameraView") : LocalLanguageSetting::Instance().GetLocalText("Tip", "V");
        icon = kCameraIcon;
    } else if (mFlash) {
        if (gm) gm->DontUseFlashLight = false;
        // The flashlight is equipped at once and leaves prefix empty, so no key hint follows.
        if (PlayerEvent* player = PlayerEvent::instance.get()) player->FlashLightEquip(true);
    } else if (mMeter) {
        if (gm) gm->DontUseGhostMeter = false;
        prefix = pc ? " " + DeviceHints::Badge("One") : LocalLanguageSetting::Instance().GetLocalText("Tip", "1");
        icon = kMeterIcon;
    } else if (mCrystal) {
        if (gm) gm->DontUseGhostBall = false;
        prefix = pc ? " " + DeviceHints::Badge("Two") : LocalLanguageSetting::Instance().GetLocalText("Tip", "2");
        icon = kCrystalIcon;
    }
    if (!pc && icon >= 0)
        if (MobileControllerUI* touch = CustomUI::UI::mobileControllerUI.get()) touch->ActiveIcon(icon, true);
    // Returning here skips only the notice; the unlock and the touch icon are already done.
    if (prefix.empty() || SafeBox::Activation) return;
    // On a gamepad the phone's wording fits: "this button".
    const char* tip = DeviceHints::OnGamepad() ? "FuncKey_Mobile" : "FuncKey";
    // For the camera on a PC with a keyboard, the text is a space, the CameraView badge and the
    // FuncKey tip, shown for five seconds.
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
        top->ShowNotice(prefix + LocalLanguageSetting::Instance().GetLocalText("Tip", tip), false, kHintSeconds);
}

void GetItemUse::Hide() {
    // Changes this object's layer alone, whereas ApplyLayer would change the Childs too.
    gameObject()->SetLayer(0);
    gameObject()->SetActive(false);
}
