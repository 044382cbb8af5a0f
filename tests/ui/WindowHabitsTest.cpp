// The window's habits, offscreen: a resize reaches the UI and the camera, Alt+Enter toggles
// full screen. The events go through SDL's queue, as the window's own would.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
// number on an error, so anything but 1 fails the test. SDL copies the event, so the local may go
// out of scope.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

void Resize(int w, int h) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = w;
    e.window.data2 = h;
    Push(e);
}

// Queues a press and its release together, so no key stays held into the next case. The release
// reuses the event with just its type changed.
void Key(SDL_Scancode key, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    Push(e);
    e.type = SDL_KEYUP;
    Push(e);
}

struct Window {
    TestWorld tw;
    RenderSystem& rs = tw.world().GetSubsystem<RenderSystem>();
    // A constructor cannot use ASSERT_TRUE, which returns from the function it stands in, so a
    // failure here is reported and the test goes on.
    Window() { EXPECT_TRUE(rs.EnableOffscreen(1280, 720)) << RenderSystem::fatalMessage(); }
    // Screen is static and the resize test changes it, so the usual size is put back for later
    // tests.
    ~Window() {
        Screen::width = 1280;
        Screen::height = 720;
    }
};

}  // namespace

TEST(WindowHabits, AResizeReachesTheCanvasAndTheCamera) {
    Window w;
    GameObject* root = w.tw.Create("Canvas");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1280, 720};
    root->AddComponent<RectTransform>();
    GameObject* bar = w.tw.Create("Bar", root);
    auto* rt = bar->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = {0, 40};
    GameObject* eye = w.tw.Create("Camera");
    auto* cam = eye->AddComponent<Camera>();
    w.tw.Step();
    // The bar sits on the bottom edge: 720 - 40 = 680.
    ASSERT_EQ(rt->ScreenRect(), (Rect{0, 680, 1280, 40}));
    ASSERT_NEAR(cam->aspect(), 16.0f / 9.0f, 1e-4f);

    Resize(800, 600);
    w.tw.Step(2);
    EXPECT_EQ(Screen::width, 800);
    EXPECT_EQ(Screen::height, 600);
    // The scale follows the width, 800 / 1280 = 0.625; the height would give 600 / 720, about
    // 0.83.
    EXPECT_NEAR(canvas->ComputeScale(Screen::width, Screen::height), 0.625f, 1e-4f);
    // 40 units at 0.625 are 25 pixels, and 600 - 25 = 575.
    EXPECT_EQ(rt->ScreenRect(), (Rect{0, 575, 800, 25})) << "the bar spans the new width at the canvas's new scale";
    EXPECT_NEAR(cam->aspect(), 4.0f / 3.0f, 1e-4f);
    EXPECT_EQ(w.rs.ReadPixels().width, 800) << "the image is drawn at the new size";
}

TEST(WindowHabits, AltEnterTogglesFullScreenAndBackToTheWindow) {
    Window w;
    ASSERT_EQ(Display::fullScreenMode(), FullScreenMode::Windowed);
    struct Case {
        SDL_Scancode key;
        Uint16 mod;
        bool repeat;
        FullScreenMode after;
    };
    // The cases run in order in one window, and each starts from the mode the one before left
    // behind. The held key's repeat must keep full screen, the keypad's Enter leaves it, and Alt
    // with another key does nothing. Reordering the rows changes what they expect.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_NONE, false, FullScreenMode::Windowed},    // Enter alone confirms menus
        {SDL_SCANCODE_RETURN, KMOD_LALT, false, FullScreenMode::FullScreenWindow},
        {SDL_SCANCODE_RETURN, KMOD_RALT, true, FullScreenMode::FullScreenWindow},  // a held key's repeat
        {SDL_SCANCODE_KP_ENTER, KMOD_RALT, false, FullScreenMode::Windowed},
        {SDL_SCANCODE_E, KMOD_LALT, false, FullScreenMode::Windowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key) + std::string(c.mod ? " with Alt" : ""));
        Key(c.key, c.mod, c.repeat);
        w.tw.Step();
        EXPECT_EQ(Display::fullScreenMode(), c.after);
        // The request has to be used up within the Step, or the next frame would toggle again.
        EXPECT_FALSE(w.rs.fullScreenToggleRequested());
    }
    EXPECT_EQ(Screen::width, 1280) << "back in the window at its size";
}
