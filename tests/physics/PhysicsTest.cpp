#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RawBullet.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "tests/support/TestWorld.h"

namespace exposure {
namespace {

// Counts every contact hook it receives.
class Recorder : public Behaviour {
public:
    int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
    int collisionEnter = 0, collisionStay = 0, collisionExit = 0, controllerHits = 0;
    Vector3 firstNormal;
    Collider* lastOther = nullptr;
    Collider* lastHit = nullptr;  // of the controller's own hits
    void OnTriggerEnter(Collider* c) override { ++triggerEnter; lastOther = c; }
    void OnTriggerStay(Collider*) override { ++triggerStay; }
    void OnTriggerExit(Collider* c) override { ++triggerExit; lastOther = c; }
    void OnCollisionEnter(const Collision& c) override {
        if (collisionEnter++ == 0 && c.contactCount() > 0) firstNormal = c.GetContact(0).normal;
        lastOther = c.collider;
    }
    void OnCollisionStay(const Collision&) override { ++collisionStay; }
    void OnCollisionExit(const Collision&) override { ++collisionExit; }
    void OnControllerColliderHit(const ControllerColliderHit& h) override {
        ++controllerHits;
        lastHit = h.collider;
    }
};

BoxCollider* Box(TestWorld& tw, const std::string& name, Vector3 pos, Vector3 size, int layer = 0) {
    auto* box = tw.Add<BoxCollider>(name);
    box->gameObject()->SetLayer(layer);
    box->transform()->SetPosition(pos);
    box->SetSize(size);
    return box;
}

BoxCollider* Floor(TestWorld& tw) { return Box(tw, "Floor", {0, -0.5f, 0}, {40, 1, 40}); }

TEST(Physics, PropFallsLandsAndReportsItsCollision) {
    TestWorld tw;
    Floor(tw);
    auto* prop = Box(tw, "Prop", {0, 3, 0}, {0.5f, 0.5f, 0.5f});
    auto* rb = prop->gameObject()->AddComponent<Rigidbody>();
    auto* rec = prop->gameObject()->AddComponent<Recorder>();
    tw.StepSeconds(0.3f);
    EXPECT_LT(prop->transform()->position().y, 3.0f);  // falling
    EXPECT_EQ(rec->collisionEnter, 0);
    tw.StepSeconds(2.0f);
    EXPECT_EQ(rec->collisionEnter, 1);
    EXPECT_GT(rec->collisionStay, 0);
    EXPECT_EQ(rec->lastOther->name(), "Floor");
    EXPECT_GT(rec->firstNormal.y, 0.9f);  // from the floor towards the prop
    EXPECT_NEAR(prop->transform()->position().y, 0.25f, 0.03f);
    EXPECT_LT(rb->velocity().magnitude(), 0.05f);
}

// A prop at rest falls asleep: it stays in contact (no exit) but sends no stay events until
// something wakes it; a shove wakes it and the stays resume, leaving the floor gives the exit.
TEST(Physics, ASleepingPropKeepsItsContactWithoutStayEvents) {
    TestWorld tw;
    Floor(tw);
    auto* prop = Box(tw, "Prop", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    auto* rb = prop->gameObject()->AddComponent<Rigidbody>();
    auto* rec = prop->gameObject()->AddComponent<Recorder>();
    tw.StepSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rec->collisionEnter, 1);
    const int stays = rec->collisionStay;
    tw.StepSeconds(1.0f);
    EXPECT_EQ(rec->collisionStay, stays) << "asleep";
    EXPECT_EQ(rec->collisionExit, 0);
    rb->AddForce({0, 0, 0.5f}, ForceMode::Impulse);
    tw.StepSeconds(0.2f);
    EXPECT_GT(rec->collisionStay, stays);
    EXPECT_EQ(rec->collisionEnter, 1) << "the same contact all along";
    rb->AddForce({0, 8, 0}, ForceMode::Impulse);
    tw.StepSeconds(0.3f);
    EXPECT_EQ(rec->collisionExit, 1);
}

// Colliders without a body are moved by code (doors, drawers) or switched off (a door's leaf
// while it swings, a lock's chain when it goes): a prop asleep against one wakes, so it is
// pushed aside rather than passed through, and falls when what held it up is gone.
TEST(Physics, ASleepingPropWakesWhenABodilessColliderMovesIntoItOrLeavesFromUnderIt) {
    enum class Way { LeafSwings, ShelfOff, LeafOnThroughIt };
    struct Case {
        const char* name;
        Way way;
    };
    for (const Case& c : {Case{"a leaf swings into it", Way::LeafSwings}, Case{"its shelf is switched off", Way::ShelfOff},
                          Case{"a leaf is switched on through it", Way::LeafOnThroughIt}}) {
        SCOPED_TRACE(c.name);
        TestWorld tw;
        Floor(tw);
        auto* shelf = Box(tw, "Shelf", {0, 0.5f, 0}, {1, 0.1f, 1});
        auto* leaf = Box(tw, "Leaf", {1.2f, 1.0f, 0}, {0.05f, 1.0f, 1.0f});
        auto* prop = Box(tw, "Prop", {0, 0.7f, 0}, {0.3f, 0.3f, 0.3f});
        auto* rb = prop->gameObject()->AddComponent<Rigidbody>();
        tw.StepSeconds(4.0f);
        ASSERT_TRUE(rb->IsSleeping());
        const Vector3 rest = prop->transform()->position();
        if (c.way == Way::ShelfOff) {
            shelf->SetEnabled(false);
        } else if (c.way == Way::LeafSwings) {
            for (int i = 0; i < 30; ++i) {  // the leaf sweeps across the shelf by code
                leaf->transform()->SetPosition(leaf->transform()->position() + Vector3(-0.04f, 0, 0));
                tw.Step();
            }
        } else {
            leaf->SetEnabled(false);
            leaf->transform()->SetPosition(Vector3(0.1f, 1.0f, 0));  // through the prop's side
            tw.Step();
            leaf->SetEnabled(true);
        }
        tw.StepSeconds(0.5f);
        EXPECT_FALSE(rb->IsSleeping() && prop->transform()->position() == rest) << "woken";
        if (c.way == Way::ShelfOff) EXPECT_LT(prop->transform()->position().y, 0.3f) << "fell to the floor";
        else EXPECT_LT(prop->transform()->position().x, leaf->transform()->position().x - 0.1f) << "pushed out of the leaf's way";
    }
}

// A trigger switched on round a prop that already sleeps sees it enter, and leaves it asleep
// after, with the contact kept.
TEST(Physics, ATriggerSwitchedOnRoundASleepingPropSeesItEnter) {
    TestWorld tw;
    Floor(tw);
    auto* prop = Box(tw, "Prop", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    auto* rb = prop->gameObject()->AddComponent<Rigidbody>();
    tw.StepSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());
    auto* zone = Box(tw, "Zone", {0, 0.5f, 0}, {2, 1, 2});
    zone->SetIsTrigger(true);
    auto* rec = zone->gameObject()->AddComponent<Recorder>();
    tw.StepSeconds(0.2f);
    EXPECT_EQ(rec->triggerEnter, 1);
    tw.StepSeconds(4.0f);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rec->triggerExit, 0);
    EXPECT_EQ(rec->triggerEnter, 1);
}

TEST(Physics, ImpulseAndKinematicSwitch) {
    TestWorld tw;
    auto* prop = Box(tw, "Prop", {0, 10, 0}, {0.5f, 0.5f, 0.5f});
    auto* rb = prop->gameObject()->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetMass(2);
    rb->AddForce({4, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-4f);
    tw.StepSeconds(1.0f);
    EXPECT_NEAR(prop->transform()->position().x, 2.0f, 0.1f);
    // A kinematic body ignores forces and follows its transform.
    rb->SetIsKinematic(true);
    prop->transform()->SetPosition({5, 5, 5});
    tw.Step(3);
    EXPECT_EQ(prop->transform()->position(), Vector3(5, 5, 5));
    // Back to dynamic, held still, then thrown.
    rb->SetIsKinematic(false);
    rb->SetVelocity({});
    rb->AddForce({0, 0, 6}, ForceMode::Impulse);
    tw.StepSeconds(0.5f);
    EXPECT_NEAR(prop->transform()->position().z, 5.0f + 1.5f, 0.15f);
}

TEST(Physics, TriggerEntersAndExitsOnceAsABodyPassesThrough) {
    TestWorld tw;
    auto* trigger = Box(tw, "Volume", {0, 0, 0}, {2, 2, 2});
    trigger->SetIsTrigger(true);
    auto* volumeRec = trigger->gameObject()->AddComponent<Recorder>();
    auto* mover = Box(tw, "Mover", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto* rb = mover->gameObject()->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    auto* moverRec = mover->gameObject()->AddComponent<Recorder>();
    for (int i = 0; i < 120; ++i) {
        mover->transform()->SetPosition({-5.0f + 10.0f * static_cast<float>(i) / 119.0f, 0, 0});
        tw.Step();
    }
    tw.Step(3);
    EXPECT_EQ(volumeRec->triggerEnter, 1);
    EXPECT_EQ(volumeRec->triggerExit, 1);
    EXPECT_GT(volumeRec->triggerStay, 5);
    EXPECT_EQ(moverRec->triggerEnter, 1);
    EXPECT_EQ(moverRec->triggerExit, 1);
    EXPECT_EQ(volumeRec->collisionEnter + moverRec->collisionEnter, 0);
}

TEST(Physics, DisabledOrDestroyedColliderGetsItsExit) {
    TestWorld tw;
    auto* trigger = Box(tw, "Volume", {0, 0, 0}, {2, 2, 2});
    trigger->SetIsTrigger(true);
    auto* rec = trigger->gameObject()->AddComponent<Recorder>();
    auto* a = Box(tw, "A", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    a->gameObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* b = Box(tw, "B", {0.3f, 0, 0}, {0.5f, 0.5f, 0.5f});
    b->gameObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
    tw.Step(3);
    ASSERT_EQ(rec->triggerEnter, 2);
    a->SetEnabled(false);
    EXPECT_EQ(rec->triggerExit, 1);
    Destroy(b->gameObject());
    tw.Step(3);
    EXPECT_EQ(rec->triggerExit, 2);
    a->SetEnabled(true);  // back in: enters again on the next step
    tw.Step(2);
    EXPECT_EQ(rec->triggerEnter, 3);
}

TEST(Physics, ChildColliderReportsToTheBodyHolder) {
    TestWorld tw;
    Floor(tw);
    auto* holder = tw.Create("Holder");
    holder->transform()->SetPosition({0, 2, 0});
    holder->AddComponent<Rigidbody>();
    auto* holderRec = holder->AddComponent<Recorder>();
    auto* child = tw.Create("Part", holder);
    child->transform()->SetLocalPosition({0, 0, 0});
    child->AddComponent<BoxCollider>()->SetSize({0.4f, 0.4f, 0.4f});
    auto* childRec = child->AddComponent<Recorder>();
    tw.StepSeconds(1.5f);
    EXPECT_EQ(holderRec->collisionEnter, 1);
    EXPECT_EQ(childRec->collisionEnter, 1);
    EXPECT_NEAR(holder->transform()->position().y, 0.2f, 0.03f);
    EXPECT_EQ(child->GetComponent<BoxCollider>()->attachedRigidbody(), holder->GetComponent<Rigidbody>());
}

TEST(Physics, QueriesReportHitsAndHonourMasksAndTriggers) {
    TestWorld tw;
    auto* near = Box(tw, "Near", {0, 0, 5}, {1, 1, 1}, 8);
    auto* far = Box(tw, "Far", {0, 0, 10}, {1, 1, 1}, 0);
    auto* volume = Box(tw, "Volume", {0, 0, 2}, {1, 1, 1}, 0);
    volume->SetIsTrigger(true);
    tw.Step();

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit.point, Vector3(0, 0, 4.5f));
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);

    // Layer 8 left out of the mask: the ray reaches the far box.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, ~(1 << 8), QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, far);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, 1 << 3));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore));

    // Triggers are hit by default and can be ignored.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, volume);
    auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, Physics::AllLayers);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, volume);
    EXPECT_EQ(all[1].collider, near);
    EXPECT_EQ(all[2].collider, far);

    EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 6}, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4}, Physics::AllLayers, QueryTriggerInteraction::Ignore));

    auto around = Physics::OverlapSphere({0, 0, 3.5f}, 1.2f);
    ASSERT_EQ(around.size(), 2u);  // in the order they joined: Near, then Volume
    EXPECT_EQ(around[0], near);
    EXPECT_EQ(around[1], volume);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 3.5f}, 1.2f, ~(1 << 8), QueryTriggerInteraction::Ignore).size(), 0u);
    // A kept buffer gets the same colliders, and nothing of the last query is left in it.
    std::vector<Collider*> kept;
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 3.5f}, 1.2f, kept), 2);
    EXPECT_EQ(kept, around);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 30}, 1.2f, kept), 0);
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 10.9f}, 0.5f));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 12}, 0.5f));

    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 100, Physics::AllLayers,
                                    QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.distance, 4.0f, 0.02f);
}

TEST(Physics, LayerMatrixLetsAPropFallThroughAnIgnoredLayer) {
    TestWorld tw;
    Physics::IgnoreLayerCollision(9, 10, true);
    Box(tw, "Floor", {0, -0.5f, 0}, {10, 1, 10}, 10);
    auto* prop = Box(tw, "Prop", {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 9);
    prop->gameObject()->AddComponent<Rigidbody>();
    tw.StepSeconds(1.0f);
    EXPECT_LT(prop->transform()->position().y, -1.0f);
    Physics::IgnoreLayerCollision(9, 10, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 10));
}

TEST(Physics, ConvexHullFromAConesPoints) {
    TestWorld tw;
    // A cone along +Z: apex at the origin, base radius 1 at z = 2.
    std::vector<Vector3> v{{0, 0, 0}};
    std::vector<int> idx;
    const int n = 16;
    for (int i = 0; i < n; ++i) {
        float a = 2 * Mathf::PI * static_cast<float>(i) / n;
        v.push_back({std::cos(a), std::sin(a), 2});
    }
    for (int i = 0; i < n; ++i) idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % n});
    auto* mc = tw.Add<MeshCollider>("Cone");
    mc->SetConvex(true);
    mc->SetMesh(v, idx);
    tw.Step();
    RaycastHit hit;
    // Down the axis from behind the base: the base cap is at z = 2.
    ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, -1}, hit));
    EXPECT_NEAR(hit.point.z, 2.0f, 0.02f);
    // From the side at z = 1 the cone's radius is 0.5.
    ASSERT_TRUE(Physics::Raycast({0, 5, 1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 0.03f);
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 1.5f}, 0.1f));
    EXPECT_FALSE(Physics::CheckSphere({0, 0.9f, 0.5f}, 0.1f));  // outside the slanted side
    Bounds b = mc->bounds();
    EXPECT_NEAR(b.size().z, 2.0f, 0.05f);
    EXPECT_NEAR(b.extents.x, 1.0f, 0.05f);
}

TEST(Physics, TriangleMeshColliderBlocksRays) {
    TestWorld tw;
    auto* mc = tw.Add<MeshCollider>("Ground");
    mc->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 2, 0, 2, 3});
    tw.Step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 3, 1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    EXPECT_EQ(hit.collider, mc);
    EXPECT_GE(hit.triangleIndex, 0);
    mc->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({1, 3, 1}, {0, -1, 0}));
}

// --- character mover ------------------------------------------------------------------

struct Mover {
    CharacterController* cc;
    Recorder* rec;
};

Mover Player(TestWorld& tw, Vector3 at) {
    auto* go = tw.Create("Player");
    go->transform()->SetPosition(at);
    auto* cc = go->AddComponent<CharacterController>();
    cc->SetCenter({0, 1, 0});
    cc->SetHeight(2);
    cc->SetRadius(0.4f);
    return {cc, go->AddComponent<Recorder>()};
}

// Walks for `seconds` at `speed` along `dir` with gravity, one Move a frame.
void Walk(TestWorld& tw, CharacterController* cc, Vector3 dir, float speed, float seconds) {
    float vy = 0;
    const float dt = tw.world().options().frameTime;
    for (float t = 0; t < seconds; t += dt) {
        vy = cc->isGrounded() ? -2.0f : vy - 9.81f * dt;
        cc->Move(dir.normalized() * speed * dt + Vector3(0, vy * dt, 0));
        tw.Step();
    }
}

TEST(CharacterMover, GroundedOnFloorWithTheSkinBelow) {
    TestWorld tw;
    Floor(tw);
    auto p = Player(tw, {0, 1, 0});
    Walk(tw, p.cc, {1, 0, 0}, 0.0001f, 1.0f);
    EXPECT_TRUE(p.cc->isGrounded());
    EXPECT_TRUE(p.cc->collisionFlags() & CollisionFlagsBelow);
    EXPECT_NEAR(p.cc->transform()->position().y, p.cc->skinWidth(), 0.01f);
    EXPECT_GT(p.rec->controllerHits, 0);
}

TEST(CharacterMover, StepsUpToTheStepOffset) {
    struct Case {
        float step;
        bool climbs;
    };
    for (Case c : {Case{0.2f, true}, Case{0.5f, false}}) {
        TestWorld tw;
        Floor(tw);
        Box(tw, "Step", {0, c.step * 0.5f, 3}, {4, c.step, 2});
        auto p = Player(tw, {0, 0.2f, 0});
        p.cc->SetStepOffset(0.3f);
        Walk(tw, p.cc, {0, 0, 1}, 2.0f, 2.0f);
        Vector3 pos = p.cc->transform()->position();
        if (c.climbs) {
            EXPECT_GT(pos.z, 2.5f) << "step " << c.step;
            EXPECT_NEAR(pos.y, c.step + p.cc->skinWidth(), 0.03f) << "step " << c.step;
            EXPECT_TRUE(p.cc->isGrounded());
        } else {
            EXPECT_LT(pos.z, 2.0f - 0.4f + 0.01f) << "step " << c.step;
            EXPECT_LT(pos.y, 0.15f) << "step " << c.step;
        }
    }
}

TEST(CharacterMover, DoesNotClimbASlopeBeyondTheLimit) {
    TestWorld tw;
    Floor(tw);
    // A 60 degree ramp rising towards +Z, its foot at z = 2.
    auto* ramp = Box(tw, "Ramp", {0, 0, 2 + 2.0f}, {4, 0.2f, 8});
    ramp->transform()->SetRotation(Quaternion::Euler(-60, 0, 0));
    auto p = Player(tw, {0, 0.1f, -1});
    Walk(tw, p.cc, {0, 0, 1}, 3.0f, 3.0f);
    EXPECT_LT(p.cc->transform()->position().y, 0.5f);
    // A 30 degree one can be walked up.
    TestWorld tw2;
    Floor(tw2);
    auto* gentle = Box(tw2, "Ramp", {0, 0, 6}, {4, 0.2f, 8});
    gentle->transform()->SetRotation(Quaternion::Euler(-30, 0, 0));
    auto q = Player(tw2, {0, 0.1f, 0});
    Walk(tw2, q.cc, {0, 0, 1}, 3.0f, 2.5f);
    EXPECT_GT(q.cc->transform()->position().y, 1.0f);
}

TEST(CharacterMover, StopsAtAWallAndSlidesAlongIt) {
    TestWorld tw;
    Floor(tw);
    Box(tw, "Wall", {0, 1.5f, 3}, {20, 3, 0.5f});
    auto p = Player(tw, {0, 0.1f, 0});
    // Head-on: stops short of the wall.
    Walk(tw, p.cc, {0, 0, 1}, 3.0f, 2.0f);
    float stopZ = p.cc->transform()->position().z;
    EXPECT_NEAR(stopZ, 3 - 0.25f - 0.4f - p.cc->skinWidth(), 0.03f);
    EXPECT_TRUE(p.cc->collisionFlags() & CollisionFlagsSides);
    // At 45 degrees into the wall: slides along x at speed * cos 45.
    float x0 = p.cc->transform()->position().x;
    Walk(tw, p.cc, {1, 0, 1}, 3.0f, 1.0f);
    Vector3 pos = p.cc->transform()->position();
    EXPECT_NEAR(pos.z, stopZ, 0.02f);
    EXPECT_NEAR(pos.x - x0, 3.0f * std::cos(45 * Mathf::Deg2Rad), 0.15f);
}

TEST(CharacterMover, HeadBumpsUnderALowCeiling) {
    TestWorld tw;
    Floor(tw);
    Box(tw, "Ceiling", {0, 2.6f, 0}, {6, 0.2f, 6});
    auto p = Player(tw, {0, 0.1f, 0});
    Walk(tw, p.cc, {1, 0, 0}, 0.0001f, 0.3f);
    ASSERT_TRUE(p.cc->isGrounded());
    float y0 = p.cc->transform()->position().y;
    uint32_t flags = p.cc->Move({0, 1.0f, 0});
    EXPECT_TRUE(flags & CollisionFlagsAbove);
    float gained = p.cc->transform()->position().y - y0;
    EXPECT_NEAR(gained, 2.5f - 2.0f - 2 * p.cc->skinWidth(), 0.03f);
}

TEST(CharacterMover, TeleportsWhileDisabledAndTriggersSeeIt) {
    TestWorld tw;
    Floor(tw);
    auto* volume = Box(tw, "Volume", {10, 1, 0}, {2, 2, 2});
    volume->SetIsTrigger(true);
    auto* rec = volume->gameObject()->AddComponent<Recorder>();
    auto p = Player(tw, {0, 0.1f, 0});
    tw.Step();
    p.cc->SetEnabled(false);
    EXPECT_EQ(p.cc->Move({1, 0, 0}), 0u);  // disabled: does nothing
    EXPECT_EQ(p.cc->transform()->position().x, 0.0f);
    p.cc->transform()->SetPosition({10, 0.1f, 0});
    p.cc->SetEnabled(true);
    tw.Step(2);
    EXPECT_EQ(rec->triggerEnter, 1);
    EXPECT_EQ(rec->lastOther, p.cc);
    Walk(tw, p.cc, {1, 0, 0}, 5.0f, 1.0f);
    EXPECT_EQ(rec->triggerExit, 1);
}

// The mover and the queries share one broadphase test: the mover never stops at triggers or at
// layers the matrix keeps from its own, while a ray (which ignores the matrix) still sees them.
TEST(CharacterMover, PassesTriggersAndIgnoredLayersThatRaysStillHit) {
    struct Case {
        const char* name;
        bool trigger;
        int layer;
        bool blocks;
        bool rayHits;  // a default ray, triggers included
    };
    constexpr int kGhostLayer = 11;
    const Case cases[] = {
        {"solid wall", false, 0, true, true},
        {"trigger wall", true, 0, false, true},
        {"wall on an ignored layer", false, kGhostLayer, false, true},
        {"wall on Ignore Raycast", false, 2, true, false},
    };
    Physics::IgnoreLayerCollision(0, kGhostLayer, true);
    for (const Case& c : cases) {
        TestWorld tw;
        Floor(tw);
        Box(tw, "Wall", {0, 1.5f, 3}, {20, 3, 0.5f}, c.layer)->SetIsTrigger(c.trigger);
        auto p = Player(tw, {0, 0.1f, 0});
        Walk(tw, p.cc, {0, 0, 1}, 3.0f, 2.0f);
        const float z = p.cc->transform()->position().z;
        if (c.blocks) EXPECT_LT(z, 3.0f - 0.25f - 0.4f) << c.name;
        else EXPECT_GT(z, 4.0f) << c.name;
        EXPECT_EQ(Physics::Raycast({5, 1, 0}, {0, 0, 1}, 10.0f), c.rayHits) << c.name;  // beside the player
    }
    Physics::IgnoreLayerCollision(0, kGhostLayer, false);
}

// Triangle-mesh versions of the floor, step and wall above, floors in 0.6 m tiles the way the
// house is built: the mover sweeps meshes with its own triangle culling.
struct MeshBuilder {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    void Quad(Vector3 o, Vector3 u, Vector3 v) {
        int b = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {o, o + u, o + u + v, o + v});
        indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    void Tiles(float y, float x0, float z0, int nx, int nz, float tile) {
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < nz; ++j)
                Quad({x0 + i * tile, y, z0 + j * tile}, {0, 0, tile}, {tile, 0, 0});
    }
    void Box(Vector3 lo, Vector3 hi) {
        Vector3 s = hi - lo;
        Quad(lo, {0, s.y, 0}, {s.x, 0, 0});                          // -z
        Quad({lo.x, lo.y, hi.z}, {s.x, 0, 0}, {0, s.y, 0});          // +z
        Quad(lo, {0, 0, s.z}, {0, s.y, 0});                          // -x
        Quad({hi.x, lo.y, lo.z}, {0, s.y, 0}, {0, 0, s.z});          // +x
        Quad({lo.x, hi.y, lo.z}, {0, 0, s.z}, {s.x, 0, 0});          // top
    }
};

TEST(CharacterMover, OnATessellatedMeshClimbsLowStepsAndStopsAtWalls) {
    struct Case {
        float step;
        bool climbs;
    };
    for (Case c : {Case{0.2f, true}, Case{0.5f, false}}) {
        TestWorld tw;
        MeshBuilder m;
        m.Tiles(0, -6, -6, 20, 24, 0.6f);  // z from -6 to 8.4
        m.Box({-2, 0, 2}, {2, c.step, 4});     // a step across the walk
        m.Box({-6, 0, 7}, {6, 3, 7.5f});       // a wall behind it
        auto* mesh = tw.Add<MeshCollider>("House");
        mesh->SetMesh(m.vertices, m.indices);
        auto p = Player(tw, {0.3f, 0.1f, 0});  // feet off the tile corners
        Walk(tw, p.cc, {1, 0, 0}, 0.0001f, 0.3f);
        ASSERT_TRUE(p.cc->isGrounded()) << "step " << c.step;
        EXPECT_NEAR(p.cc->transform()->position().y, p.cc->skinWidth(), 0.01f);
        Walk(tw, p.cc, {0, 0, 1}, 3.0f, 3.0f);
        Vector3 pos = p.cc->transform()->position();
        if (c.climbs) {
            // Up the step, down its far side and against the wall.
            EXPECT_NEAR(pos.z, 7 - 0.4f - p.cc->skinWidth(), 0.03f);
            EXPECT_NEAR(pos.y, p.cc->skinWidth(), 0.03f);
            EXPECT_TRUE(p.cc->collisionFlags() & CollisionFlagsSides);
        } else {
            EXPECT_NEAR(pos.z, 2 - 0.4f - p.cc->skinWidth(), 0.03f) << "step " << c.step;
            EXPECT_LT(pos.y, 0.15f);
        }
        EXPECT_TRUE(p.cc->isGrounded()) << "step " << c.step;
        EXPECT_GT(p.rec->controllerHits, 0);
        EXPECT_EQ(p.rec->lastHit, mesh);
    }
}

// The mover skips a triangle without casting only when Bullet's own cast would not report a
// hit the mover keeps; checked on floors, walls and odd triangles all around the capsule.
TEST(CharacterMover, TriangleCullNeverSkipsAHitBulletWouldReport) {
    const float radius = 0.43f, height = 2.66f;
    const Vector3 center(9.3f, height * 0.5f + 0.0005f, 9.1f);  // resting just above y = 0
    // The floor right under a sideways move, and under a move down.
    const Vector3 under[3] = {{9, 0, 8.8f}, {9, 0, 9.4f}, {9.6f, 0, 9.4f}};
    EXPECT_TRUE(physics_bench::CompareTriangleSweep(center, radius, height, {0.08f, 0, 0.01f}, under).culled);
    auto down = physics_bench::CompareTriangleSweep(center, radius, height, {0, -0.05f, 0}, under);
    EXPECT_FALSE(down.culled);
    EXPECT_TRUE(down.hit);

    Random::InitState(11);
    int hits = 0, culled = 0;
    for (int i = 0; i < 4000; ++i) {
        Vector3 tri[3];
        const int kind = i % 3;
        Vector3 o = center + Vector3(Random::Range(-1.2f, 1.2f), Random::Range(-1.6f, 1.6f), Random::Range(-1.2f, 1.2f));
        if (kind == 0) {  // a floor tile at the feet
            o.y = Random::Range(-0.05f, 0.05f);
            tri[0] = o;
            tri[1] = o + Vector3(0.6f, 0, 0);
            tri[2] = o + Vector3(0.6f, 0, 0.6f);
        } else if (kind == 1) {  // a wall
            tri[0] = o;
            tri[1] = o + Vector3(0, 0.6f, 0);
            tri[2] = o + Vector3(Random::Range(-0.6f, 0.6f), 0, Random::Range(-0.6f, 0.6f));
        } else {
            for (auto& v : tri) v = o + Random::insideUnitSphere() * 0.8f;
        }
        Vector3 delta = Random::insideUnitSphere() * 0.15f;
        if (i % 4 == 0) delta.y = 0;                       // sideways passes
        if (i % 4 == 1) delta = {0, -Random::Range(0.0f, 0.06f) - 0.001f, 0};  // ground probes
        if (delta.sqrMagnitude() < 1e-6f) continue;
        auto r = physics_bench::CompareTriangleSweep(center, radius, height, delta, tri);
        hits += r.hit;
        culled += r.culled;
        EXPECT_FALSE(r.hit && r.culled) << "case " << i << " fraction " << r.fraction;
    }
    EXPECT_GT(hits, 100);  // the cases do reach the triangles
    EXPECT_GT(culled, 1000);
}

}  // namespace
}  // namespace exposure
