/*
 * Runs the epilogue's celebration in timed steps after a single use. Func sets the scene at once,
 * holding the player still and darkening the lights, then starts MuseCroutine, which carries stage
 * on from 1 to 4. The lights, figures and triggers belong to the EndingDance object, so the steps
 * work through cs_EndingDance and check after each wait that it still exists.
 */
#include "puzzles/EndingMuse.h"

#include "core/DataSet.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/render/Light.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "puzzles/EndingDance.h"
#include "ui/StaticUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(EndingMuse)

namespace {
constexpr int kDefaultLayer = 0;
constexpr float kThanksSeconds = 15.0f;
constexpr float kClickVolume = 1.2f;
constexpr float kMusicVolume = 1.3f;
constexpr float kGreetingSeconds = 2.0f;
constexpr float kWavingSeconds = 3.0f;
constexpr float kMusicLeadSeconds = 0.5f;
// Shown as written in every language: the game's signature line.
constexpr const char* kThanksLine = "<color=#2222ff>Thank you for Playing</color>";

void SetLight(const Ref<Light>& light, bool on) {
    if (light) light->SetEnabled(on);
}
}  // namespace

void EndingMuse::Reflect(TypeBuilder<EndingMuse>& t) {
    t.Base<ExpandObject>()
        .Field("source", &EndingMuse::source)
        .Field("source_15", &EndingMuse::source_15)
        .Field("cs_EndingDance", &EndingMuse::cs_EndingDance)
        .Field("clip_Tak", &EndingMuse::clip_Tak)
        .Field("clip_Music", &EndingMuse::clip_Music)
        .Field("color_PointClub", &EndingMuse::color_PointClub)
        .Field("color_PointWaving", &EndingMuse::color_PointWaving)
        .Field("go_Fx", &EndingMuse::go_Fx)
        .Field("go_Fx2", &EndingMuse::go_Fx2);
}

void EndingMuse::Start() {
    ExpandObject::Start();
    RequireReferences(this, {{"source", source}, {"source_15", source_15}, {"cs_EndingDance", cs_EndingDance}, {"clip_Tak", clip_Tak}});
}

void EndingMuse::Click() {
    if (source && clip_Tak) source->PlayOneShot(clip_Tak, DataSet::Instance().SettingValue.Volume * kClickVolume);
}

bool EndingMuse::Func(const std::string&) {
    if (stage > 0) return false;  // wound once; the dance has no end of its own
    stage = 1;
    ApplyLayer(kDefaultLayer);
    if (PlayerEvent* player = PlayerEvent::instance.get()) {
        player->Init();
        // isDead serves as the hold here; MuseCroutine clears it after the greeting's 2 seconds.
        player->isDead = true;  // the player stands still for the greeting
    }
    if (GameManager* gm = GameManager::Instance.get())
        gm->DontUseCamera = gm->DontUseFlashLight = gm->DontUseGhostBall = gm->DontUseGhostMeter = true;
    if (cs_EndingDance && cs_EndingDance->Colliders) cs_EndingDance->Colliders->SetActive(true);
    // The coroutine's waits run in game time, so a slowed or stopped clock would stretch the
    // sequence.
    Time::timeScale = 1.0f;
    if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) {
        lines->EnterLine(kThanksLine, kThanksSeconds, false);
        lines->ShowLine();
    }
    if (go_Fx) go_Fx->SetActive(false);
    if (go_Fx2) go_Fx2->SetActive(true);
    Click();
    if (cs_EndingDance) {
        // Both go dark until the waving; there only the point light comes back, and the spot stays
        // off for the rest of the sequence.
        SetLight(cs_EndingDance->light_Spot, false);
        SetLight(cs_EndingDance->light_Point, false);
    }
    StartCoroutine(MuseCroutine());
    return true;
}

// Logs as well as tests, so it is called once after each wait; the lines after it use
// cs_EndingDance without a check of their own.
bool EndingMuse::SetGone() const {
    if (cs_EndingDance) return false;
    Log::Warning("EndingMuse: the celebration set is gone; the music box stops");
    return true;
}

Sequence EndingMuse::MuseCroutine() {
    // Game time throughout; the set is looked up again after every wait.
    if (cs_EndingDance && cs_EndingDance->go_Characters) cs_EndingDance->go_Characters->SetActive(true);
    // Counted from the start, the waving begins at 2 s, the music at 5 s and the dance at 5.5 s.
    co_await WaitForSeconds(kGreetingSeconds);
    if (SetGone()) co_return;
    stage = 2;
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->isDead = false;
    Click();
    SetLight(cs_EndingDance->light_Point, true);
    cs_EndingDance->ChangeColor(color_PointWaving);
    cs_EndingDance->PlayAnimation("Waving");
    co_await WaitForSeconds(kWavingSeconds);
    if (SetGone()) co_return;
    stage = 3;
    Click();
    // Dark for the half second in which the music starts; the light returns in the new colour with
    // the dance.
    SetLight(cs_EndingDance->light_Point, false);
    if (source_15) {
        // Follows the music setting, unlike the clicks, which follow Volume: a setting of 0.5
        // gives 0.65.
        source_15->volume = DataSet::Instance().SettingValue.BGMVoulme * kMusicVolume;
        source_15->Play();
    }
    co_await WaitForSeconds(kMusicLeadSeconds);
    if (SetGone()) co_return;
    stage = 4;
    // Stopped before the last Click, which plays on this same source.
    if (source) source->Stop();
    SetLight(cs_EndingDance->light_Point, true);
    cs_EndingDance->ChangeColor(color_PointClub);
    Click();
    cs_EndingDance->PlayAnimation("Dance");
}
