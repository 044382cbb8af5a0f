#pragma once
// A broken distribution box on the wall. Used with its item (TargetObjectName) once the library's
// trial is cleared, it opens the wire-box panel; a repair leaves it dead and out of reach, and the
// box whose repair is the third of the game releases its soul a second later.
#include <memory>

#include "world/InteractionObjects.h"

namespace exposure {
class AudioClip;
class AudioSource;
}  // namespace exposure
class Soul;

class Obj_WireBox : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<Obj_WireBox>& t);

    // Required: the effects, the clips and where its soul goes.
    exposure::Ref<exposure::GameObject> fx_Success;  // after a repair
    exposure::Ref<exposure::GameObject> fx_Failed;   // after a failed attempt
    exposure::Ref<exposure::GameObject> fx_Default;  // while broken
    std::shared_ptr<exposure::AudioClip> clip_Success;
    std::shared_ptr<exposure::AudioClip> clip_Failed;
    exposure::Ref<exposure::Transform> tf_SoulSpawnPoint;
    exposure::Ref<Soul> soul;  // any box may be the third repaired, so each has one
    exposure::Ref<exposure::AudioSource> source;  // taken from the box at Init
    bool repaired = false;

    bool Func(const std::string& name) override;
    void SoundChange();
    // The panel's result.
    void Success(bool success);
    exposure::Sequence Delay();

    void OnDestroy() override;

protected:
    void Init() override;
};
