// Anchored layout and the shapes of filled images.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Geometry.h"

using namespace exposure;

namespace {
// Is a point of the unit square inside the triangle list?
bool Covered(const std::vector<Vector2>& t, Vector2 p) {
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        auto side = [](Vector2 a, Vector2 b, Vector2 q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
        float d0 = side(t[i], t[i + 1], p), d1 = side(t[i + 1], t[i + 2], p), d2 = side(t[i + 2], t[i], p);
        bool neg = d0 < 0 || d1 < 0 || d2 < 0, pos = d0 > 0 || d1 > 0 || d2 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}
Vector2 AtAngle(float thetaClockwiseFromUp, float radius) {
    float r = thetaClockwiseFromUp * 3.14159265f / 180.0f;
    return {0.5f + std::sin(r) * radius, 0.5f + std::cos(r) * radius};
}
}  // namespace

TEST(RectLayout, AnchorsAcrossTwoScreenSizes) {
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, pos, size;
        Rect expect1280, expect640;  // the child's rect in parent space (min corner, size)
    } cases[] = {
        // Centred fixed-size box.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}, {270, 155, 100, 50}},
        // Bottom-left corner, offset.
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}, {10, 20, 100, 50}},
        // Top-right corner with the pivot at the top-right.
        {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 40}, {1070, 670, 200, 40}, {430, 310, 200, 40}},
        // Stretched across the full width with margins of 20, 60 high at the bottom.
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-40, 60}, {20, 0, 1240, 60}, {20, 0, 600, 60}},
        // Stretched both ways: half the screen.
        {{0.25f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {320, 180, 640, 360}, {160, 90, 320, 180}},
    };
    for (const Case& c : cases) {
        for (auto [parent, expect] : {std::pair{Rect{0, 0, 1280, 720}, c.expect1280}, std::pair{Rect{0, 0, 640, 360}, c.expect640}}) {
            RectPlacement p = PlaceRect(parent, c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
            Rect got{p.pivotInParent.x + p.rect.x, p.pivotInParent.y + p.rect.y, p.rect.width, p.rect.height};
            EXPECT_NEAR(got.x, expect.x, 1e-3f);
            EXPECT_NEAR(got.y, expect.y, 1e-3f);
            EXPECT_NEAR(got.width, expect.width, 1e-3f);
            EXPECT_NEAR(got.height, expect.height, 1e-3f);
        }
    }
}

// Linear fills cover the amount of the area; radial ones sweep the amount of the angle, which
// is the same area at quarters.
TEST(FillShape, AreaAtZeroQuarterAndFull) {
    for (FillMethod m : {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360})
        for (int origin = 0; origin < (m == FillMethod::Radial360 ? 4 : 2); ++origin)
            for (bool cw : {true, false})
                for (float amount : {0.0f, 0.25f, 0.5f, m == FillMethod::Radial360 ? 0.75f : 0.6f, 1.0f}) {
                    std::vector<Vector2> t;
                    FillShape(m, origin, cw, amount, t);
                    EXPECT_NEAR(TriangleArea(t), amount, 1e-4f) << static_cast<int>(m) << " " << origin << " " << amount;
                    if (amount == 0.0f) {
                        EXPECT_TRUE(t.empty());
                    }
                }
    std::vector<Vector2> t;
    FillShape(FillMethod::Horizontal, 0, true, 1.7f, t);  // clamped
    EXPECT_NEAR(TriangleArea(t), 1.0f, 1e-5f);
}

TEST(FillShape, LinearFillsStartAtTheirOrigin) {
    std::vector<Vector2> t;
    FillShape(FillMethod::Horizontal, 0, true, 0.25f, t);  // from the left
    EXPECT_TRUE(Covered(t, {0.1f, 0.5f}));
    EXPECT_FALSE(Covered(t, {0.3f, 0.5f}));
    FillShape(FillMethod::Horizontal, 1, true, 0.25f, t);  // from the right
    EXPECT_TRUE(Covered(t, {0.9f, 0.5f}));
    EXPECT_FALSE(Covered(t, {0.7f, 0.5f}));
    FillShape(FillMethod::Vertical, 0, true, 0.25f, t);  // from the bottom (y up)
    EXPECT_TRUE(Covered(t, {0.5f, 0.1f}));
    EXPECT_FALSE(Covered(t, {0.5f, 0.3f}));
    FillShape(FillMethod::Vertical, 1, true, 0.25f, t);  // from the top
    EXPECT_TRUE(Covered(t, {0.5f, 0.9f}));
    EXPECT_FALSE(Covered(t, {0.5f, 0.7f}));
}

TEST(FillShape, RadialSweepsFromItsOriginInItsDirection) {
    std::vector<Vector2> t;
    // A quarter from the bottom, clockwise on screen: bottom towards the left.
    FillShape(FillMethod::Radial360, 0, true, 0.25f, t);
    EXPECT_TRUE(Covered(t, AtAngle(225, 0.3f)));   // bottom-left
    EXPECT_FALSE(Covered(t, AtAngle(135, 0.3f)));  // bottom-right
    EXPECT_FALSE(Covered(t, AtAngle(315, 0.3f)));  // top-left
    // Counter-clockwise: bottom towards the right.
    FillShape(FillMethod::Radial360, 0, false, 0.25f, t);
    EXPECT_TRUE(Covered(t, AtAngle(135, 0.3f)));
    EXPECT_FALSE(Covered(t, AtAngle(225, 0.3f)));
    // From the top, clockwise: top towards the right.
    FillShape(FillMethod::Radial360, 2, true, 0.25f, t);
    EXPECT_TRUE(Covered(t, AtAngle(45, 0.3f)));
    EXPECT_FALSE(Covered(t, AtAngle(315, 0.3f)));
    // Exactly the swept angle: just inside and just outside its end.
    FillShape(FillMethod::Radial360, 1, true, 0.3f, t);  // from the right, 108 degrees
    EXPECT_TRUE(Covered(t, AtAngle(90 + 107, 0.4f)));
    EXPECT_FALSE(Covered(t, AtAngle(90 + 109, 0.4f)));
    EXPECT_FALSE(Covered(t, AtAngle(89, 0.4f)));
    // Full: every point.
    FillShape(FillMethod::Radial360, 3, false, 1.0f, t);
    for (float a = 0; a < 360; a += 30) EXPECT_TRUE(Covered(t, AtAngle(a, 0.45f)));
}
