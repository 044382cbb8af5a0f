#include <cmath>

#include "RenderFixture.h"

namespace exposure::test {

using CameraTest = RenderTest;

TEST_F(CameraTest, FrustumPlanesContainWhatTheCameraSees) {
    Camera* cam = MakeCamera({0, 0, 0})->GetComponent<Camera>();
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 20.0f;
    auto planes = cam->CalculateFrustumPlanes();
    for (const Plane& p : planes) EXPECT_NEAR(p.normal.magnitude(), 1.0f, 1e-5f);
    auto inside = [&](Vector3 p) {
        for (const Plane& pl : planes)
            if (Vector3::Dot(pl.normal, p) + pl.distance < 0) return false;
        return true;
    };
    struct Case {
        Vector3 point;
        bool expected;
    } cases[] = {
        {{0, 0, 0.5f}, true},     // exactly on the near plane
        {{0, 0, 20.0f}, true},    // exactly on the far plane
        {{0, 0, 0.49f}, false},   // just in front of the near plane
        {{0, 0, 20.01f}, false},  // beyond the far plane
        {{0, 0, -1}, false},      // behind the camera
        {{0, 0, 5}, true},
        {{-8, 0, 5}, false},  // far to the left
        {{0, 4, 5}, false},   // above the 60 degree vertical view (tan 30 * 5 = 2.9)
        {{0, 2.8f, 5}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(inside(c.point), c.expected) << c.point.x << "," << c.point.y << "," << c.point.z;

    // The same planes follow the camera when it turns: looking right (+X), +X is ahead.
    cam->transform()->SetEulerAngles({0, 90, 0});
    planes = cam->CalculateFrustumPlanes();
    EXPECT_TRUE(inside({5, 0, 0}));
    EXPECT_FALSE(inside({0, 0, 5}));
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, Bounds({5, 0, 0}, {1, 1, 1})));
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(planes, Bounds({-5, 0, 0}, {1, 1, 1})));
}

TEST_F(CameraTest, WorldToScreenOfKnownPoints) {
    Screen::width = 800;
    Screen::height = 600;
    Camera* cam = MakeCamera({1, 2, 3})->GetComponent<Camera>();
    cam->fieldOfView = 90.0f;  // tan(45) = 1: the view spans +-1 * distance vertically
    float aspect = 800.0f / 600.0f;

    Vector3 centre = cam->WorldToScreenPoint({1, 2, 13});
    EXPECT_NEAR(centre.x, 400, 1e-3f);
    EXPECT_NEAR(centre.y, 300, 1e-3f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);

    Vector3 topRight = cam->WorldToScreenPoint({1 + 10 * aspect, 2 + 10, 13});
    EXPECT_NEAR(topRight.x, 800, 1e-2f);
    EXPECT_NEAR(topRight.y, 600, 1e-2f);  // screen y grows upwards from the bottom

    Vector3 halfLeft = cam->WorldToScreenPoint({1 - 5 * aspect, 2, 13});
    EXPECT_NEAR(halfLeft.x, 200, 1e-2f);

    // Behind the camera: negative depth.
    EXPECT_LT(cam->WorldToScreenPoint({1, 2, 0}).z, 0);

    // The ray through a screen point passes through the world point that maps there.
    Ray r = cam->ScreenPointToRay({topRight.x, topRight.y, 0});
    Vector3 toPoint = (Vector3(1 + 10 * aspect, 12, 13) - r.origin).normalized();
    EXPECT_NEAR(Vector3::Dot(r.direction, toPoint), 1.0f, 1e-5f);
    Vector3 back = cam->ScreenToWorldPoint({200, 300, 10});
    EXPECT_NEAR(back.x, 1 - 5 * aspect, 1e-3f);
    EXPECT_NEAR(back.z, 13, 1e-3f);
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneTaggedMainCamera) {
    MakeCamera({0, 0, 0}, {}, "Untagged");
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* main = MakeCamera({0, 0, 0});
    EXPECT_EQ(Camera::main(), main->GetComponent<Camera>());
    main->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, HighestPriorityVirtualCameraDrivesTheMainCamera) {
    GameObject* camGo = MakeCamera({0, 0, 0});
    Camera* cam = camGo->GetComponent<Camera>();
    auto makeVcam = [&](const char* name, Vector3 pos, int priority, float fov, float dutch) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* v = go->AddComponent<VirtualCamera>();
        v->priority = priority;
        v->fieldOfView = fov;
        v->dutch = dutch;
        return v;
    };
    VirtualCamera* player = makeVcam("Player", {0, 1.6f, 0}, 10, 50, 0);
    VirtualCamera* death = makeVcam("Death", {5, 1, 5}, 5, 35, 20);
    world->Step();
    EXPECT_TRUE(player->IsLive());
    EXPECT_EQ(cam->transform()->position(), Vector3(0, 1.6f, 0));
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50);

    // Raising the other camera's priority switches the view in the same frame.
    death->priority = 11;
    world->Step();
    EXPECT_TRUE(death->IsLive());
    EXPECT_EQ(cam->transform()->position(), Vector3(5, 1, 5));
    EXPECT_FLOAT_EQ(cam->fieldOfView, 35);
    // The roll turns the camera about its view direction.
    EXPECT_NEAR(Vector3::Angle(cam->transform()->up(), Vector3::up()), 20.0f, 0.01f);

    // Equal priorities: the one enabled most recently wins.
    death->priority = 10;
    player->SetEnabled(false);
    player->SetEnabled(true);
    world->Step();
    EXPECT_TRUE(player->IsLive());
    death->gameObject()->SetActive(false);
    death->gameObject()->SetActive(true);
    world->Step();
    EXPECT_TRUE(death->IsLive());

    // A disabled virtual camera never drives.
    death->SetEnabled(false);
    world->Step();
    EXPECT_TRUE(player->IsLive());
    EXPECT_EQ(cam->transform()->position(), Vector3(0, 1.6f, 0));
}

}  // namespace exposure::test
