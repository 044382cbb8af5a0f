// Offscreen pictures. These need an OpenGL context; where none can be made they fail
// (they never skip), because a renderer that cannot draw must not pass as working.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include "RenderFixture.h"
#include "engine/core/Options.h"
#include "engine/render/ParticleSystem.h"

namespace exposure::test {

namespace {
float Luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

float MeanLuma(const RenderImage& img, int x0, int y0, int x1, int y1) {
    float s = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) s += Luma(img.At(x, y));
    return n ? s / static_cast<float>(n) : 0.0f;
}

int CountPixels(const RenderImage& img, bool (*pred)(Color)) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += pred(img.At(x, y)) ? 1 : 0;
    return n;
}
}  // namespace

class DemoScreenshot : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(renderer().EnableOffscreen(320, 180)) << "no offscreen OpenGL context: " << RenderSystem::fatalMessage();
        world->LoadSceneNow("RenderDemo");
    }
    RenderImage Shoot(int frames = 3) {
        for (int i = 0; i < frames; ++i) world->Step();
        return renderer().ReadPixels();
    }
};

TEST_F(DemoScreenshot, FlashlightLightsTheRoomAndTheOrbGlows) {
    RenderImage img = Shoot();
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 180);
    if (const char* out = std::getenv("EXPOSURE_TEST_SCREENSHOT")) renderer().SaveScreenshot(out);
    // The spot-lit middle of the view against the unlit upper corners of the walls.
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    Light* flashlight = GameObject::Find("PlayerCamera/Flashlight")->GetComponent<Light>();
    Vector3 aim = cam->WorldToScreenPoint(flashlight->transform()->position() + flashlight->transform()->forward() * 4.0f);
    int ax = static_cast<int>(aim.x), ay = img.height - static_cast<int>(aim.y);
    float lit = MeanLuma(img, ax - 12, ay - 12, ax + 12, ay + 12);
    float corner = std::max(MeanLuma(img, 0, 0, 30, 20), MeanLuma(img, 290, 0, 320, 20));
    EXPECT_GT(lit, 0.08f);
    EXPECT_GT(lit, corner * 4.0f) << "lit " << lit << " corner " << corner;
    // Dark overall: a horror room, not a lit test scene.
    EXPECT_LT(MeanLuma(img, 0, 0, img.width, img.height), 0.25f);
    // The orb's cyan glow is on screen.
    int cyan = CountPixels(img, [](Color c) { return c.b > 0.45f && c.g > 0.4f && c.r < c.b * 0.7f; });
    EXPECT_GT(cyan, 30);
    const RenderStats& s = renderer().stats();
    EXPECT_TRUE(s.shadowMap);
    EXPECT_GE(s.lights, 3);
    EXPECT_GT(s.particles, 0);
}

TEST_F(DemoScreenshot, ObjectsOutsideTheCullingMaskAreNotDrawn) {
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    int water = LayerMask::NameToLayer("Water");
    ASSERT_GE(water, 0);
    // A glaring red panel right in front of the camera, on a layer the camera leaves out.
    GameObject* panel = MakeBox("Panel", cam->transform()->position() + cam->transform()->forward() * 1.0f,
                                {0.6f, 0.6f, 0.05f}, Color(1, 0, 0), Color(1, 0, 0));
    panel->transform()->SetRotation(cam->transform()->rotation());
    panel->SetLayer(water);
    auto red = [](Color c) { return c.r > 0.6f && c.g < 0.2f && c.b < 0.2f; };
    EXPECT_FALSE(cam->cullingMask.Contains(water));
    EXPECT_LT(CountPixels(Shoot(), red), 5);
    // Control: with the layer in the mask the panel covers much of the view.
    cam->cullingMask = LayerMask(cam->cullingMask.value | (1 << water));
    EXPECT_GT(CountPixels(Shoot(1), red), 2000);
}

TEST_F(RenderTest, OverlayIsDrawnOverTheSceneAndEmptied) {
    ASSERT_TRUE(renderer().EnableOffscreen(64, 32)) << RenderSystem::fatalMessage();
    MakeCamera({0, 0, -5})->GetComponent<Camera>()->backgroundColor = Color(0, 0, 1);
    OverlayDrawList& ov = world->overlay();
    auto quad = [&](float x, float y, float w, float h, Color c) {
        uint32_t base = static_cast<uint32_t>(ov.vertices.size());
        ov.vertices.push_back({x, y, 0, 0, c});
        ov.vertices.push_back({x + w, y, 1, 0, c});
        ov.vertices.push_back({x + w, y + h, 1, 1, c});
        ov.vertices.push_back({x, y + h, 0, 1, c});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) ov.indices.push_back(base + i);
    };
    // Batch 1: a plain green rectangle over the left half, clipped to its top half.
    quad(0, 0, 32, 32, Color(0, 1, 0));
    OverlayBatch plain;
    plain.indexCount = 6;
    plain.clip = true;
    plain.clipX = 0, plain.clipY = 0, plain.clipW = 32, plain.clipH = 16;
    ov.batches.push_back(plain);
    // Batch 2: a 2x1 texture (red | white) tinted half-transparent over the right half.
    auto tex = std::make_shared<OverlayTexture>();
    tex->width = 2;
    tex->height = 1;
    tex->rgba = {255, 0, 0, 255, 255, 255, 255, 255};
    tex->linearFilter = false;
    tex->version = 1;
    quad(32, 0, 32, 32, Color(1, 1, 1, 0.5f));
    OverlayBatch textured;
    textured.texture = tex;
    textured.firstIndex = 6;
    textured.indexCount = 6;
    ov.batches.push_back(textured);
    world->Step();
    RenderImage img = renderer().ReadPixels();
    EXPECT_EQ(img.At(10, 5), Color(0, 1, 0, 1));        // inside the clip
    EXPECT_EQ(img.At(10, 25), Color(0, 0, 1, 1));       // clipped away: the camera's blue
    Color left = img.At(40, 10), right = img.At(56, 10);  // texel 0 red, texel 1 white, half over blue
    EXPECT_NEAR(left.r, 0.5f, 0.02f);
    EXPECT_NEAR(left.b, 0.5f, 0.02f);
    EXPECT_NEAR(right.g, 0.5f, 0.02f);
    EXPECT_NEAR(right.b, 1.0f, 0.02f);
    EXPECT_TRUE(ov.empty());  // emptied after drawing

    // A new version of the texture is uploaded again.
    tex->rgba = {0, 255, 0, 255, 0, 255, 0, 255};
    tex->version = 2;
    quad(0, 0, 64, 32, Color(1, 1, 1, 1));
    ov.batches.push_back({tex, 0, 6, false, 0, 0, 0, 0});
    world->Step();
    EXPECT_EQ(renderer().ReadPixels().At(5, 5), Color(0, 1, 0, 1));
}

TEST_F(RenderTest, ScreenshotIsTheFrameDrawnAndNeedsOne) {
    ASSERT_TRUE(renderer().EnableOffscreen(48, 24)) << RenderSystem::fatalMessage();
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("exposure-shot-" + std::to_string(getpid()) + ".png")).string();
    std::string error;
    EXPECT_FALSE(renderer().SaveScreenshot(file, error));
    EXPECT_EQ(error, "no frame was drawn");
    EXPECT_FALSE(std::filesystem::exists(file));

    MakeCamera({0, 0, -5})->GetComponent<Camera>()->backgroundColor = Color(0.2f, 0.4f, 0.6f);
    MakeBox("Box", {0, 0, 0}, Vector3::one(), Color(1, 0, 0), Color(1, 0, 0));
    world->Step();
    ASSERT_TRUE(renderer().SaveScreenshot(file, error)) << error;
    RenderImage drawn = renderer().ReadPixels();
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(png);
    EXPECT_EQ(w, drawn.width);
    EXPECT_EQ(h, drawn.height);
    EXPECT_TRUE(std::equal(drawn.rgba.begin(), drawn.rgba.end(), png));
    stbi_image_free(png);
    EXPECT_NE(drawn.At(2, 2), drawn.At(24, 12));  // background and box: a real picture

    // Only a regular file (or a new name) takes a picture, and it is replaced whole. A device
    // would pass a lost picture as written and a FIFO would hold the run until someone reads.
    std::filesystem::path fifo = file + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& target : {std::string("/dev/null"), std::string("/dev/full"), fifo.string()}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(renderer().SaveScreenshot(target, error));
        EXPECT_EQ(error, "not a regular file");
        EXPECT_NE(Options::Known().at("screenshot").Validate(target).find("which is not a regular file"),
                  std::string::npos);
    }
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    std::filesystem::remove(fifo);
    {
        std::ofstream old(file);
        old << std::string(100000, 'x');  // longer than the picture: none of it may remain
    }
    ASSERT_TRUE(renderer().SaveScreenshot(file, error)) << error;
    EXPECT_LT(std::filesystem::file_size(file), 100000u);
    png = stbi_load(file.c_str(), &w, &h, &n, 4);
    EXPECT_TRUE(png);
    stbi_image_free(png);
    std::filesystem::remove(file);
}

TEST_F(RenderTest, TargetThatCannotBeMadeLeavesNoPictureAndFailsTheRun) {
    ASSERT_TRUE(renderer().EnableOffscreen(32, 16)) << RenderSystem::fatalMessage();
    MakeCamera({0, 0, -5})->GetComponent<Camera>()->backgroundColor = Color(1, 1, 1);
    world->Step();
    ASSERT_EQ(renderer().ReadPixels().width, 32);
    // Past every OpenGL's largest renderbuffer: the storage is refused, nothing is allocated.
    renderer().EnableOffscreen(100000, 100000);
    world->Step();
    EXPECT_TRUE(RenderSystem::fatalError());
    EXPECT_NE(RenderSystem::fatalMessage().find("100000x100000 render target cannot be created"), std::string::npos);
    EXPECT_TRUE(world->quitRequested());
    EXPECT_EQ(renderer().ReadPixels().width, 0);  // the white frame before is not passed off as this one
    std::string error;
    EXPECT_FALSE(renderer().SaveScreenshot("/dev/null", error));
    RenderSystem::ClearFatalError();
}

// Each draw gets a shader built for what it needs; this row of boxes needs most of them, under
// every fog mode, with more lights in view than reach any one box.
TEST_F(RenderTest, EveryShaderFeatureDrawsAndLightsReachOnlyWhatTheyTouch) {
    ASSERT_TRUE(renderer().EnableOffscreen(320, 180)) << RenderSystem::fatalMessage();
    const int savedLights = QualitySettings::pixelLightCount, savedShadows = QualitySettings::shadowResolution;
    QualitySettings::pixelLightCount = 16;
    QualitySettings::shadowResolution = 512;
    RenderSettings::ambientLight = Color::black();
    Camera* cam = MakeCamera({0, 0, -6})->GetComponent<Camera>();
    cam->backgroundColor = Color::black();

    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>()->type = LightType::Directional;  // shines along +z, at the boxes
    sun->GetComponent<Light>()->intensity = 0.4f;
    GameObject* torch = GameObject::Create("Torch");
    torch->transform()->SetPosition({0, 0, -6});
    Light* spot = torch->AddComponent<Light>();
    spot->type = LightType::Spot;
    spot->spotAngle = 100;
    spot->range = 20;
    spot->shadows = LightShadows::Hard;
    // Lights in view behind the row that reach none of the boxes.
    for (int i = 0; i < 10; ++i) {
        GameObject* g = GameObject::Create("Far");
        g->transform()->SetPosition({static_cast<float>(i) - 4.5f, 2, 12});
        Light* l = g->AddComponent<Light>();
        l->type = LightType::Point;
        l->color = Color(0, 1, 0);
        l->range = 2;
    }

    const float xs[6] = {-4.5f, -2.7f, -0.9f, 0.9f, 2.7f, 4.5f};
    MakeBox("Plain", {xs[0], 0, 0}, Vector3::one(), Color(0.8f, 0.8f, 0.8f));
    GameObject* matte = MakeBox("Matte", {xs[1], 0, 0}, Vector3::one(), Color(0.8f, 0.8f, 0.8f));
    matte->GetComponent<MeshRenderer>()->sharedMaterial()->smoothness = 0;
    GameObject* textured = MakeBox("Textured", {xs[2], 0, 0}, Vector3::one(), Color::white());
    std::vector<uint8_t> green = {30, 220, 30, 255, 30, 220, 30, 255, 30, 220, 30, 255, 30, 220, 30, 255};
    textured->GetComponent<MeshRenderer>()->sharedMaterial()->mainTexture = std::make_shared<Texture2D>(2, 2, green);
    GameObject* tinted = MakeBox("Tinted", {xs[3], 0, 0}, Vector3::one(), Color::white());
    auto blueMesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
    blueMesh->SetColors(std::vector<Color>(blueMesh->vertices().size(), Color(0.1f, 0.2f, 1)));
    tinted->GetComponent<MeshFilter>()->sharedMesh = blueMesh;
    GameObject* glowing = MakeBox("Glowing", {xs[4], 0, 0}, Vector3::one(), Color(1, 0.5f, 0));
    glowing->GetComponent<MeshRenderer>()->sharedMaterial()->unlit = true;
    GameObject* twoSided = MakeBox("TwoSided", {xs[5], 0, 0}, Vector3::one(), Color(0.8f, 0.8f, 0.8f));
    twoSided->GetComponent<MeshRenderer>()->sharedMaterial()->doubleSided = true;
    // A red point light just in front of the plain box only.
    GameObject* red = GameObject::Create("Red");
    red->transform()->SetPosition({xs[0], 0, -1.1f});
    Light* rl = red->AddComponent<Light>();
    rl->type = LightType::Point;
    rl->color = Color(1, 0, 0);
    rl->intensity = 3;
    rl->range = 1.2f;

    auto pixel = [&](const RenderImage& img, float x) {
        Vector3 p = cam->WorldToScreenPoint({x, 0.2f, -0.5f});
        return img.At(static_cast<int>(p.x), img.height - 1 - static_cast<int>(p.y));
    };
    struct Case {
        bool fog;
        FogMode mode;
    };
    const Case cases[] = {{false, FogMode::Linear}, {true, FogMode::Linear}, {true, FogMode::Exponential},
                          {true, FogMode::ExponentialSquared}};
    float clearMatte = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fog ? static_cast<int>(c.mode) + 1 : 0);
        RenderSettings::fog = c.fog;
        RenderSettings::fogMode = c.mode;
        RenderSettings::fogColor = Color::black();
        RenderSettings::fogDensity = 0.12f;
        RenderSettings::fogStartDistance = 0;
        RenderSettings::fogEndDistance = 12;
        world->Step();
        RenderImage img = renderer().ReadPixels();
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
        EXPECT_GE(renderer().stats().lights, 13);
        for (float x : xs) EXPECT_GT(Luma(pixel(img, x)), 0.04f) << "box at x " << x << " not drawn";
        Color p0 = pixel(img, xs[0]), p1 = pixel(img, xs[1]), tex = pixel(img, xs[2]), tint = pixel(img, xs[3]);
        EXPECT_GT(p0.r, p0.g * 1.15f) << "the red light misses the box it touches";
        EXPECT_NEAR(p1.r, p1.g, 0.02f) << "a light reaches a box it does not touch";
        EXPECT_GT(tex.g, tex.r + 0.1f);
        EXPECT_GT(tint.b, tint.r + 0.1f);
        if (!c.fog) {
            clearMatte = Luma(p1);
            EXPECT_NEAR(pixel(img, xs[4]).r, 1.0f, 0.02f);  // unlit: the material's own colour
            EXPECT_NEAR(pixel(img, xs[4]).g, 0.5f, 0.03f);
        } else {
            EXPECT_LT(Luma(p1), clearMatte - 0.01f) << "fog does not darken the box";
        }
    }
    // With every light off a lit box shows its colour times the ambient light alone.
    for (const char* name : {"Sun", "Torch", "Red"}) GameObject::Find(name)->GetComponent<Light>()->intensity = 0;
    RenderSettings::fog = false;
    RenderSettings::ambientLight = Color(0.5f, 0.5f, 0.5f);
    world->Step();
    RenderImage dark = renderer().ReadPixels();
    const float expected = std::pow(std::pow(0.8f, 2.2f) * std::pow(0.5f, 2.2f), 1.0f / 2.2f);  // 0.4
    EXPECT_NEAR(pixel(dark, xs[1]).g, expected, 0.02f);
    EXPECT_NEAR(pixel(dark, xs[4]).r, 1.0f, 0.02f);  // the unlit box is unchanged
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
    QualitySettings::pixelLightCount = savedLights;
    QualitySettings::shadowResolution = savedShadows;
}

}  // namespace exposure::test
