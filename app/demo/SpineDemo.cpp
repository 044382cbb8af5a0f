/*
 * Brings up the audio and HUD templates, then plays one short scripted sequence over them: fade,
 * music, notice, subtitle lines. Start does the setup in one go and leaves the rest to a
 * coroutine, which begins a frame later. The coroutine reaches the audio and HUD through their
 * global instances, and one that is absent costs only its own step and a warning.
 */
#include "SpineDemo.h"

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "engine/scene/SceneLoader.h"
#include "core/LocalLanguageSetting.h"
#include "ui/Fade.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"

namespace exposure::demo {

EXPOSURE_REGISTER(SpineDemo)

void SpineDemo::Reflect(TypeBuilder<SpineDemo>& t) {
    t.Field("m_Hud", &SpineDemo::m_Hud)
        .Field("m_Audio", &SpineDemo::m_Audio)
        .Field("m_Track", &SpineDemo::m_Track)
        .Field("m_FadeTime", &SpineDemo::m_FadeTime);
}

// A template that does not load is skipped, so the demo still runs with what is left.
void SpineDemo::Spawn(const std::string& path) {
    auto tmpl = Resources::Load(path);
    if (!tmpl) return;  // the loader has logged why
    GameObject* go = Instantiate(*tmpl);
    Log::Info("spine demo: made {} from {}", go ? go->name() : std::string("nothing"), path);
}

void SpineDemo::Start() {
    // First use reads the saved settings (and writes the defaults on a first run).
    const SettingValue& v = DataSet::Instance().SettingValue;
    Log::Info("spine demo: settings ready: difficulty {}, BGM volume {}, intro cleared {}", v.CurrentDiff, v.BGMVoulme,
              v.IntroClear);
    // Both are made before the coroutine starts, since it looks up what they bring.
    Spawn(m_Audio);
    Spawn(m_Hud);
    StartCoroutine(RunCoroutine());
}

Sequence SpineDemo::RunCoroutine() {
    co_await NextFrame();  // the HUD layers register on their first frame
    LocalLanguageSetting& lang = LocalLanguageSetting::Instance();

    Fade::FadeSetting(false, m_FadeTime, Color(0, 0, 0, 1));
    Log::Info("spine demo: fading in from black over {} s", m_FadeTime);

    if (auto* audio = AudioManager::instance.get()) {
        audio->PlayBGMSound(m_Track);
        Log::Info("spine demo: background track {}", m_Track);
    } else {
        Log::Warning("spine demo: no audio manager, no music");
    }

    if (auto* top = CustomUI::UI::topUI.get()) {
        std::string notice = lang.GetLocalText("Tip", "EnterTheMansion");
        top->ShowNotice(notice, true, 5.0f);
        Log::Info("spine demo: notice \"{}\"", notice);
    } else {
        Log::Warning("spine demo: no top HUD layer, no notice");
    }

    // Both lines are entered before the single ShowLine call that starts them.
    if (auto* lines = CustomUI::UI::staticUI.get()) {
        std::string first = lang.GetLocalText("Main", "Intro1");
        std::string second = lang.GetLocalText("Main", "Intro2");
        lines->EnterLine(first, 3.0f, false);
        lines->EnterLine(second, 5.0f, false);
        lines->ShowLine();
        Log::Info("spine demo: lines \"{}\" then \"{}\"", first, second);
    } else {
        Log::Warning("spine demo: no static HUD layer, no lines");
    }

    // A fixed wait that outlasts the default 1.5 s fade; nothing here asks the HUD or the audio
    // whether they have finished, so a longer m_FadeTime needs a longer wait.
    co_await WaitForSeconds(4.0f);
    Log::Info("spine demo: done at {:.2f} s", Time::time);
}

}  // namespace exposure::demo
