#pragma once
// Logs every contact and trigger event of its object (a debugging aid for level building).
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class ColliderTest : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ColliderTest>& t);
    void OnCollisionEnter(const exposure::Collision& collision) override;
    void OnCollisionStay(const exposure::Collision& collision) override;
    void OnCollisionExit(const exposure::Collision& collision) override;
    void OnTriggerEnter(exposure::Collider* other) override;
    void OnTriggerStay(exposure::Collider* other) override;
    void OnTriggerExit(exposure::Collider* other) override;
};
