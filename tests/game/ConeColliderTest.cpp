/*
 * Loads cones from scene text and checks them in two ways: by reading the vertices of the
 * generated hull, and by asking the physics engine whether small probe spheres touch it. The text
 * passes through the normal scene loader, so clamping and scale correction have already happened
 * when a test first looks at the component. The probing tests step the world once before their
 * overlap queries.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "tests/support/TestWorld.h"
#include "world/ConeCollider.h"

using namespace exposure;

namespace {
// A probe also touches a hull up to 0.01 away, so the test points keep a wider margin: at least
// 0.02 inside or 0.05 outside.
constexpr float kProbe = 0.01f;  // radius of the overlap probes

// Pushes pending transform changes to physics first. Triggers are included because most cones here
// are triggers, and other colliders are ignored by looking for the ConeCollider beside them.
bool Inside(Vector3 point) {
    Physics::SyncTransforms();
    for (Collider* c : Physics::OverlapSphere(point, kProbe, Physics::AllLayers, QueryTriggerInteraction::Collide))
        if (c->GetComponent<ConeCollider>()) return true;
    return false;
}

// Builds one scene object as JSON. Doubled braces are literal ones for fmt, and the rotation is
// pasted in as it stands, so it must be a valid JSON array.
std::string Cone(float angle, float distance, bool trigger, const std::string& rotation = "[0, 0, 0]") {
    return fmt::format(R"({{"name": "Cone", "rotation": {}, "components": [{{"type": "ConeCollider",
        "m_angle": {}, "m_distance": {}, "m_isTrigger": {}}}]}})",
                       rotation, angle, distance, trigger ? "true" : "false");
}
}  // namespace

// The hull runs from the apex at the origin to a base of radius distance × tan(angle).
TEST(ConeCollider, HullHoldsTheApexAndTheBaseOfTheConfiguredSize) {
    struct Case {
        float angle, distance;
        bool trigger;
        float radius;
    };
    // The radii are 1 × tan 45° = 1 and 2 × tan 30° = 1.1547. An angle of 90 would have no finite
    // base, so it is clamped, and 38.19 is about tan 88.5°.
    for (const Case& k : {Case{45, 1, true, 1.0f}, Case{30, 2, false, 1.1547f}, Case{90, 1, true, 38.19f}}) {
        SCOPED_TRACE(k.angle);
        TestWorld tw;
        tw.LoadSceneText(R"({"objects": [)" + Cone(k.angle, k.distance, k.trigger) + "]}");
        auto* cone = FindObjectOfType<ConeCollider>();
        ASSERT_NE(cone, nullptr);
        auto* collider = cone->GetComponent<MeshCollider>();
        ASSERT_TRUE(collider && collider->mesh());
        EXPECT_TRUE(collider->convex());
        EXPECT_EQ(collider->isTrigger(), k.trigger);

        const auto& v = collider->mesh()->vertices;
        // The first 36 vertices are twelve side triangles with the apex as the third corner of
        // each. Whatever follows belongs to the base, so there must be at least one more.
        ASSERT_GE(v.size(), 37u);
        for (size_t j = 2; j < 36; j += 3) EXPECT_EQ(v[j], Vector3::zero()) << j;  // the apices
        for (size_t j = 0; j < v.size(); ++j) {
            if (j < 36 && j % 3 == 2) continue;
            EXPECT_NEAR(v[j].z, k.distance, 1e-4f) << j;
            const float r = std::hypot(v[j].x, v[j].y);
            // A base vertex on the axis has radius 0 and is left out; any other must lie on the
            // rim.
            if (r > 1e-3f) {
                EXPECT_NEAR(r, k.radius, 1e-3f * k.radius) << j;  // rim (else the cap centre)
            }
        }
        EXPECT_NEAR(cone->m_mesh->bounds().max().x, k.radius, 1e-3f * k.radius);

        tw.Step();
        EXPECT_TRUE(Inside({0, 0, 0.02f}));                                // by the apex
        EXPECT_TRUE(Inside({0, 0, k.distance - 0.02f}));                   // the base's centre
        // At this depth a 45° cone of length 1 is 0.98 wide, so 0.9 is inside.
        EXPECT_TRUE(Inside({k.radius * 0.9f, 0, k.distance - 0.02f}));     // near the rim
        EXPECT_FALSE(Inside({0, 0, k.distance + 0.05f}));                  // beyond the base
        EXPECT_FALSE(Inside({0, 0, -0.05f}));                              // behind the apex
    }
}

TEST(ConeCollider, AnAngleOutsideItsRangeIsClampedWithAWarning) {
    TestWorld tw;
    tw.LoadSceneText(R"({"objects": [)" + Cone(90, 1, true) + "]}");
    // Read without a step, so the clamped value must be in the field once loading is done.
    EXPECT_FLOAT_EQ(FindObjectOfType<ConeCollider>()->m_angle, ConeCollider::kMaxAngle);
    EXPECT_EQ(tw.log().Count("m_angle 90 is outside"), 1);
}

TEST(ConeCollider, PointsAlongTheObjectsForwardWhateverItsRotation) {
    TestWorld tw;
    tw.LoadSceneText(R"({"objects": [)" + Cone(45, 2, true, "[0, 90, 0]") + "]}");
    auto* cone = FindObjectOfType<ConeCollider>();
    EXPECT_NEAR(cone->transform()->forward().x, 1.0f, 1e-4f);  // the rotation is restored
    tw.Step();
    EXPECT_TRUE(Inside({1.9f, 0, 0}));
    // At depth 1.9 a 45° cone reaches 1.9 to the side, so 1.5 is inside.
    EXPECT_TRUE(Inside({1.9f, 1.5f, 0}));
    // This point would be inside if the cone had ignored the rotation.
    EXPECT_FALSE(Inside({0, 0, 1.9f}));
}

// Under a parent scaled 2, the cone keeps its configured size in the world; without the fix
// it grows with its parent.
TEST(ConeCollider, FixScaleCancelsTheParentsScale) {
    for (bool fix : {true, false}) {
        SCOPED_TRACE(fix);
        TestWorld tw;
        tw.LoadSceneText(fmt::format(R"({{"objects": [{{"name": "Parent", "scale": [2, 2, 2], "children": [
            {{"name": "Cone", "components": [{{"type": "ConeCollider", "m_isFixScale": {}}}]}}]}}]}})",
                                     fix ? "true" : "false"));
        auto* cone = FindObjectOfType<ConeCollider>();
        // The fix sets the local scale to the inverse of the parent's: 1 / 2 = 0.5, so the world
        // scale is 1 again.
        const Vector3 expected = fix ? Vector3(0.5f, 0.5f, 0.5f) : Vector3::one();
        EXPECT_EQ(cone->transform()->localScale(), expected);
        tw.Step();
        // With the default distance, 1.5 lies beyond a cone of its own size but within one doubled
        // by the parent, while 0.9 lies within both.
        EXPECT_EQ(Inside({0, 0, 1.5f}), !fix);
        EXPECT_TRUE(Inside({0, 0, 0.9f}));
    }
}
