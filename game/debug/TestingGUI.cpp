/*
 * Builds a canvas and a text label under its own object in Awake, then rewrites the label in
 * Update from the unscaled frame time. Font size and colour are read again on each update, while
 * the label's position and box are worked out once in Awake.
 */
#include "debug/TestingGUI.h"

#include <fmt/format.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace exposure;

EXPOSURE_REGISTER(TestingGUI)

void TestingGUI::Reflect(TypeBuilder<TestingGUI>& t) {
    t.Field("fontSize", &TestingGUI::fontSize)
        .Field("color", &TestingGUI::color)
        .Field("width", &TestingGUI::width)
        .Field("height", &TestingGUI::height);
}

void TestingGUI::Awake() {
    // Its own canvas on top of everything, so the label never hides behind the HUD.
    GameObject* canvasObject = GameObject::Create("TestingGUI Canvas");
    canvasObject->transform()->SetParent(transform(), false);
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->sortingOrder = 1000;
    canvasObject->AddComponent<RectTransform>();

    GameObject* labelObject = GameObject::Create("TestingGUI Label");
    labelObject->transform()->SetParent(canvasObject->transform(), false);
    auto* rect = labelObject->AddComponent<RectTransform>();
    rect->anchorMin = Vector2(0, 1);
    rect->anchorMax = Vector2(1, 1);
    rect->pivot = Vector2(0, 1);
    // The anchor is the top edge, so down is negative: height 10 with font size 30 gives -40.
    rect->anchoredPosition = Vector2(width, -(height + static_cast<float>(fontSize)));
    // The anchors span the full canvas width, so sizeDelta.x is a difference from it; taking off
    // width keeps the right edge in place after the shift.
    rect->sizeDelta = Vector2(-width, static_cast<float>(fontSize) * 2.0f);
    auto* text = labelObject->AddComponent<Text>();
    text->raycastTarget = false;
    _label = text;
}

void TestingGUI::Update() {
    Text* text = _label.get();
    if (!text) return;
    text->fontSize = fontSize;
    text->color = color;
    // Real frame time: a frozen game still draws frames.
    float dt = Time::unscaledDeltaTime;
    // Avoids dividing by zero; the previous text stays on show.
    if (dt <= 0.0f) return;
    // A frame of 0.02 s reads as 50 FPS and 20 ms.
    text->text = fmt::format("{0} FPS ({1}ms)", NumberFormat::N1(1.0 / dt), NumberFormat::N1(dt * 1000.0));
}
