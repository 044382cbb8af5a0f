/*
 * Turns a hinged door either by hand, a little per call, or in one opening or closing motion run
 * as a coroutine. Both ways ask LockCheck first, work out which side the player stands on, and
 * test the next rotation with WouldMeetPlayer before applying it. Init has to run with the door
 * closed, since it records the yaw and right vector that later angles are measured from. The
 * motions switch the solid collider off, so the trigger contacts and the clearance test are what
 * stop the leaf at the player.
 */
#include "world/Door.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/AudioManager.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "flow/EventManager.h"
#include "ui/StaticUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(Door)
EXPOSURE_REGISTER(DoorShowLine)

namespace {
constexpr float kWheelDegreesPerSecond = 250.0f;
constexpr float kOpenSeconds = 0.8f;         // the opening's progress runs 0..0.8 at frame time
constexpr float kCloseSpeed = 1.5f;          // the closing runs 1.5 times faster
constexpr float kClosedToleranceDegrees = 1.0f;
constexpr float kStopShortDegrees = 1.0f;    // an open door rests a degree short of maxY
constexpr float kDoorSoundVolume = 1.0f;
constexpr float kLineSeconds = 5.0f;
const char* const kPlayerContactTag = "PlayerCollision";
}  // namespace

void Door::Reflect(TypeBuilder<Door>& t) {
    t.Base<InteractionObjects>()
        .Field("AchorisLeftDoor", &Door::AchorisLeftDoor)
        .Field("OpenCloseCheck", &Door::OpenCloseCheck)
        .Field("maxY", &Door::maxY)
        .Field("isLocked", &Door::isLocked)
        .Field("lockDeleyTime", &Door::lockDeleyTime)
        .Field("soundName", &Door::soundName)
        .Field("soundRadius", &Door::soundRadius);
}

void Door::Init() {
    InteractionObjects::Init();
    TYPE = InteractionType::Continues;
    rotateMul = AchorisLeftDoor ? 1 : -1;
    defaultY = transform()->eulerAngles().y;
    right = transform()->right();
    // The hand-turned limit compares maxY with an unsigned angle that cannot exceed 180, so a
    // larger maxY would never be reached.
    maxY = std::clamp(maxY, 0.0f, 179.0f);

    // The leaf's own collider comes first; the trigger added after it fits the leaf and
    // tells when the player's contact volume touches the door.
    collider_Default = GetComponent<BoxCollider>();
    if (!RequireReferences(this, {{"collider_Default", collider_Default}})) return;
    auto* volume = gameObject()->AddComponent<BoxCollider>();
    volume->SetCenter(collider_Default->center());
    volume->SetSize(collider_Default->size());
    volume->SetIsTrigger(true);
    _contactVolume = volume;
}

bool Door::GrabOff(Vector3, Vector3) {
    GRAB = false;
    return true;
}

void Door::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag(kPlayerContactTag)) return;
    // Counted rather than flagged, so that with several tagged colliders inside the volume the
    // contact ends only when the last one leaves.
    ++_playerContacts;
    checkPlayerCollsion = true;
}

void Door::OnTriggerExit(Collider* other) {
    if (!other || !other->gameObject()->CompareTag(kPlayerContactTag)) return;
    if (_playerContacts > 0) --_playerContacts;
    checkPlayerCollsion = _playerContacts > 0;
}

void Door::OnDisable() {
    // A switched-off door hears no exits; switched on again, it hears the enters anew.
    _playerContacts = 0;
    checkPlayerCollsion = false;
}

// Also ends the running motion and clears its handle, so a coroutine that gets true has to return
// at once without moving the leaf.
bool Door::CollisionWithPlayer() {
    if (!checkPlayerCollsion) return false;
    Log::Info("플레이어와 충돌하였습니다. 문의 동작을 중지합니다.");
    StopMotions();
    return true;
}

void Door::StopMotions() {
    if (CloseCroutine) StopCoroutine(CloseCroutine);
    if (OpenCroutine) StopCoroutine(OpenCroutine);
    CloseCroutine = {};
    OpenCroutine = {};
}

CharacterController* Door::Player() {
    // The player is looked up only while the cached reference is empty, so one that appears later
    // is still found.
    if (!_player)
        if (GameObject* player = GameObject::FindWithTag("Player")) _player = player->GetComponent<CharacterController>();
    return _player.get();
}

// Measures the player's direction against the right vector of the closed door, not the current
// one, so the answer does not flip as the leaf turns. A yaw of 270 degrees gives 1, a yaw of 90
// gives -1.
void Door::CheckFrontBack() {
    const CharacterController* player = Player();
    const Vector3 toPlayer = player ? player->transform()->position() - transform()->position() : Vector3::zero();
    const Vector3 d = toPlayer.sqrMagnitude() > 0.0f ? toPlayer.normalized() : Vector3::zero();
    const float a = Quaternion::FromToRotation(right, d).eulerAngles().y;
    frontBackMul = (a >= 180.0f && a <= 360.0f) ? 1 : -1;
}

// With defaultY 0 and maxY 90 the result is 89 for side 1 and -89 for side -1. Stopping short of
// maxY leaves the resting leaf inside the limit that the hand-turned path tests.
float Door::OpenYaw(int side) const {
    return side < 0 ? defaultY - maxY + kStopShortDegrees : defaultY + maxY - kStopShortDegrees;
}

bool Door::IsClosed() const {
    // DeltaAngle takes the short way round, so a yaw of 359.5 against a default of 0 counts as
    // half a degree and the door as closed.
    return std::fabs(Mathf::DeltaAngle(transform()->eulerAngles().y, defaultY)) <= kClosedToleranceDegrees;
}

bool Door::LockCheck() {
    if (!isLocked) return false;
    // While the delay runs, further tries do not restart the locked sound, but the noise below is
    // still raised on every try.
    if (!lockDelayCroutine.IsRunning()) lockDelayCroutine = StartCoroutine(LockDelayCroutine());
    RaiseNoise();
    return true;
}

Sequence Door::LockDelayCroutine() {
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("LockedDoor", kDoorSoundVolume, true);
    co_await WaitForSeconds(lockDeleyTime);
    lockDelayCroutine = {};
}

void Door::RaiseNoise() {
    if (EventManager* hub = EventManager::instance.get()) hub->EventSound(transform(), soundRadius);
}

void Door::PlayDoorSound(const char* name) const {
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) return;
    // A soundName of "Iron" turns "DoorOpen" into "DoorOpen_Iron"; an empty one leaves the plain
    // name.
    std::string clip = name;
    if (!soundName.empty()) clip += "_" + soundName;
    audio->PlayEffectiveSound(clip, kDoorSoundVolume, true);
}

// ---- by hand --------------------------------------------------------------------------

void Door::Func(float v) {
    if (LockCheck()) return;
    // The hand takes over from a running motion; otherwise both would set the rotation.
    StopMotions();
    wheelDic = v <= 0.0f ? -1 : 1;
    CheckFrontBack();
    OpenCloseCheck = true;

    Transform* t = transform();
    // At 60 frames a second an input of 1 turns the leaf about 4.2 degrees. The two multipliers
    // set the direction by hinge side and player side.
    const float turn = v * kWheelDegreesPerSecond * Time::deltaTime * rotateMul * frontBackMul;
    const Quaternion turned = t->rotation() * Quaternion::Euler(t->up() * turn);
    if (WouldMeetPlayer(turned)) return;
    t->SetRotation(turned);

    // The step has already been applied, so an overshoot is pulled back here. The product of signs
    // matches the sign of the turn, which picks the limit on the side the leaf was moving to.
    if (Vector3::Angle(t->right(), right) >= maxY)
        t->SetRotation(Quaternion::Euler(0, OpenYaw(wheelDic * frontBackMul * rotateMul), 0));
    // A motion cut short by the hand leaves the leaf without its solid collider; held by hand
    // it is solid again as soon as the player is clear of it.
    if (collider_Default && !collider_Default->enabled() && !checkPlayerCollsion) collider_Default->SetEnabled(true);
}

// ---- in one motion --------------------------------------------------------------------

void Door::SlamShut() {
    if (OpenCloseCheck) Func();
}

// Picks the motion from the leaf's real angle, not from OpenCloseCheck, so a door stopped halfway
// closes. A repeat call during the same motion returns false and lets it run on; a call for the
// opposite motion stops the first one.
bool Door::Func() {
    if (LockCheck()) return false;
    CheckFrontBack();
    if (!IsClosed()) {
        if (CloseCroutine.IsRunning()) return false;
        StopMotions();
        CloseCroutine = StartCoroutine(CloseDoorCroutine());
    } else {
        if (OpenCroutine.IsRunning()) return false;
        StopMotions();
        OpenCroutine = StartCoroutine(OpenDoorCroutine());
    }
    return true;
}

Sequence Door::OpenDoorCroutine() {
    if (CollisionWithPlayer()) co_return;
    OpenCloseCheck = true;
    float r = 0.0f;
    // The target is fixed at the start, so a player who changes sides during the motion does not
    // reverse the swing.
    const Quaternion open = Quaternion::Euler(0, OpenYaw(frontBackMul * rotateMul), 0);
    PlayDoorSound("DoorOpen");
    RaiseNoise();
    if (collider_Default) collider_Default->SetEnabled(false);
    while (true) {
        if (r >= kOpenSeconds) {
            if (collider_Default) collider_Default->SetEnabled(true);
            transform()->SetRotation(open);
            co_return;
        }
        // The leaf stays without its solid collider where it stopped: the player walks free.
        if (CollisionWithPlayer()) co_return;
        co_await NextFrame();
        r += Time::deltaTime;
        // Each step starts from the current rotation, so r is the share of the remaining angle: at
        // 0.5 half of what is left is covered in one frame. The leaf therefore nears its target
        // well before r reaches 0.8, and the end sets it exactly.
        const Quaternion next = Quaternion::Lerp(transform()->rotation(), open, r);
        if (WouldMeetPlayer(next)) co_return;
        transform()->SetRotation(next);
    }
}

Sequence Door::CloseDoorCroutine() {
    OpenCloseCheck = false;
    float r = 0.0f;
    const Quaternion closed = Quaternion::Euler(0, defaultY, 0);
    if (collider_Default) collider_Default->SetEnabled(false);
    while (r < kOpenSeconds) {
        if (CollisionWithPlayer()) co_return;
        co_await NextFrame();
        // At 1.5 times frame time, r reaches 0.8 after about 0.53 seconds.
        r += Time::deltaTime * kCloseSpeed;
        const Quaternion next = Quaternion::Lerp(transform()->rotation(), closed, r);
        if (WouldMeetPlayer(next)) co_return;
        transform()->SetRotation(next);
    }
    // Sound and noise come when the door shuts, whereas opening makes them at the start; a closing
    // stopped by the player makes neither.
    PlayDoorSound("DoorClose");
    if (collider_Default) collider_Default->SetEnabled(true);
    transform()->SetRotation(closed);
    RaiseNoise();
}

// ---- the player in the way ------------------------------------------------------------

float Door::PlayerClearance(Quaternion rotation, const CharacterController& player) const {
    // The leaf is an upright box turning about the hinge; the player an upright capsule with
    // its skin. Measured in the plan, and only where the two share heights.
    const Transform* t = transform();
    const Vector3 scale = t->lossyScale();
    const Vector3 center = Vector3::Scale(collider_Default->center(), scale);
    const Vector3 half = Vector3::Scale(collider_Default->size(), scale) * 0.5f;
    // Despite its name this is the capsule's centre; the height test goes capsuleHalf up and down
    // from it.
    const Vector3 feet = player.transform()->position() + player.center();
    const float reach = player.radius() + player.skinWidth();
    const float capsuleHalf = std::max(player.height() * 0.5f, player.radius());
    const Vector3 hinge = t->position();
    const float leafLow = hinge.y + center.y - std::fabs(half.y), leafHigh = hinge.y + center.y + std::fabs(half.y);
    if (feet.y + capsuleHalf < leafLow || feet.y - capsuleHalf > leafHigh) return std::numeric_limits<float>::infinity();
    // Undoing the rotation puts the player in the leaf's own frame, where the box is axis-aligned.
    // Scale is not undone, which is why center and half were scaled above.
    const Vector3 local = Quaternion::Inverse(rotation) * (feet - hinge);
    // Distance beyond the leaf's faces, zero within its extent. With half.z 0.05, a centre 0.4 off
    // the leaf's middle plane gives dz 0.35; at dx 0 and a reach of 0.38 the clearance is -0.03.
    const float dx = std::max(std::fabs(local.x - center.x) - std::fabs(half.x), 0.0f);
    const float dz = std::max(std::fabs(local.z - center.z) - std::fabs(half.z), 0.0f);
    return std::sqrt(dx * dx + dz * dz) - reach;
}

bool Door::WouldMeetPlayer(Quaternion rotation) {
    if (!collider_Default || !Player()) return false;
    const CharacterController& player = *_player;
    if (!player.isActiveAndEnabled()) return false;
    const float next = PlayerClearance(rotation, player);
    // Only a turn that deepens an overlap is refused. Going from 0.02 to -0.05 stops the door,
    // while going from -0.08 to -0.05 passes, so a leaf already touching the player can still move
    // away.
    if (next >= 0.0f || next >= PlayerClearance(transform()->rotation(), player)) return false;
    Log::Info("플레이어와 충돌하였습니다. 문의 동작을 중지합니다.");
    StopMotions();
    return true;
}

// ---- DoorShowLine ---------------------------------------------------------------------

void DoorShowLine::Reflect(TypeBuilder<DoorShowLine>& t) { t.Base<Door>().Field("Key", &DoorShowLine::Key); }

// The base check runs first, so the locked sound and noise still happen; the story line under Key
// is then shown again on every locked try, without waiting for the sound's delay.
bool DoorShowLine::LockCheck() {
    const bool locked = Door::LockCheck();
    if (locked) {
        txt = LocalLanguageSetting::Instance().GetLocalText("Story", Key);
        if (CustomUI::StaticUI* line = CustomUI::UI::staticUI.get()) {
            line->EnterLine(txt, kLineSeconds, false);
            line->ShowLine();
        }
    }
    return locked;
}
