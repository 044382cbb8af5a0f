/*
 * Runs the small behaviours on the title screen. Pointer callbacks set a flag, and the per-frame
 * update turns that flag, or keyboard and gamepad focus, into a fill that rises or drains. The
 * panel toggles close one another through Off when one of them opens. The title manager picks up
 * two messages left for it, a crash report and a failed scene load, and gives each to a coroutine
 * that shows it for noticeSeconds in the one notice label.
 */
#include "scenes/TitleButtons.h"

#include <algorithm>

#include "core/LocalLanguageSetting.h"
#include "core/TextFormat.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/CrashHandler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "scenes/SceneLoader.h"
#include "settings/WindowFocus.h"

using namespace exposure;

EXPOSURE_REGISTER(ButtonFocusEvent)
EXPOSURE_REGISTER(OnOffButton)
EXPOSURE_REGISTER(ExitButton)
EXPOSURE_REGISTER(Version)
EXPOSURE_REGISTER(TitleManager)

void ButtonFocusEvent::Reflect(TypeBuilder<ButtonFocusEvent>& t) {
    t.Field("fillMultipleSec", &ButtonFocusEvent::fillMultipleSec);
}

void ButtonFocusEvent::Start() {
    // Looks at direct children and stops at the first one with this name. A button without such a
    // child is left alone, since Update returns early on a null image.
    for (Transform* child : transform()->children()) {
        if (child->gameObject()->name() != "ImageFill") continue;
        imageFill = child->gameObject()->GetComponent<Image>();
        break;
    }
    timeRatio = 0.0f;
    if (imageFill) imageFill->fillAmount = 0.0f;
}

void ButtonFocusEvent::Update() {
    if (!imageFill) return;
    // With the default of 2.0 a full fill takes half a second: a frame of 0.02 s moves it by 0.04.
    const float step = fillMultipleSec * Time::deltaTime;
    // The keyboard's or gamepad's focus fills it as the pointer does.
    const Selectable* self = GetComponent<Selectable>();
    const bool focused = isFocucing || (self && self->hasFocus());
    if (focused && imageFill->fillAmount < 1.0f) {
        // timeRatio holds the progress and fillAmount copies it, so a pointer that leaves halfway
        // drains from there instead of jumping.
        timeRatio = std::min(timeRatio + step, 1.0f);
        imageFill->fillAmount = timeRatio;
    } else if (!focused && imageFill->fillAmount > 0.0f) {
        timeRatio = std::max(timeRatio - step, 0.0f);
        imageFill->fillAmount = timeRatio;
    }
}

void ButtonFocusEvent::OnPointerEnter(PointerEventData&) { isFocucing = true; }

void ButtonFocusEvent::OnPointerExit(PointerEventData&) {
    isFocucing = false;
    if (imageFill) imageFill->fillAmount = timeRatio;
}

void OnOffButton::Reflect(TypeBuilder<OnOffButton>& t) {
    t.Field("go_Panel", &OnOffButton::go_Panel).Field("cs_Deactive", &OnOffButton::cs_Deactive).Field("cascade", &OnOffButton::cascade);
    t.Method("OnOff", &OnOffButton::OnOff).Method("Off", &OnOffButton::Off);
}

void OnOffButton::Awake() {
    if (auto* button = GetComponent<Button>()) button->onClick.AddListener(this, &OnOffButton::OnOff);
    // With cascade set, the panel keeps the active state it has in the scene.
    if (!cascade && go_Panel) go_Panel->SetActive(false);
}

void OnOffButton::OnOff() {
    if (!go_Panel) return;
    const bool show = !go_Panel->activeSelf();
    go_Panel->SetActive(show);
    if (!show) return;
    // Opening alone closes the others. Off never calls OnOff, so two buttons that list each other
    // cannot loop, and the test against this keeps a button that lists itself from closing the
    // panel it just opened.
    for (const Ref<OnOffButton>& other : cs_Deactive)
        if (other && other.get() != this) other->Off();
}

void OnOffButton::Off() {
    if (go_Panel) go_Panel->SetActive(false);
}

void ExitButton::Reflect(TypeBuilder<ExitButton>& t) { t.Method("Exit", &ExitButton::Exit); }

void ExitButton::Start() {
    if (auto* button = GetComponent<Button>()) button->onClick.AddListener(this, &ExitButton::Exit);
}

void ExitButton::Exit() {
    Application::Quit();
    if (auto* click = GetComponent<AudioSource>()) click->Play();
}

void Version::Reflect(TypeBuilder<Version>&) {}

void Version::Start() {
    if (auto* text = GetComponent<Text>()) text->text = Application::version();
}

void TitleManager::Reflect(TypeBuilder<TitleManager>& t) {
    t.Field("txt_notice", &TitleManager::txt_notice).Field("noticeSeconds", &TitleManager::noticeSeconds);
}

void TitleManager::Start() {
    // The title keeps whatever resolution the player chose; nothing is forced here.
    if (txt_notice) txt_notice->gameObject()->SetActive(false);
    // The last run's crash report, said once per start (the path with ~ for the home folder).
    if (auto report = CrashHandler::TakeNotice(); !report.empty()) {
        std::string text = TextFormat::Fill(LocalLanguageSetting::Instance().GetLocalText("Tip", "CrashReported"),
                                            {Log::Anonymize(report.string())});
        if (txt_notice) txt_notice->verticalOverflow = VerticalWrapMode::Overflow;  // a path takes a second line
        StartCoroutine(NoticeCroutine(std::move(text)));
    }
    if (SceneLoader::failedScene.empty()) return;
    // The name is static and outlives the scene, so it is cleared here or the next visit to the
    // title would show the notice again.
    SceneLoader::failedScene.clear();
    StartCoroutine(NoticeCroutine(LocalLanguageSetting::Instance().GetLocalText("Tip", "SceneLoadFailed")));
}

void TitleManager::OnApplicationFocus(bool hasFocus) { WindowFocus::Changed(hasFocus); }

// Takes the text by value because the coroutine can still need it after the caller's string is
// gone.
Sequence TitleManager::NoticeCroutine(std::string text) {
    if (!txt_notice) co_return;
    txt_notice->text = std::move(text);
    txt_notice->gameObject()->SetActive(true);
    co_await WaitForSecondsRealtime(noticeSeconds);
    if (txt_notice) txt_notice->gameObject()->SetActive(false);
}
