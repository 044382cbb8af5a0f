#pragma once
// A music box: carried from its spawn point and set playing, it turns its handle and
// decoration, plays its tune on a loop, becomes the house's loudest sound (the ghost goes to
// it) and binds one soul on its floor within its range. It breaks after its play time, when
// its soul ascends, or when the ghost comes too close; a second later it is gone.
#include <cstdint>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "world/InteractionObjects.h"

class IMusicBox;
namespace exposure {
class Collider;
}

class MusicBox : public GlobalSound {
public:
    static void Reflect(exposure::TypeBuilder<MusicBox>& t);

    exposure::Ref<exposure::GameObject> particle;  // optional: shown while it plays
    bool isPlay = false;
    float duration = 20.0f;     // s of play before it breaks by itself
    // Set playing by itself at the start, as if a player had used it there (help clips, demos).
    bool playOnStart = false;
    float Range = 6.0f;         // m, binding radius
    exposure::LayerMask searchLayer;  // layers searched for a soul
    float PlayerRange = 15.0f;  // m, audible distance of the tune
    // Required: the model's parts and the breaking effect.
    exposure::Ref<exposure::GameObject> go_cover;
    exposure::Ref<exposure::GameObject> go_deco;
    exposure::Ref<exposure::GameObject> go_hadle;
    float rotateSpeed = 180.0f;  // degrees per second of the handle; the decoration turns at half
    exposure::Ref<exposure::GameObject> fx_explosion;
    exposure::Ref<exposure::GameObject> go_root;

    bool destroy = false;
    bool ascending = false;
    float searchTimeout = 0.0f;
    // First-use hints given, shared by every box for the whole run.
    static inline int16_t ActivationCount = 0;

    void Start() override;
    void Update() override;

    bool GrabOn(exposure::Transform* parent) override;
    bool GrabOff(exposure::Vector3 position, exposure::Vector3 force) override;
    bool Func() override;
    void AscendedSoul();
    void Explosion();

    // The bound target, or null (a destroyed soul reads as none).
    IMusicBox* imusicBox() const;

private:
    void SetModelLayer(int layer);
    void Search();
    void Release();
    exposure::Sequence CoverOpenCroutine();
    exposure::Sequence FadeInCroutine();
    exposure::Sequence DestroyCroutine();

    exposure::Ref<exposure::Behaviour> _target;  // the bound target's behaviour
    exposure::Coroutine _coverOpen;
    exposure::Coroutine _fadeIn;
    std::vector<exposure::Collider*> _found;  // Search's results, kept so a search allocates nothing
};
