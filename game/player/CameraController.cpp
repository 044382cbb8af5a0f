#include "player/CameraController.h"

#include "audio/AudioManager.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(CameraController)

namespace {
AudioManager* Audio() { return AudioManager::instance.get(); }
}  // namespace

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.Field("go_FlashLight", &CameraController::go_FlashLight);
}

void CameraController::Start() {
    // The light starts off.
    _flashOn = false;
    if (go_FlashLight) go_FlashLight->SetActive(false);
    PlayerEvent::Action_Init.Add(this, &CameraController::ResetKit);
}

void CameraController::ResetKit() {
    PlayerEvent* player = PlayerEvent::instance.get();
    if (player && player->cameraEquipState) EquipCamera();
    // Switched off without a sound: the player has just fainted or died.
    _flashOn = false;
    if (go_FlashLight) go_FlashLight->SetActive(false);
    if (player && player->showVideo) VideoPlayer(VideoType::None);
}

bool CameraController::EquipCamera() {
    PlayerEvent* player = PlayerEvent::instance.get();
    if (!player) return false;
    const bool raise = !player->cameraEquipState;
    if (raise) {
        if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("CameraEquip", 1.0f, false);
        if (player->showVideo) VideoPlayer(VideoType::None);
        player->GrabOff();
    } else {
        if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("CameraUnequip", 1.0f, false);
    }
    player->cameraEquipState = raise;
    if (EventManager* hub = EventManager::instance.get()) hub->Action_CameraEquip.Invoke(raise);
    // Raising puts the light out; lowering brings it back, unless the player is out of play.
    if (raise || !player->isDead) FlashLight(!raise);
    return true;
}

void CameraController::FlashLight(bool active) {
    GameManager* gm = GameManager::Instance.get();
    if (_flashOn == active || (gm && gm->DontUseFlashLight)) return;
    _flashOn = active;
    if (go_FlashLight) go_FlashLight->SetActive(active);
    if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("LightOnOff", 1.0f, false);
}

void CameraController::VideoPlayer(VideoType number) {
    PlayerEvent* player = PlayerEvent::instance.get();
    if (!player) return;
    if (player->showVideo) {
        if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("CameraUnequip", 1.0f, false);
        player->showVideo = false;
        return;
    }
    if (number == VideoType::None) {
        Log::Warning("비디오 없음");
        return;
    }
    Log::Info("아이템을 장착 {0} : {1}", static_cast<int>(number), player->showVideo);
    if (player->cameraEquipState) EquipCamera();
    if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("CameraEquip", 1.0f, false);
    player->showVideo = true;
}
