#pragma once
// The well keeps one soul. The offering dropped into it raises the soul, bound without a music
// box, once the library's trial is cleared (an offering dropped before then waits in the well).
// Anything else thrown in is put back at the spawn point.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "world/InteractionObjects.h"

class Soul;

class Well : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<Well>& t);
    // Required: where rejected objects go and the soul kept in the well.
    exposure::Ref<exposure::Transform> itemSpawnPoint;
    exposure::Ref<Soul> _Soul;
    float upperY = 1.5f;  // m the soul rises
    bool OntheDish = false;  // an offering waits for the library's trial
    exposure::Ref<exposure::GameObject> go_Dish;  // the offering

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const exposure::Collision& collision) override;
    bool Func(const std::string& name) override;

private:
    void WellSequence();
    exposure::Sequence SoulUpperCoroutine();

    bool _risen = false;  // the soul is up: the well only gives things back now
};
