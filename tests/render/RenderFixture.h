/*
 * Gives each test a reset clock, a 1280x720 screen, reset render settings and a new World, and
 * destroys that world afterwards. The helpers and renderer() need the world SetUp builds, so an
 * overriding SetUp calls this one first. A test that reads pixels calls EnableOffscreen before it
 * steps the world or renders. QualitySettings is not reset here, so a test that changes it has to
 * put it back.
 */
#pragma once
// A headless world for renderer tests. Worlds here are built directly so the tests do not
// depend on more of the fixture than they need.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/scene/World.h"

namespace exposure::test {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Screen::width = 1280;
        Screen::height = 720;
        RenderSettings::Reset();
        world = std::make_unique<World>(WorldOptions{});
    }
    void TearDown() override { world.reset(); }

    RenderSystem& renderer() { return world->GetSubsystem<RenderSystem>(); }

    GameObject* MakeCamera(Vector3 pos, Vector3 euler = {}, const char* tag = "MainCamera") {
        GameObject* go = GameObject::Create("Camera");
        go->SetTag(tag);
        go->transform()->SetPosition(pos);
        go->transform()->SetEulerAngles(euler);
        go->AddComponent<Camera>();
        return go;
    }

    GameObject* MakeBox(const char* name, Vector3 pos, Vector3 scale, Color color, Color emission = Color::black()) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->transform()->SetLocalScale(scale);
        go->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
        // Each box gets a material of its own, so recolouring one leaves the others alone.
        auto mat = std::make_shared<Material>();
        mat->color = color;
        mat->emissionColor = emission;
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
        return go;
    }

    // Lives from before SetUp until after TearDown, so it is there while the world is built and
    // destroyed.
    LogCapture log;
    std::unique_ptr<World> world;
};

}  // namespace exposure::test
