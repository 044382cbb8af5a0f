#include "world/RandomItemActivation.h"

#include <unordered_set>

#include "core/RequiredReferences.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using namespace exposure;

EXPOSURE_REGISTER(RandomItemActivation)

void RandomItemActivation::Reflect(TypeBuilder<RandomItemActivation>& t) {
    t.Field("go_Objects", &RandomItemActivation::go_Objects).Field("SpawnCount", &RandomItemActivation::SpawnCount);
}

void RandomItemActivation::Start() {
    if (SpawnCount <= 0 || go_Objects.size() < static_cast<size_t>(SpawnCount)) return;
    // An empty entry, or fewer different objects than the count, would make the draw below
    // spin for ever on a place it can never fill: reported, and the set is left as placed.
    std::unordered_set<const GameObject*> distinct;
    for (const Ref<GameObject>& go : go_Objects) {
        if (!RequireReferences(this, {{"go_Objects (an empty entry)", go}})) return;
        distinct.insert(go.get());
    }
    if (distinct.size() < static_cast<size_t>(SpawnCount)) {
        Log::Error("{}: RandomItemActivation.go_Objects holds {} different objects for a SpawnCount of {}", ObjectPath(this),
                   distinct.size(), SpawnCount);
        return;
    }
    for (const Ref<GameObject>& go : go_Objects) go->SetActive(false);
    const int count = static_cast<int>(go_Objects.size());
    for (int n = 0; n < SpawnCount; ++n) {
        GameObject* pick = nullptr;
        do pick = go_Objects[static_cast<size_t>(Random::Range(0, count))].get();
        while (pick->activeSelf());
        pick->SetActive(true);
    }
}
