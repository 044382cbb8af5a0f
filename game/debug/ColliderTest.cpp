/*
 * Writes one log line for each collision or trigger callback, naming the other object through the
 * NameOf overloads. It keeps no state between events, and the Stay callbacks log as often as the
 * engine calls them.
 */
#include "debug/ColliderTest.h"

#include "engine/physics/Collider.h"

using namespace exposure;

EXPOSURE_REGISTER(ColliderTest)

void ColliderTest::Reflect(TypeBuilder<ColliderTest>&) {}

namespace {
// Returns a reference, so the fallback is a static that outlives the call; a contact without an
// object logs an empty name.
const std::string& NameOf(const Collision& c) {
    static const std::string none;
    return c.gameObject() ? c.gameObject()->name() : none;
}
// The trigger callbacks pass a collider pointer instead of a Collision; null gets the same empty
// name.
const std::string& NameOf(const Collider* c) {
    static const std::string none;
    return c ? c->gameObject()->name() : none;
}
}  // namespace

void ColliderTest::OnCollisionEnter(const Collision& c) { Log::Info("CollisionEnter \"{} \"Object", NameOf(c)); }
void ColliderTest::OnCollisionStay(const Collision& c) { Log::Info("CollisionStay \"{} \"Object", NameOf(c)); }
void ColliderTest::OnCollisionExit(const Collision& c) { Log::Info("CollisionExit \"{} \"Object", NameOf(c)); }
void ColliderTest::OnTriggerEnter(Collider* other) { Log::Info("TriggerEnter \"{} \"Object", NameOf(other)); }
void ColliderTest::OnTriggerStay(Collider* other) { Log::Info("TriggerStay \"{} \"Object", NameOf(other)); }
void ColliderTest::OnTriggerExit(Collider* other) { Log::Info("TriggerExit \"{} \"Object", NameOf(other)); }
