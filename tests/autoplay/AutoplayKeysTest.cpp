// The bot's count of the safe's counting objects: only members it has seen standing, from where
// it looked, with nothing between.
#include <gtest/gtest.h>

#include "autoplay/KeysAndSafe.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "tests/support/TestWorld.h"

using namespace exposure;
using autoplay::SafeTally;

namespace {

constexpr Vector3 kEye{0, 1.6f, 0};

struct CountingRoom {
    TestWorld tw;
    ActiveRandomObjects* groups = nullptr;
    Camera* cam = nullptr;

    CountingRoom() {
        GameObject* eye = tw.Create("Camera");
        eye->SetTag("MainCamera");
        eye->transform()->SetPosition(kEye);
        cam = eye->AddComponent<Camera>();
        cam->nearClipPlane = 0.1f;
        groups = tw.Add<ActiveRandomObjects>("Counting");
        groups->activeObjects.resize(2);
        // The groups draw their members on their first frame; the fixture sets them itself after.
        tw.Step();
    }

    GameObject* Member(int group, Vector3 at, bool shown) {
        GameObject* m = tw.Create("Member");
        m->transform()->SetPosition(at);
        m->SetActive(shown);
        groups->activeObjects[static_cast<size_t>(group)].Objects.emplace_back(m);
        return m;
    }

    GameObject* Wall(Vector3 at, Vector3 size, int layer) {
        GameObject* w = tw.Create("Wall");
        w->SetLayer(layer);
        w->transform()->SetPosition(at);
        w->AddComponent<BoxCollider>()->SetSize(size);
        return w;
    }

    void Look(SafeTally& tally) {
        tw.Step();
        Physics::SyncTransforms();
        tally.Look(kEye);
    }
};

}  // namespace

TEST(SafeTally, CountsOnlyShownMembersInViewWithAClearLine) {
    CountingRoom r;
    const int walls = DataSet::Instance().Layers.Default;
    r.Member(0, {0, 0, 5}, true);    // in view
    r.Member(0, {1, 0, 6}, false);   // in view, its place empty
    r.Member(0, {0, 0, -5}, true);   // behind the eye
    r.Member(1, {-1, 0, 9}, true);   // behind a wall
    r.Member(1, {0.5f, 0, 4}, true);
    r.Member(1, {0, 0, SafeTally::kSightRange + 3}, true);  // too far to make out
    GameObject* wall = r.Wall({-1, 1, 8}, {1.5f, 3, 0.2f}, walls);
    SafeTally tally(*r.groups);
    r.Look(tally);
    EXPECT_EQ(tally.Count(0), 1);
    EXPECT_EQ(tally.Count(1), 1);
    EXPECT_FALSE(tally.Complete());
    // A place seen empty stays looked at and uncounted.
    EXPECT_TRUE(tally.places()[1].looked);
    EXPECT_FALSE(tally.places()[1].shown);

    // Turned round, then the wall gone: what was not seen is counted once it is.
    r.cam->transform()->SetEulerAngles({0, 180, 0});
    r.Look(tally);
    EXPECT_EQ(tally.Count(0), 2);
    r.cam->transform()->SetEulerAngles({0, 0, 0});
    wall->SetActive(false);
    r.Look(tally);
    EXPECT_EQ(tally.Count(1), 2);
    // Looking again counts nobody twice.
    r.Look(tally);
    EXPECT_EQ(tally.Count(0), 2);
    EXPECT_EQ(tally.Count(1), 2);
}

TEST(SafeTally, AClosedDoorOrFurnitureHidesWhatIsBehindItAndASmallThingDoesNot) {
    CountingRoom r;
    const int objects = DataSet::Instance().Layers.Object;
    r.Member(0, {0, 0, 6}, true);   // behind a closed door
    r.Member(1, {2, 0, 6}, true);   // behind a thing the size of a music box
    r.Member(1, {-2, 0, 6}, true);  // behind a crate
    GameObject* leaf = r.Wall({0, 1, 4}, {0.9f, 2.2f, 0.05f}, objects);
    leaf->AddComponent<Door>();
    r.Wall({1, 0.84f, 3}, {0.2f, 0.2f, 0.2f}, objects);
    r.Wall({-1, 0.6f, 3}, {0.8f, 0.8f, 0.8f}, objects);
    SafeTally tally(*r.groups);
    r.Look(tally);
    EXPECT_EQ(tally.Count(0), 0);
    EXPECT_EQ(tally.Count(1), 1);
    EXPECT_TRUE(tally.places()[1].looked);
    EXPECT_FALSE(tally.places()[2].looked);
}
