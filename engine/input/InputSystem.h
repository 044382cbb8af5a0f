#pragma once
// The input service. It owns the SDL event queue when a window exists (phase 1 of the frame),
// keeps every device's state, evaluates the action maps and sends one message per action
// change to the objects that carry a PlayerInput. Headless runs and tests drive the same
// path through the injection calls below; injected events queue up and are applied, in
// order, at the start of the next frame, exactly as SDL's events would be.
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BindingOverrides.h"
#include "InputActions.h"
#include "InputRecording.h"
#include "engine/scene/Subsystem.h"
#include "engine/scene/World.h"

namespace exposure {

class PlayerInput;
class VirtualPad;

// One pointer happening of this frame, in order, for the UI's event system.
struct PointerInput {
    enum class Type { Down, Move, Up };
    Type type = Type::Move;
    int pointerId = -1;  // -1 the mouse (left button), 0.. a touch
    Vector2 position;    // screen pixels, origin top-left
};

class InputSystem final : public Subsystem {
public:
    explicit InputSystem(World& world);
    ~InputSystem() override;

    void OnInput() override;
    int Order() const override { return 0; }

    // --- injection (headless runs, tests, the autoplay bot) ---
    bool KeyDown(std::string_view keyName);  // false (and an error) for an unknown key
    bool KeyUp(std::string_view keyName);
    void SetMouseButton(MouseButton b, bool down);
    void MoveMouse(Vector2 deltaYUp);                  // relative motion, y up
    void SetMousePosition(Vector2 screenPixels);       // absolute, origin top-left
    void Scroll(Vector2 delta);
    void SetGamepadButton(GamepadButton b, bool down);
    void SetGamepadAxis(GamepadAxis a, float value);   // sticks -1..1 with y up, triggers 0..1
    void SetGamepadStick(bool left, Vector2 value);
    void TouchDown(int id, Vector2 screenPixels);
    void TouchMove(int id, Vector2 screenPixels);
    void TouchUp(int id, Vector2 screenPixels);
    // On-screen controls (virtual stick, drag area) write a control path's value; a value of
    // zero removes it.
    void SetControlOverride(const std::string& path, Vector2 value);
    // A per-frame amount (a drag delta) added to a control path for this frame only.
    void AddControlDelta(const std::string& path, Vector2 delta);

    // --- reading ---
    const DeviceState& devices() const { return _state; }
    bool GetKey(std::string_view keyName) const;
    Vector2 mousePosition() const { return _state.mousePosition; }
    bool GetMouseButton(MouseButton b) const { return _state.mouseButtons[static_cast<size_t>(b)]; }
    // The action map of a bindings resource ("Input/bindings"), loaded on first use.
    InputActionMap* ActionMap(const std::string& resource = kDefaultBindings, const std::string& map = "Player");
    InputAction* Action(std::string_view name);  // in the default map
    // This frame's pointer happenings, in order (valid from the start of phase 1).
    const std::vector<PointerInput>& pointerEvents() const { return _pointerEvents; }
    // Keys and gamepad buttons that went down this frame, even when they were released again
    // before it ended (the UI's menus read these; the game reads actions). They hold from the
    // frame's first events to the next frame's.
    bool KeyWentDown(int scancode) const { return scancode >= 0 && scancode < DeviceState::kKeyCount && _keysWentDown[static_cast<size_t>(scancode)]; }
    bool PadButtonWentDown(GamepadButton b) const { return _padWentDown[static_cast<size_t>(b)]; }
    bool anyKeyWentDown() const { return _anyKeyWentDown; }
    bool anyPadButtonWentDown() const { return _anyPadWentDown; }
    // The mouse wheel's turn this frame, held as long (a list that scrolls reads it).
    Vector2 wheelThisFrame() const { return _wheelThisFrame; }

    // Applies queued and SDL events once per frame; the UI calls it before routing pointers
    // so that both see the same frame. Called again in the same frame it does nothing.
    void BeginFrame();

    // --- recording and replay (--record-input, --replay-input) ---
    // Writes every action value the game receives from the next frame on (InputRecording.h).
    bool StartRecording(const std::string& path, const InputRecording::Header& header, std::string& error);
    // Writes the last line and closes the file; false with the reason when the recording could
    // not be written whole. The world's end stops a recording too (and logs such a failure).
    bool StopRecording(std::string& error);
    bool recording() const { return _recorder != nullptr; }
    // From the next frame on, the recording's action values reach the game where the devices'
    // would, and every device (keyboard, mouse, gamepad, touch, on-screen controls) is
    // ignored; the window's close and focus events still arrive. False, with the file and
    // line, for an action the maps lack or a value of the wrong kind.
    bool StartReplay(std::shared_ptr<const InputRecording> recording, std::string& error);
    bool replaying() const { return _replay != nullptr; }

    // --- the player's bindings (BindingOverrides.h) ---
    // The game's own map (Input/bindings) reads the player's file from the data folder when
    // the service starts; a damaged file is kept aside as bindings.json.damaged-<time> and the
    // shipped bindings play. Changes apply at once; SaveBindings writes them.
    const InputActionAsset& shippedBindings() const { return _shipped; }
    InputActionMap* PlayerMap() { return ActionMap(); }
    // Rebind (BindingOverrides.h) on the game's Player map.
    bool Rebind(const BindingSlot& slot, const std::string& path, std::vector<BindingSlot>& swapped, std::string& error);
    // The shipped bindings and no inversion.
    void ResetBindings();
    bool invertMouseY() const { return _invertMouseY; }
    void SetInvertMouseY(bool on);
    // Writes the file atomically (only what differs from the shipped map); false with an error
    // in the log when it could not be written, or when the file there could not be read at
    // start-up (it is left as it is).
    bool SaveBindings();
    const std::filesystem::path& bindingsFile() const { return _bindingsFile; }
    // Where a damaged file was moved (empty when none was).
    const std::filesystem::path& bindingsQuarantined() const { return _bindingsQuarantined; }

    // --- taking one control for a rebind ---
    // From the next frame's events on, the first press of any button ends the capture: a
    // key or mouse button (KeyboardMouse) or a gamepad button or trigger (Gamepad) is taken;
    // Escape, or a press of the other device, cancels. That press and its release never reach
    // the devices, so no action, pointer or menu sees them.
    enum class CaptureState { Idle, Waiting, Taken, Cancelled };
    void CaptureNextControl(BindingDevice device);
    CaptureState captureState() const { return _capture; }
    // The path taken (empty when cancelled or still waiting); the capture ends either way.
    std::string FinishCapture();

    void Register(PlayerInput* p);
    void Unregister(PlayerInput* p);

    static constexpr const char* kDefaultBindings = "Input/bindings";

private:
    // In phone mode on a desktop the mouse's left button is this finger.
    static constexpr int kMouseFinger = 0x40000000;
    bool _mouseFingerDown = false;
    struct Event {
        enum class Type { Key, MouseButton, MouseMove, MousePosition, Scroll, PadButton, PadAxis, TouchDown, TouchMove, TouchUp };
        Type type;
        int index = 0;
        bool down = false;
        Vector2 v;
    };
    struct Message {
        const InputActionMap* map;
        const InputAction* action;
        InputValue value;
    };
    struct Asset {
        InputActionAsset asset;
    };
    struct Touch {
        int id;
        Vector2 start, position;
        float startTime;
    };

    void Queue(Event e) { _queue.push_back(e); }
    void Apply(const Event& e);
    void PollSdl();
    void InitSdl();
    // The one place an action takes a new value, from a device or a replay: a value that did
    // not change is nothing, a change becomes a message and, when recording, a line.
    void Change(const std::string& resource, const InputActionMap& map, InputAction& a, Vector2 v);
    void ApplyReplay();
    void RecordPointers();
    void EvaluateButtons();
    void EvaluateAll();
    void Dispatch();
    Asset& LoadAsset(const std::string& resource);
    void LoadBindings();
    void ReapplyBindings(const BindingOverrides& overrides);
    // True when the event is a press or release the capture takes (it is then not applied).
    bool Capture(const Event& e);

    DeviceState _state;
    std::deque<Event> _queue;
    std::map<std::string, Vector2> _deltas;  // per-frame deltas of control paths
    std::vector<PointerInput> _pointerEvents;
    decltype(DeviceState::keys) _keysWentDown{};
    decltype(DeviceState::padButtons) _padWentDown{};
    bool _anyKeyWentDown = false, _anyPadWentDown = false;
    Vector2 _wheelThisFrame;
    std::vector<Touch> _touches;
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> _assets;
    std::vector<Message> _messages;
    struct Player {
        Ref<PlayerInput> input;
        const InputActionMap* map;
    };
    std::vector<Player> _players;
    struct ReplayStep {
        const std::string* resource;
        const InputActionMap* map;
        InputAction* action;
        Vector2 value;
        int64_t frame;
    };
    std::unique_ptr<InputRecorder> _recorder;
    int64_t _recordStart = 0;      // Time::frameCount before the recording's first frame
    float _recordedFrameTime = 0;  // the last frame time written
    std::shared_ptr<const InputRecording> _replay;
    std::vector<ReplayStep> _replaySteps;
    size_t _replayNext = 0;
    size_t _replayPointerNext = 0;
    int64_t _replayStart = 0;
    InputActionAsset _shipped;
    bool _invertMouseY = false;
    std::filesystem::path _bindingsFile;
    std::filesystem::path _bindingsQuarantined;
    std::string _bindingsUnreadable;
    CaptureState _capture = CaptureState::Idle;
    BindingDevice _captureDevice = BindingDevice::None;
    std::string _captured;
    struct Swallow {
        Event::Type type;
        int index;
    };
    std::vector<Swallow> _swallowRelease;  // presses the capture took, until they are let go
    bool _frameBegun = false;
    bool _sdlReady = false;
    bool _sdlTried = false;
    std::unique_ptr<VirtualPad> _virtualPad;  // --virtual-pad
    std::vector<void*> _controllers;  // SDL_GameController*
    std::array<float, 4> _rawAxes{};   // sticks as SDL reports them
};

}  // namespace exposure
