/*
 * Gives the intro's scenes short calls into the game's shared managers, UI and player. Instances
 * are looked up on each call, and a missing one makes the call do nothing, with a warning where a
 * step or a turn is lost. A forced look takes two calls: BeginViewTurn records the present view
 * and the angles from LookAngles, then TurnView moves between them over frames through
 * ViewTurn::SetAt.
 */
#include "intro/IntroScene.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/audio/Audio.h"
#include "engine/core/Mathf.h"
#include "engine/physics/Collider.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "ui/StaticUI.h"
#include "ui/UI.h"

using namespace exposure;

namespace intro {

void Line(const std::string& key, float seconds, bool _short) {
    CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get();
    if (!lines) return;
    lines->EnterLine(LocalLanguageSetting::Instance().GetLocalText("Main", key), seconds, _short);
    lines->ShowLine();
}

void SetIntroStep(int step) {
    if (GameManager* gm = GameManager::Instance.get()) gm->SetIntroStep(step);
    else Log::Warning("Intro :: GameManager 가 없어 {0} 단계로 넘어가지 못합니다.", step);
}

void CameraShake(float seconds, float force) {
    if (EventManager* hub = EventManager::instance.get()) hub->CameraShake(seconds, force);
}

void PlayEffect(const std::string& name, float volume) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound(name, volume, false);
}

float Volume() { return DataSet::Instance().SettingValue.Volume; }

void PlayOwnSource(GameObject* go, float volumeScale) {
    AudioSource* source = go ? go->GetComponent<AudioSource>() : nullptr;
    if (!source) return;
    source->volume = Volume() * volumeScale;
    source->Play();
}

bool IsPlayer(const Collider* other) { return other && other->CompareTag("Player"); }

PlayerEvent* Player() { return PlayerEvent::instance.get(); }

FirstPersonController* Controller() {
    PlayerEvent* player = Player();
    return player ? player->GetComponent<FirstPersonController>() : nullptr;
}

// Returns pitch in x and yaw in y. Yaw runs from +z towards +x, so a point straight along +x gives
// 90. A point 1 m ahead and 1 m up gives a pitch of -45, which Repeat turns into 315.
Vector2 LookAngles(Vector3 from, Vector3 to) {
    const Vector3 d = to - from;
    const float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    // A positive pitch looks down.
    const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * Mathf::Rad2Deg;
    return Vector2(Mathf::Repeat(pitch, 360.0f), Mathf::Repeat(yaw, 360.0f));
}

void ViewTurn::SetAt(float t) const {
    PlayerEvent* player = Player();
    if (!player) return;
    // A yaw going from 350 to 10 passes through 0 at t = 0.5, where a plain lerp would swing the
    // view round to 180.
    player->SetCameraView(Vector2(Mathf::LerpAngle(start.x, target.x, t), Mathf::LerpAngle(start.y, target.y, t)));
}

// On false the turn is left unfilled, so callers must play it only after true.
bool BeginViewTurn(Vector3 from, Vector3 point, ViewTurn& turn) {
    PlayerEvent* player = Player();
    if (!player) {
        Log::Warning("Intro :: 시선을 돌릴 플레이어가 없습니다.");
        return false;
    }
    turn.start = player->GetRotationCameraView();
    turn.target = LookAngles(from, point);
    return true;
}

// The turn is taken by value, so the coroutine keeps its own copy across frames. With setFirst the
// first frame repeats the starting view and the last fraction shown is below 1; a caller that
// needs the exact end calls SetAt(1) afterwards. Without it the last fraction is 1 or slightly
// more.
Sequence TurnView(ViewTurn turn, float rate, bool setFirst) {
    for (float t = 0.0f; t < 1.0f;) {
        if (setFirst) turn.SetAt(t);
        t += Time::deltaTime * rate;
        if (!setFirst) turn.SetAt(t);
        co_await NextFrame();  // game time
    }
}

}  // namespace intro
