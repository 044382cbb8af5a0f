/*
 * Plays the player's footsteps, landings and animation sounds. Steps and landings both send a ray
 * down to read the ground's tag and hand that tag to AudioManager, while the paint, death and
 * respawn clips share one AudioSource, each replacing the last. A landing sets a flag that mutes
 * the step after it. Two separate components keep a flag for a ceiling overhead and the half
 * extents of a box.
 */
#include "player/PlayerEventSound.h"

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

using namespace exposure;

EXPOSURE_REGISTER(PlayerEventSound)
EXPOSURE_REGISTER(PlayerCollsion)
EXPOSURE_REGISTER(PlayerLocationBoundary)

namespace {
constexpr float kFirstStepSeconds = 1.0f;  // game time before the first step sounds
constexpr float kDeadOneVolume = 1.5f;     // × the effects volume
}  // namespace

void PlayerEventSound::Reflect(TypeBuilder<PlayerEventSound>& t) {
    t.Field("distanceY", &PlayerEventSound::distanceY)
        .Field("layer", &PlayerEventSound::layer)
        .Field("testRange", &PlayerEventSound::testRange)
        .Field("dead1", &PlayerEventSound::dead1)
        .Field("dead2", &PlayerEventSound::dead2)
        .Field("respawn1", &PlayerEventSound::respawn1)
        .Field("clipPaint", &PlayerEventSound::clipPaint)
        .Method("FootIK", &PlayerEventSound::FootIK)
        .Method("FootJump", &PlayerEventSound::FootJump)
        .Method("SoundPaint", &PlayerEventSound::SoundPaint)
        .Method("DeadAnimation1", &PlayerEventSound::DeadAnimation1)
        .Method("DeadAnimation2", &PlayerEventSound::DeadAnimation2)
        .Method("RespawnAnimation", &PlayerEventSound::RespawnAnimation);
}

void PlayerEventSound::Start() { StartCoroutine(StartCroutine()); }

Sequence PlayerEventSound::StartCroutine() {
    // Found before the wait, so a clip called for during the first second already has its source.
    _source = GetComponent<AudioSource>();
    co_await WaitForSeconds(kFirstStepSeconds);
    FootIK();
}

bool PlayerEventSound::GroundTag(std::string& tag) const {
    RaycastHit hit;
    // The ray starts at the rig's own position: with distanceY at 2, ground 2.5 m below is a miss
    // and `tag` is left untouched.
    if (!Physics::Raycast(transform()->position(), Vector3::down(), hit, distanceY, layer)) return false;
    GameObject* ground = hit.gameObject();
    // A hit without an object still counts as ground, and the caller then passes on an empty tag.
    tag = ground ? ground->tag() : std::string();
    return true;
}

void PlayerEventSound::FootIK() {
    std::string tag;
    if (!GroundTag(tag)) return;
    // Tested after the ground check, so a step taken in the air does not use up the flag.
    if (_isJump) {
        _isJump = false;  // the landing stood for this step
        return;
    }
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayFootSound(tag, false);
}

void PlayerEventSound::FootJump() {
    std::string tag;
    if (!GroundTag(tag)) return;
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayFootSound(tag, true);
    // Set even without an AudioManager, but not when the ray misses. Two landings before a step
    // still mute only one step.
    _isJump = true;
}

void PlayerEventSound::PlayClip(const std::shared_ptr<AudioClip>& clip, float volume) {
    if (!_source) return;
    _source->clip = clip;
    _source->volume = volume;
    _source->Play();
}

void PlayerEventSound::SoundPaint() { PlayClip(clipPaint, DataSet::Instance().SettingValue.Volume); }
// A volume setting of 0.6 gives the source 0.9. The setting is read at each call, so a change
// reaches the next clip, not the one playing.
void PlayerEventSound::DeadAnimation1() { PlayClip(dead1, DataSet::Instance().SettingValue.Volume * kDeadOneVolume); }
void PlayerEventSound::DeadAnimation2() { PlayClip(dead2, DataSet::Instance().SettingValue.Volume); }
void PlayerEventSound::RespawnAnimation() { PlayClip(respawn1, DataSet::Instance().SettingValue.Volume); }

// --- PlayerCollsion ---

void PlayerCollsion::Reflect(TypeBuilder<PlayerCollsion>& t) { t.Field("tag_ceil", &PlayerCollsion::tag_ceil); }

void PlayerCollsion::OnTriggerEnter(Collider* other) {
    if (other && other->gameObject()->CompareTag(tag_ceil)) CeilingCollsion = true;
}

void PlayerCollsion::OnTriggerExit(Collider* other) {
    // One flag: leaving any ceiling clears it, even under another one.
    if (other && other->gameObject()->CompareTag(tag_ceil)) CeilingCollsion = false;
}

// --- PlayerLocationBoundary ---

void PlayerLocationBoundary::Reflect(TypeBuilder<PlayerLocationBoundary>& t) {
    t.Field("locationName", &PlayerLocationBoundary::locationName);
}

void PlayerLocationBoundary::Start() {
    boxCollider = GetComponent<BoxCollider>();
    if (!boxCollider) return;
    // Extents are half sizes: an unrotated box of 4 × 3 × 2 m gives 2, 1.5 and 1. They are taken
    // once, so later turning or scaling is not followed.
    Vector3 half = boxCollider->bounds().extents;
    x = half.x;
    y = half.y;
    z = half.z;
}
