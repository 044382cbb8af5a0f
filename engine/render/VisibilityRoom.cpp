/*
 * Registers rooms with the current world's renderer while they are enabled, and finds the room an
 * object is drawn with. FindRoom walks up the parents and keeps its answer in the caller's link,
 * stamped with the hierarchy version. Enabling or disabling a room bumps that version, so earlier
 * links are resolved again.
 */
#include "VisibilityRoom.h"

#include <cmath>

#include "RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace exposure {

EXPOSURE_REGISTER(VisibilityRoom)
void RoomPortal::Reflect(TypeBuilder<RoomPortal>& t) {
    t.Field("to", &RoomPortal::to).Field("center", &RoomPortal::center).Field("size", &RoomPortal::size);
}
void VisibilityRoom::Reflect(TypeBuilder<VisibilityRoom>& t) {
    t.Field("center", &VisibilityRoom::center)
        .Field("size", &VisibilityRoom::size)
        .Field("portals", &VisibilityRoom::portals)
        .Field("neighbours", &VisibilityRoom::neighbours);
}

bool VisibilityRoom::Contains(Vector3 p) const {
    // Faces count as inside: center 2 and size 4 on an axis accept 0 to 4, so a point on a face
    // shared by two rooms is in both.
    return std::fabs(p.x - center.x) <= size.x * 0.5f && std::fabs(p.y - center.y) <= size.y * 0.5f &&
           std::fabs(p.z - center.z) <= size.z * 0.5f;
}

void VisibilityRoom::OnEnable() {
    if (World* w = World::Current()) w->GetSubsystem<RenderSystem>().Add(this);
    Transform::BumpHierarchyVersion();
}
void VisibilityRoom::OnDisable() {
    if (World* w = World::Current()) w->GetSubsystem<RenderSystem>().Remove(this);
    // Cached links may point at this room: make every cache look again.
    Transform::BumpHierarchyVersion();
}

const RoomLink& FindRoom(const Transform* t, RoomLink& cache) {
    if (cache.version == Transform::hierarchyVersion()) return cache;
    cache = RoomLink{};
    cache.version = Transform::hierarchyVersion();
    for (const Transform* at = t; at; at = at->parent()) {
        auto* room = at->gameObject()->GetComponent<VisibilityRoom>();
        // A disabled room is passed over, and the walk goes on to an enclosing one.
        if (room && room->isActiveAndEnabled()) {
            cache.room = room;
            cache.shell = at == t;
            break;
        }
    }
    return cache;
}

}  // namespace exposure
