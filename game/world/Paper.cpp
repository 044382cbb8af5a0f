/*
 * Opens and closes a readable note. Init starts loading the text, and Func toggles on GRAB, which
 * is true while the note is open. Opening freezes the game and leaves FrozenOff with the
 * GameManager as the close action, so closing normally runs through the manager; without one, Func
 * calls FrozenOff directly. FrozenOff is also where the follow-up line, the notice and the sigh
 * are given.
 */
#include "world/Paper.h"

#include "audio/AudioManager.h"
#include "core/LocalLanguageSetting.h"
#include "engine/core/Random.h"
#include "flow/GameManager.h"
#include "ui/Semi_StaticUI.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"

using namespace exposure;

EXPOSURE_REGISTER(Paper)

namespace {
constexpr float kNextLineSeconds = 6.0f;
constexpr float kNoticeSeconds = 15.0f;
constexpr int kSighCount = 4;  // "Sigh0" .. "Sigh3"
}  // namespace

void Paper::Reflect(TypeBuilder<Paper>& t) {
    t.Base<GetObject>()
        .Field("_color", &Paper::_color)
        .Field("Name", &Paper::Name)
        .Field("iteratorNumber", &Paper::iteratorNumber)
        .Field("nextLineKey", &Paper::nextLineKey)
        .Field("noticeKey", &Paper::noticeKey);
    t.Method("FrozenOff", &Paper::FrozenOff).Method("ChangeLanguage", &Paper::ChangeLanguage);
}

void Paper::Init() {
    GetObject::Init();
    StartCoroutine(LoadText());
}

Sequence Paper::LoadText() {
    // Texts can be looked up only once localization is ready, so textArea is filled some time
    // after Init.
    co_await LocalLanguageSetting::WaitForLocalization();
    textArea = LocalLanguageSetting::Instance().GetLocalText("Story", Name);
}

bool Paper::Func() {
    GameManager* gm = GameManager::Instance.get();
    if (GRAB) {
        // Unfreezing runs the stored close action, which is this note's FrozenOff.
        if (gm) gm->FrozenOffGame();
        else FrozenOff();
        return true;
    }
    if (gm) {
        // Through a handle: a note destroyed while open (a scene change) is not touched.
        Ref<Paper> self(this);
        // Stored now and run at unfreezing, whoever asks for that.
        gm->FrozenOnGame([self] {
            if (self) self->FrozenOff();
        });
    }
    if (CustomUI::Semi_StaticUI* layer = CustomUI::UI::semiStaticUI.get()) layer->ShowPaper(textArea);
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("Paper", 1.0f, false);
    GRAB = true;
    return true;
}

void Paper::FrozenOff() {
    if (CustomUI::Semi_StaticUI* layer = CustomUI::UI::semiStaticUI.get()) layer->ShowPaper(std::nullopt);
    // Reset here rather than in Func, so a close that starts in the manager also leaves the note
    // ready to open again.
    GRAB = false;
    LocalLanguageSetting& texts = LocalLanguageSetting::Instance();
    // Limits how many closings give the line: from a count of 0 with iteratorNumber 2, the first
    // two do and later ones stay silent.
    if (applyIteratorNumber < iteratorNumber && !nextLineKey.empty()) {
        if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) {
            lines->EnterLine(texts.GetLocalText("Story", nextLineKey), kNextLineSeconds, false);
            lines->ShowLine();
        }
        ++applyIteratorNumber;
    }
    if (!noticeKey.empty()) {
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->ShowNotice(texts.GetLocalText("Tip", noticeKey), true, kNoticeSeconds);
        noticeKey.clear();  // given once
    }
    // The upper bound is exclusive, so 4 yields "Sigh0" to "Sigh3".
    if (AudioManager* audio = AudioManager::instance.get())
        audio->PlayEffectiveSound(fmt::format("Sigh{0}", Random::Range(0, kSighCount)), 1.0f);
    if (GameManager* gm = GameManager::Instance.get()) gm->CursorHide();
}

void Paper::ChangeLanguage() {
    textArea = LocalLanguageSetting::Instance().GetLocalText("Story", Name);
    // Uses up the remaining follow-up lines: after a language change, closing the note no longer
    // gives one.
    applyIteratorNumber = iteratorNumber;
}
