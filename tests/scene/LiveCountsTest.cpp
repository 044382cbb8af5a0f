// Live counts across scene changes: loading a scene, leaving it and loading it again must come
// back to the same numbers, and what the scene made must be gone once it is left.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/LiveCounts.h"
#include "engine/core/RunReport.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Overlay.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// A bit of everything that is counted: meshes with a textured material, a sound, a canvas with
// a picture and a text, and a camera that sees the meshes.
constexpr const char* kScene = R"({"objects": [
  {"name": "Crate", "components": [
     {"type": "MeshFilter", "mesh": "Primitives/Cube"},
     {"type": "MeshRenderer", "materials": ["Materials/Carpet"]},
     {"type": "AudioSource", "clip": "Audio/Heartbeat", "loop": true}],
   "children": [{"name": "Lid", "position": [0, 1, 0], "components": [
     {"type": "MeshFilter", "mesh": "Primitives/Sphere"}, {"type": "MeshRenderer"}]}]},
  {"name": "Camera", "position": [0, 0.5, -5], "components": [{"type": "Camera"}, {"type": "AudioListener"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
     {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": "UI/BreathIcon"}]},
     {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "Counted"}]}]}
]})";

struct Trip {
    LiveCounts loaded, left;
};

// Loads the scene, runs it, leaves it for an empty one and runs that.
Trip LoadAndLeave(TestWorld& tw, int framesAfter = 2) {
    Trip t;
    tw.LoadSceneText(kScene, "Counted");
    tw.Step(10);
    t.loaded = LiveCounts::Now();
    tw.world().ResetActiveScene("Empty");
    tw.Step(framesAfter);
    t.left = LiveCounts::Now();
    return t;
}

TEST(LiveCounts, ASceneLoadedLeftAndLoadedAgainComesBackToTheSameCounts) {
    TestWorld tw;
    tw.world().GetSubsystem<AudioSystem>();  // its pool of one-shot voices lives as long as the world
    tw.Step(2);
    const LiveCounts before = LiveCounts::Now();
    const Trip first = LoadAndLeave(tw), second = LoadAndLeave(tw);

    EXPECT_EQ(first.loaded.Difference(second.loaded), "") << second.loaded.ToLine();
    EXPECT_EQ(first.left.Difference(second.left), "") << second.left.ToLine();
    // Every count saw the scene: six objects with their parts, one playing source.
    EXPECT_EQ(first.loaded.gameObjects - before.gameObjects, 6);
    EXPECT_GE(first.loaded.components - before.components, 6 + 10);
    EXPECT_EQ(first.loaded.audioSources - before.audioSources, 1);
    EXPECT_EQ(first.loaded.audioVoices - before.audioVoices, 1);
    EXPECT_EQ(first.loaded.uiElements - before.uiElements, 3);
    EXPECT_GE(first.loaded.images, 1);
    EXPECT_GE(first.loaded.materials, 1);
    EXPECT_GE(first.loaded.meshes, 2);
    // Leaving frees what the scene owned; the asset cache may keep the images, meshes,
    // materials and clip buffers for the next visit.
    for (LiveKind k : {LiveKind::GameObject, LiveKind::Component, LiveKind::AudioSource, LiveKind::AudioVoice,
                       LiveKind::UIElement})
        EXPECT_EQ(first.left[k], before[k]) << LiveCounts::Key(k);
}

TEST(LiveCounts, TheRendererFreesItsCopiesOfWhatNoSceneDrawsAnyMore) {
    const LiveCounts before = LiveCounts::Now();
    {
        TestWorld tw;
        RenderSystem& rs = tw.world().GetSubsystem<RenderSystem>();
        ASSERT_TRUE(rs.EnableOffscreen(320, 180)) << RenderSystem::fatalMessage();
        tw.Step(2);
        const LiveCounts empty = LiveCounts::Now();
        // Long enough after leaving for the renderer to let go of the meshes and textures.
        const Trip trip = LoadAndLeave(tw, 400);
        EXPECT_GE(trip.loaded.gpuMeshes - empty.gpuMeshes, 2);
        EXPECT_GE(trip.loaded.gpuTextures - empty.gpuTextures, 2);  // the carpet and the canvas's images
        EXPECT_EQ(trip.left.gpuMeshes, empty.gpuMeshes);
        EXPECT_EQ(trip.left.gpuTextures, empty.gpuTextures);
    }
    // And the renderer's end frees the rest.
    EXPECT_EQ(LiveCounts::Get(LiveKind::GpuMesh), before.gpuMeshes);
    EXPECT_EQ(LiveCounts::Get(LiveKind::GpuTexture), before.gpuTextures);
}

TEST(LiveCounts, CopiesCountAsLiveObjectsOfTheirOwn) {
    const LiveCounts before = LiveCounts::Now();
    {
        Mesh mesh;
        Mesh copy = mesh;
        Material material;
        auto shared = std::make_shared<Material>(material);
        OverlayTexture picture;
        OverlayTexture moved = std::move(picture);
        copy = mesh;  // assigning adds nothing
        const LiveCounts now = LiveCounts::Now();
        EXPECT_EQ(before.Difference(now), "images +2 meshes +2 materials +2");
    }
    EXPECT_EQ(before.Difference(LiveCounts::Now()), "");
}

TEST(LiveCounts, TheLineNamesEveryCountInOrder) {
    LiveCounts c;
    c.gameObjects = 12;
    c.uiElements = -1;
    EXPECT_EQ(c.ToLine(),
              "gameObjects=12 components=0 images=0 gpuTextures=0 meshes=0 gpuMeshes=0 materials=0 audioSources=0 "
              "audioVoices=0 audioBuffers=0 uiElements=-1");
    EXPECT_EQ(c.ToReport().ToJson(),
              R"({"gameObjects": 12, "components": 0, "images": 0, "gpuTextures": 0, "meshes": 0, "gpuMeshes": 0, )"
              R"("materials": 0, "audioSources": 0, "audioVoices": 0, "audioBuffers": 0, "uiElements": -1})");
}

TEST(LiveCounts, ARunThatAsksForAReportGetsTheCountsAtItsEnd) {
    for (bool requested : {false, true}) {
        RunReport::Clear();
        RunReport::SetRequested(requested);
        {
            TestWorld tw;
            tw.LoadSceneText(kScene, "Counted");
            tw.Step(2);
            const ReportValue report = RunReport::Build("Counted", 2);
            const ReportValue* resources = report.Find("resources");
            ASSERT_EQ(resources != nullptr, requested);
            if (resources) {
                EXPECT_EQ(resources->ToJson(), LiveCounts::Now().ToReport().ToJson());
            }
        }
        RunReport::SetRequested(false);
        RunReport::Clear();
    }
}

}  // namespace
