#include "RenderFixture.h"
#include "engine/render/VisibilityRoom.h"

namespace exposure::test {

namespace {

// Rooms 4 m square and 3 m high on one floor, each with a shell (its own renderer) and one
// piece of furniture (a child renderer):
//
//      z=8 +-----+
//          |  E  |            E opens only into B, by a door near B's east end
//      z=4 +--+--+-----+
//  D |  A  =  B  =  C  |      A–B: a narrow door; B–C: a wide one; A–D: a door behind the camera
//      z=0 +-----+-----+
//        x=0    4    8    12
class RoomCullingTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(renderer().EnableOffscreen(160, 90)) << RenderSystem::fatalMessage();
        for (auto [name, x, z] : {std::tuple{"A", 0.f, 0.f}, {"B", 4.f, 0.f}, {"C", 8.f, 0.f}, {"D", -4.f, 0.f}, {"E", 4.f, 4.f}}) {
            GameObject* shell = MakeBox(name, {x + 2, -0.05f, z + 2}, {4, 0.1f, 4}, Color::white());
            auto* room = shell->AddComponent<VisibilityRoom>();
            room->center = {x + 2, 1.5f, z + 2};
            room->size = {4.2f, 3.2f, 4.2f};
            GameObject* chair = MakeBox((std::string(name) + "Chair").c_str(), {x + 2, 0.5f, z + 2}, {0.5f, 1, 0.5f}, Color::white());
            chair->transform()->SetParent(shell->transform());
            rooms[name] = room;
        }
        Join("A", "B", {4, 1, 2}, {0.3f, 2, 0.6f});
        Join("B", "C", {8, 1, 2}, {0.3f, 2, 3.5f});
        Join("A", "D", {0, 1, 2}, {0.3f, 2, 1.0f});
        Join("B", "E", {7.4f, 1, 4}, {1.0f, 2, 0.3f});
        Touch("A", "B"), Touch("B", "C"), Touch("A", "D"), Touch("B", "E"), Touch("A", "E");
    }
    void Join(const char* a, const char* b, Vector3 center, Vector3 size) {
        rooms[a]->portals.push_back({Ref<GameObject>(rooms[b]->gameObject()), center, size});
        rooms[b]->portals.push_back({Ref<GameObject>(rooms[a]->gameObject()), center, size});
    }
    void Touch(const char* a, const char* b) {
        rooms[a]->neighbours.emplace_back(rooms[b]->gameObject());
        rooms[b]->neighbours.emplace_back(rooms[a]->gameObject());
    }
    // How many renderers the frame drew, and whether `name`'s renderer was among them: drawn
    // once as it is and once with it switched off.
    bool Drawn(const char* name) {
        RenderFrame();
        int with = renderer().stats().visibleRenderers;
        GameObject* go = GameObject::Find(name);
        go->GetComponent<MeshRenderer>()->SetEnabled(false);
        RenderFrame();
        int without = renderer().stats().visibleRenderers;
        go->GetComponent<MeshRenderer>()->SetEnabled(true);
        return with == without + 1;
    }
    void RenderFrame() { ASSERT_TRUE(renderer().RenderFrame()); }
    std::map<std::string, VisibilityRoom*> rooms;
};

}  // namespace

TEST_F(RoomCullingTest, OnlyRoomsSeenThroughDoorsAreDrawn) {
    MakeCamera({2, 1.5f, 2}, {0, 90, 0});  // in A, looking east through the narrow door
    RenderFrame();
    EXPECT_EQ(renderer().stats().visibleRooms, 3) << "A, B and C; not D behind, not E round the corner";
    EXPECT_TRUE(Drawn("BChair"));
    EXPECT_TRUE(Drawn("CChair"));
    EXPECT_FALSE(Drawn("EChair")) << "in view, but its door is not seen through A's";
    // A neighbour's shell is drawn for the walls it shares with the rooms seen; E's is only a
    // floor, whose edges in A's and B's boxes are below the view and beside the door.
    EXPECT_FALSE(Drawn("E"));
    EXPECT_FALSE(Drawn("DChair"));
}

TEST_F(RoomCullingTest, StandingInADoorwaySeesBothSidesAndOutsideEveryRoomNothingIsCulled) {
    GameObject* cam = MakeCamera({7.4f, 1.5f, 3.0f}, {0, 0, 0});  // in B, looking north through E's door
    RenderFrame();
    EXPECT_TRUE(Drawn("EChair"));
    cam->transform()->SetPosition({7.4f, 1.5f, 4.0f});  // in the doorway itself
    EXPECT_TRUE(Drawn("EChair"));
    cam->transform()->SetPosition({6, 1.5f, -6});  // outside, looking at the house
    RenderFrame();
    EXPECT_EQ(renderer().stats().visibleRooms, 0);
    EXPECT_TRUE(Drawn("BChair"));
    EXPECT_TRUE(Drawn("EChair"));
}

TEST_F(RoomCullingTest, FurnitureCarriedOutOfARoomIsNoLongerCulledWithIt) {
    GameObject* cam = MakeCamera({2, 1.5f, 2}, {0, 90, 0});
    GameObject* chair = GameObject::Find("EChair");
    EXPECT_FALSE(Drawn("EChair"));
    chair->transform()->SetParent(cam->transform());  // picked up: the player's rig holds it
    chair->transform()->SetLocalPosition({0, -0.3f, 1.5f});
    EXPECT_TRUE(Drawn("EChair"));
}

TEST_F(RoomCullingTest, WhatARoomHoldsIsDrawnOnlyWithinTheDoorItIsSeenThrough) {
    MakeCamera({2, 1.5f, 2}, {0, 90, 0});  // in A, looking east through the narrow door into B
    // A lit board in B, wider and taller than the door as seen from the camera (the fixture has
    // no walls, so only the door's outline can stop it).
    GameObject* board = MakeBox("Board", {6, 1.5f, 2}, {0.3f, 3, 3}, Color::black(), Color::red());
    board->transform()->SetParent(rooms["B"]->transform());
    RenderFrame();
    const RenderImage img = renderer().ReadPixels();
    ASSERT_EQ(img.width, 160);
    auto red = [&](int x, int y) { return img.At(x, y).r > 0.5f; };
    EXPECT_TRUE(red(80, 45)) << "seen through the door";
    EXPECT_TRUE(red(80 + 12, 45) && red(80 - 12, 45) && red(80, 30)) << "near the door's edges, still within it";
    EXPECT_FALSE(red(80 + 25, 45) || red(80 - 25, 45)) << "beside the door";
    EXPECT_FALSE(red(80, 18)) << "above the door";
}

TEST_F(RoomCullingTest, SomethingInNoRoomIsCulledWithTheOneRoomWhoseBoxHoldsIt) {
    MakeCamera({2, 1.5f, 2}, {0, 90, 0});  // E is not seen from here
    MakeBox("InE", {7, 0.5f, 5}, {0.5f, 1, 0.5f}, Color::white());
    MakeBox("InB", {6, 0.5f, 2.5f}, {0.5f, 1, 0.5f}, Color::white());
    MakeBox("InTheDoorway", {4, 0.5f, 2}, {0.15f, 1, 0.5f}, Color::white());  // in A's and B's boxes
    MakeBox("AcrossTwoRooms", {6, 0.5f, 4}, {0.5f, 1, 1.5f}, Color::white());  // from B into E
    EXPECT_FALSE(Drawn("InE"));
    EXPECT_TRUE(Drawn("InB"));
    EXPECT_TRUE(Drawn("InTheDoorway"));
    EXPECT_TRUE(Drawn("AcrossTwoRooms"));
}

TEST_F(RoomCullingTest, AShellShowsOnlyThePiecesInTheBoxesOfRoomsSeen) {
    MakeCamera({2, 1.5f, 2}, {0, 90, 0});  // in A, looking east through the narrow door into B
    // B's shell: its floor, a piece of wall in A's box (the wall A sees) beside the door and
    // one in E's box, which is not seen.
    GameObject* shell = rooms["B"]->gameObject();
    shell->transform()->SetPosition({0, 0, 0});
    shell->transform()->SetLocalScale({1, 1, 1});
    auto piece = [](Vector3 c, Vector3 size) {
        return CombineInstance{Mesh::Primitive(PrimitiveType::Cube), 0, Matrix4x4::TRS(c, Quaternion::identity(), size)};
    };
    auto mesh = std::make_shared<Mesh>();
    mesh->CombineMeshes({piece({6, -0.05f, 2}, {4, 0.1f, 4}), piece({4, 0.75f, 0.6f}, {0.1f, 1.5f, 0.6f}),
                         piece({6, 0.75f, 4}, {1, 1.5f, 0.1f})});
    shell->GetComponent<MeshFilter>()->sharedMesh = mesh;
    Material* m = shell->GetComponent<MeshRenderer>()->material();
    m->color = Color::black();
    m->emissionColor = Color::red();
    RenderFrame();
    const RenderImage img = renderer().ReadPixels();
    ASSERT_EQ(img.width, 160);
    EXPECT_GT(img.At(134, 70).r, 0.5f) << "the wall in A's box";
    EXPECT_LT(img.At(40, 58).r, 0.1f) << "the wall in E's box, beside the door";
    // From inside B the whole of its own shell may show.
    Camera::main()->transform()->SetPosition({6, 1.5f, 3.2f});
    Camera::main()->transform()->SetEulerAngles({0, 0, 0});
    RenderFrame();
    EXPECT_GT(renderer().ReadPixels().At(80, 62).r, 0.5f);
}

}  // namespace exposure::test
