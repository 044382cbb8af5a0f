#include "player/CameraController.h"

#include "audio/AudioManager.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "player/VideoController.h"

using namespace exposure;

EXPOSURE_REGISTER(CameraController)

namespace {
constexpr float kSoundVolume = 1.0f;
enum HashIndex { kUnEquip = 0, kEquip = 1, kShowVideo = 2, kHideVideo = 3 };
constexpr const char* kTriggers[] = {"UnEquipCamera", "EquipCamera", "ShowVideo", "HideVideo"};

AudioManager* Audio() { return AudioManager::instance.get(); }
}  // namespace

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.Field("fov_default", &CameraController::fov_default)
        .Field("fov_aroundMonster", &CameraController::fov_aroundMonster)
        .Field("go_FlashLight", &CameraController::go_FlashLight)
        .Field("layer_UnEquipCam", &CameraController::layer_UnEquipCam)
        .Field("layer_EquipCam", &CameraController::layer_EquipCam)
        .Field("virtualCamera", &CameraController::virtualCamera)
        .Field("video_text", &CameraController::video_text);
}

void CameraController::Awake() {
    for (int i = 0; i < 4; ++i) hash_state[static_cast<size_t>(i)] = Animator::StringToHash(kTriggers[i]);
}

void CameraController::Start() {
    m_Cam = GetComponent<Camera>();
    // The camera model's animator: the first below that knows the raise trigger (the view's own
    // motion animator may sit below too).
    for (Animator* a : GetComponentsInChildren<Animator>(true))
        if (a->controller && a->controller->FindParameter(hash_state[kEquip]) >= 0) {
            _anim = a;
            break;
        }
    // The rig's own lens when it has one, else the scene's first.
    if (!virtualCamera) virtualCamera = GetComponent<VirtualCamera>();
    if (!virtualCamera) virtualCamera = FindObjectOfType<VirtualCamera>();
    // The camera's own screen is the player that has a screen of its own (the item
    // description has one too, inside its panel).
    if (!m_Player)
        for (VideoController* v : FindObjectsOfType<VideoController>(true))
            if (!m_Player || (v->go_Screen && !m_Player->go_Screen)) m_Player = v;
    // The caption sits with the player's screen when the rig names none.
    if (!video_text && m_Player) video_text = m_Player->GetComponentInChildren<Text>(true);
    if (EventManager* hub = EventManager::instance.get()) hub->Action_AroundMonster.Add(this, &CameraController::AroundMonster);
    // The light starts off.
    _flashOn = false;
    if (go_FlashLight) go_FlashLight->SetActive(false);
    if (m_Cam) m_Cam->cullingMask = layer_UnEquipCam;
    PlayerEvent::Action_Init.Add(this, &CameraController::ResetKit);
}

void CameraController::OnDisable() {
    // A sequence cut short by the rig going inactive must not lock the camera for good.
    _cameraEquipTimeOut = false;
}

void CameraController::ResetKit() {
    PlayerEvent* player = PlayerEvent::instance.get();
    if (player && player->cameraEquipState) {
        EquipCamera();
    } else if (_raising.IsRunning()) {
        // Caught while the camera comes up: it goes back down instead of finishing the raise.
        StopCoroutine(_raising);
        CameraOnOff("CameraUnequip", 0.0f, false);
    }
    // Switched off without a sound: the player has just fainted or died.
    _flashOn = false;
    if (go_FlashLight) go_FlashLight->SetActive(false);
    if (player && player->showVideo) VideoPlayer(VideoType::None);
}

bool CameraController::EquipCamera() {
    if (_cameraEquipTimeOut) return false;
    PlayerEvent* player = PlayerEvent::instance.get();
    // An inactive rig cannot run the sequence, and nothing would ever end it.
    if (!player || !isActiveAndEnabled()) return false;
    _cameraEquipTimeOut = true;
    if (player->cameraEquipState) CameraOnOff("CameraUnequip", 0.0f, false);
    else CameraOnOff("CameraEquip", 1.0f, true);
    return true;
}

void CameraController::CameraOnOff(const std::string& soundName, float ratioAnim, bool active) {
    if (AudioManager* audio = Audio()) audio->PlayEffectiveSound(soundName, kSoundVolume, false);
    PlayerEvent* player = PlayerEvent::instance.get();
    if (active && player && player->showVideo) VideoPlayer(VideoType::None);
    if (_anim) {
        _anim->Rebind();
        _anim->SetTrigger(hash_state[ratioAnim >= 0.5f ? kEquip : kUnEquip]);
    }
    Coroutine sequence = StartCoroutine(CameraEquipCroutine(ratioAnim, active));
    _raising = active ? sequence : Coroutine();
}

Sequence CameraController::CameraEquipCroutine(float t, bool equip) {
    if (equip)
        if (PlayerEvent* player = PlayerEvent::instance.get()) player->GrabOff();
    // Raising shows only once its animation has played through; lowering at the next check.
    // A kit without a camera model has nothing to wait for.
    // An animator that is switched off never gets there.
    if (_anim) {
        Ref<Animator> anim = _anim;
        WaitUntil played([anim, t] {
            return !anim || !anim->isActiveAndEnabled() || anim->GetCurrentAnimatorStateInfo(0).normalizedTime >= t;
        });
        co_await played;
    }
    PlayerEvent* player = PlayerEvent::instance.get();
    // A video opened while the camera was coming up goes, as it would have at the start.
    if (equip && player && player->showVideo) VideoPlayer(VideoType::None);
    if (m_Cam) m_Cam->cullingMask = equip ? layer_EquipCam : layer_UnEquipCam;
    if (player) player->cameraEquipState = equip;
    if (EventManager* hub = EventManager::instance.get()) hub->Action_CameraEquip.Invoke(equip);
    // Raising puts the light out; lowering brings it back, unless the player is out of play.
    if (equip || (player && !player->isDead)) FlashLight(!equip);
    _cameraEquipTimeOut = false;
}

void CameraController::VideoPlayer(VideoType number) {
    PlayerEvent* player = PlayerEvent::instance.get();
    if (!player) return;
    if (player->showVideo) {
        if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("CameraUnequip", kSoundVolume, false);
        if (_anim) _anim->SetTrigger(hash_state[kHideVideo]);
        if (m_Player) m_Player->Stop();
        player->showVideo = false;
        return;
    }
    if (number == VideoType::None) {
        Log::Warning("비디오 없음");
        return;
    }
    Log::Info("아이템을 장착 {0} : {1}", ExposureEnumNames(static_cast<VideoType*>(nullptr))[static_cast<size_t>(number)],
              player->showVideo);
    if (player->cameraEquipState) EquipCamera();
    if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("CameraEquip", kSoundVolume, false);
    if (video_text) video_text->SetText(VideoController::Caption(number));
    if (_anim) _anim->SetTrigger(hash_state[kShowVideo]);
    if (m_Player) m_Player->Play(number);
    player->showVideo = true;
}

float CameraController::fieldOfView() const {
    if (virtualCamera) return virtualCamera->fieldOfView;
    return m_Cam ? m_Cam->fieldOfView : fov_default;
}

void CameraController::SetFieldOfView(float fov) {
    if (virtualCamera) {
        if (virtualCamera->fieldOfView != fov) virtualCamera->fieldOfView = fov;
    } else if (m_Cam && m_Cam->fieldOfView != fov) {
        m_Cam->fieldOfView = fov;
    }
}

void CameraController::AroundMonster(float t) { SetFieldOfView(fov_default - (fov_default - fov_aroundMonster) * t); }

void CameraController::FlashLight(bool active) {
    GameManager* gm = GameManager::Instance.get();
    if (flashLightOn() == active || (gm && gm->DontUseFlashLight)) return;
    _flashOn = active;
    if (go_FlashLight) go_FlashLight->SetActive(active);
    if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("LightOnOff", kSoundVolume, false);
}
