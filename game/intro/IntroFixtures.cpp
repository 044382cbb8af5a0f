/*
 * Runs three objects the player handles, each of which hands an intro step to the game through
 * intro::SetIntroStep. Gimbal hands over step 1 on its first grab, MainDoor step 2 on its second
 * accepted try, and Step9 step 10 when its scene ends. The handlers start their timed parts as
 * coroutines and return without waiting for them. Flags therefore carry the state between calls:
 * canTry refuses a try during a rattle, and activation lets the Step9 scene start once.
 */
#include "intro/IntroFixtures.h"

#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "intro/IntroScene.h"
#include "player/PlayerEvent.h"
#include "ui/ActivityUI.h"
#include "ui/Fade.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(Gimbal)
EXPOSURE_REGISTER(MainDoor)
EXPOSURE_REGISTER(Step9)

namespace {
constexpr int kRattles = 6;
constexpr float kRattleSeconds = 0.1f;
constexpr float kRattleFirstMax = 3.0f, kRattleFirstMin = 0.5f;  // degrees
constexpr int kMainDoorGivesUpAt = 2;
constexpr float kLockedShakeSeconds = 0.5f, kLockedShakeForce = 0.1f;
constexpr float kGhoulLineSeconds = 4.0f;
constexpr float kGhoulShowSeconds = 4.0f;
constexpr float kGhoulShakeSeconds = 6.0f, kGhoulShakeForce = 0.1f;
constexpr float kGhoulTurnRate = 5.0f;
constexpr float kStareSeconds = 1.5f;
constexpr float kSighSeconds = 1.0f;
constexpr float kBlinkSeconds = 0.1f;
constexpr float kBlinkWaitSeconds = 0.15f;
constexpr float kRushSeconds = 0.12f;
constexpr float kLastFadeSeconds = 1.0f;
constexpr float kLastFadeWaitSeconds = 1.2f;
constexpr int kIntroEndStep = 10;
const Color kBlack(0, 0, 0, 1);
}  // namespace

// --- Gimbal ---

void Gimbal::Reflect(TypeBuilder<Gimbal>& t) {
    t.Base<InteractionObjects>().Field("parent", &Gimbal::parent).Field("successStep", &Gimbal::successStep);
}

bool Gimbal::GrabOn(Transform* holder) {
    // Later grabs skip the hand-over, so picking the gimbal up again cannot set the intro back to
    // step 1.
    if (!successStep) {
        successStep = true;
        intro::SetIntroStep(1);
    }
    return InteractionObjects::GrabOn(holder);
}

bool Gimbal::GrabOff(Vector3 position, Vector3 force) {
    // The base's drop comes first, since it changes the parent that ReturnCroutine puts right a
    // frame later. Its result is ignored and the drop is reported as done.
    InteractionObjects::GrabOff(position, force);
    StartCoroutine(ReturnCroutine());
    return true;
}

Sequence Gimbal::ReturnCroutine() {
    co_await NextFrame();
    // The drop put it under the scene's root; it belongs where the scene keeps it.
    transform()->SetParent(parent.get(), true);
}

// --- MainDoor ---

void MainDoor::Reflect(TypeBuilder<MainDoor>& t) {
    t.Base<ExpandObject>()
        .Field("left_Door", &MainDoor::left_Door)
        .Field("right_Door", &MainDoor::right_Door)
        .Field("tryNum", &MainDoor::tryNum)
        .Field("canTry", &MainDoor::canTry)
        .Field("Source", &MainDoor::Source);
}

void MainDoor::Start() {
    ExpandObject::Start();
    if (!Source) Source = GetComponent<AudioSource>();
    RequireReferences(this, {{"left_Door", left_Door}, {"right_Door", right_Door}});
}

bool MainDoor::Func(const std::string&) {
    // A try refused here is not counted, so tryNum counts rattles and not clicks.
    if (!canTry) return false;
    ++tryNum;
    StartCoroutine(ShakeDoor());
    // Tested for equality, so the step is handed over on the one try that reaches 2. That try
    // still gets its rattle, started just above.
    if (tryNum == kMainDoorGivesUpAt) {
        gameObject()->SetLayer(0);
        intro::SetIntroStep(2);
        if (BoxCollider* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
    }
    return true;
}

Sequence MainDoor::ShakeDoor() {
    if (Source) {
        Source->volume = intro::Volume();
        Source->Play();
    }
    canTry = false;
    float a = kRattleFirstMax, b = kRattleFirstMin;
    // Both bounds change sign after each swing, so the doors shake to and fro: the first r lies
    // between 0.5 and 3 degrees, the second between -0.5 and -3. The leaves mirror each other; r =
    // 2 turns the left one to -2 and the right one to 2. Six swings of 0.1 s take about 0.6 s.
    for (int i = 0; i < kRattles; ++i) {
        const float r = Random::Range(a, b);
        a = -a;
        b = -b;
        if (left_Door) left_Door->transform()->SetLocalEulerAngles(Vector3(0, -r, 0));
        if (right_Door) right_Door->transform()->SetLocalEulerAngles(Vector3(0, r, 0));
        co_await WaitForSeconds(kRattleSeconds);  // game time
    }
    // Each swing sets an absolute angle, so without this the leaves would stay at the last one
    // drawn.
    if (left_Door) left_Door->transform()->SetLocalRotation(Quaternion::identity());
    if (right_Door) right_Door->transform()->SetLocalRotation(Quaternion::identity());
    // Tries are accepted again only once the leaves are back at rest.
    canTry = true;
}

// --- Step9 ---

void Step9::Reflect(TypeBuilder<Step9>& t) {
    t.Base<ExpandObject>()
        .Field("go_Target", &Step9::go_Target)
        .Field("go_Goul1", &Step9::go_Goul1)
        .Field("go_Goul2", &Step9::go_Goul2)
        .Field("clip_Locked", &Step9::clip_Locked)
        .Field("col_TutorialDoor", &Step9::col_TutorialDoor)
        .Field("activation", &Step9::activation);
}

// Hides both ghouls each time the step is enabled, so that ActionCroutine can bring them on one
// after the other.
void Step9::OnEnable() {
    if (col_TutorialDoor) col_TutorialDoor->SetEnabled(false);
    if (go_Goul1) go_Goul1->SetActive(false);
    if (go_Goul2) go_Goul2->SetActive(false);
}

void Step9::Start() {
    ExpandObject::Start();
    RequireReferences(this, {{"go_Target", go_Target}, {"go_Goul1", go_Goul1}, {"go_Goul2", go_Goul2}});
}

bool Step9::Func(const std::string&) {
    // Fetched before the coroutine starts, because ActionCroutine plays the same source.
    source = GetComponent<AudioSource>();
    // The locked sound and the small shake answer each try; only the scene below is limited to the
    // first.
    if (source && clip_Locked) source->PlayOneShot(clip_Locked, intro::Volume());
    intro::CameraShake(kLockedShakeSeconds, kLockedShakeForce);
    if (!activation) {
        activation = true;
        Log::Info("Step 9 Start");
        StartCoroutine(ActionCroutine());
    }
    return true;
}

// Lasts about 8.2 s of game time: 4 s with the first ghoul, 0.2 s of turning, 1.5 s of staring, 1
// s after the sigh, 0.15 s of blink, 0.12 s of rush and 1.2 s of last fade. Missing ghouls, target
// or player skip their own part, and step 10 is still handed over.
Sequence Step9::ActionCroutine() {
    if (source) {
        source->volume = intro::Volume();
        source->Play();
    }
    intro::Line("Intro9_Line", kGhoulLineSeconds, true);
    if (go_Goul1) go_Goul1->SetActive(true);
    co_await WaitForSeconds(kGhoulShowSeconds);  // game time

    intro::CameraShake(kGhoulShakeSeconds, kGhoulShakeForce);
    intro::PlayEffect("ScaryImpact2", 1.0f);
    // Step5 and Step8 clear this flag after their turns; here it stays set through the hand-over.
    if (PlayerEvent* player = intro::Player()) player->isDead = true;
    intro::ViewTurn turn;
    PlayerEvent* player = intro::Player();
    if (!go_Target) Log::Warning("Step9 :: 바라볼 대상(go_Target)이 없습니다.");
    else if (player && intro::BeginViewTurn(player->transform()->position(), go_Target->transform()->position(), turn)) {
        co_await intro::TurnView(turn, kGhoulTurnRate, false);
    }

    intro::Line("Intro9-1_Line", kGhoulLineSeconds, true);
    co_await WaitForSeconds(kStareSeconds);  // game time
    intro::PlayEffect("Sigh2", 1.0f);
    co_await WaitForSeconds(kSighSeconds);  // game time
    Fade::FadeSetting(true, kBlinkSeconds, kBlack);
    // Longer than the 0.1 s fade, so the ghouls are swapped when the screen is already black.
    co_await WaitForSeconds(kBlinkWaitSeconds);  // game time

    // In the blink the ghoul is suddenly much closer, and comes.
    if (go_Goul2) go_Goul2->SetActive(true);
    if (go_Goul1) go_Goul1->SetActive(false);
    if (CustomUI::ActivityUI* activity = CustomUI::UI::activityUI.get()) activity->SetInteractionUI(Vector3::zero(), false, -1);
    Fade::FadeSetting(false, kBlinkSeconds, kBlack);
    if (go_Goul2) {
        NavMeshAgent* agent = go_Goul2->GetComponentInChildren<NavMeshAgent>();
        // Looked up again: the earlier plain pointer was taken several waits ago, and the player
        // may have gone since. The destination is the player's position at this moment and is not
        // updated afterwards.
        player = intro::Player();
        if (agent && player) agent->SetDestination(player->transform()->position());
        else if (!agent) Log::Warning("Step9 :: go_Goul2 에 NavMeshAgent 가 없습니다.");
    }
    intro::PlayEffect("GhostScream", 1.0f);
    co_await WaitForSeconds(kRushSeconds);  // game time
    Fade::FadeSetting(true, kLastFadeSeconds, kBlack);
    // Outlasts the one-second fade, so step 10 begins on a black screen.
    co_await WaitForSeconds(kLastFadeWaitSeconds);  // game time
    intro::SetIntroStep(kIntroEndStep);
}
