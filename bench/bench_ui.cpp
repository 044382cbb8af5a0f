// A HUD of 200 widgets, 2,000 glyphs of which change every frame: layout, text and drawing.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

using namespace exposure;

// Builds a canvas of 100 panels, each with an image and a label, and steps the world once so that
// they start. Each iteration then rewrites every label and has UISystem fill a draw list. The
// world is not stepped or rendered in the loop, so the time covers formatting the strings and
// producing the vertices, not drawing them on the GPU.
static void BM_UIFrame(benchmark::State& state) {
    Log::SetConsole(false);
    World world;
    GameObject* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<Canvas>();
    canvasGo->AddComponent<RectTransform>();
    std::vector<Text*> texts;
    // 100 panels with an image and a text of 20 characters each: 200 widgets, 2,000 glyphs.
    for (int i = 0; i < 100; ++i) {
        GameObject* panel = GameObject::Create(fmt::format("Panel{}", i));
        panel->transform()->SetParent(canvasGo->transform(), false);
        auto* rt = panel->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        // Five columns, with rows going down from the top left: i = 7 is column 2, row 1, at (500,
        // -34).
        rt->anchoredPosition = {static_cast<float>((i % 5) * 250), -static_cast<float>((i / 5) * 34)};
        rt->sizeDelta = {240, 30};
        panel->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
        GameObject* label = GameObject::Create(fmt::format("Label{}", i));
        label->transform()->SetParent(panel->transform(), false);
        auto* lrt = label->AddComponent<RectTransform>();
        lrt->anchorMin = {0, 0};
        lrt->anchorMax = {1, 1};
        // With the anchors at opposite corners, a zero sizeDelta makes the label exactly as large
        // as its panel.
        lrt->sizeDelta = {0, 0};
        auto* t = label->AddComponent<Text>();
        t->fontSize = 16;
        texts.push_back(t);
    }
    world.Step();
    UISystem& ui = world.GetSubsystem<UISystem>();
    OverlayDrawList list;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // The padding and the remainders keep each text at 20 characters, such as
        // Bat001%Frame000001ab, so the glyph count stays constant while the content changes.
        for (size_t i = 0; i < texts.size(); ++i) texts[i]->text = fmt::format("Bat{:03d}%Frame{:06d}ab", (frame + static_cast<int>(i)) % 100, frame % 1000000);
        // Without this the list, reused across iterations, would go on growing.
        list.Clear();
        ui.Draw(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["glyphs"] = ui.lastFrame().glyphs;
    state.counters["widgets"] = ui.lastFrame().graphics;
    state.counters["batches"] = ui.lastFrame().batches;
}
BENCHMARK(BM_UIFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
