#pragma once
// Hosts a timed sequence on an object of its own that survives scene loads, so the sequence
// outlives whatever started it. The host removes itself on the frame after the sequence
// yields -1 (or at once when it holds none).
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "core/SingletonBehaviour.h"

class CoroutineHandler : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<CoroutineHandler>& t);

    static CoroutineHandler* StartCorou(exposure::Sequence coro);
    void Coroutine(exposure::Sequence coro);
    void Stop();
    void Update() override;

    exposure::Coroutine enumerator;
};

// Keeps its object across scene loads.
class DontDestoyGameObject : public exposure::Behaviour {
public:
    void Awake() override;
};

// An empty marker.
class DontDestoy : public exposure::Behaviour {};

// An empty companion of SingletonBehaviour.
class SingletonIterator : public exposure::Behaviour {};

// Marks a point in the level; no run-time behaviour.
class Gizmo : public exposure::Behaviour {};
