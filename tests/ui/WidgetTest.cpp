// Widgets in a headless world: layout, groups, pointer routing and the controls' values.
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/OnScreenControls.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"
#include "engine/scene/Screen.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Writes "id:hook" lines for the pointer hooks its subclasses declare (it declares none).
class Logger : public Behaviour {
public:
    // Several loggers can share one vector, which then shows the order of hooks across objects.
    // While it is null, Note records nothing.
    std::vector<std::string>* log = nullptr;
    std::string id;
    void Note(const char* what) {
        if (log) log->push_back(id + ":" + what);
    }
};

// Adds a logger and wires it up in one step. The log is held by address, so it has to stay in
// place while hooks can still arrive.
template <typename T>
T* Listen(GameObject* go, std::vector<std::string>& log, const std::string& id) {
    T* l = go->AddComponent<T>();
    l->log = &log;
    l->id = id;
    return l;
}

// Logs every pointer hook it receives.
class Probe final : public Logger {
public:
    // Holds the delta of the latest drag event, not a sum over the drag.
    Vector2 lastDelta;
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    void OnDrag(PointerEventData& e) override {
        Note("drag");
        lastDelta = e.delta;
    }
    void OnEndDrag(PointerEventData&) override { Note("end"); }
};

// A headless world with one canvas, which the tests fill with boxes and drive through the input
// system. input is a reference into tw's world, so tw has to stay declared before it: members are
// initialised in declaration order.
struct Ui {
    TestWorld tw;
    InputSystem& input = tw.world().GetSubsystem<InputSystem>();
    GameObject* canvas;
    // Screen's size is static, so it is set before the canvas is created and laid out against it.
    Ui(int w = 1280, int h = 720) {
        Screen::width = w;
        Screen::height = h;
        canvas = tw.Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    // Puts the default size back, as the static Screen outlives this world and the next test would
    // otherwise inherit the size.
    ~Ui() {
        Screen::width = 1280;
        Screen::height = 720;
    }
    // A null parent puts the box directly on the canvas. Without an Image the box draws nothing
    // itself, which the vertex count in the group test relies on.
    RectTransform* Box(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size, bool image = true) {
        GameObject* go = tw.Create(name, parent ? parent : canvas);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        if (image) go->AddComponent<Image>();
        return rt;
    }
    // Screen pixels, origin top-left.
    void Click(Vector2 at) {
        // Press and release are both queued before a single Step, so the widgets must get a whole
        // click out of one frame.
        input.SetMousePosition(at);
        input.SetMouseButton(MouseButton::Left, true);
        input.SetMouseButton(MouseButton::Left, false);
        tw.Step();
    }
};

}  // namespace

TEST(UiLayout, AnchoredRectsFollowTheScreenSize) {
    // Two sizes with different aspect ratios show that the rects come from the anchors and not
    // from fixed pixels.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{640, 480}}) {
        Ui ui(w, h);
        // Anchored positions have y pointing up, so -10 from the top edge is 10 pixels down on the
        // screen.
        RectTransform* corner = ui.Box("corner", nullptr, {10, -10}, {100, 40});
        corner->anchorMin = corner->anchorMax = corner->pivot = {0, 1};  // top-left
        // Between anchors 0 and 1 the size is an addition to the parent's: -20 on a 1280 wide
        // screen gives 1260, and the centred pivot leaves 10 pixels on both sides.
        RectTransform* bar = ui.Box("bar", nullptr, {0, 0}, {-20, 30});
        bar->anchorMin = {0, 0};
        bar->anchorMax = {1, 0};
        bar->pivot = {0.5f, 0};
        // The anchors span the right half of the bar and the size adds nothing. At 1280 that is x
        // = 10 + 630 = 640 with a width of 630.
        RectTransform* inner = ui.Box("inner", bar->gameObject(), {0, 0}, {0, 0});
        inner->anchorMin = {0.5f, 0};
        inner->anchorMax = {1, 1};
        ui.tw.Step();
        EXPECT_EQ(corner->ScreenRect(), (Rect{10, 10, 100, 40}));
        EXPECT_EQ(bar->ScreenRect(), (Rect{10, static_cast<float>(h - 30), static_cast<float>(w - 20), 30}));
        EXPECT_EQ(inner->ScreenRect(), (Rect{10 + (w - 20) * 0.5f, static_cast<float>(h - 30), (w - 20) * 0.5f, 30}));
    }
}

TEST(UiLayout, ScaleWithScreenSizeAndRotation) {
    Ui ui(960, 540);
    Canvas* c = ui.canvas->GetComponent<Canvas>();
    c->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    c->referenceResolution = {1920, 1080};
    RectTransform* box = ui.Box("box", nullptr, {100, 0}, {200, 100});
    // The scale is 960 / 1920 = 0.5, so the box is 100 x 50 pixels with its centre 50 right of the
    // screen's middle, at (530, 270). Its top left is therefore (480, 245).
    EXPECT_EQ(box->ScreenRect(), (Rect{480 + 50 - 50, 270 - 25, 100, 50}));
    box->SetRotation(90);  // counter-clockwise on screen: the box stands up
    // ScreenRect gives the upright bounds of the turned box, here 50 x 100 around the same centre.
    Rect r = box->ScreenRect();
    EXPECT_NEAR(r.width, 50, 1e-3f);
    EXPECT_NEAR(r.height, 100, 1e-3f);
    // After the turn the box covers x 505 to 555 and y 220 to 320. The first point, (530, 225),
    // was outside before, and the second, (575, 270), was inside, so the hit test must follow the
    // rotation.
    EXPECT_TRUE(box->ContainsScreenPoint({530, 270 - 45}));
    EXPECT_FALSE(box->ContainsScreenPoint({530 + 45, 270}));
}

TEST(UiGroups, AlphaMultipliesThroughNestedGroups) {
    Ui ui;
    RectTransform* outer = ui.Box("outer", nullptr, {}, {400, 400}, false);
    outer->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    RectTransform* mid = ui.Box("mid", outer->gameObject(), {}, {300, 300}, false);
    mid->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    RectTransform* leaf = ui.Box("leaf", mid->gameObject(), {}, {100, 100});
    leaf->GetComponent<Image>()->color = {1, 1, 1, 0.8f};
    ui.tw.Step();
    OverlayDrawList list;
    ui.tw.world().GetSubsystem<UISystem>().Draw(list);
    // The two group boxes have no Image, so the six vertices are the leaf's single quad as two
    // triangles.
    ASSERT_EQ(list.vertices.size(), 6u);
    // Both groups and the image's own alpha multiply: 0.5 * 0.5 * 0.8 = 0.2.
    EXPECT_NEAR(list.vertices[0].color.a, 0.2f, 1e-5f);

    auto* ignore = leaf->gameObject()->AddComponent<CanvasGroup>();
    ignore->alpha = 0.9f;
    ignore->ignoreParentGroups = true;
    // Emptied first, so that vertex 0 can only come from the second Draw.
    list.Clear();
    ui.tw.world().GetSubsystem<UISystem>().Draw(list);
    // With the parents ignored, just the leaf's own group and its image count: 0.9 * 0.8 = 0.72.
    EXPECT_NEAR(list.vertices[0].color.a, 0.72f, 1e-5f);

    // A group that is not interactable disables the buttons below it.
    ignore->ignoreParentGroups = false;
    auto* button = leaf->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // The flag is on the middle group while the button is on the leaf, so it has to be inherited
    // through the leaf's own group, which is still interactable.
    mid->gameObject()->GetComponent<CanvasGroup>()->interactable = false;
    ui.Click({640, 360});
    EXPECT_EQ(clicks, 0);
    // The same button works again once the flag is back, so the state is read from the groups and
    // not fixed when the button was added.
    mid->gameObject()->GetComponent<CanvasGroup>()->interactable = true;
    ui.Click({640, 360});
    EXPECT_EQ(clicks, 1);
    // A group that does not block raycasts lets the pointer through.
    outer->gameObject()->GetComponent<CanvasGroup>()->blocksRaycasts = false;
    ui.Click({640, 360});
    // The count stays at 1 because the outer group's setting reaches the leaf two levels down.
    EXPECT_EQ(clicks, 1);
}

TEST(UiPointer, ClickGoesToTheTopmostWidgetAndBubblesToItsHandler) {
    Ui ui;
    std::vector<std::string> log;
    RectTransform* back = ui.Box("back", nullptr, {}, {400, 400});
    Listen<Probe>(back->gameObject(), log, "back");
    // A button drawn later (on top), with a label child that catches the pointer.
    RectTransform* front = ui.Box("front", nullptr, {}, {200, 100});
    auto* button = front->gameObject()->AddComponent<Button>();
    RectTransform* label = ui.Box("label", front->gameObject(), {}, {150, 50});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    ui.tw.Step();
    // The raycast gives the deepest box on top, the label, although the label has no handler. The
    // click below therefore has to climb to the button on its parent.
    EXPECT_EQ(ui.tw.world().GetSubsystem<UISystem>().Raycast({640, 360}), label->gameObject());

    ui.Click({640, 360});
    EXPECT_EQ(clicks, 1);
    // The panel behind is a sibling of the button, not a parent, so the climb must not reach it.
    EXPECT_TRUE(std::find(log.begin(), log.end(), "back:click") == log.end());
    EXPECT_TRUE(std::find(log.begin(), log.end(), "back:down") == log.end());

    // Outside the button but on the back panel.
    log.clear();
    // x = 490 lies left of the button, which covers 540 to 740, but still on the panel, which
    // covers 440 to 840.
    ui.Click({640 - 150, 360});
    EXPECT_EQ(clicks, 1);
    // One Step delivers the whole sequence in this order. The enter arrives only now, which shows
    // that the pointer over the button did not count as being over the panel behind it.
    EXPECT_EQ(log, (std::vector<std::string>{"back:enter", "back:down", "back:up", "back:click"}));

    // Pressed on the button, released elsewhere: no click.
    ui.input.SetMousePosition({640, 360});
    // Press and release go into separate steps here, so that the pressed state can be seen in
    // between.
    ui.input.SetMouseButton(MouseButton::Left, true);
    ui.tw.Step();
    EXPECT_TRUE(button->isPressed());
    ui.input.SetMousePosition({10, 10});
    ui.input.SetMouseButton(MouseButton::Left, false);
    ui.tw.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPressed());
}

// Behaviours that declare only some pointer hooks, or none.
class ClickOnly : public Logger {
public:
    void OnPointerClick(PointerEventData&) override { Note("click"); }
};
// Declares no hook itself, so it is a click handler only if hooks inherited from a base class are
// recognised too.
class InheritsClick final : public ClickOnly {};
class HoverOnly final : public Logger {
public:
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
};
// Has an Update but no pointer hook, so a click must pass it by as if it were not there.
class Ticker final : public Behaviour {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

TEST(UiPointer, ClickPassesBehavioursWithoutTheHookToTheParentThatHasIt) {
    enum class Extra { None, Ticker, HoverOnly, InheritsClick, DisabledClick };
    struct Case {
        const char* name;
        Extra extra;
        // The complete log expected after one click, so a hook that reaches both label and panel
        // fails the case as well.
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"image only", Extra::None, {"panel:click"}},
        {"an Update behaviour", Extra::Ticker, {"panel:click"}},
        {"a hover handler", Extra::HoverOnly, {"label:enter", "panel:click"}},
        {"an inherited click handler", Extra::InheritsClick, {"label:click"}},
        {"a disabled click handler", Extra::DisabledClick, {"panel:click"}},
    };
    // A fresh world for every case keeps hover state and components from leaking into the next
    // one.
    for (const Case& c : cases) {
        Ui ui;
        std::vector<std::string> log;
        // The panel handles clicks but not presses: the press falls back to it as well.
        GameObject* panel = ui.Box("panel", nullptr, {}, {400, 400})->gameObject();
        Listen<ClickOnly>(panel, log, "panel");
        GameObject* label = ui.Box("label", panel, {}, {100, 50})->gameObject();
        switch (c.extra) {
            case Extra::None: break;
            case Extra::Ticker: label->AddComponent<Ticker>(); break;
            case Extra::HoverOnly: Listen<HoverOnly>(label, log, "label"); break;
            case Extra::InheritsClick: Listen<InheritsClick>(label, log, "label"); break;
            // The behaviour is disabled, not its object, so the label still catches the pointer
            // but no longer counts as a handler.
            case Extra::DisabledClick: Listen<ClickOnly>(label, log, "label")->SetEnabled(false); break;
        }
        ui.tw.Step();
        // Makes sure that the label is what gets hit. Otherwise a "panel:click" could come from a
        // direct hit and would prove nothing about the climb to the parent.
        ASSERT_EQ(ui.tw.world().GetSubsystem<UISystem>().Raycast({640, 360}), label) << c.name;
        ui.Click({640, 360});
        EXPECT_EQ(log, c.log) << c.name;
    }
}

TEST(UiPointer, HoverEntersAndExitsAlongTheHierarchy) {
    Ui ui;
    std::vector<std::string> log;
    RectTransform* panel = ui.Box("panel", nullptr, {}, {400, 400});
    RectTransform* item = ui.Box("item", panel->gameObject(), {}, {100, 100});
    for (auto [rt, id] : {std::pair{panel, "panel"}, std::pair{item, "item"}})
        Listen<Probe>(rt->gameObject(), log, id);
    ui.tw.Step();
    ui.input.SetMousePosition({640, 360});  // over the item
    ui.tw.Step();
    // Being over the child counts as being over its parent too, and the enters run from the
    // innermost object outwards.
    EXPECT_EQ(log, (std::vector<std::string>{"item:enter", "panel:enter"}));
    log.clear();
    ui.input.SetMousePosition({640 - 150, 360});  // panel only
    ui.tw.Step();
    // The panel stays hovered when the pointer moves from its child onto the panel itself, so it
    // gets neither an exit nor a second enter.
    EXPECT_EQ(log, (std::vector<std::string>{"item:exit"}));
    log.clear();
    ui.input.SetMousePosition({5, 5});
    ui.tw.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"panel:exit"}));
}

TEST(UiPointer, TouchDragRoutesToTheDragHandler) {
    Ui ui;
    std::vector<std::string> log;
    RectTransform* area = ui.Box("area", nullptr, {}, {400, 400});
    auto* probe = Listen<Probe>(area->gameObject(), log, "area");
    ui.tw.Step();
    ui.input.TouchDown(0, {640, 360});
    ui.tw.Step();
    // 4 pixels are not enough to start a drag, so this move leaves no trace in the log.
    ui.input.TouchMove(0, {644, 360});  // under the threshold
    ui.tw.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"area:enter", "area:down"}));
    ui.input.TouchMove(0, {660, 340});  // 20 right, 20 up
    ui.tw.Step();
    // The delta runs from the previous position, not from the press: 660 - 644 = 16 across. Screen
    // y falls from 360 to 340, which becomes +20.
    EXPECT_EQ(probe->lastDelta, Vector2(16, 20));  // y up
    ui.input.TouchUp(0, {660, 340});
    ui.tw.Step();
    // Releasing over the object that was pressed still gives a click after a drag, and the click
    // comes before the end of the drag. The exit comes last, since a lifted finger no longer
    // points anywhere.
    EXPECT_EQ(log, (std::vector<std::string>{"area:enter", "area:down", "area:begin", "area:drag", "area:up", "area:click",
                                             "area:end", "area:exit"}));
}

TEST(UiSlider, StepsAndClamps) {
    Ui ui;
    RectTransform* rt = ui.Box("slider", nullptr, {}, {200, 20});
    auto* s = rt->gameObject()->AddComponent<Slider>();
    std::vector<float> changes;
    s->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    s->SetMaxValue(240);
    s->SetMinValue(30);
    // Raising the minimum above the current value pulls the value up with it and counts as a
    // change, the first 30 in the list below.
    EXPECT_EQ(s->value(), 30);
    s->SetValue(300);
    EXPECT_EQ(s->value(), 240);
    s->SetValue(-5);
    EXPECT_EQ(s->value(), 30);
    s->SetWholeNumbers(true);
    s->SetValue(59.6f);
    EXPECT_EQ(s->value(), 60);
    s->SetValue(60.2f);  // rounds to the same value: no event
    // The entries come from the new minimum, then 300 cut to 240, -5 raised to 30 and 59.6 rounded
    // to 60. Neither the new maximum nor the switch to whole numbers raised an event.
    EXPECT_EQ(changes, (std::vector<float>{30, 240, 30, 60}));
    s->SetValueWithoutNotify(100);
    EXPECT_EQ(changes.size(), 4u);

    // Pressing at three quarters of the track.
    ui.tw.Step();
    ui.Click({640 - 100 + 150, 360});
    // The track runs from 540 to 740, so x = 690 is 0.75 along it: 30 + 157.5 = 187.5, which whole
    // numbers round to 188.
    EXPECT_EQ(s->value(), std::round(30 + 0.75f * 210));
    // Dragging past the end clamps.
    ui.input.SetMousePosition({640, 360});
    ui.input.SetMouseButton(MouseButton::Left, true);
    ui.tw.Step();
    // The pointer is far outside the slider here, so the slider must keep the drag it got at the
    // press.
    ui.input.SetMousePosition({1200, 360});
    ui.tw.Step();
    EXPECT_EQ(s->value(), 240);
    ui.input.SetMouseButton(MouseButton::Left, false);
    ui.tw.Step();
}

TEST(UiDropdown, ChoosingAnOptionRaisesTheChange) {
    Ui ui;
    RectTransform* rt = ui.Box("dropdown", nullptr, {0, 100}, {300, 40});
    auto* d = rt->gameObject()->AddComponent<Dropdown>();
    RectTransform* cap = ui.Box("caption", rt->gameObject(), {}, {300, 40}, false);
    auto* caption = cap->gameObject()->AddComponent<Text>();
    d->captionText = caption;
    std::vector<int> changes;
    d->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
    d->AddOptions(std::vector<std::string>{"1280 x 720", "1920 x 1080", "English"});
    // Adding options fills the caption at once but raises no change, as the single entry expected
    // in changes further down shows.
    EXPECT_EQ(caption->text, "1280 x 720");
    ui.tw.Step();

    ui.Click({640, 360 - 100});  // open
    ASSERT_TRUE(d->isExpanded());
    // Items count from zero, so 2 is "English". The rect is asked for while the list is open.
    Rect item = d->ItemScreenRect(2);
    ui.Click(item.center());
    EXPECT_FALSE(d->isExpanded());
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(caption->text, "English");
    EXPECT_EQ(changes, (std::vector<int>{2}));

    // Choosing the same option again changes nothing; a click elsewhere just closes.
    ui.Click({640, 260});
    // Option 2 is chosen already, so the list closes without an event. The next click opens it
    // again, and the one at (5, 5) lies outside it.
    ui.Click(d->ItemScreenRect(2).center());
    ui.Click({640, 260});
    ui.Click({5, 5});
    EXPECT_FALSE(d->isExpanded());
    EXPECT_EQ(changes.size(), 1u);

    // 7 is cut to the last index, 2, which is the current value, so this raises no event either.
    d->SetValue(7);  // clamped
    EXPECT_EQ(d->value(), 2);
    d->ClearOptions();
    // Clearing resets the value to 0 and empties the caption, again without an event.
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(caption->text, "");
    d->AddOptions(std::vector<std::string>{"a", "b"});
    d->SetValueWithoutNotify(1);
    // Makes the caption show the option that was set silently on the line before.
    d->RefreshShownValue();
    EXPECT_EQ(caption->text, "b");
    EXPECT_EQ(changes.size(), 1u);
}

TEST(UiToggleAndButton, ListenersAndState) {
    Ui ui;
    RectTransform* rt = ui.Box("toggle", nullptr, {}, {50, 50});
    auto* t = rt->gameObject()->AddComponent<Toggle>();
    RectTransform* check = ui.Box("check", rt->gameObject(), {}, {30, 30});
    t->graphic = check->GetComponent<Image>();
    std::vector<bool> values;
    t->onValueChanged.AddListener([&](bool v) { values.push_back(v); });
    ui.tw.Step();
    ui.Click({640, 360});
    // The first click switches the toggle off, so it starts out on. The click lands on the check
    // mark and has to climb to the toggle on its parent.
    EXPECT_FALSE(t->isOn());
    // The check mark is hidden through its visibility; its object stays where it is.
    EXPECT_EQ(check->GetComponent<Image>()->visibility, 0.0f);
    ui.Click({640, 360});
    EXPECT_EQ(values, (std::vector<bool>{false, true}));

    auto* b = ui.Box("button", nullptr, {300, 0}, {100, 50})->gameObject()->AddComponent<Button>();
    int a = 0, c = 0;
    b->onClick.AddListener([&] { ++a; });
    b->onClick.AddListener([&] { ++c; });
    ui.tw.Step();
    ui.Click({640 + 300, 360});
    // The click after this must leave both counters at 1.
    b->onClick.RemoveAllListeners();
    ui.Click({640 + 300, 360});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 1);
    b->interactable = false;
    ui.tw.Step();
    // The disabled look is applied to the button's Image during a Step, hence the Step before this
    // check.
    EXPECT_EQ(b->GetComponent<Image>()->tint, b->disabledColor);
}

TEST(UiOnScreenStick, DragFeedsTheStickAndSpringsBack) {
    Ui ui;
    RectTransform* base = ui.Box("base", nullptr, {-400, -200}, {200, 200});
    RectTransform* knob = ui.Box("knob", base->gameObject(), {}, {80, 80});
    auto* stick = knob->gameObject()->AddComponent<OnScreenStick>();
    // The knob's travel in each direction, and the distance that stands for a stick value of 1.
    stick->movementRange = 50;
    ui.tw.Step();
    Vector2 centre = knob->ScreenRect().center();
    ui.input.TouchDown(1, centre);
    ui.tw.Step();
    ui.input.TouchMove(1, centre + Vector2(25, 0));  // half right
    ui.tw.Step();
    // 25 of the 50 units of travel give 0.5.
    EXPECT_EQ(stick->value(), Vector2(0.5f, 0));
    // The stick's value must also arrive in the input system, where game code reads it as the
    // "Move" action.
    EXPECT_EQ(ui.input.Action("Move")->ReadValue<Vector2>(), Vector2(0.5f, 0));
    // Up is negative y on the screen but positive in the stick's value and in the knob's anchored
    // position. 200 is cut to the range of 50, so the value is 1 and the knob stops at 50.
    ui.input.TouchMove(1, centre + Vector2(0, -200));  // far up: clamped to the range
    ui.tw.Step();
    EXPECT_EQ(stick->value(), Vector2(0, 1));
    EXPECT_EQ(knob->anchoredPosition, Vector2(0, 50));
    ui.input.TouchUp(1, centre + Vector2(0, -200));
    ui.tw.Step();
    // Letting go resets value, knob and action together, wherever the finger was lifted.
    EXPECT_EQ(stick->value(), Vector2(0, 0));
    EXPECT_EQ(knob->anchoredPosition, Vector2(0, 0));
    EXPECT_EQ(ui.input.Action("Move")->ReadValue<Vector2>(), Vector2(0, 0));
}
