#pragma once
// The renderer: owns the window (or the offscreen target) and the OpenGL 3.3 core context,
// keeps the registry of cameras, lights, renderers, particle systems and virtual cameras,
// and draws each frame.
//
// Frame phases: 7 (OnAnimation) advances particles; 9 (OnLateFrame) lets the live virtual
// camera drive the main camera, and applies window size and cursor state; 10 (OnRender)
// draws every camera, then the 2D overlay, and presents (or keeps the image for a
// screenshot).
//
// Headless worlds draw only when asked: with --screenshot FILE (the runner writes the PNG
// after the last frame) or after EnableOffscreen() (tests and benchmarks).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QualitySettings.h"
#include "engine/core/Color.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class VirtualCamera;
class VisibilityRoom;

// Bounds of a window or offscreen image side, in pixels (a machine's GL limits may be lower).
constexpr int kMinImageSize = 16;
constexpr int kMaxImageSize = 8192;

struct RenderImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
    // Pixel at (x, y), origin top-left.
    Color At(int x, int y) const;
};

struct RenderStats {
    int drawCalls = 0;
    int visibleRooms = 0;  // rooms seen through portals (0: the camera is in no room)
    int triangles = 0;
    int visibleRenderers = 0;
    int culledRenderers = 0;
    int lights = 0;
    bool shadowMap = false;
    int particles = 0;
};

class RenderSystem : public Subsystem {
public:
    explicit RenderSystem(World& world);
    ~RenderSystem() override;

    void OnAnimation(float deltaTime) override;
    void OnLateFrame() override;
    void OnRender() override;
    void OnSceneLoaded(Scene& scene) override;

    // Registry (components call these from OnEnable / OnDisable).
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);
    void Add(VirtualCamera* v);
    void Remove(VirtualCamera* v);
    void Add(VisibilityRoom* r);
    void Remove(VisibilityRoom* r);
    uint64_t NextActivation() { return ++_activationCounter; }
    const std::vector<Camera*>& cameras() const { return _cameras; }
    const std::vector<Light*>& lights() const { return _lights; }
    size_t rendererCount() const { return _renderers.size(); }

    // The enabled virtual camera with the highest priority (ties: enabled most recently).
    VirtualCamera* ChooseVirtualCamera() const;
    // Phase 9 work on its own (also run by OnLateFrame).
    void ApplyVirtualCamera();

    // Creates the offscreen target and context of a headless world. False (with an error in
    // the log) when no OpenGL context can be made.
    bool EnableOffscreen(int width = -1, int height = -1);
    bool hasContext() const;
    // The largest image side this OpenGL can draw (kMaxImageSize before a context exists).
    int MaxTargetSize() const;
    // Draws one frame now (what OnRender does). False when there is no context or no target
    // to draw into (the latter is fatal: see fatalError()).
    bool RenderFrame();
    // Whether a frame has been drawn since the context started.
    bool drewFrame() const { return _drewFrame; }
    // The last frame drawn; empty when there is none.
    RenderImage ReadPixels() const;
    // Writes the last frame as PNG. False, with the reason in error (or in the log), when no
    // frame was drawn or the file cannot be written completely.
    bool SaveScreenshot(const std::string& path, std::string& error) const;
    bool SaveScreenshot(const std::string& path) const;
    const RenderStats& stats() const { return _stats; }
    // Finishes every queued GL command (for timing).
    void Finish() const;

    // Display control (through Display).
    std::vector<Resolution> DisplayModes() const;
    Resolution CurrentResolution() const;
    FullScreenMode fullScreenMode() const { return _mode; }
    void SetResolution(int width, int height, FullScreenMode mode, int refreshRate);
    // Alt+Enter: a window goes full screen on its display, full screen goes back to the window
    // it was. The window's key watch asks for it and the next late phase applies it (the watch
    // runs inside SDL's event pump, where the window must not be changed).
    void ToggleFullScreen();
    bool fullScreenToggleRequested() const { return _toggleRequested; }

    // Set when the window or context could not be created; the runner reads it to exit
    // with an error (the world has been asked to quit too).
    static bool fatalError() { return _fatal; }
    static const std::string& fatalMessage() { return _fatalMessage; }
    // The failure was an option the machine cannot honour (a size past the GL limits).
    static bool fatalIsBadOption() { return _fatalBadOption; }
    static void ClearFatalError() {
        _fatal = false;
        _fatalBadOption = false;
        _fatalMessage.clear();
    }

    struct Backend;  // GL state (RenderBackend.cpp)
    struct BackendDeleter {
        void operator()(Backend* b) const;
    };

private:
    bool OpenWindow();
    bool StartBackend();
    void PresentToWindow();
    bool CreateContext(bool offscreen);
    void Fail(const std::string& message, bool badOption = false);
    bool CheckSizeLimits();

    // The frame's passes (RenderBackend.cpp), in the order RenderFrame runs them; the
    // camera passes run once per active camera, by depth.
    struct CameraPass;
    struct DrawItem;
    bool BeginFrame();
    void RenderCamera(Camera* cam);
    void SelectLights(CameraPass& pass);
    void DrawShadowMap(CameraPass& pass);
    void ClearCamera(const CameraPass& pass);
    void FindVisibleRooms(CameraPass& pass);
    void GatherDraws(const CameraPass& pass);
    void BeginLitPass(CameraPass& pass);
    void DrawOpaque(CameraPass& pass);
    void DrawTransparent(CameraPass& pass);
    void DrawLit(CameraPass& pass, const DrawItem& item);
    void DrawParticles(const CameraPass& pass);
    void ResolveMultisamples();
    void DrawOverlay();
    void PumpWindowState();
    void ApplyCursor();
    void LimitFrameRate();

    std::vector<Camera*> _cameras;
    std::vector<Light*> _lights;
    std::vector<MeshRenderer*> _renderers;
    std::vector<ParticleSystem*> _particles;
    std::vector<VirtualCamera*> _virtualCameras;
    std::vector<VisibilityRoom*> _rooms;
    uint64_t _roomPass = 0;
    uint64_t _activationCounter = 0;

    std::unique_ptr<Backend, BackendDeleter> _backend;
    void* _window = nullptr;   // SDL_Window
    void* _context = nullptr;  // SDL_GLContext
    bool _videoInit = false;
    bool _offscreen = false;
    bool _headless = true;
    bool _eventWatch = false;
    bool _toggleRequested = false;
    int _windowedWidth = 0, _windowedHeight = 0;  // the window's size before full screen
    int _width = 1280, _height = 720;
    FullScreenMode _mode = FullScreenMode::Windowed;
    int _appliedSwap = -100;
    bool _cursorVisibleApplied = true;
    int _cursorLockApplied = 0;
    bool _cursorApplied = false;
    uint64_t _frameStartTicks = 0;
    bool _drewFrame = false;
    RenderStats _stats;

    static inline bool _fatal = false;
    static inline bool _fatalBadOption = false;
    static inline std::string _fatalMessage;
    friend int RenderEventWatch(void* self, void* event);
};

}  // namespace exposure
