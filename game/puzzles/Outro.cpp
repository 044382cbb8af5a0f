/*
 * Plays the closing scene once the game flow announces the end, then gives control back to the
 * player. OutroStart begins the fade to black, wakes the demon and the dance, and launches
 * OutroCoutine, or goes straight to HandBack if the scene cannot play. The coroutine runs its
 * steps in order and checks after the waits that the animator it needs still exists. Past the
 * fade, each path through it ends in HandBack, so a lost prop shortens the scene but does not
 * leave the player stuck. Finished steps collect in _steps, which Section passes to the run
 * report.
 */
#include "puzzles/Outro.h"

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/HandOver.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/core/RunReport.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "puzzles/EndingCollider.h"
#include "puzzles/EndingDance.h"
#include "puzzles/EndingMuse.h"
#include "ui/Fade.h"
#include "ui/MobileControllerUI.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(Outro)

namespace {
constexpr float kOutroFadeSeconds = 4.0f;
constexpr float kRevealSeconds = 1.0f;
constexpr int kOutroCamera = 3;
constexpr int kPlayerCamera = 0;
constexpr float kFirstLineSeconds = 5.0f;
constexpr float kLastLineSeconds = 7.0f;
constexpr float kNoticeSeconds = 15.0f;
constexpr float kMusicVolume = 0.7f;
constexpr float kLaughVolume = 1.5f;
constexpr float kDoorVolume = 1.5f;
constexpr float kDemonVolume = 1.4f;
constexpr float kSighVolume = 1.5f;
constexpr float kParticleWaitSeconds = 0.5f;
constexpr float kBeforeDoorSeconds = 1.0f;
constexpr float kDemonSeconds = 4.0f;
constexpr float kHatImpulse = 8.0f;
constexpr float kHatSpin = 20.0f;
constexpr float kShakeRange = 0.1f;
constexpr float kShakeStep = 0.1f;
// The demon's close-up, framed from the outro's own origin.
const Vector3 kDemonPosition(1.09f, -0.90153086f, 0.9f);
const Vector3 kCameraPosition(1.2419996f, 0.947f, 0.38199997f);
const Vector3 kCameraEuler(21.4897f, 286.1505f, 6.0666f);

// Does nothing on PC. OutroCoutine hides the controls at its start and HandBack shows them again,
// so the two calls must stay paired.
void ShowTouchControls(bool show) {
    if (GameConfig::IsPc()) return;
    if (MobileControllerUI* touch = CustomUI::UI::mobileControllerUI.get()) touch->SetActive(show);
}

// `key` is looked up in the "Story" texts. The line has to be entered before ShowLine is called.
void ShowStoryLine(const char* key, float seconds) {
    CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get();
    if (!lines) return;
    lines->EnterLine(LocalLanguageSetting::Instance().GetLocalText("Story", key), seconds, false);
    lines->ShowLine();
}

// Read afresh for each sound, so a setting changed during the scene applies to the next one-shot.
// The music's volume is set once, when it starts.
float Volume() { return DataSet::Instance().SettingValue.Volume; }

// An animator that lacks a controller or is disabled makes no progress, so waiting for its state
// to finish would not end. PlayStep uses this test to break off such a wait.
bool CanPlay(const Ref<Animator>& animator) { return animator && animator->controller && animator->isActiveAndEnabled(); }
}  // namespace

void Outro::Reflect(TypeBuilder<Outro>& t) {
    t.Field("animator_Ghost", &Outro::animator_Ghost)
        .Field("animator_Door", &Outro::animator_Door)
        .Field("virtualCamera", &Outro::virtualCamera)
        .Field("hat", &Outro::hat)
        .Field("demon", &Outro::demon)
        .Field("particles", &Outro::particles)
        .Field("destroyItem", &Outro::destroyItem)
        .Field("Devil1", &Outro::Devil1)
        .Field("CloseDoor", &Outro::CloseDoor)
        .Field("Joker1", &Outro::Joker1)
        .Field("BGM", &Outro::BGM)
        .Method("Shaking", &Outro::Shaking);
}

void Outro::Awake() {
    // The game flow switches the outro's set on before it tells the game is won.
    FlowEvents::Get().Action_GameEnd.Add(this, [this] { OutroStart(nullptr); });
}

void Outro::Start() {
    RequireReferences(this, {{"animator_Ghost", animator_Ghost},
                             {"animator_Door", animator_Door},
                             {"virtualCamera", virtualCamera},
                             {"hat", hat},
                             {"demon", demon}});
    // The props stay hidden until their cue: the demon is shown by OutroStart, the hat only at the
    // close-up.
    if (hat) hat->SetActive(false);
    if (demon) demon->gameObject()->SetActive(false);
    source = GetComponent<AudioSource>();
    for (const Ref<GameObject>& p : particles)
        if (p) p->SetActive(false);
    // Searches inactive objects too, and keeps the dance switched off until OutroStart activates
    // it and calls its Init.
    cs_EndingDance = FindObjectOfType<EndingDance>(true);
    if (cs_EndingDance) cs_EndingDance->gameObject()->SetActive(false);
    // An outro placed from its template joins the flow by itself: the manager hides it now and
    // shows it at the end.
    if (GameManager* gm = GameManager::Instance.get(); gm && !gm->cs_Outro) gm->cs_Outro = this;

    // What the report tells of the epilogue.
    for (EndingCollider* line : FindObjectsOfType<EndingCollider>(true)) _lines.emplace_back(line);
    _muse = FindObjectOfType<EndingMuse>(true);
    // An outro with none of these three wired has no scene to tell of, so it adds no "outro"
    // section.
    if (hat || demon || animator_Ghost)
        RunReport::Add("outro", this, [this] { return Section(); });
}

ReportValue Outro::Section() const {
    ReportValue steps = ReportValue::List();
    for (const std::string& s : _steps) steps.Add(s);
    ReportValue lines = ReportValue::List();
    for (const Ref<EndingCollider>& line : _lines)
        if (line && line->fired) lines.Add(line->txt_line);
    static const char* const kStages[] = {"none", "greeting", "waving", "music", "dance"};
    // Without a muse the stage counts as 0, "none". A stage of 3 reads "music", and a value
    // outside 0 to 4 also falls back to "none", so the table is not read past its end.
    const int stage = _muse ? _muse->stage : 0;
    return ReportValue::Record()
        .Set("reached", _reached)
        .Set("steps", std::move(steps))
        .Set("epilogueLines", std::move(lines))
        .Set("musicBox", _muse && _muse->gameObject()->activeInHierarchy())
        .Set("celebration", kStages[stage >= 0 && stage <= 4 ? stage : 0]);
}

// `endAction` may be empty, as it is when the game-end event calls this; HandBack tests it before
// the call.
void Outro::OutroStart(std::function<void()> endAction) {
    _reached = true;
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->Init();
    // Starts the blackout that OutroCoutine waits for through Fade::b_faded.
    Fade::FadeSetting(true, kOutroFadeSeconds, Color(0, 0, 0, 1));
    if (demon) demon->gameObject()->SetActive(true);
    if (auto* em = EventManager::instance.get()) em->DeActiveGhost();
    if (cs_EndingDance) {
        cs_EndingDance->gameObject()->SetActive(true);
        cs_EndingDance->Init();
    }
    PlayOrHandOver(
        *this, endAction, [this](std::function<void()> a) { return OutroCoutine(std::move(a)); },
        [this](const std::function<void()>& a) {
            // Switched off with its set (a parent hidden): the game is won all the same, so the
            // player gets the house back rather than staying still for good.
            Log::Warning("{0}: the closing scene cannot play here; the player is handed back", ObjectPath(this));
            // The same ending as the full scene, so camera, movement and `endAction` are dealt
            // with on this path as well.
            HandBack(a);
        });
}

// An index past the list or an empty slot is ignored, so an outro with fewer particle objects
// still plays.
void Outro::ShowParticle(size_t i, bool active) {
    if (i < particles.size() && particles[i]) particles[i]->SetActive(active);
}

// Returns true without exception so that it can sit behind `&&`: in `lost = !animator_Ghost &&
// SetLost(...)` the warning is logged only if the animator is gone, and the expression yields the
// new value of `lost`.
bool Outro::SetLost(const char* what) const {
    Log::Warning("Outro: {0} is gone; the closing scene hands the player back", what);
    return true;
}

// Plays one animator state from trigger to end. A normalizedTime of 1 means the state has run
// through once. The wait also ends if the animator is destroyed or can no longer play, so a broken
// prop cannot hold up the scene.
Sequence Outro::PlayStep(Ref<Animator> animator, const char* trigger, const char* line, std::function<void()> started) {
    if (!animator) co_return;
    animator->Rebind();
    animator->SetTrigger(trigger);
    Log::Info("{0}", line);
    // Runs right after the trigger and before the wait, so a sound started here goes along with
    // the movement instead of following it.
    if (started) started();
    // Game time: the animator advances with the game clock.
    co_await WaitUntil([animator] { return !CanPlay(animator) || animator->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1.0f; });
    // The wait has several ways to end, so the cause is sorted out here. A destroyed animator
    // returns silently because the caller reports it through SetLost; one that cannot play is
    // logged here and the scene moves on.
    if (!animator) co_return;
    if (!CanPlay(animator)) {
        Log::Warning("{0}: the outro's animator cannot play {1}; the closing scene goes on without it", ObjectPath(animator.get()), trigger);
        co_return;
    }
    // Reached only when the state has played through, so a skipped step is absent from the report.
    _steps.emplace_back(trigger);
}

// Each block runs only while `lost` is false. If the ghost is destroyed during Step2, PlayStep
// returns, SetLost logs it and sets `lost`, then Step3, the door and the demon are skipped and
// HandBack runs at once.
Sequence Outro::OutroCoutine(std::function<void()> endAction) {
    ShowTouchControls(false);
    // The camera switch and the removal of props below must happen behind full black, or the
    // player would see them jump.
    co_await WaitUntil([] { return Fade::b_faded; });

    GameManager* gm = GameManager::Instance.get();
    if (gm) gm->CameraChange(kOutroCamera);
    Fade::FadeSetting(false, kRevealSeconds, Color(0, 0, 0, 1));
    for (const Ref<GameObject>& go : destroyItem)
        if (go) Destroy(go.get());
    ShowStoryLine("Outtro1", kFirstLineSeconds);
    if (auto* em = EventManager::instance.get()) em->DestroyMusicboxSpawner();
    if (source) {
        source->volume = Volume() * kMusicVolume;
        source->clip = BGM;
        source->Play();
    }

    // Checked before the first step as well, since the ghost may never have been wired.
    bool lost = !animator_Ghost && SetLost("the outro ghost");
    if (!lost) {
        ShowParticle(0, true);
        co_await PlayStep(animator_Ghost, "Step1", "Ending : Step1 : 앞으로 진행한다.");
        lost = !animator_Ghost && SetLost("the outro ghost");
    }
    if (!lost) {
        if (source && Joker1) source->PlayOneShot(Joker1, Volume() * kLaughVolume);
        co_await PlayStep(animator_Ghost, "Step2", "Ending : Step2 : 손을 뻗는다.");
        lost = !animator_Ghost && SetLost("the outro ghost");
    }
    if (!lost) {
        ShowParticle(1, true);
        co_await WaitForSeconds(kParticleWaitSeconds);
        // The ghost can vanish during a plain wait too, so it is tested again before Step3 uses
        // it.
        lost = !animator_Ghost && SetLost("the outro ghost");
    }
    if (!lost) {
        co_await PlayStep(animator_Ghost, "Step3", "Ending : Step3 : 손을 뻗는다.");
        lost = !animator_Ghost && SetLost("the outro ghost");
    }
    if (!lost) {
        co_await WaitForSeconds(kBeforeDoorSeconds);
        // From here on the scene depends on the door; losing the ghost no longer stops it.
        lost = !animator_Door && SetLost("the outro door");
    }
    if (!lost) {
        co_await PlayStep(animator_Door, "Close", "Ending : Close Door", [this] {
            if (source && CloseDoor) source->PlayOneShot(CloseDoor, Volume() * kDoorVolume);
        });
        lost = !animator_Door && SetLost("the outro door");
    }
    if (!lost) {
        // The ghost was last checked before the door step and may be gone by now, hence the test.
        // The door was checked just above and needs none.
        if (animator_Ghost) animator_Ghost->SetEnabled(false);
        animator_Door->SetEnabled(false);
        for (size_t i = 0; i < particles.size(); ++i) ShowParticle(i, false);
        if (hat) hat->SetActive(true);
        if (virtualCamera) {
            Transform* cam = virtualCamera->transform();
            // Parented without keeping its world position, then given a local pose: the close-up
            // keeps its framing wherever the outro is placed.
            cam->SetParent(transform(), false);
            cam->SetLocalPosition(kCameraPosition);
            cam->SetLocalRotation(Quaternion::Euler(kCameraEuler));
        }
        if (demon) demon->SetLocalPosition(kDemonPosition);
        if (hat)
            if (auto* body = hat->GetComponent<Rigidbody>()) {
                body->AddForce(Vector3::right() * kHatImpulse, ForceMode::Impulse);
                body->AddTorque(Vector3::right() * kHatSpin, ForceMode::Impulse);
            }
        if (source && Devil1) source->PlayOneShot(Devil1, Volume() * kDemonVolume);
        // Recorded as the close-up begins, unlike the animator steps, which are recorded once
        // finished.
        _steps.emplace_back("Demon");
        co_await WaitForSeconds(kDemonSeconds);
    }
    HandBack(endAction);
}

// The common ending of the full scene, a scene cut short and one that could not start. Managers
// and UI are each tested first, so a missing one does not keep the rest from running.
void Outro::HandBack(const std::function<void()>& endAction) {
    GameManager* gm = GameManager::Instance.get();
    if (gm) gm->CameraChange(kPlayerCamera);
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->isDead = false;
    if (gm) gm->DontMove = false;
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("Sigh", kSighVolume, false);
    ShowStoryLine("End", kLastLineSeconds);
    ShowTouchControls(true);
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
        top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Tip", "SoulsClear"), true, kNoticeSeconds);
    if (source) source->Stop();
    // Added on each of these endings. A list holding nothing but "Epilogue" means that no animated
    // step was completed and the close-up was not reached.
    _steps.emplace_back("Epilogue");
    // Called last, when camera, movement and touch controls are already restored.
    if (endAction) endAction();
}

void Outro::Shaking(float n) { StartCoroutine(ShakingCroutine(n)); }

// Shakes in steps of 0.1 s. For n = 0.25 the loop runs at e = 0, 0.1 and 0.2, which makes three
// offsets over about 0.3 s.
Sequence Outro::ShakingCroutine(float n) {
    if (!virtualCamera) co_return;
    // Each offset is taken from this starting point and not from the last shaken position, so the
    // camera does not drift away.
    const Vector3 p = virtualCamera->transform()->position();
    float e = 0.0f;
    while (e < n) {
        const float r = Random::Range(-kShakeRange, kShakeRange);
        if (!virtualCamera) co_return;  // the camera went with its scene
        // One random value drives all three axes, so the camera moves along a single diagonal: r =
        // 0.05 gives x - 0.05, y + 0.05, z + 0.05.
        virtualCamera->transform()->SetPosition(Vector3(p.x - r, p.y + r, p.z + r));
        co_await WaitForSeconds(kShakeStep);  // game time
        e += kShakeStep;
    }
}
