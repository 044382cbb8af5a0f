#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "core/RequiredReferences.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "player/FirstPersonController.h"
#include "tests/support/TestWorld.h"
#include "world/InteractionObjects.h"

using namespace exposure;

namespace {

// Everything the player uses in the house must be aimed at from somewhere a person can
// stand: the aim ray (the controller's own ray, from standing or crouched eye height) must
// reach the object's own collider before any wall or furniture.
bool InsideAny(Transform* t, const std::vector<std::string>& roots) {
    Transform* r = t->root();
    for (const std::string& name : roots)
        if (r->gameObject()->name() == name) return true;
    return false;
}

struct Aim {
    bool ok = false;
    std::string blocker;
};

Aim AimAt(InteractionObjects* obj, const FirstPersonController& fpc) {
    auto* col = obj->GetComponent<Collider>();
    Aim out;
    if (!col || !col->enabled()) {
        out.blocker = "no collider of its own";
        return out;
    }
    const Bounds b = col->bounds();
    const Vector3 target = b.center;
    const int blockers = DataSet::Instance().Layers.GetLayerTypeToLayer(LayerType::Default);
    const int standMask = (1 << blockers) | (1 << DataSet::Instance().Layers.Object);
    for (float radius = 0.45f; radius <= 2.6f; radius += 0.3f) {
        for (int k = 0; k < 24; ++k) {
            const float a = static_cast<float>(k) * 6.2831853f / 24.0f;
            const Vector3 above(target.x + std::cos(a) * radius, target.y + 0.2f, target.z + std::sin(a) * radius);
            RaycastHit floor;
            if (!Physics::Raycast(above, Vector3(0, -1, 0), floor, 3.5f, 1 << blockers)) continue;
            const Vector3 foot = floor.point;
            // Room for the body: nothing solid where the capsule would stand.
            if (Physics::CheckSphere(foot + Vector3(0, 0.4f, 0), 0.28f, standMask, QueryTriggerInteraction::Ignore)) continue;
            // Crouched, the controller shrinks about its middle and settles on the floor, so the
            // view sinks by half of what the body loses.
            const float crouchedEye = fpc.camera_SitView - (fpc.CharacterHeight - fpc.CharacterSittingHeight) / 2;
            for (float eye : {fpc.camera_StandView, crouchedEye}) {
                if (eye == fpc.camera_StandView &&
                    Physics::CheckSphere(foot + Vector3(0, 1.5f, 0), 0.28f, standMask, QueryTriggerInteraction::Ignore))
                    continue;
                const Vector3 from = foot + Vector3(0, eye, 0);
                const Vector3 to = target - from;
                RaycastHit hit;
                if (!Physics::Raycast(from, to.normalized(), hit, fpc.GrabDistance, fpc.GrabLayer)) continue;
                if (hit.gameObject() == obj->gameObject()) {
                    out.ok = true;
                    return out;
                }
                out.blocker = hit.gameObject()->name();
            }
        }
    }
    return out;
}

}  // namespace

TEST(MansionReach, EveryObjectThePlayerUsesCanBeAimedAtFromTheFloor) {
    TestWorld tw;
    DataSet::ResetForTests();
    Random::InitState(7);
    tw.world().LoadSceneNow("Main");
    // Long enough for the music-box spawner to make its first box.
    tw.StepSeconds(3.0f);
    auto* fpc = FindObjectOfType<FirstPersonController>();
    ASSERT_TRUE(fpc);
    // Every battery place, not only the ones this seed shows.
    std::vector<InteractionObjects*> objects = FindObjectsOfType<InteractionObjects>(true);
    for (InteractionObjects* o : objects)
        if (!o->gameObject()->activeSelf() && o->transform()->parent() && o->transform()->parent()->gameObject()->activeInHierarchy())
            o->gameObject()->SetActive(true);
    tw.Step(2);
    Physics::SyncTransforms();
    int checked = 0;
    for (InteractionObjects* o : objects) {
        if (!o->gameObject()->activeInHierarchy()) continue;
        // The hand-held equipment and the HUD are not in the house.
        if (InsideAny(o->transform(), {"Player", "HUD", "DeathScene"})) continue;
        // A box filled by dropping things into it is not aimed at until it is full.
        if (!DataSet::Instance().Layers.IsObject(o->gameObject()->layer())) continue;
        ++checked;
        const Aim aim = AimAt(o, *fpc);
        const Vector3 p = o->transform()->position();
        EXPECT_TRUE(aim.ok) << ObjectPath(o) << " at " << p.x << ", " << p.y << ", " << p.z << ": " << aim.blocker;
    }
    EXPECT_GT(checked, 50);
}
