/*
 * Plays the intro as a chain of trigger volumes. OnTriggerEnter in the shared base lets only the
 * player's collider through to PlayerEntered, which either hands over the next step at once or
 * starts a coroutine that does so when its scene ends. The class StepN hands over step N + 1.
 * Step5 and Step8 also take over the view: they set the player's isDead before the forced turns
 * and clear it before the hand-over.
 */
#include "intro/IntroTriggers.h"

#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/core/Mathf.h"
#include "engine/physics/Collider.h"
#include "intro/IntroScene.h"
#include "audio/AudioManager.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "ui/Fade.h"
#include "ui/TopUI.h"
#include "ui/UI.h"
#include "world/Door.h"

using namespace exposure;

EXPOSURE_REGISTER(NewBehaviourScript)
EXPOSURE_REGISTER(TriggerOpenDoor)
EXPOSURE_REGISTER(Step3)
EXPOSURE_REGISTER(Step4)
EXPOSURE_REGISTER(Step5)
EXPOSURE_REGISTER(Step6)
EXPOSURE_REGISTER(Step7)
EXPOSURE_REGISTER(Step8)

namespace {
constexpr float kSideDoorOpenDegrees = 80.0f;
constexpr float kSideDoorEase = 1.2f;  // the opening slows as t nears this; about 1.8 s in all
constexpr float kLightningShakeSeconds = 2.0f, kLightningShakeForce = 0.4f;
constexpr float kDazzleKeepSeconds = 0.7f, kDazzleFadeSeconds = 1.0f;
constexpr float kSlamVolume = 1.5f;
constexpr float kSlamShakeSeconds = 0.7f, kSlamShakeForce = 0.25f;
constexpr float kSlamFlashSeconds = 0.5f;
constexpr float kHeldSeconds = 1.0f;
constexpr float kEyeHeight = 1.0f;     // m above the feet the hall's look is measured from
constexpr float kHallTurnRate = 8.0f;  // per second of the turn's fraction: about 0.13 s
constexpr float kPauseSeconds = 2.0f;
constexpr float kAfterSighSeconds = 10.0f;
constexpr float kFirstTipSeconds = 15.0f;
constexpr float kMusicSeconds = 5.0f;
constexpr float kSilenceSeconds = 2.0f;
constexpr float kSilenceTipSeconds = 10.0f;
constexpr float kAirVolume = 0.7f;
constexpr float kAirHeight = 0.7f;   // m: the look goes to the apparition's face
constexpr float kAirTurnRate = 5.0f;  // about 0.2 s
constexpr float kAirShakeSeconds = 5.0f, kAirShakeForce = 0.05f;
constexpr float kShortLineSeconds = 5.0f;
constexpr float kHeartBeatVolume = 0.8f, kHeartBeatPitch = 1.5f;
const Color kBlack(0, 0, 0, 1);

// The origin stands in when there is no player. It never shows, because BeginViewTurn, which
// receives the result, refuses to start without a player.
Vector3 PlayerFeet() {
    PlayerEvent* player = intro::Player();
    return player ? player->transform()->position() : Vector3::zero();
}
}  // namespace

// --- IntroTrigger ---

void IntroTrigger::OnTriggerEnter(Collider* other) {
    if (intro::IsPlayer(other)) PlayerEntered();
}

// Reaches a BoxCollider only. The callers' _entered flag is what stops a second run, whatever the
// trigger's shape.
void IntroTrigger::DisableOwnCollider() {
    if (BoxCollider* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
}

// --- NewBehaviourScript ---

void NewBehaviourScript::Reflect(TypeBuilder<NewBehaviourScript>&) {}

// The same step that Gimbal hands over on its first grab.
void NewBehaviourScript::PlayerEntered() { intro::SetIntroStep(1); }

// --- TriggerOpenDoor ---

void TriggerOpenDoor::Reflect(TypeBuilder<TriggerOpenDoor>& t) {
    t.Field("obj_right", &TriggerOpenDoor::obj_right).Field("isActive", &TriggerOpenDoor::isActive);
}

void TriggerOpenDoor::Start() { RequireReferences(this, {{"obj_right", obj_right}}); }

void TriggerOpenDoor::PlayerEntered() {
    // Nothing here clears isActive again, so walking back through the trigger does not replay the
    // opening.
    if (isActive) return;
    isActive = true;
    StartCoroutine(PlayTriggerCroutine());
}

Sequence TriggerOpenDoor::PlayTriggerCroutine() {
    intro::PlayOwnSource(gameObject());
    Ref<GameObject> leaf = obj_right;
    for (float t = 0.0f; t < 1.0f;) {
        // Checked on each frame, since the leaf may be destroyed between two of them. Breaking
        // out, rather than returning, still reaches SetIntroStep, so the intro goes on without the
        // door.
        if (!leaf) {
            Log::Warning("TriggerOpenDoor :: 문짝(obj_right)이 없어 열지 못했습니다.");
            break;
        }
        leaf->transform()->SetLocalEulerAngles(Vector3(0, -kSideDoorOpenDegrees * Mathf::Clamp01(t), 0));
        // The speed falls from 1.2 per second at t = 0 to 0.2 near t = 1, which takes ln(1.2 /
        // 0.2), about 1.8 s. kSideDoorEase must stay above 1: at 1 or less t would only creep
        // towards it, the loop would not end and step 3 would not come.
        t += Time::deltaTime * (kSideDoorEase - t);
        co_await NextFrame();  // game time
    }
    intro::SetIntroStep(3);
}

// --- Step3 ---

void Step3::Reflect(TypeBuilder<Step3>& t) {
    t.Field("obj_rightDoor", &Step3::obj_rightDoor).Field("go_lightning", &Step3::go_lightning);
}

void Step3::Start() { RequireReferences(this, {{"obj_rightDoor", obj_rightDoor}, {"go_lightning", go_lightning}}); }

void Step3::PlayerEntered() {
    // Sets the closed rotation in one frame, with no swing, just as the shake and the flash begin.
    if (obj_rightDoor) obj_rightDoor->transform()->SetLocalRotation(Quaternion::identity());
    intro::CameraShake(kLightningShakeSeconds, kLightningShakeForce);
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->Dazzle(kDazzleKeepSeconds, kDazzleFadeSeconds);
    // Without the lightning object the shake, the flash and step 4 still go ahead.
    if (go_lightning) {
        go_lightning->SetActive(true);
        intro::PlayOwnSource(go_lightning.get());
    }
    intro::SetIntroStep(4);
}

// --- Step4 ---

void Step4::Reflect(TypeBuilder<Step4>&) {}

void Step4::PlayerEntered() { intro::SetIntroStep(5); }

// --- Step5 ---

void Step5::Reflect(TypeBuilder<Step5>& t) {
    t.Field("door_left", &Step5::door_left).Field("door_right", &Step5::door_right).Field("go_Target", &Step5::go_Target);
}

void Step5::Start() {
    RequireReferences(this, {{"door_left", door_left}, {"door_right", door_right}, {"go_Target", go_Target}});
}

void Step5::PlayerEntered() { StartCoroutine(RotateCroutine()); }

// Slams the doors, holds the player for a second, turns the view to go_Target and lets go. The
// slam's sound, shake and fade start together, before the first wait.
Sequence Step5::RotateCroutine() {
    intro::PlayEffect("DoorClose_Metal", kSlamVolume);
    intro::CameraShake(kSlamShakeSeconds, kSlamShakeForce);
    // False lifts the black, as at the end of Step9's blink, so the view clears over half a second
    // while the doors slam.
    Fade::FadeSetting(false, kSlamFlashSeconds, kBlack);
    for (Door* door : {door_left.get(), door_right.get()})
        if (door) door->SlamShut();
    if (PlayerEvent* player = intro::Player()) player->isDead = true;
    co_await WaitForSeconds(kHeldSeconds);  // game time

    // Comes before BeginViewTurn, which reads the current view as its start, so the turn begins
    // from whatever this call leaves.
    if (FirstPersonController* fpc = intro::Controller()) fpc->SetDefaultTransform();
    intro::ViewTurn turn;
    if (!go_Target) Log::Warning("Step5 :: 바라볼 대상(go_Target)이 없습니다.");
    else if (intro::BeginViewTurn(PlayerFeet() + Vector3(0, kEyeHeight, 0), go_Target->transform()->position(), turn)) {
        co_await intro::TurnView(turn, kHallTurnRate, true);
        // Completes the turn. At 8 per second and 0.02 s frames TurnView shows the fractions 0,
        // 0.16 and so on to 0.96, then stops.
        turn.SetAt(1.0f);
    }
    // Outside the branch above, so the player is released even when there was no target to look
    // at.
    if (PlayerEvent* player = intro::Player()) player->isDead = false;
    intro::Line("Intro5_Line");
    intro::SetIntroStep(6);
}

// --- Step6 ---

void Step6::Reflect(TypeBuilder<Step6>&) {}

void Step6::PlayerEntered() {
    if (_entered) return;
    _entered = true;
    DisableOwnCollider();
    StartCoroutine(ActionCroutine());
}

// Step 7 follows about 12 s after the player enters: a 2 s pause, then 10 s after the lines and
// the sigh. The tip's own 15 s run on past the hand-over, as nothing waits for it.
Sequence Step6::ActionCroutine() {
    co_await WaitForSeconds(kPauseSeconds);  // game time
    intro::Line("Intro6_Line");
    intro::Line("Intro6-1_Line");
    intro::PlayEffect("Sigh", 1.0f);
    co_await WaitForSeconds(kAfterSighSeconds);  // game time
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
        top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Main", "Intro6-1_Line_Tip"), true, kFirstTipSeconds);
    intro::PlayEffect("ScaryImpact1", 1.0f);
    intro::SetIntroStep(7);
}

// --- Step7 ---

void Step7::Reflect(TypeBuilder<Step7>& t) { t.Field("source_Soul", &Step7::source_Soul).Field("active", &Step7::active); }

void Step7::PlayerEntered() {
    if (active) return;
    active = true;
    Log::Info("Step 7 Start");
    StartCoroutine(ActionCroutine());
}

Sequence Step7::ActionCroutine() {
    intro::Line("Intro7_Line");
    // Only the volume is set: nothing in this class starts the source, which is stopped after the
    // five-second wait.
    if (AudioSource* own = GetComponent<AudioSource>()) own->volume = intro::Volume();
    co_await WaitForSeconds(kMusicSeconds);  // game time
    if (AudioManager* audio = AudioManager::instance.get()) audio->StopBGMFadeOut();
    // Fetched anew after the wait instead of keeping a plain pointer across it. This source and
    // source_Soul stop at once, while the background music fades out.
    if (AudioSource* own = GetComponent<AudioSource>()) own->Stop();
    if (source_Soul) source_Soul->Stop();
    intro::Line("Intro7-1_Line");
    co_await WaitForSeconds(kSilenceSeconds);  // game time
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
        top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Main", "Intro7_Line_Tip"), true, kSilenceTipSeconds);
    // Reached about 7 s after entry: 5 s of music and 2 s of silence.
    intro::SetIntroStep(8);
}

// --- Step8 ---

void Step8::Reflect(TypeBuilder<Step8>& t) {
    t.Field("go_Air", &Step8::go_Air)
        .Field("go_Target", &Step8::go_Target)
        .Field("go_HeartBeat", &Step8::go_HeartBeat)
        .Field("go_Block", &Step8::go_Block);
}

void Step8::Start() {
    RequireReferences(this, {{"go_Air", go_Air}, {"go_Target", go_Target}, {"go_HeartBeat", go_HeartBeat}});
}

void Step8::PlayerEntered() {
    if (_entered) return;
    _entered = true;
    Log::Info("Step 8 Start");
    // The only reference that Start does not require, so the scene also runs without a block.
    if (go_Block) go_Block->SetActive(true);
    DisableOwnCollider();
    // Done before ActionCroutine activates the apparition, so its source has the right volume when
    // the object appears.
    if (go_Air)
        if (AudioSource* air = go_Air->GetComponent<AudioSource>()) air->volume = intro::Volume() * kAirVolume;
    StartCoroutine(ActionCroutine());
}

// Holds the player, turns the view to the apparition, keeps it there for a second, turns it on to
// go_Target and only then hides the apparition. A missing object skips its own turn, and both the
// release and step 9 are still reached.
Sequence Step8::ActionCroutine() {
    if (FirstPersonController* fpc = intro::Controller()) fpc->SetDefaultTransform();
    if (PlayerEvent* player = intro::Player()) player->isDead = true;
    Ref<GameObject> air = go_Air;
    if (air) air->SetActive(true);

    intro::ViewTurn turn;
    if (!air) Log::Warning("Step8 :: 나타날 대상(go_Air)이 없습니다.");
    else if (intro::BeginViewTurn(PlayerFeet(), air->transform()->position() + Vector3(0, kAirHeight, 0), turn)) {
        co_await intro::TurnView(turn, kAirTurnRate, false);
    }

    intro::CameraShake(kAirShakeSeconds, kAirShakeForce);
    intro::PlayEffect("ScaryImpact2", 1.0f);
    intro::Line("Intro8_Line", kShortLineSeconds, true);
    intro::Line("Intro8-1_Line");
    // Nothing in this class switches the heartbeat off again, so it outlasts the scene.
    if (go_HeartBeat) {
        go_HeartBeat->SetActive(true);
        if (AudioSource* beat = go_HeartBeat->GetComponent<AudioSource>()) {
            beat->volume = intro::Volume() * kHeartBeatVolume;
            beat->pitch = kHeartBeatPitch;
        }
    }
    co_await WaitForSeconds(kHeldSeconds);  // game time

    if (!go_Target) Log::Warning("Step8 :: 바라볼 대상(go_Target)이 없습니다.");
    else if (intro::BeginViewTurn(PlayerFeet(), go_Target->transform()->position(), turn)) {
        co_await intro::TurnView(turn, kAirTurnRate, true);
    }
    if (air) air->SetActive(false);
    if (PlayerEvent* player = intro::Player()) player->isDead = false;
    intro::SetIntroStep(9);
}
