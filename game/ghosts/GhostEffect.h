#pragma once
// A ghost's visible body: a jointed puppet that follows its invisible navigation agent in
// jumps (a new contorted pose and breaking bones with every step), trembles every frame and
// murmurs without pause, loud on the player's floor and faint elsewhere.
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ghosts/BodyPart.h"

class GhostEffect : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<GhostEffect>& t);

    std::vector<BodyPart> bodyParts;
    float grudgeTimeout = 0.0f;
    exposure::Ref<exposure::AudioSource> source;
    float sound_GrudgeVolume = 1.0f;
    std::vector<std::shared_ptr<exposure::AudioClip>> sound_Grudge;
    float sound_BoneBreakingVolume = 1.0f;
    std::vector<std::shared_ptr<exposure::AudioClip>> sound_BoneBreaking;
    std::vector<std::shared_ptr<exposure::AudioClip>> sound_boneBreakingSmall;
    float rot = 0.0f;  // trembling amplitude, degrees
    bool tremble = true;
    static constexpr float wait_Movement = 0.2f;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

    // One step of the body towards the agent's pose; steps may overlap and each runs out.
    exposure::Sequence MovementCroutine(exposure::Vector3 _position, exposure::Vector3 _forward);
    void Movement(exposure::Vector3 _position, exposure::Vector3 _forward);
    // A new pose at once (the black ghost while it walks).
    void UpdateNextMonement();

private:
    void NewPose();
    void Pose(float ratio);
    void PlayRandom(const std::vector<std::shared_ptr<exposure::AudioClip>>& clips, float volume);
};
