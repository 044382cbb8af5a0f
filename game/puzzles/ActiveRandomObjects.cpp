/*
 * Shows a random number of objects in each group and keeps that number as the group's digit. Start
 * hides everything first, because the draw only ever shows members: a second draw without hiding
 * would leave more visible than the digit says.
 */
#include "puzzles/ActiveRandomObjects.h"

#include "core/RequiredReferences.h"
#include "engine/core/Random.h"

using namespace exposure;

EXPOSURE_REGISTER(ActiveRandomObjects)

void ActiveObjects::Reflect(TypeBuilder<ActiveObjects>& t) {
    t.Field("Name", &ActiveObjects::Name).Field("Objects", &ActiveObjects::Objects).Field("ActivatedNum", &ActiveObjects::ActivatedNum);
}

void ActiveRandomObjects::Reflect(TypeBuilder<ActiveRandomObjects>& t) {
    t.Field("activeObjects", &ActiveRandomObjects::activeObjects);
    t.Method("SetDestroy", &ActiveRandomObjects::SetDestroy);
}

void ActiveRandomObjects::Start() {
    InitObjects();
    ActiveObject();
}

void ActiveRandomObjects::InitObjects() {
    for (ActiveObjects& group : activeObjects)
        for (const Ref<GameObject>& member : group.Objects)
            if (member) member->SetActive(false);
}

void ActiveRandomObjects::ActiveObject() {
    for (ActiveObjects& group : activeObjects) {
        const int32_t size = static_cast<int32_t>(group.Objects.size());
        if (size == 0) {
            Log::Error("{0} (ActiveRandomObjects): group '{1}' has no members; its digit stays {2}", ObjectPath(this), group.Name,
                       group.ActivatedNum);
            continue;
        }
        // An unset member could never be shown: drawing it again would loop for ever.
        int32_t present = 0;
        // One unset member rules out the whole group, whose other members then stay hidden from
        // InitObjects.
        for (const Ref<GameObject>& member : group.Objects) present += member ? 1 : 0;
        if (present != size) {
            Log::Error("{0} (ActiveRandomObjects): group '{1}' has {2} unset members; its digit stays {3}", ObjectPath(this), group.Name,
                       size - present, group.ActivatedNum);
            continue;
        }
        // The upper bound is exclusive, so a group of 5 draws 0 to 4 and shows 1 to 5.
        const int32_t count = Random::Range(0, size) + 1;
        std::vector<bool> shown(static_cast<size_t>(size), false);
        for (int32_t i = 0; i < count; ++i) {
            // A member already shown is drawn again. This ends because `count` never exceeds
            // `size`, so a hidden member is left at each turn.
            int32_t pick = Random::Range(0, size);
            while (shown[static_cast<size_t>(pick)]) pick = Random::Range(0, size);
            shown[static_cast<size_t>(pick)] = true;
            group.Objects[static_cast<size_t>(pick)]->SetActive(true);
        }
        group.ActivatedNum = count;
    }
}

// ActivatedNum is not touched, so the digits can still be read after the objects are gone.
void ActiveRandomObjects::SetDestroy() {
    for (ActiveObjects& group : activeObjects)
        for (const Ref<GameObject>& member : group.Objects)
            if (member) Destroy(member.get());
}
