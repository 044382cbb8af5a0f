#pragma once
// The player's state beside the controller: the camera battery and its permanent damage, the
// picture rule that frees souls and the no-signal loss rule, breath holding, the sense of a
// nearby monster with its heartbeat, the stance's noise for the ghost, the play timer, and the
// chain faint → death → chances → last chance → respawn → return to the title.
#include <functional>
#include <limits>
#include <vector>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "player/VideoType.h"

namespace exposure {
class AudioSource;
class ReportValue;
}  // namespace exposure
struct PlayTimerQuery;
class CameraController;
class DeadScene;
class VantorInputs;

// What the player is doing, as far as noise goes.
enum class EnumPlayerEvent { HoldOnBreath, Idle, Sit, Walk, Jump, Run };
EXPOSURE_ENUM(EnumPlayerEvent, "HoldOnBreath", "Idle", "Sit", "Walk", "Jump", "Run")

// A stance and the radius of its noise (m).
struct StructPlayerEvent {
    static void Reflect(exposure::TypeBuilder<StructPlayerEvent>& t);
    StructPlayerEvent() = default;
    StructPlayerEvent(EnumPlayerEvent e, float d) : s_event(e), s_distance(d) {}
    EnumPlayerEvent s_event = EnumPlayerEvent::Idle;
    float s_distance = 0.0f;
};

// What the player state asks of the body that moves it — the first-person controller, which fills
// this in when it wakes. The state holds no pointer to the controller's class, so the two files
// do not lean on each other; each hook may be empty (a player state without a controller).
struct PlayerBody {
    exposure::Ref<exposure::Behaviour> owner;  // the hooks hold while it lives
    std::function<void(std::function<void()>)> faint;
    std::function<void(float, std::function<void()>)> spawn;
    std::function<void()> setDefaultTransform;
    std::function<void()> animationIdle;
    std::function<void(exposure::Vector3)> setPosition;
    std::function<void(float)> grabOff;
    std::function<void()> destroyGrabbedItem;
    std::function<exposure::Vector2()> rotationCameraView;
    std::function<void(exposure::Vector2)> setCameraView;
    std::function<exposure::Transform*()> viewRig;  // the camera rig (its height is the view's)
    std::function<bool()> grounded;
    bool live() const { return static_cast<bool>(owner); }
};

// A newer player replaces the registered one (which is destroyed).
class PlayerEvent : public SingletonBehaviour<PlayerEvent, DuplicatePolicy::ReplaceOld> {
public:
    static void Reflect(exposure::TypeBuilder<PlayerEvent>& t);
    static inline exposure::Ref<PlayerEvent>& instance = _instance;
    // Resets the player's equipment and HUD.
    static inline exposure::Action<> Action_Init;

    bool isDead = false;     // out of play: dead, fainted, scripted scene, before the main game
    bool showVideo = false;  // a detector video shows (set by the camera)

    std::vector<StructPlayerEvent> s_PlayerEvent{
        {EnumPlayerEvent::HoldOnBreath, 0.0f}, {EnumPlayerEvent::Idle, 1.0f}, {EnumPlayerEvent::Sit, 2.0f},
        {EnumPlayerEvent::Walk, 3.0f},         {EnumPlayerEvent::Run, 4.0f},  {EnumPlayerEvent::Jump, 5.0f}};
    float EventTimeOver = 0.5f;  // s before a steady stance makes noise again
    float _apply_EventTimeOver = 0.0f;
    float m_EstimateDistance = 10.0f;  // m of path within which a monster is sensed
    bool m_isPlaying = false;
    bool CanHoldOnBreath = true;
    float holdOnBreathTimeOut = 8.0f;   // s, full breath
    float _holdOnBreathTimeOut = 8.0f;  // s, breath left
    exposure::LayerMask FlashDisturbeObject;
    bool cameraEquipState = false;
    float cam_UsePerSec = 0.1f;  // battery per second while raised
    float cam_TakePicture = 15.0f;
    float camBattery = 100.0f;
    float cam_PermanentDamageRate = 0.3f;
    float camPermanentDamage = 0.0f;
    float Timer = 0.0f;  // real seconds since the main game started
    float flashTimeout = 0.0f;
    bool lastChace = false;
    bool playedInputHold = false;
    bool playedUninputHold = false;
    bool _holdOnBreath = false;
    float gaspTime = 100.0f;
    bool playedBreathSound = false;
    float t = 0.0f;
    EnumPlayerEvent _previous_playerEvent = EnumPlayerEvent::Idle;
    float BatteryDelayDelta = 0.1f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Noise of the current stance (the controller, every grounded frame).
    void PlayerEventSound(EnumPlayerEvent _event);
    float GetDistaceFromPlayerEvent(EnumPlayerEvent e) const;
    // Camera and flashlight.
    bool CameraEquip();
    void SetCameraUnEquip();
    void CameraTakePicture();
    // The pictures the battery's budget still pays for, by the loss rule: the game ends when a
    // picture leaves fewer than there are souls to free.
    float PicturesLeft() const;
    void BatteryRecovery();
    bool FlashLightEquip(bool active);
    void ShowVideo(VideoType type);
    // Faint, death and respawn.
    void PlayerFaint(std::function<void()> action);
    void PlayerDeadSecene(bool white);
    void LastChance(bool white);
    void GoTitleAfterDead(bool white);
    void DeadScenePaint(bool white);
    void Spawn();
    void ShowText();
    void Init();
    // Heartbeat: the handler of the hub's monster-proximity broadcast.
    void PlayHeartSound(float _pitch);
    // Position, view and the controller's forwards.
    exposure::Vector3 GetPosition() const;
    float GetViewHeight() const;
    bool GetHoldOnBreath() const { return _holdOnBreath; }
    void SetPostition(exposure::Vector3 position);
    void SetRotation(exposure::Quaternion rotation);
    exposure::Vector2 GetRotationCameraView() const;
    void SetCameraView(exposure::Vector2 vector2);
    void StopPlayerAnimation();
    void GrabOff();
    void DestroyGrabedItem();
    void SetDefault();

    // Filled by the first-person controller on this object.
    PlayerBody body;

    // What the run report says of the player: position, grounded, battery, permanent damage,
    // breath left (s) and chances.
    exposure::ReportValue ReportSection() const;

private:
    void AnswerPlayTimer(PlayTimerQuery& query);
    void AroundMonster();
    void CheckHoldOnBreath();
    void CameraBattery();
    // Plays the death painting for `white` (the ghost) or the black ghost, then `end`.
    void DeadScenePaintThen(bool white, std::function<void()> end);
    exposure::Ref<CameraController> _cameraController;
    exposure::Ref<VantorInputs> _input;
    exposure::Ref<exposure::AudioSource> _source;
    exposure::Ref<DeadScene> _deadScene;
};
