/*
 * Moves and voices a ghost's puppet body. A step is a coroutine that poses the body parts, waits,
 * jumps to the given place and poses them again, while the per-frame updates murmur through the
 * one audio source and lay trembling over the pose. Murmurs and bone sounds share that source, so
 * its volume for the player's floor affects them all. UpdateNextMonement changes the pose without
 * moving the body.
 */
#include "ghosts/GhostEffect.h"

#include <cmath>

#include "core/Calculator.h"
#include "core/DataSet.h"
#include "engine/core/Random.h"
#include "player/PlayerEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(GhostEffect)

namespace {
constexpr float kOtherFloorVolume = 0.1f;
constexpr float kStepPose = 0.8f;    // the pose while the bones break
constexpr float kLandedPose = 1.2f;  // overshoot once the body has jumped
}  // namespace

void GhostEffect::Reflect(TypeBuilder<GhostEffect>& t) {
    t.Field("bodyParts", &GhostEffect::bodyParts)
        .Field("sound_GrudgeVolume", &GhostEffect::sound_GrudgeVolume)
        .Field("sound_Grudge", &GhostEffect::sound_Grudge)
        .Field("sound_BoneBreakingVolume", &GhostEffect::sound_BoneBreakingVolume)
        .Field("sound_BoneBreaking", &GhostEffect::sound_BoneBreaking)
        .Field("sound_boneBreakingSmall", &GhostEffect::sound_boneBreakingSmall)
        .Field("rot", &GhostEffect::rot)
        .Field("tremble", &GhostEffect::tremble);
}

void GhostEffect::Awake() {
    for (BodyPart& b : bodyParts) b.Init();
    source = GetComponent<AudioSource>();
    if (source) {
        // The voice only speaks when the body moves or murmurs.
        source->playOnAwake = false;
        source->Stop();
    }
}

// After the frame's movement steps, so the trembling lies on top of whatever pose they set.
void GhostEffect::LateUpdate() {
    if (tremble)
        for (BodyPart& b : bodyParts) b.TrembleBody(rot);
}

// Murmurs clip after clip: the timeout takes the length of the clip just started, so the next is
// drawn when that one has run out. An empty slot in the list leaves the timeout below zero, and
// the next frame draws again.
void GhostEffect::Update() {
    if (sound_Grudge.empty() || !source) return;
    const PlayerEvent* player = PlayerEvent::instance.get();
    const bool sameFloor = player && Calculator::GetBetweenHeight(transform()->position(), player->GetPosition());
    source->volume = sameFloor ? 1.0f : kOtherFloorVolume;
    grudgeTimeout -= Time::deltaTime;
    if (grudgeTimeout < 0) {
        const auto& clip = sound_Grudge[static_cast<size_t>(Random::Range(0, static_cast<int>(sound_Grudge.size())))];
        if (clip) {
            source->PlayOneShot(clip, sound_GrudgeVolume * DataSet::Instance().SettingValue.Volume);
            grudgeTimeout = clip->length();
        }
    }
}

void GhostEffect::NewPose() {
    for (BodyPart& b : bodyParts) b.UpdatePartNextRotate();
}

void GhostEffect::Pose(float ratio) {
    for (BodyPart& b : bodyParts) b.UpdatePartRotate(ratio);
}

void GhostEffect::PlayRandom(const std::vector<std::shared_ptr<AudioClip>>& clips, float volume) {
    if (clips.empty() || !source) return;
    const auto& clip = clips[static_cast<size_t>(Random::Range(0, static_cast<int>(clips.size())))];
    if (clip) source->PlayOneShot(clip, volume);
}

// Contorts at once, jumps after 0.2 s and settles into the landed pose after 0.4 s. The target is
// passed by value, so it stays as it was when the step began even if the agent walks on.
Sequence GhostEffect::MovementCroutine(Vector3 _position, Vector3 _forward) {
    const float volume = sound_BoneBreakingVolume * DataSet::Instance().SettingValue.Volume;
    NewPose();
    Pose(kStepPose);
    PlayRandom(sound_BoneBreaking, volume);
    co_await WaitForSeconds(wait_Movement);
    transform()->SetPosition(_position);
    // A zero direction gives no facing, so the body keeps the one it has.
    if (_forward.sqrMagnitude() > 1e-8f) transform()->SetForward(_forward);
    co_await WaitForSeconds(wait_Movement);
    Pose(kLandedPose);
    if (!sound_BoneBreaking.empty()) PlayRandom(sound_boneBreakingSmall, volume);
}

void GhostEffect::Movement(Vector3 _position, Vector3 _forward) { StartCoroutine(MovementCroutine(_position, _forward)); }

// Draws a fresh pose and applies it in full, with no waiting. The black ghost calls this on each
// walking frame, so the source is started only when it is idle.
void GhostEffect::UpdateNextMonement() {
    if (source && !source->isPlaying()) source->Play();
    NewPose();
    Pose(1.0f);
}
