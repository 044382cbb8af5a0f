#pragma once
// Which collision objects a query or the character mover looks at, decided from what the
// broadphase hands over: the object's tag, its layers against the caller's mask, whether it is
// a trigger, and the caller's own objects. Every query callback and every mover sweep, overlap
// and surface ray asks this one test, so they cannot drift apart.
#include <btBulletCollisionCommon.h>

#include "Collider.h"
#include "PhysicsSystem.h"

namespace exposure::physics_detail {

struct TagFilter {
    int mask = -1;
    bool triggers = false;
    // The mover tests the layer the object joined the broadphase with (a body's own layer, as
    // the simulation does). Queries test the layers of the colliders in the object, and then
    // each collider they hit on its own (PassesCollider).
    bool ownLayer = false;
    const btCollisionObject* skip = nullptr;
    const btCollisionObject* skip2 = nullptr;

    static TagFilter Query(int mask, bool triggers, const btCollisionObject* skip = nullptr) {
        return {mask, triggers, false, skip, nullptr};
    }
    // Triggers never stop a character.
    static TagFilter Mover(int mask, const btCollisionObject* self, const btCollisionObject* probe = nullptr) {
        return {mask, false, true, self, probe};
    }

    bool Passes(const btBroadphaseProxy* proxy) const {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == skip || o == skip2) return false;
        auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
        if (!tag || (tag->trigger && !triggers)) return false;
        const int layers = ownLayer ? proxy->m_collisionFilterGroup : tag->queryLayers;
        return (layers & mask) != 0;
    }

    // One collider of a hit object (a body's child shapes may sit on other layers).
    bool PassesCollider(const Collider* c) const { return c && ((mask >> (c->layer() & 31)) & 1); }
};

}  // namespace exposure::physics_detail
