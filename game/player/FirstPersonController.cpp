/*
 * Drives the player's body and view from the input: walking, sitting, jumping, looking, holding
 * and using objects, fainting and coming back at the respawn point. Update runs its steps in a
 * fixed order because later ones read what earlier ones left: the ground check feeds the jump,
 * posture feeds speed, the move feeds the head-bump and fall checks, and the aim feeds grabbing
 * and using. LateUpdate then turns the view. The player state beside the controller calls back
 * through hooks bound in LinkPlayerState, and its death flag holds both loops until the respawn
 * coroutine clears it. A second, small behaviour shoves loose bodies the capsule walks into.
 */
#include "player/FirstPersonController.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/RequiredReferences.h"
#include "core/LocalLanguageSetting.h"
#include "engine/input/PlayerInput.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animation.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "player/PlayerEventSound.h"
#include "player/VantorInputs.h"
#include "scenes/SceneLoader.h"
#include "ui/ActivityUI.h"
#include "ui/Fade.h"
#include "ui/MobileControllerUI.h"
#include "ui/TopUI.h"
#include "world/InteractionObjects.h"
#include "world/ItemPoint.h"

using namespace exposure;

EXPOSURE_REGISTER(FirstPersonController)
EXPOSURE_REGISTER(BasicRigidBodyPush)

namespace {
constexpr float kGroundedVerticalSpeed = -3.0f;  // m/s that keeps the capsule pressed to the floor
constexpr float kJumpVelocityTolerance = 0.01f;
constexpr float kHeightTolerance = 0.01f;  // m: the capsule counts as at its posture's height
constexpr float kStandUpRate = 8.0f;
// Camera animation speeds while sitting; standing uses the ratio of actual speed to MoveSpeed
// instead.
constexpr float kHoldBreathBobbing = 0.3f;
constexpr float kSitBobbing = 0.7f;
constexpr float kSilentSteps = 0.0f;
constexpr float kSitSteps = 0.5f;
constexpr float kRunSteps = 1.2f;
constexpr float kWalkSteps = 1.0f;
// Compared with a squared length, so it stands for a stick deflection of 0.00001.
constexpr float kNoInputSqr = 1e-10f;
constexpr float kSpeedTolerance = 0.1f;  // m/s
constexpr float kAimRefreshSeconds = 0.05f;
constexpr float kNoticeSeconds = 5.0f;
constexpr float kReleaseBelowView = 0.2f;  // m under the camera rig a released object appears
constexpr float kReleaseAhead = 0.3f;      // m in front of it
constexpr float kFunctionCooldownSeconds = 0.1f;  // real time
constexpr float kBeepVolume = 1.0f;
constexpr float kWrongShakeSeconds = 0.2f;
constexpr float kWrongShakeForce = 0.01f;
constexpr float kWheelDeadZone = 0.1f;
constexpr float kWheelScale = 70.0f;
constexpr float kItemCooldownSeconds = 0.1f;
constexpr float kItemReady = 0.00001f;
constexpr int kMusicBoxVideo = 2;
// Also a squared length: look deltas shorter than about 0.032 are ignored, which ends the tail of
// a fading delta.
constexpr float kLookDeadZoneSqr = 0.001f;
constexpr float kLookScale = 300.0f;
constexpr float kLookFadePc = 0.5f;     // share of a look delta left for the next frame
constexpr float kLookFadeTouch = 0.3f;
constexpr float kFaintSpawnDelaySeconds = 1.1f;
constexpr float kFaintFadeSeconds = 1.0f;
constexpr float kSpawnWaitSeconds = 2.0f;
constexpr float kSpawnRevealSeconds = 3.0f;
constexpr float kSpawnSettleSeconds = 1.0f;
constexpr float kPushMaxDown = -0.3f;
const Color kOpaqueBlack(0, 0, 0, 1);

// Indexed by the numeric value of MovementState, so the order here must follow that enum. Awake
// hashes one name for each slot of hash_state.
const char* const kStateNames[] = {"Idle", "Walking", "Run", "Dead", "Speed", "Spawn", "Paint"};

int Hash(MovementState s) { return static_cast<int>(s); }

// Null on PC, so callers test the result once instead of asking for the platform as well.
MobileControllerUI* TouchControls() { return GameConfig::IsPc() ? nullptr : CustomUI::UI::mobileControllerUI.get(); }

float RoundToThousandths(float v) { return Mathf::Round(v * 1000.0f) / 1000.0f; }
}  // namespace

void FirstPersonController::Reflect(TypeBuilder<FirstPersonController>& t) {
    t.Field("MoveSpeed", &FirstPersonController::MoveSpeed)
        .Field("HoldOnBreathSpeed", &FirstPersonController::HoldOnBreathSpeed)
        .Field("SitSpeed", &FirstPersonController::SitSpeed)
        .Field("RunMultiply", &FirstPersonController::RunMultiply)
        .Field("RotationSpeed", &FirstPersonController::RotationSpeed)
        .Field("SpeedChangeRate", &FirstPersonController::SpeedChangeRate)
        .Field("JumpHeight", &FirstPersonController::JumpHeight)
        .Field("Gravity", &FirstPersonController::Gravity)
        .Field("JumpTimeout", &FirstPersonController::JumpTimeout)
        .Field("FallTimeout", &FirstPersonController::FallTimeout)
        .Field("GroundedRadius", &FirstPersonController::GroundedRadius)
        .Field("GroundLayers", &FirstPersonController::GroundLayers)
        .Field("PitchTarget", &FirstPersonController::PitchTarget)
        .Field("TopClamp", &FirstPersonController::TopClamp)
        .Field("BottomClamp", &FirstPersonController::BottomClamp)
        .Field("AnimatorCameramove", &FirstPersonController::AnimatorCameramove)
        .Field("CS_FootStep", &FirstPersonController::CS_FootStep)
        .Field("CharacterHeight", &FirstPersonController::CharacterHeight)
        .Field("CharacterSittingHeight", &FirstPersonController::CharacterSittingHeight)
        .Field("CameraWrap", &FirstPersonController::CameraWrap)
        .Field("camera_StandView", &FirstPersonController::camera_StandView)
        .Field("camera_SitView", &FirstPersonController::camera_SitView)
        .Field("playerCollsion", &FirstPersonController::playerCollsion)
        .Field("CameraRoot", &FirstPersonController::CameraRoot)
        .Field("GrabPoint", &FirstPersonController::GrabPoint)
        .Field("GrabDistance", &FirstPersonController::GrabDistance)
        .Field("GrabGetDistance", &FirstPersonController::GrabGetDistance)
        .Field("GrabThrowForce", &FirstPersonController::GrabThrowForce)
        .Field("GrabTimeout", &FirstPersonController::GrabTimeout)
        .Field("GrabLayer", &FirstPersonController::GrabLayer)
        .Field("RespawnPosition", &FirstPersonController::RespawnPosition)
        .Field("FallLimitY", &FirstPersonController::FallLimitY)
        .Field("FallOutSeconds", &FirstPersonController::FallOutSeconds)
        .Method("AnimationIdle", &FirstPersonController::AnimationIdle)
        .Method("SetDefaultTransform", &FirstPersonController::SetDefaultTransform)
        .Method("DestroyGrabedItem", &FirstPersonController::DestroyGrabedItem);
}

void FirstPersonController::Awake() {
    // Hashing the names once lets the per-frame animator calls use integers. Start and later code
    // index this table, so it has to be filled first.
    for (size_t i = 0; i < hash_state.size(); ++i) hash_state[i] = Animator::StringToHash(kStateNames[i]);
    if (!_mainCamera) _mainCamera = GameObject::FindWithTag("MainCamera");
    LinkPlayerState();
}

// Runs from both Awake and Start. The owner test makes the second call harmless: once this
// controller owns the hooks it returns before binding them again. With no PlayerEvent on the
// object, the cached state stays null and Player() falls back to the registered one.
void FirstPersonController::LinkPlayerState() {
    PlayerEvent* state = GetComponent<PlayerEvent>();
    _state = state;
    if (!state || state->body.owner.get() == this) return;
    PlayerBody& b = state->body;
    b.owner = this;
    // The hooks capture this controller by raw pointer and call straight into it, so they are
    // valid just as long as it lives.
    b.faint = [this](std::function<void()> action) { Faint(std::move(action)); };
    b.spawn = [this](float delay, std::function<void()> action) { Spawn(delay, std::move(action)); };
    b.setDefaultTransform = [this] { SetDefaultTransform(); };
    b.animationIdle = [this] { AnimationIdle(); };
    b.setPosition = [this](Vector3 p) { SetPosition(p); };
    b.grabOff = [this](float power) { GrabOff(power); };
    b.destroyGrabbedItem = [this] { DestroyGrabedItem(); };
    b.rotationCameraView = [this] { return GetRotationCameraView(); };
    b.setCameraView = [this](Vector2 r) { SetCameraView(r); };
    b.viewRig = [this] { return CameraWrap.get(); };
    b.grounded = [this] { return Grounded; };
}

void FirstPersonController::Start() {
    LinkPlayerState();  // the player state may have been added after this controller woke
    // A player rig made from a template cannot name the scene's respawn point: it takes the
    // one tagged "Respawn".
    if (!RespawnPosition)
        if (GameObject* point = GameObject::FindWithTag("Respawn")) RespawnPosition = point->transform();
    RequireReferences(this, {{"PitchTarget", PitchTarget},
                             {"AnimatorCameramove", AnimatorCameramove},
                             {"CS_FootStep", CS_FootStep},
                             {"CameraWrap", CameraWrap},
                             {"playerCollsion", playerCollsion},
                             {"CameraRoot", CameraRoot},
                             {"GrabPoint", GrabPoint},
                             {"RespawnPosition", RespawnPosition}});
    // The Idle flag and previous_state have to start out in agreement: SetBobbing switches off the
    // flag of previous_state before it raises the new one.
    if (AnimatorCameramove) {
        AnimatorCameramove->SetBool(hash_state[Hash(MovementState::Idle)], true);
        AnimatorCameramove->SetFloat(hash_state[Hash(MovementState::Speed)], 1.0f);
    }
    previous_state = MovementState::Idle;
    animSpeed = 1.0f;

    itemPoint = GetComponentInChildren<ItemPoint>();
    _controller = GetComponent<CharacterController>();
    _input = GetComponent<VantorInputs>();
    _playerInput = GetComponent<PlayerInput>();
    RequireReferences(this, {{"CharacterController", _controller}, {"VantorInputs", _input}});
    _jumpTimeoutDelta = JumpTimeout;

    if (_controller) {
        _controller->SetHeight(CharacterHeight);
        // The capsule's centre is rounded to a whole unit: a height of 1.8 gives 0.9, which
        // becomes 1. Sit changes the height later but leaves this centre alone, so the capsule
        // shrinks and grows around it.
        _controller->SetCenter(Vector3(0, Mathf::Round(CharacterHeight * 0.5f), 0));
        GroundedOffset = (_controller->height() - CharacterHeight) * 0.5f;
    }
    if (CameraWrap) CameraWrap->SetLocalPosition(Vector3(0, camera_StandView, 0));
    // What the player holds is drawn over the view and must not shove its holder away.
    Physics::IgnoreLayerCollision(gameObject()->layer(), DataSet::Instance().Layers.OverlayObject, true);
    // A re-initialised player lets go of what it holds, with no throwing force. The handler
    // captures this object, so OnDestroy has to remove it from the shared event.
    PlayerEvent::Action_Init.Add(this, [this] { GrabOff(0.0f); });
}

void FirstPersonController::OnDestroy() { PlayerEvent::Action_Init.RemoveAll(this); }

PlayerEvent* FirstPersonController::Player() const {
    // The player state beside us (found once, when linking); the registered one when this
    // object has none.
    if (PlayerEvent* own = _state.get()) return own;
    return PlayerEvent::instance.get();
}

// ---- every frame ----------------------------------------------------------------------

void FirstPersonController::Update() {
    // Start reports these two as required; without either of them the whole frame is skipped, so
    // the steps below use both without testing.
    if (!_controller || !_input) return;
    // Menu keys come before the freeze test, since the key that ends a freeze must still be read
    // while the game is frozen.
    MenuKeys();
    GameManager* gm = GameManager::Instance.get();
    PlayerEvent* player = Player();
    const bool frozen = gm && gm->FrozenGame;
    if ((player && player->isDead) || frozen || (gm && gm->DontMove)) {
        // Input gathered while the player may not act is thrown away, so that a press made during
        // death or a freeze does not fire once control returns.
        _input->InitAll();
        // Lets the player grab at once after a freeze instead of waiting out an old cool-down.
        if (frozen) Grab_timeout = 0.0f;
        return;
    }
    // Cleared before Move and read in FallOutCheck. In between, a contact reported to
    // OnControllerColliderHit can set it, so it speaks for this frame's contacts alone.
    _groundContact = false;
    GroundedCheck();
    JumpAndGravity();
    Sit();
    Move();
    CameraMovement();
    HeadBump();
    InteractionRay();
    Grab();
    GrabFuntion();
    Wheel();
    Items();
    FallOutCheck();
}

// The view turns after Update has moved the body. A frozen game is not tested here because
// CameraRotation does that itself.
void FirstPersonController::LateUpdate() {
    if (!_input) return;
    GameManager* gm = GameManager::Instance.get();
    PlayerEvent* player = Player();
    if ((player && player->isDead) || (gm && gm->DontMove)) return;
    CameraRotation();
}

void FirstPersonController::MenuKeys() {
    if (::SceneLoader::SceneLoading) return;
    GameManager* gm = GameManager::Instance.get();
    if (gm && gm->FrozenGame) {
        // Either key ends the freeze and is consumed on the spot. Update carries on with the same
        // input afterwards, so an unconsumed press could also use an object in the same frame.
        if (_input->funtion || _input->esc) {
            gm->FrozenOffGame();
            _input->funtion = false;
            _input->esc = false;
        }
        return;
    }
    if (!_input->esc) return;
    PlayerEvent* player = Player();
    if (!(player && player->isDead))
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->ShowSetting();
    // Consumed even when a dead player is refused the settings, so the press does not open them
    // later.
    _input->esc = false;
}

void FirstPersonController::GroundedCheck() {
    Vector3 p = transform()->position();
    // The sphere is centred GroundedOffset below the body's position. Sitting makes that offset
    // negative, which lifts the sphere along with the shortened capsule's lower end. Triggers do
    // not count as ground.
    Grounded = Physics::CheckSphere(Vector3(p.x, p.y - GroundedOffset, p.z), GroundedRadius, GroundLayers,
                                    QueryTriggerInteraction::Ignore);
}

void FirstPersonController::JumpAndGravity() {
    const float dt = Time::deltaTime;
    if (Grounded) {
        // Replaces whatever fall speed had built up with a small steady push. Without it gravity
        // would keep adding up on flat ground, and walking off a ledge would start at that speed.
        if (_verticalVelocity < 0.0f) _verticalVelocity = kGroundedVerticalSpeed;
        const bool ceiling = playerCollsion && playerCollsion->CeilingCollsion;
        // A jump needs the cool-down over, no ceiling above, and a body that is not already
        // rising. The last test matters because the ground sphere may still touch the floor just
        // after take-off.
        if (_input->jump && _jumpTimeoutDelta <= 0.0f && !ceiling && _verticalVelocity <= kJumpVelocityTolerance) {
            // Take-off speed that just reaches JumpHeight, from v² = 2gh. With a height of 1.2 and
            // a gravity of -15 it is the root of 36, so 6 m/s. Gravity must be negative, or the
            // root has no real value.
            _verticalVelocity = std::sqrt(JumpHeight * -2.0f * Gravity);
            _jumpTimeoutDelta = JumpTimeout;
        }
        // The cool-down runs down on the ground and stands still in the air, so it is a pause
        // after landing rather than a time since take-off.
        if (_jumpTimeoutDelta >= 0.0f) _jumpTimeoutDelta -= dt;
    }
    // A fall gathers speed up to the terminal velocity and no further.
    if (_verticalVelocity > -_terminalVelocity) _verticalVelocity = std::max(_verticalVelocity + Gravity * dt, -_terminalVelocity);
    // Height before the move; HeadBump compares it with the height afterwards.
    _jump_y = transform()->position().y;
}

void FirstPersonController::SetFootVolume(float volume) {
    // Sit asks for a volume each frame, so the audio manager is called just when the value
    // changes.
    if (volume == _footVolume) return;
    _footVolume = volume;
    if (AudioManager* audio = AudioManager::instance.get()) audio->SetFootVolume(volume);
}

void FirstPersonController::Sit() {
    const float dt = Time::deltaTime;
    const bool wasSitting = _sit;
    _sit = _input->holdOnBreath;
    const bool ceiling = playerCollsion && playerCollsion->CeilingCollsion;
    // Logged when the posture changes (every frame would drown the log).
    if (_sit != wasSitting || (ceiling && !_sit)) Log::Info("JudgeSit0 {0}", _sit);
    // Under a ceiling the player stays seated even with the key released, since a growing capsule
    // would push into what is above.
    if (ceiling) _sit = true;
    if (_sit != wasSitting) Log::Info("JudgeSit {0}", _sit);

    PlayerEvent* player = Player();
    const int speedId = hash_state[Hash(MovementState::Speed)];
    float rigTarget;
    const float height = _controller->height();
    if (_sit) {
        const bool holding = player && player->CanHoldOnBreath;
        const float bob = holding ? kHoldBreathBobbing : kSitBobbing;
        if (bob != animSpeed) {
            animSpeed = bob;
            if (AnimatorCameramove) AnimatorCameramove->SetFloat(speedId, bob);
        }
        SetFootVolume(holding ? kSilentSteps : kSitSteps);
        rigTarget = camera_SitView;
        // Within 1 cm of the target the blend ends, and the ground offset and camera rig keep
        // their last values.
        if (std::fabs(height - CharacterSittingHeight) <= kHeightTolerance) return;
        _controller->SetHeight(Mathf::Lerp(height, CharacterSittingHeight, dt * delta_time));
    } else {
        // Uses the speed left by the previous frame's Move, as this step runs before it. The test
        // avoids dividing by a zero MoveSpeed.
        animSpeed = MoveSpeed != 0.0f ? _speed / MoveSpeed : 0.0f;
        if (AnimatorCameramove) AnimatorCameramove->SetFloat(speedId, animSpeed);
        SetFootVolume(_input->run ? kRunSteps : kWalkSteps);
        rigTarget = camera_StandView;
        if (std::fabs(height - CharacterHeight) <= kHeightTolerance) return;
        const float grown = Mathf::Lerp(height, CharacterHeight, dt * kStandUpRate);
        _controller->SetHeight(grown);
        // The capsule grows around a fixed centre, so its lower end drops by half of what it
        // gains. Raising the body by the full gain keeps that end from being driven into the
        // floor.
        transform()->SetPosition(transform()->position() + Vector3(0, grown - height, 0));
    }
    // Half the height lost, as a negative number: a capsule at 1.0 with a standing height of 2.0
    // gives -0.5, and its lower end is 0.5 higher than when standing. GroundedCheck depends on
    // this following each height change.
    GroundedOffset = (_controller->height() - CharacterHeight) * 0.5f;
    if (CameraWrap) {
        Vector3 rig = CameraWrap->localPosition();
        // The eyes travel a share of the remaining distance each frame, so the view glides between
        // the two heights and slows down near the end.
        CameraWrap->SetLocalPosition(Vector3(rig.x, Mathf::Lerp(rig.y, rigTarget, dt * delta_time), rig.z));
    }
}

void FirstPersonController::Move() {
    const float dt = Time::deltaTime;
    PlayerEvent* player = Player();
    float targetSpeed;
    if (_sit) targetSpeed = player && player->CanHoldOnBreath ? HoldOnBreathSpeed : SitSpeed;
    else targetSpeed = _input->run ? MoveSpeed * RunMultiply : MoveSpeed;
    const bool noInput = _input->move.sqrMagnitude() < kNoInputSqr;
    // With the sit key held the target keeps its sitting speed even without movement input, so
    // JudgePlayerEvent still sees a sitting stance rather than Idle. The zero direction below
    // keeps the body in place.
    if (noInput && !_input->holdOnBreath) targetSpeed = 0.0f;
    JudgePlayerEvent(targetSpeed);

    const Vector3 v = _controller->velocity();
    // Horizontal speed the mover really reached, so running into a wall slows the next step too.
    // Falling speed is left out.
    const float current = std::sqrt(v.x * v.x + v.z * v.z);
    const float magnitude = _input->analogMovement ? _input->move.magnitude() : 1.0f;
    // Covers a share of the gap each frame: from 2 towards 4 with a rate of 10 and a frame of 0.02
    // s, the share is 0.2 and the speed becomes 2.4. Clamping the share at 1 prevents overshoot on
    // a long frame. Closer than 0.1 the target is taken exactly.
    if (std::fabs(current - targetSpeed) > kSpeedTolerance)
        _speed = RoundToThousandths(current + (targetSpeed * magnitude - current) * Mathf::Clamp01(dt * SpeedChangeRate));
    else
        _speed = targetSpeed;

    Vector3 direction = transform()->right() * _input->move.x + transform()->forward() * _input->move.y;
    direction = noInput ? Vector3::zero() : direction.normalized();
    // Sideways and vertical motion go into one call, so the mover resolves both against the world
    // together. HeadBump and FallOutCheck rely on its outcome.
    _controller->Move(direction * (_speed * dt) + Vector3(0, _verticalVelocity * dt, 0));
}

// Exact float comparison works because Move passes the same fields, or the same product, that are
// tested here. The order decides when two speeds are set equal: the first match wins, so a
// HoldOnBreathSpeed of 0 would read as Idle.
void FirstPersonController::JudgePlayerEvent(float targetSpeed) {
    if (!Grounded) return;
    PlayerEvent* player = Player();
    if (!player) return;
    // Exact speeds name the stance; anything else (a landing) is a jump.
    EnumPlayerEvent stance = EnumPlayerEvent::Jump;
    if (targetSpeed == 0.0f) stance = EnumPlayerEvent::Idle;
    else if (targetSpeed == HoldOnBreathSpeed) stance = EnumPlayerEvent::HoldOnBreath;
    else if (targetSpeed == SitSpeed) stance = EnumPlayerEvent::Sit;
    else if (targetSpeed == MoveSpeed) stance = EnumPlayerEvent::Walk;
    else if (targetSpeed == MoveSpeed * RunMultiply) stance = EnumPlayerEvent::Run;
    player->PlayerEventSound(stance);
}

// Lowers the old state's flag before raising the new one, so one movement flag is up at a time.
// Force repeats this for an unchanged state, which is needed after Faint has lowered the flag
// behind previous_state's back.
void FirstPersonController::SetBobbing(MovementState state, bool force) {
    if (state == previous_state && !force) return;
    if (AnimatorCameramove) {
        AnimatorCameramove->SetBool(hash_state[Hash(previous_state)], false);
        AnimatorCameramove->SetBool(hash_state[Hash(state)], true);
    }
    previous_state = state;
}

void FirstPersonController::CameraMovement() {
    if (!Grounded) {
        jumped = true;
    } else if (jumped) {
        if (CS_FootStep) CS_FootStep->FootJump();
        // A negative speed matches no stance, so this reports the landing as Jump.
        JudgePlayerEvent(-1.0f);
        jumped = false;
    }
    MovementState state = MovementState::Walking;
    // In the air the camera does not bob, whatever the movement keys say.
    if (_input->move.sqrMagnitude() < kNoInputSqr || !Grounded) state = MovementState::Idle;
    else if (_input->run) state = MovementState::Run;
    SetBobbing(state, false);
}

void FirstPersonController::HeadBump() {
    if (_verticalVelocity <= 0.0f) return;
    const float gained = transform()->position().y - _jump_y;
    // A rise that falls short of speed times frame time means something overhead stopped it. At 5
    // m/s and 0.02 s the body should gain 0.1 m; if it gains less than that minus the allowance,
    // the upward speed is dropped, so the player falls instead of hanging under the ceiling.
    if (gained < _verticalVelocity * Time::deltaTime - _jump_y_offset) _verticalVelocity = 0.0f;
}

// ---- aim, grab, use -------------------------------------------------------------------

void FirstPersonController::InteractionRay() {
    // The ray is cast at intervals and its result kept in between. At 0.02 s a frame the timer
    // goes 0.05, 0.03, 0.01, -0.01, so each fourth frame casts.
    if (rayTimeOut <= 0.0f) {
        rayTimeOut = kAimRefreshSeconds;
        _interactionRay = nullptr;
        RaycastHit hit;
        if (CameraRoot && Physics::Raycast(CameraRoot->position(), CameraRoot->forward(), hit, GrabDistance, GrabLayer)) {
            GameObject* target = hit.gameObject();
            if (target && DataSet::Instance().Layers.IsObject(target->layer())) {
                InteractionObjects* aimed = target->GetComponent<InteractionObjects>();
                // The object in the hand can hang in front of the camera; it must not count as
                // aimed at, or using it would look like using it on itself.
                if (aimed == _interactionGrabObject.get()) aimed = nullptr;
                _interactionRay = aimed;
                if (aimed && aimed->TYPE == InteractionType::Expand)
                    if (auto* fixture = dynamic_cast<ExpandObject*>(aimed))
                        isExpand = fixture->IsInteract(_interactionGrabObject ? _interactionGrabObject->NAME : std::string());
            }
        }
    } else {
        rayTimeOut -= Time::deltaTime;
    }

    InteractionObjects* aimed = _interactionRay.get();
    // The marker is refreshed each frame, not just on a cast, so it follows an object that moves.
    // A type of -1 stands for nothing aimed at.
    if (CustomUI::ActivityUI* hud = CustomUI::UI::activityUI.get()) {
        if (aimed) hud->SetInteractionUI(aimed->GetPivotPosition(), isExpand, static_cast<int16_t>(aimed->TYPE));
        else hud->SetInteractionUI(Vector3::zero(), false, -1);
    }
    if (MobileControllerUI* touch = TouchControls()) touch->ShowFunc(aimed != nullptr);
}

void FirstPersonController::Grab() {
    PlayerEvent* player = Player();
    // One button with several meanings, tested in order: with the camera up it takes a picture or
    // shows a notice, with something in hand it drops it, otherwise it picks up the aimed object.
    // A press during the cool-down keeps its flag and is served when the time is up.
    if (_input->Grab && Grab_timeout <= 0.0f) {
        InteractionObjects* aimed = _interactionRay.get();
        if (player && player->cameraEquipState) {
            if (aimed) {
                if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
                    top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Tip", "WithoutCamera"), false, kNoticeSeconds);
            } else {
                player->CameraTakePicture();
            }
        } else if (_interactionGrabObject) {
            GrabOff(0.0f);
        } else if (aimed) {
            if (player && player->showVideo) player->ShowVideo(VideoType::None);
            // The object may refuse; then the hand stays empty and the aim is kept.
            if (aimed->GrabOn(GrabPoint.get())) {
                _interactionGrabObject = aimed;
                _interactionRay = nullptr;  // what is in the hand is never the aimed object
                if (MobileControllerUI* touch = TouchControls()) touch->ClickStateSet(MobileClickState::Drop);
            }
        }
        Grab_timeout = GrabTimeout;
        _input->Grab = false;
    } else if (_input->throwing && Grab_timeout <= 0.0f) {
        GrabOff(GrabThrowForce);
        _input->throwing = false;
    }
    if (Grab_timeout > 0.0f) Grab_timeout -= Time::deltaTime;
}

// Power scales the throw along the aim, and 0 means a plain drop. The cool-down restarts even with
// empty hands. An object that refuses to be released stays held.
void FirstPersonController::GrabOff(float power) {
    Grab_timeout = GrabTimeout;
    InteractionObjects* held = _interactionGrabObject.get();
    if (!held) return;
    const Vector3 p = transform()->position();
    const float viewY = CameraWrap ? CameraWrap->position().y : p.y;
    const Vector3 ahead = CameraWrap ? CameraWrap->forward() : transform()->forward();
    const Vector3 aim = CameraRoot ? CameraRoot->forward() : transform()->forward();
    // The release point is taken from the rig's height but the body's x and z. With the body at x
    // and z 0, the rig at 1.6 and looking level along z, it is (0, 1.4, 0.3).
    if (held->GrabOff(Vector3(p.x, viewY - kReleaseBelowView, p.z) + ahead * kReleaseAhead, aim * power)) {
        _interactionGrabObject = nullptr;
        if (MobileControllerUI* touch = TouchControls()) touch->ClickStateSet(MobileClickState::Grab);
    }
}

void FirstPersonController::DestroyGrabedItem() {
    if (InteractionObjects* held = _interactionGrabObject.get()) Destroy(held->gameObject());
    _interactionGrabObject = nullptr;
    // The hand is already empty, so this call just restarts the grab cool-down.
    GrabOff(0.0f);
    // Nothing is held any more: the touch controls' main button goes back to grabbing.
    if (MobileControllerUI* touch = TouchControls()) touch->ClickStateSet(MobileClickState::Grab);
}

void FirstPersonController::GrabFuntion() {
    if (timeOutFunc > 0.0f) timeOutFunc -= Time::unscaledDeltaTime;
    if (!_input->funtion) return;
    _input->funtion = false;
    // Presses inside the cool-down are dropped, not kept for later.
    if (timeOutFunc > 0.0f) return;
    timeOutFunc = kFunctionCooldownSeconds;

    InteractionObjects* held = _interactionGrabObject.get();
    InteractionObjects* aimed = _interactionRay.get();
    // Stays true when there is nothing to use, so a press into empty space gives no error sound.
    bool done = true;
    if (held && aimed) {
        // With something held and something aimed at, the aimed object is the one used, and an
        // Expand fixture is told what the hand holds. The held object is not released here.
        done = aimed->TYPE == InteractionType::Expand ? aimed->Func(held->NAME) : aimed->Func();
    } else if (held) {
        done = held->Func();
        if (done) GrabOff(0.0f);  // the item has been used
    } else if (aimed && aimed->TYPE != InteractionType::None) {
        done = aimed->TYPE == InteractionType::Expand ? aimed->Func(std::string()) : aimed->Func();
    }
    if (done) return;
    // Refused uses end up here: a beep and a brief shake tell the player that the attempt did not
    // work.
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayUISound("Beep", kBeepVolume);
    if (EventManager* hub = EventManager::instance.get()) hub->CameraShake(kWrongShakeSeconds, kWrongShakeForce);
}

void FirstPersonController::Wheel() {
    const float wheel = _input->wheelValue;
    if (wheel <= kWheelDeadZone && wheel >= -kWheelDeadZone) return;
    if (InteractionObjects* aimed = _interactionRay.get(); aimed && aimed->TYPE == InteractionType::Continues)
        aimed->Func(wheel / kWheelScale);
}

void FirstPersonController::Items() {
    PlayerEvent* player = Player();
    if (_input->flash) {
        if (player) player->FlashLightEquip(true);
        _input->flash = false;
    }
    if (_input->cameraView) {
        if (player) player->CameraEquip();
        _input->cameraView = false;
    }
    if (_input->tap) {
        // Equipped items count from 1 and videos from 0, so nothing equipped gives -1, item 1
        // gives 0 and item 2 gives 1. A music box in the hand overrides that with 2. The result is
        // cast to VideoType, whose values must keep this order.
        int kind = (itemPoint ? itemPoint->_equipItem : 0) - 1;
        if (_interactionGrabObject && _interactionGrabObject->gameObject()->name().find("MusicBox") != std::string::npos)
            kind = kMusicBoxVideo;
        if (kind < 0) {
            // With no item to explain, the button closes a running video, or else shows the
            // current note again if there is one.
            CustomUI::TopUI* top = CustomUI::UI::topUI.get();
            if (player && player->showVideo) player->ShowVideo(VideoType::None);
            else if (top && !top->note().empty()) top->ShowNotice(top->note(), false, kNoticeSeconds);
        } else {
            GrabOff(0.0f);
            if (player) player->ShowVideo(static_cast<VideoType>(kind));
        }
        _input->tap = false;
    }
    _itemTimeout -= Time::deltaTime;
    // Number keys pressed during the cool-down keep their flags until it ends. After that both
    // flags are cleared, even when the game manager forbids the item, so a refused press does not
    // linger.
    if (_itemTimeout < kItemReady) {
        GameManager* gm = GameManager::Instance.get();
        if (_input->numOne && itemPoint && !(gm && gm->DontUseGhostMeter)) {
            itemPoint->Equip(1);
            _itemTimeout = kItemCooldownSeconds;
        }
        if (_input->numTwo && itemPoint && !(gm && gm->DontUseGhostBall)) {
            itemPoint->Equip(2);
            _itemTimeout = kItemCooldownSeconds;
        }
        _input->numOne = false;
        _input->numTwo = false;
    }
}

// ---- falling out of the level ---------------------------------------------------------

void FirstPersonController::OnControllerColliderHit(const ControllerColliderHit& hit) {
    // Standing on anything walkable (a crate is not ground for the footsteps) is not falling.
    if (_controller && hit.normal.y >= std::cos(_controller->slopeLimit() * Mathf::Deg2Rad)) _groundContact = true;
}

void FirstPersonController::FallOutCheck() {
    // Three signs of support are combined, since the ground sphere sees just GroundLayers and
    // misses, say, a crate on another layer. Any one of them resets the air time.
    const bool supported = Grounded || _groundContact || _controller->isGrounded();
    _airTime = supported ? 0.0f : _airTime + Time::deltaTime;
    const Vector3 p = transform()->position();
    // Two ways to be lost: below the level's lower limit, or in the air for too long, which also
    // catches a fall that has not yet reached the limit.
    if (p.y >= FallLimitY && _airTime <= FallOutSeconds) return;
    _airTime = 0.0f;
    if (!RespawnPosition) {
        Log::Error("플레이어가 맵 밖으로 떨어졌지만 리스폰 위치가 없습니다. ({0}, {1}, {2})", p.x, p.y, p.z);
        return;
    }
    Log::Warning("플레이어가 맵 밖으로 떨어져 리스폰 위치로 옮깁니다. ({0}, {1}, {2})", p.x, p.y, p.z);
    // Clearing the fall speed and the jumped flag lets the player arrive at rest, without the old
    // fall being counted as a landing there.
    _verticalVelocity = 0.0f;
    jumped = false;
    SetPosition(RespawnPosition->position());
}

// ---- look -----------------------------------------------------------------------------

void FirstPersonController::CameraRotation() {
    GameManager* gm = GameManager::Instance.get();
    if (_input->look.sqrMagnitude() < kLookDeadZoneSqr || (gm && gm->FrozenGame)) return;
    const float dt = Time::deltaTime;
    // Degrees per second for a look value of 1. With both factors at 1 that is 300, so a frame of
    // 0.02 s turns 6 degrees.
    const float k = RotationSpeed * DataSet::Instance().SettingValue.MouseSensitivity * kLookScale;
    _targetPitch += dt * k * _input->look.y;
    _rotationVelocity = dt * k * _input->look.x;
    // A look delta fades out over the next frames instead of stopping at once.
    _input->look = _input->look * (GameConfig::IsPc() ? kLookFadePc : kLookFadeTouch);
    // Wraps before clamping, so a pitch of -370 is treated as -10 and not pulled to the lower
    // limit.
    if (_targetPitch < -360.0f) _targetPitch += 360.0f;
    if (_targetPitch > 360.0f) _targetPitch -= 360.0f;
    _targetPitch = Mathf::Clamp(_targetPitch, BottomClamp, TopClamp);
    // Pitch goes to the camera target and yaw to the whole body, so looking up or down never tilts
    // the capsule or the walking direction.
    if (PitchTarget) PitchTarget->transform()->SetLocalRotation(Quaternion::Euler(_targetPitch, 0, 0));
    transform()->Rotate(Vector3::up() * _rotationVelocity);
}

// Returns pitch in x and yaw in y, read from the two transforms CameraRotation writes.
// SetCameraView takes the same pair.
Vector2 FirstPersonController::GetRotationCameraView() const {
    const float pitch = PitchTarget ? PitchTarget->transform()->localEulerAngles().x : 0.0f;
    return Vector2(pitch, transform()->eulerAngles().y);
}

void FirstPersonController::SetCameraView(Vector2 rotation) {
    // A look delta still fading out would go on turning the view away from the one just set.
    if (_input) _input->look = Vector2::zero();
    if (PitchTarget) PitchTarget->transform()->SetLocalRotation(Quaternion::Euler(rotation.x, 0, 0));
    transform()->SetRotation(Quaternion::Euler(0, rotation.y, 0));
}

// ---- posture resets, faint and respawn ------------------------------------------------

void FirstPersonController::AnimationIdle() { SetBobbing(MovementState::Idle, false); }

// Moves the body and nothing else: the vertical speed is kept, so callers that want the player to
// arrive at rest reset it themselves.
void FirstPersonController::SetPosition(Vector3 position) {
    // The mover is switched off for the jump, so it neither sweeps nor pushes on the way.
    if (_controller) _controller->SetEnabled(false);
    transform()->SetPosition(position);
    if (_controller) _controller->SetEnabled(true);
}

// Snaps to the standing posture without the blending Sit does. At full height the ground offset is
// 0 by Sit's own formula, so it is set directly. Then the camera is lowered and the hand emptied.
void FirstPersonController::SetDefaultTransform() {
    _sit = false;
    if (_controller) _controller->SetHeight(CharacterHeight);
    GroundedOffset = 0.0f;
    if (CameraWrap) CameraWrap->SetLocalPosition(Vector3(0, camera_StandView, 0));
    AnimationIdle();
    if (PlayerEvent* player = Player()) player->SetCameraUnEquip();
    GrabOff(0.0f);
}

// Starts the faint and returns at once; the rest runs in the coroutine. The screen is black after
// 1 s, the body moves at 1.1 + 2 = 3.1 s, and control and the action come 3 s later, at 6.1 s.
void FirstPersonController::Faint(std::function<void()> action) {
    Log::Warning("---------------Player Paint-------------------");
    SetDefaultTransform();
    if (AnimatorCameramove) {
        // The movement flag is lowered so it does not compete with the trigger. previous_state
        // still says Idle, which is why SpawnCroutine forces the Idle flag back up.
        AnimatorCameramove->SetBool(hash_state[Hash(previous_state)], false);
        AnimatorCameramove->SetTrigger(hash_state[Hash(MovementState::Paint)]);
    }
    Spawn(kFaintSpawnDelaySeconds, std::move(action));
    Fade::FadeSetting(true, kFaintFadeSeconds, kOpaqueBlack);
}

void FirstPersonController::Spawn(float delayTime, std::function<void()> action) {
    StartCoroutine(SpawnCroutine(delayTime, std::move(action)));
}

// The action is taken by value because it runs seconds later, when the caller's own copy may be
// gone.
Sequence FirstPersonController::SpawnCroutine(float deadTime, std::function<void()> action) {
    Log::Warning("---------------Player Spawn-------------------");
    co_await WaitForSeconds(deadTime + kSpawnWaitSeconds);
    if (EventManager* hub = EventManager::instance.get()) hub->Action_AroundMonster.Invoke(0.0f);
    if (RespawnPosition) SetPosition(RespawnPosition->position());
    _verticalVelocity = 0.0f;
    // Any turn the rig was left with is undone before the picture fades back in.
    if (CameraWrap) CameraWrap->SetLocalRotation(Quaternion::identity());
    if (AnimatorCameramove) AnimatorCameramove->SetTrigger(hash_state[Hash(MovementState::Spawn)]);
    Fade::FadeSetting(false, kSpawnRevealSeconds, kOpaqueBlack);
    co_await WaitForSeconds(kSpawnRevealSeconds);

    // Forced, since previous_state may already be Idle while the animator's flag is down after a
    // faint.
    SetBobbing(MovementState::Idle, true);
    if (action) action();
    if (_input) {
        // Leftover input is cleared before the death flag, so the first live frame starts without
        // a turn or a step.
        _input->look = Vector2::zero();
        _input->move = Vector2::zero();
    }
    // From here Update and LateUpdate work again. The action has already run, so it still sees the
    // player as dead if the flag was set.
    if (PlayerEvent* player = Player()) player->isDead = false;
    co_await WaitForSeconds(kSpawnSettleSeconds);

    if (PlayerEvent* player = Player()) player->FlashLightEquip(true);
    if (MobileControllerUI* touch = TouchControls()) touch->SetActive(true);
}

// ---- read-outs ------------------------------------------------------------------------

InteractionObjects* FirstPersonController::heldObject() const { return _interactionGrabObject.get(); }
InteractionObjects* FirstPersonController::aimedObject() const { return _interactionRay.get(); }

// ---- BasicRigidBodyPush ---------------------------------------------------------------

void BasicRigidBodyPush::Reflect(TypeBuilder<BasicRigidBodyPush>& t) {
    t.Field("pushLayers", &BasicRigidBodyPush::pushLayers)
        .Field("canPush", &BasicRigidBodyPush::canPush)
        .Field("strength", &BasicRigidBodyPush::strength);
}

// Pushes the loose body a mover has touched. Kinematic bodies are skipped because forces do not
// move them, and the layer tested is that of the object carrying the body, which may differ from
// the collider's.
void BasicRigidBodyPush::OnControllerColliderHit(const ControllerColliderHit& hit) {
    if (!canPush || !hit.collider || !hit.controller) return;
    Rigidbody* body = hit.collider->attachedRigidbody();
    if (!body || body->isKinematic()) return;
    if (!pushLayers.Contains(body->gameObject()->layer())) return;
    // The mover reports the whole move's direction; a contact under the capsule belongs to its
    // downward pass, any other to its sideways one. Never push what we stand on.
    const bool underfoot = hit.normal.y >= std::cos(hit.controller->slopeLimit() * Mathf::Deg2Rad);
    // Dropping the vertical part and normalising makes the push equally strong whatever the slope
    // of the move.
    const Vector3 sideways = Vector3(hit.moveDirection.x, 0, hit.moveDirection.z).normalized();
    const Vector3 pass = underfoot ? Vector3::down() : sideways;
    // A contact underfoot has y = -1 and is rejected here; a sideways one has y = 0 and passes.
    // With a slope limit of 45 degrees, normals with y of about 0.71 or more count as underfoot.
    if (pass.y < kPushMaxDown) return;
    // As an impulse the push depends on mass: the same strength moves a light body faster than a
    // heavy one.
    body->AddForce(Vector3(pass.x, 0, pass.z) * strength, ForceMode::Impulse);
}
