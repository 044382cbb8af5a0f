#pragma once
// The player's own sounds: footsteps chosen by the tag of the ground under the rig, the
// landing, and the sounds the faint, death and respawn animations call for.
#include <memory>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AudioClip;
class AudioSource;
class BoxCollider;
class Collider;
}  // namespace exposure

class PlayerEventSound : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<PlayerEventSound>& t);
    float distanceY = 2.0f;  // m, the downward ground ray
    exposure::LayerMask layer;
    float testRange = 0.0f;  // not used
    bool _isJump = false;    // a landing just sounded: the next step is silent
    std::shared_ptr<exposure::AudioClip> dead1, dead2, respawn1, clipPaint;

    void Start() override;
    // One footstep (an animation event at each step).
    void FootIK();
    // The landing (the controller, on the first grounded frame after a jump or fall).
    void FootJump();
    void SoundPaint();
    void DeadAnimation1();
    void DeadAnimation2();
    void RespawnAnimation();

private:
    exposure::Sequence StartCroutine();
    // The tag of the ground under the rig; false with nothing there.
    bool GroundTag(std::string& tag) const;
    void PlayClip(const std::shared_ptr<exposure::AudioClip>& clip, float volume);
    exposure::Ref<exposure::AudioSource> _source;
};

// The head's trigger volume: under a low ceiling the player must crouch and cannot jump.
class PlayerCollsion : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<PlayerCollsion>& t);
    bool CeilingCollsion = false;
    std::string tag_ceil = "Ceiling";
    void OnTriggerEnter(exposure::Collider* other) override;
    void OnTriggerExit(exposure::Collider* other) override;
};

// A named box-shaped area of the map with its half extents in world axes.
class PlayerLocationBoundary : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<PlayerLocationBoundary>& t);
    std::string locationName;
    exposure::Ref<exposure::BoxCollider> boxCollider;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    void Start() override;
};
