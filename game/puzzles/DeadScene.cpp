/*
 * Plays one of two death scares as a coroutine and then hands control to the caller's end action.
 * PaintWhite and PaintBlack note the death and go through PlayOrHandOver, with Skip as the way out
 * when the scene cannot play. Both coroutines open with Begin and close with Finish, which fades
 * to black and runs the end action last. Null checks let a holder without staging play the same
 * beats unseen, while a fully staged one checks its figures again after its waits and goes early
 * to Finish when one is lost.
 */
#include "puzzles/DeadScene.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/HandOver.h"
#include "core/RequiredReferences.h"
#include "flow/GameManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/RunReport.h"
#include "engine/render/Camera.h"
#include "ui/Fade.h"
#include "ui/MobileControllerUI.h"

using namespace exposure;

EXPOSURE_REGISTER(DeadScene)

namespace {
// Must match the wait built into waitPaint: PaintSteps waits with the one and counts down with the
// other, so if they differ the approach no longer lasts paintTime.
constexpr float kStepSeconds = 0.05f;     // one step of the ghost's scare
constexpr float kHoldSeconds = 1.5f;      // the close-up before the scream
constexpr float kRollShake = 0.5f;        // degrees of roll added per step, either way
constexpr float kScreamVolume = 1.7f;
constexpr float kHeadGrowRate = 4.0f;     // the face reaches its scale in about a quarter second
constexpr float kEndFadeSeconds = 0.5f;
constexpr float kBlackApproachRate = 0.33f;  // about three seconds of approach
constexpr float kBlackJumpEvery = 0.2f;      // of the approach: the start point jumps about five times
constexpr float kBlackLoopPitch = 3.0f;
constexpr float kBlackLeapPitch = 1.2f;
constexpr float kBlackPauseSeconds = 1.0f;
constexpr float kBlackLeapSeconds = 0.5f;
constexpr float kBlackLeapScale = 1.3f;
constexpr float kFlashFirstPitch = 0.8f;
constexpr float kFlashPitchDrop = 0.3f;
constexpr float kFlashShowSeconds = 0.1f;
constexpr float kFlashGapSeconds = 0.05f;

void ShowTouchControls(bool show) {
    if (GameConfig::IsPc()) return;
    if (MobileControllerUI* touch = CustomUI::UI::mobileControllerUI.get()) touch->SetActive(show);
}

void Show(const Ref<GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

float Volume() { return DataSet::Instance().SettingValue.Volume; }
}  // namespace

void DeadScene::Reflect(TypeBuilder<DeadScene>& t) {
    t.Field("VirtualCamera", &DeadScene::VirtualCamera)
        .Field("source", &DeadScene::source)
        .Field("Head", &DeadScene::Head)
        .Field("paintHeadScale", &DeadScene::paintHeadScale)
        .Field("paintTime", &DeadScene::paintTime)
        .Field("Part1", &DeadScene::Part1)
        .Field("Part2", &DeadScene::Part2)
        .Field("start", &DeadScene::start)
        .Field("end", &DeadScene::end)
        .Field("Part1_black", &DeadScene::Part1_black)
        .Field("position_Start1", &DeadScene::position_Start1)
        .Field("position_End1", &DeadScene::position_End1)
        .Field("Part2_black", &DeadScene::Part2_black)
        .Field("position_Start2", &DeadScene::position_Start2)
        .Field("position_End2", &DeadScene::position_End2)
        .Field("go_Moment", &DeadScene::go_Moment)
        .Field("random_Black", &DeadScene::random_Black)
        .Field("clip_Black1", &DeadScene::clip_Black1)
        .Field("clip_Black2", &DeadScene::clip_Black2)
        .Method("Init", &DeadScene::Init);
}

// One set reference is enough. VirtualCamera and source do not count, so a holder with only a
// camera and a sound still passes as bare.
bool DeadScene::HasStage() const {
    return Part1 || Part2 || Head || start || end || Part1_black || Part2_black || position_Start1 || position_End1 ||
           position_Start2 || position_End2 || !go_Moment.empty();
}

void DeadScene::Start() {
    // A staged holder must be staged whole; the bare holder plays its beats without figures.
    if (HasStage()) {
        RequireReferences(this, {{"VirtualCamera", VirtualCamera},
                                 {"source", source},
                                 {"Head", Head},
                                 {"Part1", Part1},
                                 {"Part2", Part2},
                                 {"start", start},
                                 {"end", end},
                                 {"Part1_black", Part1_black},
                                 {"position_Start1", position_Start1},
                                 {"position_End1", position_End1},
                                 {"Part2_black", Part2_black},
                                 {"position_Start2", position_Start2},
                                 {"position_End2", position_End2}});
        if (go_Moment.size() < 2) Log::Error("{0}: DeadScene.go_Moment needs at least two flash images", ObjectPath(this));
        RunReport::Add("death", this, [this] { return Section(); });
    }
    Init();
}

void DeadScene::OnDestroy() {
    // endDeadScene is false from Begin to Finish, so this reports a scene cut off midway.
    if (!endDeadScene) Log::Info("DeadScene: the scene ended during a death scene; it stops here");
}

void DeadScene::Init() {
    Show(Part1, false);
    Show(Part2, false);
    Show(Part1_black, false);
    Show(Part2_black, false);
}

void DeadScene::PaintWhite(std::function<void()> EndAction) {
    Record("ghost");
    PlayOrHandOver(
        *this, EndAction, [this](std::function<void()> a) { return PaintCroutine(std::move(a)); },
        [this](const std::function<void()>& a) { Skip(a, true); });
}

void DeadScene::PaintBlack(std::function<void()> EndAction) {
    Record("black ghost");
    PlayOrHandOver(
        *this, EndAction, [this](std::function<void()> a) { return PaintCroutineBlack(std::move(a)); },
        [this](const std::function<void()>& a) { Skip(a, false); });
}

void DeadScene::Skip(const std::function<void()>& EndAction, bool white) {
    // A holder switched off cannot play its scene; the caller's respawn or title load must still
    // happen, or the player stays on the death camera for good.
    Log::Warning("{0}: the death scene cannot play here; it ends at once", ObjectPath(this));
    // Goes straight to Finish without Begin, so the fade, the return of the touch controls and the
    // end action still happen, and the scene counts in _ended.
    Finish(EndAction, white);
}

void DeadScene::Record(const char* variant) {
    // The caller has spent the chance already.
    GameManager* gm = GameManager::Instance.get();
    // -1 marks that no GameManager was there to ask, apart from a real count of 0.
    _deaths.push_back({variant, gm ? gm->RemainChance() : -1});
}

ReportValue DeadScene::Section() const {
    ReportValue deaths = ReportValue::List();
    for (const Death& d : _deaths) deaths.Add(ReportValue::Record().Set("variant", d.variant).Set("chancesLeft", d.chancesLeft));
    return ReportValue::Record().Set("deaths", std::move(deaths)).Set("ended", _ended).Set("running", !endDeadScene);
}

void DeadScene::Begin() {
    endDeadScene = false;
    ShowTouchControls(false);
    // Clears what an earlier scene left showing: the black scare can end with Part2_black still
    // active.
    Init();
}

void DeadScene::Finish(const std::function<void()>& EndAction, bool hideWhiteFigures) {
    Fade::FadeSetting(true, kEndFadeSeconds, Color(0, 0, 0, 1));
    ShowTouchControls(true);
    if (hideWhiteFigures) {
        Show(Part1, false);
        Show(Part2, false);
    }
    // Set before the end action, so code run by it already sees the scene as over, and a new scene
    // begun from it keeps the false that Begin sets.
    endDeadScene = true;
    ++_ended;
    // In the frame the fade starts: the caller's respawn or title load runs under the fade.
    if (EndAction) EndAction();
}

// Turns time left into a share of the way: with paintTime 2.0 and 0.5 left, 1 - 0.25 puts the
// figure at 0.75 from start to end. Missing markers give the zero vector, which PlaceApproach
// avoids by checking them first.
Vector3 DeadScene::ApproachPosition(float remaining) const {
    if (!start || !end) return Vector3();
    const float along = Mathf::Clamp01(1.0f - remaining / paintTime);
    return start->position() + (end->position() - start->position()) * along;
}

void DeadScene::PlaceApproach(float remaining) {
    if (Part1 && start && end) Part1->transform()->SetPosition(ApproachPosition(remaining));
}

void DeadScene::ShakeRoll() {
    // Added to whatever roll earlier steps and earlier scares left: the lens ends up askew.
    if (VirtualCamera) VirtualCamera->dutch += Random::Range(-kRollShake, kRollShake);
}

bool DeadScene::WhiteStaged() const { return Part1 && Part2 && Head && start && end; }

bool DeadScene::BlackStaged() const {
    return Part1_black && Part2_black && position_Start1 && position_End1 && position_Start2 && position_End2;
}

// Each pass places, shakes, waits and then subtracts, so 2.0 seconds take about 40 steps. The
// close-up's hold moves Part1 as well, but it is hidden by then.
Sequence DeadScene::PaintSteps(float seconds, bool staged) {
    float r = seconds;
    while (r > 0.0f) {
        PlaceApproach(r);
        ShakeRoll();
        co_await waitPaint;
        // Figures may have been destroyed during the wait. The return carries no result, so
        // PaintCroutine tests WhiteStaged again itself.
        if (staged && !WhiteStaged()) co_return;
        r -= kStepSeconds;
    }
}

Sequence DeadScene::PaintCroutine(std::function<void()> EndAction) {
    Begin();
    // Taken once, before any wait: a figure missing later then means a loss, while a holder that
    // lacked one from the start plays on with what it has.
    const bool staged = WhiteStaged();
    Show(Part1, true);
    Show(Part2, true);
    if (Part1 && start) Part1->transform()->SetPosition(start->position());
    if (Head) Head->SetLocalScale(Vector3::one());
    Show(Part2, false);

    // The approach, then the close-up's hold; both step in game time.
    co_await PaintSteps(paintTime, staged);
    bool lost = staged && !WhiteStaged();
    if (!lost) {
        Show(Part1, false);
        Show(Part2, true);
        co_await PaintSteps(kHoldSeconds, staged);
        lost = staged && !WhiteStaged();
    }
    if (!lost) {
        if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GhostScream", kScreamVolume, false);
        // The face swells into the lens in real time.
        float s = Head ? Head->localScale().x : 0.0f;
        // At scale 8.3 the face grows 8.3 * 4 = 33.2 per second, so going from 1 to 8.3 takes
        // about 0.22 s. The last frame may pass the target a little, and the loop also ends if
        // Head goes away.
        while (Head && Head->localScale().x < paintHeadScale) {
            s += paintHeadScale * Time::unscaledDeltaTime * kHeadGrowRate;
            Head->SetLocalScale(Vector3(s, s, s));
            co_await NextFrame();
        }
        lost = staged && !WhiteStaged();
    }
    if (lost) Log::Warning("DeadScene: the ghost's staging area is gone; the death scene ends early");
    Finish(EndAction, true);
}

Sequence DeadScene::PaintCroutineBlack(std::function<void()> EndAction) {
    Begin();
    const bool staged = BlackStaged();
    const float V = Volume();
    Show(Part1_black, true);
    Show(Part2_black, false);
    if (source) {
        source->clip = clip_Black1;
        source->Play();
        source->pitch = kBlackLoopPitch;
        source->loop = true;
    }
    // Holds only when a start or end point is missing; with both set, the first pass of the loop
    // below places the figure anew before any wait.
    if (Part1_black) Part1_black->transform()->SetLocalPosition(Vector3::right() * random_Black * 2.0f);

    // Everything here runs in real time, frame by frame.
    float t = 0.0f;
    int j = 0;
    bool lost = false;
    while (t < 1.0f) {
        t += Time::unscaledDeltaTime * kBlackApproachRate;
        // Counts fifths of the approach: at t = 0.47, k is 2, and if j is still 1 the start point
        // jumps once. A long frame that crosses two fifths gives one jump, as j takes over k.
        const int k = static_cast<int>(std::floor(t / kBlackJumpEvery));
        if (k > j && position_Start1) {
            j = k;
            const Vector3 p = position_Start1->localPosition();
            const float y = Random::Range(-random_Black, random_Black);
            const float z = Random::Range(-random_Black, random_Black);
            // Only y and z change, each within random_Black either way. The marker itself moves
            // and is not put back, so a later scene starts from its last place.
            position_Start1->SetLocalPosition(Vector3(p.x, y, z));
        }
        if (Part1_black && position_Start1 && position_End1) {
            const Vector3 a = position_Start1->localPosition();
            const Vector3 b = position_End1->localPosition();
            // A jump of the start point reaches the figure by the share 1 - t: at t = 0.8 a jump
            // of 5 shows as 1, so the jitter dies down near the end point. Positions are local, so
            // the figure and both markers need a common parent.
            Part1_black->transform()->SetLocalPosition(a + (b - a) * Mathf::Clamp01(t));
        }
        if (source) source->volume = V * 0.3f + Mathf::Clamp01(t) * (V * 1.3f - V * 0.3f);
        co_await NextFrame();
        if ((lost = staged && !BlackStaged())) break;
    }

    if (!lost) {
        if (source) source->Stop();
        Show(Part1_black, false);
        if (Part2_black) {
            Part2_black->SetActive(true);
            Part2_black->transform()->SetLocalScale(Vector3::zero());
            if (position_Start2) Part2_black->transform()->SetPosition(position_Start2->position());
        }
        for (const Ref<GameObject>& flash : go_Moment) Show(flash, false);
        // The last image stays up through the pause, the leap and the earlier flashes, until its
        // own turn in the flash loop hides it.
        if (!go_Moment.empty()) Show(go_Moment.back(), true);

        co_await WaitForSecondsRealtime(kBlackPauseSeconds);
        lost = staged && !BlackStaged();
    }

    if (!lost) {
        if (source) {
            source->clip = clip_Black2;
            source->loop = false;
            source->pitch = kBlackLeapPitch;
            source->Play();
        }
        t = 0.0f;
        while (t < kBlackLeapSeconds) {
            t += Time::unscaledDeltaTime;
            // Grows evenly to 1.3 in half a second: 0.65 at t = 0.25. Nothing clamps it, so a late
            // last frame ends slightly larger.
            const float scale = (t / kBlackLeapSeconds) * kBlackLeapScale;
            if (Part2_black) Part2_black->transform()->SetLocalScale(Vector3(scale, scale, scale));
            // Here t is in seconds, not a share, so it stops near 0.5 and the volume near 0.85 V.
            if (source) source->volume = Mathf::Clamp01(t) * V * 1.7f;
            co_await NextFrame();
            if ((lost = staged && !BlackStaged())) break;
        }
    }

    // The flashes carry the figure from the first point to the second, each lower in pitch.
    const size_t n = go_Moment.size();
    // The clip started for the leap is not played again: each pass raises its volume for 0.1 s and
    // mutes it for 0.05 s, in step with the image.
    for (size_t i = 0; i < n && !lost; ++i) {
        if (source) {
            source->pitch = kFlashFirstPitch - kFlashPitchDrop * static_cast<float>(i);
            source->volume = V;
        }
        // A single flash has nowhere to carry the figure: it stays at the first point.
        const float along = n > 1 ? Mathf::Clamp01(static_cast<float>(i) / static_cast<float>(n - 1)) : 0.0f;
        if (Part2_black && position_Start2 && position_End2) {
            const Vector3 a = position_Start2->localPosition();
            const Vector3 b = position_End2->localPosition();
            Part2_black->transform()->SetLocalPosition(a + (b - a) * along);
        }
        Show(go_Moment[i], true);
        co_await WaitForSecondsRealtime(kFlashShowSeconds);
        if (source) source->volume = 0.0f;
        // The list may have become shorter during the wait, so the index is tested again.
        if (i < go_Moment.size()) Show(go_Moment[i], false);
        co_await WaitForSecondsRealtime(kFlashGapSeconds);
        lost = staged && !BlackStaged();
    }

    if (lost) Log::Warning("DeadScene: the black ghost's staging area is gone; the death scene ends early");
    Finish(EndAction, false);
}
