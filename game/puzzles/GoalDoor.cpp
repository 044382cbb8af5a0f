/*
 * Takes the player from the tutorial room into the mansion once the right item is used on the
 * door. Func checks the conditions and starts two coroutines side by side: TurnCroutine swings the
 * door, while PassageCroutine fades out, waits in the dark, moves the player and removes the
 * tutorial.
 */
#include "puzzles/GoalDoor.h"

#include "audio/AudioManager.h"
#include "core/RequiredReferences.h"
#include "engine/core/Mathf.h"
#include "flow/GameManager.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "puzzles/Tutorial.h"
#include "ui/Fade.h"
#include "world/ProgressObject.h"

using namespace exposure;

EXPOSURE_REGISTER(GoalDoor)

namespace {
constexpr float kOpenDegrees = 90.0f;
constexpr float kFadeSeconds = 1.0f;
constexpr float kFadedWaitSeconds = 1.1f;  // the fade has closed
constexpr float kPassageSeconds = 2.0f;    // in the dark, between the room and the mansion
constexpr float kArrivalYaw = 180.0f;      // degrees: the player faces into the mansion
}  // namespace

void GoalDoor::Reflect(TypeBuilder<GoalDoor>& t) {
    t.Base<ExpandObject>().Field("activated", &GoalDoor::activated).Field("StartPosition", &GoalDoor::StartPosition);
}

void GoalDoor::Init() {
    ExpandObject::Init();
    _progressManager = GetComponent<ProgressObjectManager>();
    RequireReferences(this, {{"_progressManager", _progressManager}, {"StartPosition", StartPosition}});
}

bool GoalDoor::Func(const std::string& name) {
    // A refusal here shows nothing; only a wrong item while an action is pending reaches
    // ShowNextAction.
    if (!_progressManager || !_progressManager->ActionObject() || activated) return false;
    if (name != TargetObjectName) {
        _progressManager->ShowNextAction();
        return false;
    }
    StartCoroutine(TurnCroutine());
    StartCoroutine(PassageCroutine());
    return true;
}

Sequence GoalDoor::TurnCroutine() {
    // Repeat brings the angle into the range 0 to 360 first: a door at -90 counts as 270 and aims
    // for 360.
    const float target = Mathf::Repeat(transform()->localEulerAngles().y, 360.0f) + kOpenDegrees;
    for (float t = 0.0f; t < 1.0f;) {
        t += Time::deltaTime;
        const float y = transform()->localEulerAngles().y;
        // Each frame covers the share t of what is left, so with target 90 and frames of 0.1 s the
        // angle goes 0, 9, 25.2 and on; once t reaches 1 it lands on the target. The other two
        // angles are set to 0.
        transform()->SetLocalEulerAngles(Vector3(0, y + (target - y) * Mathf::Clamp01(t), 0));
        co_await NextFrame();  // game time
    }
}

Sequence GoalDoor::PassageCroutine() {
    // Func tests this flag, so the door cannot be used a second time.
    activated = true;
    PlayerEvent* player = PlayerEvent::instance.get();
    FirstPersonController* fpc = player ? player->GetComponent<FirstPersonController>() : nullptr;
    if (fpc) {
        fpc->DestroyGrabedItem();
        fpc->AnimationIdle();
    }
    if (GameManager* gm = GameManager::Instance.get()) gm->DontMove = true;
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("DoorOpen_Common", 1.0f, false);
    Fade::FadeSetting(true, kFadeSeconds, Color(0, 0, 0, 1));
    co_await WaitForSeconds(kFadedWaitSeconds);  // game time
    co_await WaitForSeconds(kPassageSeconds);    // game time

    GameManager* gm = GameManager::Instance.get();
    if (gm) gm->SetIntroStep(0);
    Fade::FadeSetting(false, kFadeSeconds, Color(0, 0, 0, 1));
    if (gm) gm->DontMove = false;
    // Looked up again, as the player may have gone during the 3.1 s of waiting. No wait follows,
    // so the move happens in the frame the fade begins to open.
    player = PlayerEvent::instance.get();
    if (!player) {
        Log::Warning("GoalDoor :: 플레이어가 사라져 저택으로 옮기지 못했습니다.");
    } else {
        player->GrabOff();
        if (StartPosition) {
            if (FirstPersonController* mover = player->GetComponent<FirstPersonController>()) mover->SetPosition(StartPosition->position());
            else player->transform()->SetPosition(StartPosition->position());
        }
        player->SetRotation(Quaternion::Euler(0, kArrivalYaw, 0));
    }
    if (Tutorial* tutorial = FindObjectOfType<Tutorial>(true)) Destroy(tutorial->gameObject());
    _passed = true;
}
