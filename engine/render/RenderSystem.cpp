// The renderer's life cycle: window or offscreen context, registry, virtual cameras, window
// events, cursor, frame limiter and screenshots. Drawing itself is in RenderBackend.cpp.
#include "RenderSystem.h"

#include <cstdlib>

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stb/stb_image_write.h>
#include <thread>

#include "Camera.h"
#include "Light.h"
#include "MeshRenderer.h"
#include "ParticleSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/platform/StoreFile.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Screen.h"
#include "engine/scene/World.h"

namespace exposure {

namespace {
// A screenshot replaces a regular file or makes a new one: a FIFO would hold the run until
// someone reads it, and a device would swallow the picture.
std::string CheckScreenshotPath(const std::string& value) {
    // An empty string means the path is accepted; anything else is the reason it was refused. The
    // general write check goes first, so its message wins when both checks would fail.
    if (std::string why = Options::CheckFileToWrite(value); !why.empty()) return why;
    std::error_code ec;
    // The error_code overloads report trouble through ec instead of throwing. A path that does not
    // exist yet passes, since the screenshot will create it.
    if (std::filesystem::exists(value, ec) && !std::filesystem::is_regular_file(value, ec))
        return "names '" + value + "', which is not a regular file";
    return "";
}

// The levels are content, so the top one is known only once the table is read.
long long QualityLevelCount() { return static_cast<long long>(QualitySettings::levels().size()); }

// The lambda runs during static initialization, so the options are registered without anyone
// calling into this code. The bool exists only to give the lambda something to initialize.
[[maybe_unused]] const bool g_options = [] {
    Options::Register({"screenshot", "FILE", "write the last frame to FILE (PNG); works with --headless", {}, OptionType::Text,
                       0, 0, false, CheckScreenshotPath});
    Options::Register(OptionSpec::Integer("width", "PIXELS", "width of the window or offscreen image (default 1280)",
                                          kMinImageSize, kMaxImageSize));
    Options::Register(OptionSpec::Integer("height", "PIXELS", "height of the window or offscreen image (default 720)",
                                          kMinImageSize, kMaxImageSize));
    Options::Register({"fullscreen", "", "start in a full-screen window", {}});
    // The level count comes from content, read when the option is checked rather than here.
    OptionSpec quality = OptionSpec::Integer("quality", "LEVEL", "quality level index (content/quality.json)", 0,
                                             std::numeric_limits<double>::infinity());
    // The range given above has no upper end, so this test is what turns away a level past the
    // last one. With four levels, 3 passes and 4 does not.
    quality.accepts = [](const std::string& value) { return std::stoll(value) < QualityLevelCount(); };
    quality.describe = [] { return "a whole number from 0 to " + std::to_string(QualityLevelCount() - 1); };
    Options::Register(quality);
    Options::Register(OptionSpec::Integer("vsync", "N", "vertical-sync count; 0 for off", 0, 4));
    Options::Register({"msaa", "N", "multisample count", {"0", "2", "4", "8"}});
    // The range -1 to 1000 also contains 0, which is neither unlimited nor a usable rate, so
    // accepts takes it out and describe words the gap.
    OptionSpec fps = OptionSpec::Integer("fps", "N", "target frame rate when vertical sync is off", -1, 1000);
    fps.accepts = [](const std::string& value) { return value != "0"; };
    fps.describe = [] { return std::string("-1 (unlimited) or a whole number from 1 to 1000"); };
    Options::Register(fps);
    return true;
}();

int IntOption(const Options& o, const char* name, int fallback) {
    return static_cast<int>(o.GetInteger(name, fallback));
}

// Each item stores its own slot in _registryIndex, negative while unregistered. That makes a
// repeated Add harmless and lets RemoveFrom find the slot without a search. With only one index,
// an item can be in just one such list at a time.
template <typename T>
void AddTo(std::vector<T*>& list, T* item) {
    if (item->_registryIndex >= 0) return;
    item->_registryIndex = static_cast<int>(list.size());
    list.push_back(item);
}
// Constant-time removal that does not keep order: the last item fills the hole. Removing A from
// [A, B, C] gives [C, B], with C's index changed from 2 to 0. An item that was never added, or
// whose slot holds something else, is left alone.
template <typename T>
void RemoveFrom(std::vector<T*>& list, T* item) {
    int i = item->_registryIndex;
    if (i < 0 || static_cast<size_t>(i) >= list.size() || list[static_cast<size_t>(i)] != item) return;
    list[static_cast<size_t>(i)] = list.back();
    list[static_cast<size_t>(i)]->_registryIndex = i;
    list.pop_back();
    // This must come last. When the item is itself the last element, the line that renumbers the
    // moved item has just written i back into it.
    item->_registryIndex = -1;
}
}  // namespace

// Pixels are stored row by row, four bytes each. In an image 4 wide, pixel (1, 2) starts at byte
// (2 * 4 + 1) * 4 = 36. Coordinates outside the image give the clear colour, so callers need not
// check the edges.
Color RenderImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

namespace {
// The GL driver (Mesa) is loaded with the first context and unloaded by SDL with the last.
// Unloading it leaves its internal allocations unreachable, which leak checkers report, and
// the next world would pay to load it again. Pin every driver module for the process.
void PinGraphicsDriver() {
    // Once per process is enough, because a pinned module stays loaded. The call has to come after
    // a context exists, since before that the driver modules may not be loaded and there would be
    // nothing to pin.
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    // RTLD_NOLOAD makes dlopen find only modules that are already resident, and RTLD_NODELETE
    // keeps them mapped even when their count drops to zero. The returned handle is not needed.
    // Returning 0 from the callback continues the walk to the next module.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            const char* n = info->dlpi_name;
            if (n && (std::strstr(n, "_dri.so") || std::strstr(n, "mesa") || std::strstr(n, "libEGL") ||
                      std::strstr(n, "libGLX") || std::strstr(n, "libGL.so") || std::strstr(n, "libgallium") ||
                      std::strstr(n, "libLLVM") || std::strstr(n, "libglapi")))
                dlopen(n, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
}  // namespace

// SDL calls this as events are queued, not at a fixed point in the frame, so it only records
// state. The full-screen switch is left to OnLateFrame through _toggleRequested. Key repeats are
// ignored, so holding Alt+Enter toggles once.
int RenderEventWatch(void* self, void* ev) {
    auto* rs = static_cast<RenderSystem*>(self);
    auto* e = static_cast<SDL_Event*>(ev);
    if (e->type == SDL_QUIT) {
        rs->world().RequestQuit();
    } else if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // These are window units. For a real window PumpWindowState later replaces them with the
        // drawable size in pixels; for an offscreen one they stand, and OnRender copies them to
        // Screen. The floor of 1 keeps a collapsed window from giving an empty image.
        rs->_width = std::max(1, e->window.data1);
        rs->_height = std::max(1, e->window.data2);
    } else if (e->type == SDL_KEYDOWN && !e->key.repeat && (e->key.keysym.mod & KMOD_ALT) &&
               (e->key.keysym.scancode == SDL_SCANCODE_RETURN || e->key.keysym.scancode == SDL_SCANCODE_KP_ENTER)) {
        rs->_toggleRequested = true;
    }
    return 0;
}

namespace {
// Gives RenderEventWatch the signature SDL expects. SDL finds a watch by both function and user
// pointer, so adding and removing must both pass this function and the same RenderSystem.
int WatchTrampoline(void* self, SDL_Event* e) { return RenderEventWatch(self, e); }
}  // namespace

// A failure to open the window or context does not throw. Fail records it and asks the world to
// quit, and the object stays valid for its destructor to take apart.
RenderSystem::RenderSystem(World& world) : Subsystem(world) {
    const Options& o = world.options().options;
    _headless = world.options().headless;
    _width = std::clamp(IntOption(o, "width", 1280), kMinImageSize, kMaxImageSize);
    _height = std::clamp(IntOption(o, "height", 720), kMinImageSize, kMaxImageSize);
    // The level is set before the single settings below, so an explicit vsync, msaa or fps on the
    // command line wins over whatever the level brings.
    if (o.Has("quality")) QualitySettings::SetQualityLevel(IntOption(o, "quality", 0));
    if (o.Has("vsync")) QualitySettings::vSyncCount = IntOption(o, "vsync", 1);
    if (o.Has("msaa")) QualitySettings::antiAliasing = IntOption(o, "msaa", 2);
    if (o.Has("fps")) QualitySettings::targetFrameRate = IntOption(o, "fps", -1);
    // Has to be set before OpenWindow, because CreateContext turns _mode into window flags.
    if (o.Has("fullscreen")) _mode = FullScreenMode::FullScreenWindow;
    // A headless world that draws nothing keeps whatever screen size it was given.
    if (!_headless || o.Has("width") || o.Has("height")) {
        Screen::width = _width;
        Screen::height = _height;
    }
    if (!_headless) {
        if (!OpenWindow()) return;
    } else if (o.Has("screenshot")) {
        // A headless run without a screenshot makes no context here. OnRender then returns at
        // once, unless EnableOffscreen is called later.
        EnableOffscreen(_width, _height);
    }
}

// Undoes CreateContext in reverse. Each step tests its own member, so this also works after a
// start that stopped halfway. The context is made current first because GL deletes act on the
// current one, and another context may have been current.
RenderSystem::~RenderSystem() {
    if (_context) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), static_cast<SDL_GLContext>(_context));
    _backend.reset();  // GL objects go while the context lives
    // SDL keeps the raw this pointer, so the watch must be gone before the object is.
    if (_eventWatch) SDL_DelEventWatch(WatchTrampoline, this);
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
    if (_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Does not throw or stop the caller, which must return by itself. The message and flag are kept
// after logging; a second failure would replace the first.
void RenderSystem::Fail(const std::string& message, bool badOption) {
    Log::Error("{}", message);
    _fatal = true;
    _fatalBadOption = badOption;
    _fatalMessage = message;
    world().RequestQuit();
}

// Every failure returns false and leaves what was already made in the members, for the destructor
// to release. The order is fixed by SDL and GL: video, attributes, window, context, then the
// backend, which needs a current context.
bool RenderSystem::CreateContext(bool offscreen) {
    // Offscreen runs are tests, screenshots and benchmarks: Mesa's on-disk shader cache buys
    // them little, and its worker thread races LeakSanitizer when the process exits.
    if (offscreen) setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Copied at once, because later SDL calls may replace the text that SDL_GetError points
        // to.
        std::string err = SDL_GetError();
        if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "", SDL_HINT_OVERRIDE);
        Fail(offscreen ? "cannot start offscreen video (" + err + ")"
                       : "cannot open a window (" + err + "); run with --headless where there is no display");
        return false;
    }
    _videoInit = true;
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Multisampling happens in our own framebuffer, not in the window's.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (offscreen) flags |= SDL_WINDOW_HIDDEN;
    else {
        flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (_mode == FullScreenMode::FullScreenWindow) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (_mode == FullScreenMode::ExclusiveFullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    }
    // The offscreen window is only a 16 by 16 holder for the context. The size of the picture
    // stays in _width and _height.
    SDL_Window* w = SDL_CreateWindow("Exposure", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     offscreen ? 16 : _width, offscreen ? 16 : _height, flags);
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "", SDL_HINT_OVERRIDE);
    if (!w) {
        Fail(std::string(offscreen ? "cannot create the offscreen surface (" : "cannot open a window (") +
             SDL_GetError() + (offscreen ? ")" : "); run with --headless where there is no display"));
        return false;
    }
    _window = w;
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        Fail(std::string("cannot create an OpenGL 3.3 core context (") + SDL_GetError() + ")" +
             (offscreen ? "" : "; run with --headless where there is no display"));
        return false;
    }
    _context = ctx;
    SDL_GL_MakeCurrent(w, ctx);
    PinGraphicsDriver();
    if (!StartBackend()) {
        // Destroyed while the context is still current. _context stays set, which is why
        // hasContext tests for the backend as well.
        _backend.reset();
        Fail("the OpenGL renderer could not start (see the errors above)");
        return false;
    }
    _offscreen = offscreen;
    if (!CheckSizeLimits()) return false;
    // Offscreen too, so that tests can send the window's events.
    SDL_AddEventWatch(WatchTrampoline, this);
    _eventWatch = true;
    // On a high-DPI display the drawable is larger than the size asked for: at a scale of 2, a
    // 1280 by 720 window has 2560 by 1440 pixels. Rendering uses the pixel size.
    if (!offscreen) {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(w, &dw, &dh);
        _width = std::max(1, dw);
        _height = std::max(1, dh);
    }
    return true;
}

bool RenderSystem::OpenWindow() { return CreateContext(false); }

// Can be called again to change the size: a width or height of zero or less keeps the current one,
// and an existing context is reused. Only the first call without a context can fail.
bool RenderSystem::EnableOffscreen(int width, int height) {
    if (width > 0) _width = width;
    if (height > 0) _height = height;
    Screen::width = _width;
    Screen::height = _height;
    if (_context) return true;
    return CreateContext(true);
}

bool RenderSystem::hasContext() const { return _context != nullptr && _backend != nullptr; }

void RenderSystem::OnSceneLoaded(Scene& scene) {
    std::string error;
    // Reset comes first so that values this scene does not mention are not inherited from the
    // scene before it.
    RenderSettings::Reset();
    if (!RenderSettings::Apply(scene.settingsJson(), error))
        Log::Error("scene '{}': {}; using the default lighting settings", scene.name(), error);
}

// ---------------------------------------------------------------------------------------
// Registry

void RenderSystem::Add(Camera* c) {
    // The list is kept in rising depth, and the stable sort leaves cameras of equal depth in the
    // order they had. Sorting moves items, so every index is written again. A depth changed after
    // this call does not move the camera until the next Add.
    AddTo(_cameras, c);
    std::stable_sort(_cameras.begin(), _cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < _cameras.size(); ++i) _cameras[i]->_registryIndex = static_cast<int>(i);
}
void RenderSystem::Remove(Camera* c) {
    // Keep the depth order: erase rather than swap.
    int i = c->_registryIndex;
    if (i < 0 || static_cast<size_t>(i) >= _cameras.size() || _cameras[static_cast<size_t>(i)] != c) return;
    _cameras.erase(_cameras.begin() + i);
    // Every camera behind the erased one has moved down a slot, and a stale index would make its
    // own Remove return without doing anything.
    for (size_t k = 0; k < _cameras.size(); ++k) _cameras[k]->_registryIndex = static_cast<int>(k);
    c->_registryIndex = -1;
}
void RenderSystem::Add(Light* l) { AddTo(_lights, l); }
// The swap in RemoveFrom can reorder this list and the others below that use it, so code that
// walks them must not depend on the order of registration.
void RenderSystem::Remove(Light* l) { RemoveFrom(_lights, l); }
void RenderSystem::Add(MeshRenderer* r) { AddTo(_renderers, r); }
void RenderSystem::Remove(MeshRenderer* r) { RemoveFrom(_renderers, r); }
void RenderSystem::Add(ParticleSystem* p) { AddTo(_particles, p); }
void RenderSystem::Remove(ParticleSystem* p) { RemoveFrom(_particles, p); }
void RenderSystem::Add(VirtualCamera* v) { AddTo(_virtualCameras, v); }
void RenderSystem::Add(VisibilityRoom* r) { AddTo(_rooms, r); }
void RenderSystem::Remove(VisibilityRoom* r) { RemoveFrom(_rooms, r); }
void RenderSystem::Remove(VirtualCamera* v) { RemoveFrom(_virtualCameras, v); }

// Highest priority wins, and the later activation breaks a tie. With priorities 10, 10 and 5 and
// activation orders 1, 4 and 9, the second is chosen. Returns null when no virtual camera is
// registered.
VirtualCamera* RenderSystem::ChooseVirtualCamera() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : _virtualCameras) {
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activationOrder() > best->activationOrder()))
            best = v;
    }
    return best;
}

// Overwrites the main camera's position, rotation and field of view on each call, so other changes
// to those last only while no virtual camera is registered.
void RenderSystem::ApplyVirtualCamera() {
    VirtualCamera* v = ChooseVirtualCamera();
    Camera* cam = Camera::main();
    if (!v || !cam) return;
    cam->transform()->SetPositionAndRotation(v->transform()->position(), v->ViewRotation());
    cam->fieldOfView = v->fieldOfView;
}

// ---------------------------------------------------------------------------------------
// Frame phases

void RenderSystem::OnAnimation(float deltaTime) {
    // Simulate must not add or remove particle systems, because that would change the list while
    // this loop is walking it.
    for (ParticleSystem* p : _particles) p->Simulate(deltaTime);
}

// The toggle goes before PumpWindowState so that Screen already holds the size of the new mode
// when the frame is drawn.
void RenderSystem::OnLateFrame() {
    ApplyVirtualCamera();
    if (_toggleRequested) ToggleFullScreen();
    PumpWindowState();
}

// Going full screen remembers the window's size, and coming back restores it: a 1280 by 720 window
// on a 1920 by 1080 desktop returns to 1280 by 720. If no size was remembered, the current one is
// used. Exclusive full screen also goes back to a window.
void RenderSystem::ToggleFullScreen() {
    _toggleRequested = false;
    if (_mode == FullScreenMode::Windowed || _mode == FullScreenMode::MaximizedWindow) {
        _windowedWidth = _width;
        _windowedHeight = _height;
        const Resolution desktop = CurrentResolution();
        SetResolution(desktop.width, desktop.height, FullScreenMode::FullScreenWindow, desktop.refreshRate);
        return;
    }
    const int w = _windowedWidth > 0 ? _windowedWidth : _width;
    const int h = _windowedHeight > 0 ? _windowedHeight : _height;
    SetResolution(w, h, FullScreenMode::Windowed, 0);
}

// Copies the window's real state to Screen and applies the cursor and swap settings, so changes
// made by game code take effect here. An offscreen context has none of these and is skipped.
void RenderSystem::PumpWindowState() {
    if (!_window || _offscreen) return;
    auto* w = static_cast<SDL_Window*>(_window);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // A window may report no drawable area, and then the last good size is kept.
    if (dw > 0 && dh > 0) {
        _width = dw;
        _height = dh;
    }
    Screen::width = _width;
    Screen::height = _height;
    ApplyCursor();
    // Any positive count becomes a swap interval of 1, so 1 and 4 act alike here. SDL is called
    // only when the result differs from the one last applied.
    int swap = QualitySettings::vSyncCount > 0 ? 1 : 0;
    if (swap != _appliedSwap) {
        SDL_GL_SetSwapInterval(swap);
        _appliedSwap = swap;
    }
}

void RenderSystem::ApplyCursor() {
    // Phone mode on a desktop: the mouse stands in for a finger, so it is never locked or hidden.
    const bool phone = world().isPhone();
    int lock = phone ? static_cast<int>(CursorLockMode::None) : static_cast<int>(Cursor::lockState);
    // Compares against the state last sent to SDL, so an unchanged cursor costs no calls. The lock
    // value compared is the one after the phone override.
    if (_cursorApplied && Cursor::visible == _cursorVisibleApplied && lock == _cursorLockApplied) return;
    auto* w = static_cast<SDL_Window*>(_window);
    const auto mode = static_cast<CursorLockMode>(lock);
    // Locked uses relative mode, which reports motion without a pointer position. Any mode other
    // than None also keeps the pointer inside the window. A locked cursor is hidden even when
    // Cursor::visible is set.
    SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(w, mode != CursorLockMode::None ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(phone || (Cursor::visible && mode != CursorLockMode::Locked) ? SDL_ENABLE : SDL_DISABLE);
    _cursorVisibleApplied = Cursor::visible;
    _cursorLockApplied = lock;
    _cursorApplied = true;
}

void RenderSystem::OnRender() {
    if (!hasContext()) return;
    // PumpWindowState skips offscreen contexts, so this is where a size changed by an event
    // reaches Screen before drawing.
    if (_offscreen) {
        Screen::width = _width;
        Screen::height = _height;
    }
    if (!RenderFrame()) return;
    // Offscreen frames are neither swapped nor held back by the limiter, so they run as fast as
    // they can be drawn.
    if (!_offscreen) {
        PresentToWindow();
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window));
        LimitFrameRate();
    }
}

// Holds the frame until 1 / fps seconds after the previous stamp. At 50 fps the target is 20 ms:
// if 12 ms have passed, it sleeps about 7 ms and spins for the rest. A rate of -1 or active
// vertical sync skips the wait, and so does a zero stamp, which has nothing to measure from.
void RenderSystem::LimitFrameRate() {
    uint64_t now = SDL_GetPerformanceCounter();
    int fps = QualitySettings::targetFrameRate;
    if (fps > 0 && QualitySettings::vSyncCount <= 0 && _frameStartTicks != 0) {
        double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        double target = 1.0 / fps;
        double elapsed = static_cast<double>(now - _frameStartTicks) / freq;
        if (elapsed < target) {
            double wait = target - elapsed;
            // Sleep most of it, spin the last millisecond for accuracy.
            if (wait > 0.002) std::this_thread::sleep_for(std::chrono::duration<double>(wait - 0.001));
            while (static_cast<double>(SDL_GetPerformanceCounter() - _frameStartTicks) / freq < target) {
            }
        }
        // Read again after waiting, so the next frame is measured from the end of this wait rather
        // than its start.
        now = SDL_GetPerformanceCounter();
    }
    _frameStartTicks = now;
}

// ---------------------------------------------------------------------------------------
// Display

std::vector<Resolution> RenderSystem::DisplayModes() const {
    std::vector<Resolution> out;
    if (_window && !_offscreen) {
        int display = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(_window));
        int n = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(display, i, &m) == 0) out.push_back({m.w, m.h, m.refresh_rate});
        }
        // Sorting by width, height and rate puts equal modes side by side, which std::unique
        // needs. SDL can list the same size and rate once for each pixel format, and those entries
        // become one.
        std::sort(out.begin(), out.end(), [](const Resolution& a, const Resolution& b) {
            return a.width != b.width ? a.width < b.width
                                      : (a.height != b.height ? a.height < b.height : a.refreshRate < b.refreshRate);
        });
        out.erase(std::unique(out.begin(), out.end(),
                              [](const Resolution& a, const Resolution& b) {
                                  return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate;
                              }),
                  out.end());
        return out;
    }
    // Headless: the common desktop modes.
    return {{1280, 720, 60}, {1366, 768, 60}, {1600, 900, 60}, {1920, 1080, 60}, {2560, 1440, 60}};
}

// For a real window this is the mode of the display it is on, not the size of the window, and
// ToggleFullScreen relies on that. Offscreen, or if SDL cannot tell, it is the render size at 60
// Hz.
Resolution RenderSystem::CurrentResolution() const {
    Resolution r{_width, _height, 60};
    if (_window && !_offscreen) {
        SDL_DisplayMode m;
        if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(_window)), &m) == 0) {
            r.width = m.w;
            r.height = m.h;
            r.refreshRate = m.refresh_rate;
        }
    }
    return r;
}

// Without a real window only the stored sizes change, and they apply at once. With one, the
// request goes to SDL, and PumpWindowState then reads back what the window really got.
void RenderSystem::SetResolution(int width, int height, FullScreenMode mode, int refreshRate) {
    // Stored settings may ask for anything; the target must stay one that can be made.
    width = std::clamp(width, kMinImageSize, std::min(kMaxImageSize, MaxTargetSize()));
    height = std::clamp(height, kMinImageSize, std::min(kMaxImageSize, MaxTargetSize()));
    _mode = mode;
    if (!_window || _offscreen) {
        _width = width;
        _height = height;
        Screen::width = width;
        Screen::height = height;
        return;
    }
    auto* w = static_cast<SDL_Window*>(_window);
    if (mode == FullScreenMode::ExclusiveFullScreen) {
        // Picks the nearest mode the display supports and sets it before entering full screen. If
        // SDL finds none that fits, the window's earlier display mode stays in force.
        SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, width, height, refreshRate, nullptr}, got;
        if (SDL_GetClosestDisplayMode(SDL_GetWindowDisplayIndex(w), &want, &got)) SDL_SetWindowDisplayMode(w, &got);
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
    } else if (mode == FullScreenMode::FullScreenWindow) {
        // Desktop full screen takes the size of the desktop, so width and height play no part
        // here.
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Full screen is left before resizing, since a full-screen window takes its size from the
        // display rather than from SDL_SetWindowSize.
        SDL_SetWindowFullscreen(w, 0);
        SDL_SetWindowSize(w, width, height);
        if (mode == FullScreenMode::MaximizedWindow) SDL_MaximizeWindow(w);
    }
    PumpWindowState();
}

// ---------------------------------------------------------------------------------------
// Screenshots

bool RenderSystem::SaveScreenshot(const std::string& path, std::string& error) const {
    // Each failure fills in error and returns false. The whole PNG is built in memory first, so a
    // failed read-back or encoding never touches the file.
    if (!_drewFrame) {
        error = "no frame was drawn";
        return false;
    }
    RenderImage img = ReadPixels();
    if (img.width == 0) {
        error = "there is no image to read back";
        return false;
    }
    std::vector<unsigned char> png;
    // stb may hand over the PNG in several pieces, so each is appended. The lambda captures
    // nothing because stb takes a plain function pointer; the vector travels through the context
    // argument.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        auto* bytes = static_cast<unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // The rows are tightly packed, so the stride is the width times the 4 bytes of a pixel.
    if (!stbi_write_png_to_func(append, &png, img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
        error = "the PNG could not be encoded";
        return false;
    }
    // Through a temporary file renamed into place, never by stb's own writer (which reports
    // neither a short write nor a failed close): a picture is there whole or not at all, and
    // anything but a regular file (a FIFO would block, /dev/null would swallow it) is refused.
    return WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error);
}

// For callers that need only success or failure: the reason goes to the log instead of back to
// them.
bool RenderSystem::SaveScreenshot(const std::string& path) const {
    std::string error;
    if (SaveScreenshot(path, error)) return true;
    Log::Error("cannot write the screenshot {}: {}", path, error);
    return false;
}

}  // namespace exposure
