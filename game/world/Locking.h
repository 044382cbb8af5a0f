#pragma once
// The chained lock that keeps a door shut until the player brings its key (after the library
// trial), and the key itself: a carryable item whose NAME is the lock's TargetObjectName.
#include <vector>

#include "world/InteractionObjects.h"

namespace exposure {
class Animation;
}
class Door;

class Locking : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<Locking>& t);

    std::vector<exposure::Ref<exposure::Animation>> step;  // the padlock, then the chain, ...
    std::vector<float> playTime;                           // s, one per animation
    exposure::Ref<Door> door;
    exposure::Ref<exposure::AudioSource> source;

    bool Func(const std::string& name) override;
    using InteractionObjects::Func;

protected:
    void Init() override;

private:
    exposure::Sequence OpenCroutine();
};

class Key : public ThrowingObject {
public:
    static void Reflect(exposure::TypeBuilder<Key>& t);

protected:
    void Init() override;
};

// Houses that show the world's objects without the library's trial start with it cleared;
// leaving the house puts the trial back as it was, so the next game still has to clear it.
class LibraryCleared : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<LibraryCleared>&) {}
    void Awake() override;
    void OnDestroy() override;

private:
    bool _before = false;
};
