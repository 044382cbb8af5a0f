#pragma once
// Moves and turns the player and turns the player's input into actions on the world: ground
// check, jump and gravity, crouching under the hold-breath input or a low ceiling, speeds by
// posture and breath, the stance's noise, the camera's bobbing, aiming, grab, carry, throw,
// use, the wheel and the item keys; the look after each frame; the faint and respawn sequences.
// Sits on the player object with a CharacterController, VantorInputs and PlayerEvent.
#include <array>
#include <functional>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Animator;
class CharacterController;
class PlayerInput;
struct ControllerColliderHit;
}  // namespace exposure
class VantorInputs;
class PlayerEvent;
class PlayerEventSound;
class PlayerCollsion;
class ItemPoint;
class InteractionObjects;

// Each member also names a parameter of the camera-motion animator, in this order.
enum class MovementState { Idle, Walking, Run, Dead, Speed, Spawn, Paint };
EXPOSURE_ENUM(MovementState, "Idle", "Walking", "Run", "Dead", "Speed", "Spawn", "Paint")

class FirstPersonController : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<FirstPersonController>& t);

    // --- tuning (configured) ---
    float MoveSpeed = 3.0f;           // m/s
    float HoldOnBreathSpeed = 0.5f;   // m/s, crouched and holding breath
    float SitSpeed = 1.5f;            // m/s, crouched with the breath spent
    float RunMultiply = 1.5f;
    float RotationSpeed = 5.0f;
    float SpeedChangeRate = 10.0f;
    float JumpHeight = 1.2f;          // m
    float Gravity = -15.0f;           // m/s²
    float JumpTimeout = 0.1f;         // s
    float FallTimeout = 0.15f;        // s (not used)
    bool Grounded = true;
    float GroundedOffset = -0.14f;
    float GroundedRadius = 0.5f;
    exposure::LayerMask GroundLayers;
    exposure::Ref<exposure::GameObject> PitchTarget;
    float TopClamp = 80.0f;     // degrees
    float BottomClamp = -80.0f;  // degrees
    exposure::Ref<exposure::Animator> AnimatorCameramove;
    exposure::Ref<PlayerEventSound> CS_FootStep;
    std::array<int, 7> hash_state{};
    MovementState previous_state = MovementState::Idle;
    bool jumped = false;
    float CharacterHeight = 2.0f;
    float CharacterSittingHeight = 0.8f;
    exposure::Ref<exposure::Transform> CameraWrap;
    float camera_StandView = 1.6f;
    float camera_SitView = 1.2f;
    exposure::Ref<PlayerCollsion> playerCollsion;
    exposure::Ref<exposure::Transform> CameraRoot;
    exposure::Ref<exposure::Transform> GrabPoint;
    float GrabDistance = 5.0f;
    float GrabGetDistance = 1.0f;  // not used
    float GrabThrowForce = 20.0f;
    float GrabTimeout = 0.3f;  // s
    exposure::LayerMask GrabLayer = 0b11111;  // layers 0..4 unless configured
    exposure::Ref<exposure::Transform> RespawnPosition;
    exposure::Ref<ItemPoint> itemPoint;

    // Below this height the player has fallen out of the level and is put back at the
    // respawn point (scene content; -inf never).
    float FallLimitY = -50.0f;
    // Seconds without ground before the player counts as fallen out of the level.
    float FallOutSeconds = 5.0f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnControllerColliderHit(const exposure::ControllerColliderHit& hit) override;

    // Called through PlayerEvent and by scripted scenes.
    void Faint(std::function<void()> action);
    void Spawn(float delayTime, std::function<void()> action);
    void SetDefaultTransform();
    void SetPosition(exposure::Vector3 position);
    void AnimationIdle();
    void GrabOff(float power);
    void DestroyGrabedItem();
    // (pitch target's local X angle, player's Y angle), degrees.
    exposure::Vector2 GetRotationCameraView() const;
    void SetCameraView(exposure::Vector2 rotation);

    // Read-outs for the HUD, tests and reports.
    InteractionObjects* heldObject() const;
    InteractionObjects* aimedObject() const;
    float targetPitch() const { return _targetPitch; }
    float speed() const { return _speed; }
    float verticalVelocity() const { return _verticalVelocity; }
    bool sitting() const { return _sit; }

private:
    // Hands the player state on this object the hooks it calls (PlayerEvent::body).
    void LinkPlayerState();
    exposure::Ref<PlayerEvent> _state;  // the player state on this object, when there is one
    float _targetPitch = 0.0f;
    float _speed = 0.0f;
    float _rotationVelocity = 0.0f;
    float _verticalVelocity = 0.0f;
    float _terminalVelocity = 53.0f;
    float _jumpTimeoutDelta = 0.0f;
    float _itemTimeout = 0.0f;
    bool _sit = false;
    float Grab_timeout = 0.0f;
    float _jump_y = 0.0f;
    float _jump_y_offset = 0.001f;
    exposure::Ref<exposure::CharacterController> _controller;
    exposure::Ref<VantorInputs> _input;
    float delta_time = 10.0f;
    float animSpeed = 1.0f;
    exposure::Ref<InteractionObjects> _interactionGrabObject;
    exposure::Ref<InteractionObjects> _interactionRay;
    float rayTimeOut = 0.0f;
    bool isExpand = false;
    float timeOutFunc = 0.0f;  // real seconds
    exposure::Ref<exposure::PlayerInput> _playerInput;
    exposure::Ref<exposure::GameObject> _mainCamera;
    float _footVolume = -1.0f;  // last footstep volume given to the audio manager
    float _airTime = 0.0f;      // s without ground, for the fall-out rule
    bool _groundContact = false;  // the mover touched walkable ground this frame

    PlayerEvent* Player() const;
    void MenuKeys();
    void GroundedCheck();
    void JumpAndGravity();
    void Sit();
    void Move();
    void JudgePlayerEvent(float targetSpeed);
    void CameraMovement();
    void HeadBump();
    void InteractionRay();
    void Grab();
    void GrabFuntion();
    void Wheel();
    void Items();
    void FallOutCheck();
    void CameraRotation();
    void SetBobbing(MovementState state, bool force);
    void SetFootVolume(float volume);
    exposure::Sequence SpawnCroutine(float deadTime, std::function<void()> action);
};

// Lets the player's capsule push loose physics props.
class BasicRigidBodyPush : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<BasicRigidBodyPush>& t);
    exposure::LayerMask pushLayers;
    bool canPush = false;
    float strength = 1.1f;
    void OnControllerColliderHit(const exposure::ControllerColliderHit& hit) override;
};
