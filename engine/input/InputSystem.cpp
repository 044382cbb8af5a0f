/*
 * Turns SDL events, injected calls and recorded sessions into action values, and sends them as
 * messages to registered PlayerInput objects. Live events, real or injected, wait in one queue.
 * BeginFrame drains it through Capture, which may take a press as a new binding, and then Apply,
 * which updates the shared _state. OnInput evaluates the actions against that state, Change queues
 * messages and recording entries, and Dispatch delivers the messages before the per-frame amounts
 * are cleared. A replay bypasses the queue and the evaluation and feeds Change directly. The
 * default bindings exist twice, as shipped and as played, and saving stores their difference.
 */
#include "InputSystem.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "PlayerInput.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/StoreFile.h"
#include "engine/platform/VirtualPad.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Screen.h"
#include "engine/scene/WorldScheduler.h"

namespace exposure {

namespace {
// A touch this short and this still counts as a tap.
constexpr float kTapSeconds = 0.3f;
constexpr float kTapPixels = 20.0f;
// Stick travel ignored around the centre.
constexpr float kStickDeadZone = 0.125f;
// A trigger counts as a press from half travel, as a Button action reads it.
constexpr float kTriggerPress = 0.5f;
// The player's bindings file holds a few dozen entries at most.
constexpr size_t kMaxBindingsBytes = 1 << 20;

// Buttons without a counterpart give -1, which the caller must drop because the result is used as
// an index into the pad state.
int PadButtonFromSdl(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return static_cast<int>(GamepadButton::ButtonSouth);
        case SDL_CONTROLLER_BUTTON_B: return static_cast<int>(GamepadButton::ButtonEast);
        case SDL_CONTROLLER_BUTTON_X: return static_cast<int>(GamepadButton::ButtonWest);
        case SDL_CONTROLLER_BUTTON_Y: return static_cast<int>(GamepadButton::ButtonNorth);
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return static_cast<int>(GamepadButton::LeftShoulder);
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return static_cast<int>(GamepadButton::RightShoulder);
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return static_cast<int>(GamepadButton::LeftStickPress);
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return static_cast<int>(GamepadButton::RightStickPress);
        case SDL_CONTROLLER_BUTTON_START: return static_cast<int>(GamepadButton::Start);
        case SDL_CONTROLLER_BUTTON_BACK: return static_cast<int>(GamepadButton::Select);
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return static_cast<int>(GamepadButton::DpadUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return static_cast<int>(GamepadButton::DpadDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return static_cast<int>(GamepadButton::DpadLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return static_cast<int>(GamepadButton::DpadRight);
        default: return -1;
    }
}

// The two numberings differ in order: SDL counts the middle button before the right one, while
// here right is 1 and middle is 2.
int MouseButtonFromSdl(int b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

// Works on the stick's length, so the direction is kept and the output grows from zero at the edge
// of the zone instead of jumping. For (0.3, 0.4) the length is 0.5, the scaled length (0.5 -
// 0.125) / 0.875 = 0.43, and the result about (0.26, 0.34). A corner push longer than 1 is cut to
// 1. The early return also keeps a centred stick from being divided by zero.
Vector2 DeadZone(Vector2 v) {
    float m = v.magnitude();
    if (m < kStickDeadZone) return {};
    float scaled = std::min(1.0f, (m - kStickDeadZone) / (1.0f - kStickDeadZone));
    return v / m * scaled;
}
}  // namespace

InputSystem::InputSystem(World& world) : Subsystem(world) {
    // The game's own actions are tracked from the start, with or without a PlayerInput.
    LoadAsset(kDefaultBindings);
    // The player's changes go on top of the default bindings, so those are loaded first.
    LoadBindings();
}

InputSystem::~InputSystem() {
    // A destructor cannot return the error, so a recording that fails to close is reported in the
    // log.
    if (_recorder) {
        std::string error;
        if (!StopRecording(error)) Log::Error("Input: {}", error);
    }
    // Controllers and the virtual pad are released before the SDL subsystem they depend on is shut
    // down.
    for (void* c : _controllers) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    _virtualPad.reset();
    if (_sdlReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// --- injection ---

bool InputSystem::KeyDown(std::string_view keyName) {
    // The name is checked here because Apply uses the index on the key arrays without a test. The
    // press itself waits in the queue, so GetKey does not show it until BeginFrame has run.
    int k = KeyFromName(keyName);
    if (k < 0) {
        Log::Error("Input: unknown key '{}'", keyName);
        return false;
    }
    Queue({Event::Type::Key, k, true, {}});
    return true;
}

bool InputSystem::KeyUp(std::string_view keyName) {
    int k = KeyFromName(keyName);
    if (k < 0) {
        Log::Error("Input: unknown key '{}'", keyName);
        return false;
    }
    Queue({Event::Type::Key, k, false, {}});
    return true;
}

void InputSystem::SetMouseButton(MouseButton b, bool down) { Queue({Event::Type::MouseButton, static_cast<int>(b), down, {}}); }
void InputSystem::MoveMouse(Vector2 d) { Queue({Event::Type::MouseMove, 0, false, d}); }
void InputSystem::SetMousePosition(Vector2 p) { Queue({Event::Type::MousePosition, 0, false, p}); }
void InputSystem::Scroll(Vector2 d) { Queue({Event::Type::Scroll, 0, false, d}); }
void InputSystem::SetGamepadButton(GamepadButton b, bool down) { Queue({Event::Type::PadButton, static_cast<int>(b), down, {}}); }
void InputSystem::SetGamepadAxis(GamepadAxis a, float value) { Queue({Event::Type::PadAxis, static_cast<int>(a), false, {value, 0}}); }
// Sent as two separate axis events with the values as given: the dead zone is applied to SDL's
// sticks in PollSdl, not to injected ones.
void InputSystem::SetGamepadStick(bool left, Vector2 v) {
    SetGamepadAxis(left ? GamepadAxis::LeftX : GamepadAxis::RightX, v.x);
    SetGamepadAxis(left ? GamepadAxis::LeftY : GamepadAxis::RightY, v.y);
}
void InputSystem::TouchDown(int id, Vector2 p) { Queue({Event::Type::TouchDown, id, true, p}); }
void InputSystem::TouchMove(int id, Vector2 p) { Queue({Event::Type::TouchMove, id, true, p}); }
void InputSystem::TouchUp(int id, Vector2 p) { Queue({Event::Type::TouchUp, id, false, p}); }

// Written straight into the state, not queued, so Capture does not see it. The value holds from
// frame to frame, and setting zero removes the entry.
void InputSystem::SetControlOverride(const std::string& path, Vector2 value) {
    if (value.sqrMagnitude() == 0.0f) _state.overrides.erase(path);
    else _state.overrides[path] = value;
}

void InputSystem::AddControlDelta(const std::string& path, Vector2 delta) {
    Vector2& d = _deltas[path];
    _state.overrides[path] -= d;
    d += delta;
    _state.overrides[path] += d;
}

// An unknown name reads as not pressed, without a log line.
bool InputSystem::GetKey(std::string_view keyName) const {
    int k = KeyFromName(keyName);
    return k >= 0 && _state.keys[static_cast<size_t>(k)];
}

// --- frame ---

void InputSystem::BeginFrame() {
    // May be called more than once in a frame: the first call does the work and the flag stops the
    // others until OnInput clears it. A second pass would wipe the presses the first one found.
    if (_frameBegun) return;
    _frameBegun = true;
    // Kept until the next frame begins, so behaviours' updates see this frame's presses too.
    _keysWentDown = {};
    _padWentDown = {};
    _anyKeyWentDown = _anyPadWentDown = false;
    _wheelThisFrame = {};
    for (auto& [name, asset] : _assets)
        for (auto& map : asset->asset.maps)
            for (auto& a : map.actions) a.pressedThisFrame = a.releasedThisFrame = false;
    // A frame time is written when it differs from the last one written, so a steady rate adds no
    // entries. The first comparison is with the header's frame time, set by StartRecording.
    if (_recorder && Time::unscaledDeltaTime != _recordedFrameTime) {
        _recordedFrameTime = Time::unscaledDeltaTime;
        _recorder->WriteFrameTime(Time::frameCount - _recordStart, _recordedFrameTime);
    }
    // A virtual gamepad reaches the game through SDL's events, in headless runs too.
    if (!world().options().headless || world().options().options.Has("virtual-pad")) PollSdl();
    if (_replay) {
        // Live events are thrown away during a replay so they cannot mix with the recorded ones.
        // They were still polled above, so closing the window keeps working.
        _queue.clear();
        ApplyReplay();
        RecordPointers();
        return;
    }
    while (!_queue.empty()) {
        Event e = _queue.front();
        _queue.pop_front();
        // A captured event stops here and never reaches the state, so the key chosen for a binding
        // does not also trigger the action it was bound to before.
        if (Capture(e)) continue;
        Apply(e);
        // A press and its release inside one frame both reach the game, in order.
        if (e.type == Event::Type::Key || e.type == Event::Type::MouseButton || e.type == Event::Type::PadButton ||
            e.type == Event::Type::TouchUp)
            EvaluateButtons();
    }
    RecordPointers();
}

// The mouse's pointer feeds the menus, which read no actions: a recording keeps it too.
void InputSystem::RecordPointers() {
    if (!_recorder) return;
    // Pointer id -1 is the mouse; touches have their own ids and are not written. The type is cast
    // by value here and cast back in ApplyReplay, so both enums must keep the same numbering.
    for (const PointerInput& p : _pointerEvents)
        if (p.pointerId == -1)
            _recorder->WritePointer(Time::frameCount - _recordStart, static_cast<InputRecording::Pointer::Type>(p.type), p.position);
}

void InputSystem::OnInput() {
    BeginFrame();
    // During a replay the actions were already set by ApplyReplay. Evaluating them against the
    // idle devices would release them again.
    if (!_replay) EvaluateAll();
    Dispatch();
    if (_recorder) {
        // Comparing the failure flag before and after the write closes the file and logs the error
        // once, not on each later frame.
        bool failedBefore = _recorder->failed();
        _recorder->EndFrame();
        if (_recorder->failed() && !failedBefore) {
            std::string error;
            _recorder->Close(0, error);
            Log::Error("Input: {}", error);
        }
    }
    // Per-frame amounts end with the frame.
    _state.mouseDelta = {};
    _state.mouseScroll = {};
    _state.touchTap = false;
    // Takes this frame's deltas back out of the overrides. What is left below a length of 1e-6
    // (1e-12 squared) is float rounding, and the entry is dropped so that it does not count as a
    // held value.
    for (auto& [path, d] : _deltas) {
        auto it = _state.overrides.find(path);
        if (it != _state.overrides.end()) {
            it->second -= d;
            if (it->second.sqrMagnitude() < 1e-12f) _state.overrides.erase(it);
        }
    }
    _deltas.clear();
    // Pointer events have to be read before this point, between BeginFrame and the end of OnInput.
    _pointerEvents.clear();
    _frameBegun = false;
}

void InputSystem::Apply(const Event& e) {
    using T = Event::Type;
    switch (e.type) {
        case T::Key:
            // The went-down flag is set on the change from up to down, so a second down event for
            // a held key is no new press. It stays set if the key is released in the same frame,
            // where _state.keys alone would show nothing.
            if (e.down && !_state.keys[static_cast<size_t>(e.index)]) _keysWentDown[static_cast<size_t>(e.index)] = _anyKeyWentDown = true;
            _state.keys[static_cast<size_t>(e.index)] = e.down;
            break;
        case T::MouseButton:
            _state.mouseButtons[static_cast<size_t>(e.index)] = e.down;
            // The left button doubles as the mouse's pointer. Its event carries the last known
            // position, so a move queued earlier in the frame is already included.
            if (e.index == 0)
                _pointerEvents.push_back({e.down ? PointerInput::Type::Down : PointerInput::Type::Up, -1, _state.mousePosition});
            break;
        // Moves add up within a frame: (3, 0) and (2, 1) give (5, 1). Positions and axes are
        // absolute, so for those the last event wins.
        case T::MouseMove: _state.mouseDelta += e.v; break;
        case T::MousePosition:
            _state.mousePosition = e.v;
            _pointerEvents.push_back({PointerInput::Type::Move, -1, e.v});
            break;
        case T::Scroll:
            _state.mouseScroll += e.v;
            _wheelThisFrame += e.v;
            break;
        case T::PadButton:
            if (e.down && !_state.padButtons[static_cast<size_t>(e.index)]) _padWentDown[static_cast<size_t>(e.index)] = _anyPadWentDown = true;
            _state.padButtons[static_cast<size_t>(e.index)] = e.down;
            break;
        case T::PadAxis: _state.padAxes[static_cast<size_t>(e.index)] = e.v.x; break;
        case T::TouchDown:
            // A down for an id still listed replaces the old touch, which keeps ids unique when an
            // up was missed.
            std::erase_if(_touches, [&](const Touch& t) { return t.id == e.index; });
            _touches.push_back({e.index, e.v, e.v, Time::unscaledTime});
            _pointerEvents.push_back({PointerInput::Type::Down, e.index, e.v});
            break;
        case T::TouchMove:
            for (Touch& t : _touches)
                if (t.id == e.index) t.position = e.v;
            _pointerEvents.push_back({PointerInput::Type::Move, e.index, e.v});
            break;
        case T::TouchUp:
            // The tap test needs the touch's start, so it runs before the touch is erased. Lifting
            // after 0.2 seconds and 12 pixels is a tap; after 0.5 seconds it is not, however
            // little the finger moved. Unscaled time keeps the limit the same when the game runs
            // slowly or is paused.
            for (const Touch& t : _touches)
                if (t.id == e.index && Time::unscaledTime - t.startTime <= kTapSeconds &&
                    Vector2::Distance(t.start, e.v) <= kTapPixels)
                    _state.touchTap = true;
            std::erase_if(_touches, [&](const Touch& t) { return t.id == e.index; });
            _pointerEvents.push_back({PointerInput::Type::Up, e.index, e.v});
            break;
    }
}

// The one place where an action changes, for live input and replay alike. It updates the action,
// then queues a message and, while recording, an entry with the same value.
void InputSystem::Change(const std::string& resource, const InputActionMap& map, InputAction& a, Vector2 v) {
    if (a.type == InputActionType::Button) {
        // Buttons report changes, not states: going from 0.6 to 0.9 sends nothing, and falling to
        // 0.4 sends one release.
        bool pressed = v.x >= 0.5f;
        if (pressed == a.pressed) return;
        a.pressed = pressed;
        a.value = {pressed ? 1.0f : 0.0f, 0};
        (pressed ? a.pressedThisFrame : a.releasedThisFrame) = true;
    } else {
        bool active = v.sqrMagnitude() > 0.0f;
        // A held value (a stick pushed, a key of a composite down, a mouse moving) is sent every
        // frame, so a steady stick keeps turning and two equal mouse deltas both count; its
        // return to zero is sent once.
        if (!active && !a.pressed) return;
        // Assigned on each call, so a value held from the last frame clears its own pressed mark,
        // while the first frame at zero sets the released mark.
        a.pressedThisFrame = active && !a.pressed;
        a.releasedThisFrame = !active && a.pressed;
        a.value = v;
        a.pressed = active;
    }
    // The value is taken now, not at delivery, so a press and a release in one frame arrive as two
    // messages with different values.
    _messages.push_back({&map, &a, a.current()});
    // The default bindings are written as an empty resource name, which StartReplay turns back
    // into kDefaultBindings.
    if (_recorder)
        _recorder->WriteAction(Time::frameCount - _recordStart, resource == kDefaultBindings ? "" : resource, map.name, a.name,
                               a.type, a.current());
}

// Cheap to repeat after each event, since Change ignores a button whose pressed state is the same.
void InputSystem::EvaluateButtons() {
    for (auto& [name, asset] : _assets)
        for (auto& map : asset->asset.maps)
            for (auto& a : map.actions)
                if (a.type == InputActionType::Button) Change(name, map, a, a.Evaluate(_state));
}

void InputSystem::EvaluateAll() {
    // Buttons are evaluated again although BeginFrame did so per event: triggers on a pad axis and
    // overrides do not cause an evaluation there. The other kinds are evaluated once a frame,
    // because Change sends a held value each time it is called.
    EvaluateButtons();
    for (auto& [name, asset] : _assets)
        for (auto& map : asset->asset.maps)
            for (auto& a : map.actions)
                if (a.type != InputActionType::Button) Change(name, map, a, a.Evaluate(_state));
}

// --- recording and replay ---

bool InputSystem::StartRecording(const std::string& path, const InputRecording::Header& header, std::string& error) {
    // The new file is opened before the running recording is stopped, so a path that cannot be
    // opened leaves the old recording going.
    auto recorder = std::make_unique<InputRecorder>();
    if (!recorder->Open(path, header, error)) return false;
    if (_recorder) StopRecording(error);
    _recorder = std::move(recorder);
    // Frames in the recording count from here, so a replay can begin at another frame of its own
    // run.
    _recordStart = Time::frameCount;
    _recordedFrameTime = header.frameTime;
    return true;
}

bool InputSystem::StopRecording(std::string& error) {
    // Stopping when nothing is recorded is a success. Otherwise the recorder is dropped even if
    // closing fails, and the caller gets the reason in error.
    if (!_recorder) return true;
    bool ok = _recorder->Close(Time::frameCount - _recordStart, error);
    _recorder.reset();
    return ok;
}

// Resolves each entry to its map and action before anything is switched over, so a recording that
// does not fit the current bindings is refused as a whole and a replay already running is
// untouched. The steps hold pointers into the loaded assets.
bool InputSystem::StartReplay(std::shared_ptr<const InputRecording> recording, std::string& error) {
    std::vector<ReplayStep> steps;
    steps.reserve(recording->entries.size());
    auto kindOf = [](InputActionType t) {
        switch (t) {
            case InputActionType::Button: return "true or false";
            case InputActionType::Value: return "a number";
            case InputActionType::Vector2: return "a pair of numbers";
        }
        return "";
    };
    for (const InputRecording::Entry& e : recording->entries) {
        auto fail = [&](const std::string& reason) {
            error = fmt::format("{}:{}: {}", recording->path, e.line, reason);
            return false;
        };
        // Empty fields stand for the default bindings and the Player map.
        const std::string& resource = e.actions.empty() ? std::string(kDefaultBindings) : e.actions;
        const std::string& mapName = e.map.empty() ? std::string("Player") : e.map;
        // Checked before LoadAsset, which would put the built-in bindings in place of a missing
        // resource and hide the mistake.
        if (!_assets.count(resource) && Resources::Locate(resource, ".json").empty())
            return fail(fmt::format("no bindings '{}' for the action '{}'", resource, e.action));
        auto it = _assets.find(resource);
        Asset& asset = it != _assets.end() ? *it->second : LoadAsset(resource);
        InputActionMap* map = asset.asset.FindMap(mapName);
        if (!map) return fail(fmt::format("no action map '{}' in {} for the action '{}'", mapName, resource, e.action));
        InputAction* action = map->FindAction(e.action);
        if (!action) return fail(fmt::format("unknown action '{}' (not in the map {} of {})", e.action, mapName, resource));
        // The kinds must match because Change treats the value by the action's own type: a pair of
        // numbers sent to a button would lose its second part.
        if (action->type != e.kind)
            return fail(fmt::format("'{}' takes {}, not {}", e.action, kindOf(action->type), kindOf(e.kind)));
        steps.push_back({&_assets.find(resource)->first, map, action, e.value, e.frame});
    }
    // From here on BeginFrame ignores live input, and this continues after the last step has been
    // played.
    _replay = std::move(recording);
    _replaySteps = std::move(steps);
    _replayNext = 0;
    _replayPointerNext = 0;
    _replayStart = Time::frameCount;
    return true;
}

void InputSystem::ApplyReplay() {
    const int64_t frame = Time::frameCount - _replayStart;
    // Plays the steps that are due and stops at the first later one, so entries must be in frame
    // order. If the replay began at frame 100, frame 103 plays what is left up to recorded frame
    // 3. Using <= means a skipped frame delays its steps but does not lose them.
    while (_replayNext < _replaySteps.size() && _replaySteps[_replayNext].frame <= frame) {
        const ReplayStep& step = _replaySteps[_replayNext++];
        Change(*step.resource, *step.map, *step.action, step.value);
    }
    using Type = InputRecording::Pointer::Type;
    while (_replayPointerNext < _replay->pointers.size() && _replay->pointers[_replayPointerNext].frame <= frame) {
        const InputRecording::Pointer& p = _replay->pointers[_replayPointerNext++];
        _state.mousePosition = p.position;
        // A move leaves the button as it was, so a recorded drag keeps it down between its down
        // and up.
        if (p.type != Type::Move) _state.mouseButtons[0] = p.type == Type::Down;
        _pointerEvents.push_back({static_cast<PointerInput::Type>(p.type), -1, p.position});
    }
}

void InputSystem::Dispatch() {
    if (_messages.empty()) return;
    // Players whose component is gone are removed before the list is copied.
    std::erase_if(_players, [](const Player& p) { return !p.input; });
    // Handlers may enable or disable players; work on copies.
    std::vector<Message> messages;
    // The swap empties the member first, so a message queued by a handler waits for the next
    // Dispatch and does not extend this loop.
    messages.swap(_messages);
    std::vector<Player> players = _players;
    for (const Message& m : messages) {
        std::any arg(m.value);
        for (const Player& p : players) {
            PlayerInput* pi = p.input.get();
            // Tested again for each message, since an earlier handler may have destroyed or
            // disabled this player. Maps are compared by address: players on the same map of the
            // same asset all get the message.
            if (!pi || p.map != m.map || !pi->isActiveAndEnabled()) continue;
            pi->gameObject()->SendMessage(m.action->messageName, arg);
        }
    }
}

void InputSystem::Register(PlayerInput* p) {
    // The map is found once, here, and its pointer is kept. A later change of the component's map
    // name has no effect until it is unregistered and registered again.
    InputActionMap* map = ActionMap(p->actions, p->defaultActionMap);
    if (!map) {
        Log::Error("PlayerInput on '{}': no action map '{}' in {}", p->name(), p->defaultActionMap, p->actions);
        return;
    }
    // Registering twice must not add a second entry, or each message would arrive twice.
    for (const Player& q : _players)
        if (q.input.get() == p) return;
    _players.push_back({p, map});
}

void InputSystem::Unregister(PlayerInput* p) {
    std::erase_if(_players, [p](const Player& q) { return q.input.get() == p || !q.input; });
}

// Loads a resource once and keeps it for later calls. A missing or broken file is cached under its
// name with the built-in bindings, so the error is logged once and callers get a usable asset in
// its place.
InputSystem::Asset& InputSystem::LoadAsset(const std::string& resource) {
    auto it = _assets.find(resource);
    if (it != _assets.end()) return *it->second;
    auto asset = std::make_unique<Asset>();
    std::string error;
    auto path = Resources::Locate(resource, ".json");
    bool ok = false;
    if (path.empty()) {
        error = "bindings '" + resource + "' not found";
    } else {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // A file that failed to open is neither good nor at its end, so it is not parsed as empty
        // text; the next line supplies the error.
        ok = in.good() || in.eof() ? InputActionAsset::Parse(ss.str(), path.string(), asset->asset, error) : false;
        if (!ok && error.empty()) error = path.string() + ": cannot be read";
    }
    if (!ok) {
        Log::Error("Input: {}; using the built-in bindings", error);
        std::string e2;
        InputActionAsset::Parse(InputActionAsset::DefaultJson(), "built-in bindings", asset->asset, e2);
    }
    Asset& ref = *asset;
    _assets.emplace(resource, std::move(asset));
    return ref;
}

// --- the player's bindings ---

void InputSystem::LoadBindings() {
    namespace fs = std::filesystem;
    // This copy is taken before the player's changes are applied. It is the base for resetting and
    // for working out what to save.
    _shipped = LoadAsset(kDefaultBindings).asset;
    _bindingsFile = KeyValueStore::DataFolder(world().options().options) / BindingOverrides::kFileName;
    std::string text, reason;
    const FileRead read = ReadIfPresent(_bindingsFile, kMaxBindingsBytes, text, reason);
    // No file just means the player has changed nothing, so the shipped bindings stay without a
    // log line.
    if (read == FileRead::Missing) return;
    // A non-empty _bindingsUnreadable is what makes SaveBindings refuse for the rest of the run.
    if (read == FileRead::Unreadable) {
        // Whatever is there may be the player's controls: this run must not write over it.
        _bindingsUnreadable = reason;
        Log::Error("Input: cannot read {} ({}); playing the shipped bindings, and this run will leave it as it is",
                   _bindingsFile.string(), reason);
        return;
    }
    BindingOverrides overrides;
    std::string error;
    if (BindingOverrides::Parse(text, _bindingsFile.string(), overrides, error)) {
        ReapplyBindings(overrides);
        return;
    }
    // The text was read but does not parse. Moving it aside keeps its content and frees the name,
    // so saving can go on; if the move fails, saving is blocked instead.
    std::error_code ec;
    fs::path aside = MoveAside(_bindingsFile, ec);
    if (ec) {
        _bindingsUnreadable = error;
        Log::Error("Input: {} (and it could not be moved aside: {}); playing the shipped bindings, and this run will "
                   "leave it as it is",
                   error, ec.message());
        return;
    }
    _bindingsQuarantined = aside;
    Log::Error("Input: {}; kept the file as {} and playing the shipped bindings", error, aside.string());
}

void InputSystem::ReapplyBindings(const BindingOverrides& overrides) {
    std::vector<std::string> warnings;
    // Bad entries come back as warnings and are logged; they do not stop the bindings from being
    // used.
    overrides.ApplyTo(_shipped, LoadAsset(kDefaultBindings).asset, warnings);
    for (const std::string& w : warnings) Log::Warning("Input: {}: {}", _bindingsFile.string(), w);
    _invertMouseY = overrides.invertMouseY;
}

bool InputSystem::Rebind(const BindingSlot& slot, const std::string& path, std::vector<BindingSlot>& swapped,
                         std::string& error) {
    InputActionMap* map = PlayerMap();
    if (!map) {
        error = "no Player map";
        return false;
    }
    // The qualified name is needed because the member hides the free function. The change applies
    // to the bindings in play and reaches the file when SaveBindings is called.
    return exposure::Rebind(*map, slot, path, swapped, error);
}

// An empty set of overrides means the shipped bindings, with the mouse inversion also back at its
// default. The saved file is not changed by this.
void InputSystem::ResetBindings() { ReapplyBindings({}); }

void InputSystem::SetInvertMouseY(bool on) {
    // The current rebindings are collected first and applied again with the new setting; passing
    // the setting alone would undo them.
    if (on != _invertMouseY) ReapplyBindings(BindingOverrides::Diff(_shipped, LoadAsset(kDefaultBindings).asset, on));
}

bool InputSystem::SaveBindings() {
    // Saving now would replace controls that were never read, so the file is left alone.
    if (!_bindingsUnreadable.empty()) {
        Log::Error("Input: not saving {}: it could not be read at start-up ({}), so it is kept as it is",
                   _bindingsFile.string(), _bindingsUnreadable);
        return false;
    }
    const BindingOverrides now = BindingOverrides::Diff(_shipped, LoadAsset(kDefaultBindings).asset, _invertMouseY);
    std::string error;
    if (!WriteFileAtomically(_bindingsFile.string(), now.Encode(), error)) {
        Log::Error("Input: saving {} failed: {}", _bindingsFile.string(), error);
        return false;
    }
    return true;
}

// --- capture ---

void InputSystem::CaptureNextControl(BindingDevice device) {
    // Starting again discards an earlier result. BeginFrame then offers each queued event to
    // Capture until one settles it.
    _capture = CaptureState::Waiting;
    _captureDevice = device;
    _captured.clear();
}

// Returns the path and ends the capture. The path is empty if the capture was cancelled or nothing
// was pressed yet. The list of releases to swallow is kept, because the control may still be held.
std::string InputSystem::FinishCapture() {
    std::string path = std::move(_captured);
    _captured.clear();
    _capture = CaptureState::Idle;
    return path;
}

// Returns true when the event is used up and must not reach the game. Releases of controls
// captured earlier are handled even when no capture is running.
bool InputSystem::Capture(const Event& e) {
    using T = Event::Type;
    using K = InputControl::Kind;
    // Triggers come after the stick axes in GamepadAxis, so one comparison separates them. A
    // trigger's event has no down flag and its travel is used instead.
    const bool trigger = e.type == T::PadAxis && e.index >= static_cast<int>(GamepadAxis::LeftTrigger);
    const bool press = trigger ? e.v.x >= kTriggerPress : e.down;
    for (auto it = _swallowRelease.begin(); it != _swallowRelease.end(); ++it)
        if (it->type == e.type && it->index == e.index) {
            // A captured control is hidden until it is let go. For a trigger taken at 0.6, a move
            // to 0.8 is swallowed, while 0.4 ends the hiding and is passed on, so the state gets
            // the real position.
            if (press) return true;
            _swallowRelease.erase(it);
            return !trigger;  // a trigger's return under half travel is its own value again
        }
    // Releases and light trigger travel cannot be an answer, and go to the game as usual.
    if (_capture != CaptureState::Waiting || !press) return false;
    std::string path;
    BindingDevice device = BindingDevice::Gamepad;
    switch (e.type) {
        case T::Key:
            path = ButtonPath(K::Key, e.index);
            device = BindingDevice::KeyboardMouse;
            break;
        case T::MouseButton:
            path = ButtonPath(K::MouseButton, e.index);
            device = BindingDevice::KeyboardMouse;
            break;
        case T::PadButton: path = ButtonPath(K::PadButton, e.index); break;
        case T::PadAxis:
            // Stick movement is not accepted as a button binding.
            if (!trigger) return false;
            path = ButtonPath(K::PadTrigger, e.index - static_cast<int>(GamepadAxis::LeftTrigger));
            break;
        default: return false;
    }
    // Noted for a refused or cancelling press too, so that the game does not get a release without
    // its press.
    _swallowRelease.push_back({e.type, e.index});
    const bool escape = e.type == T::Key && e.index == SDL_SCANCODE_ESCAPE;
    if (path.empty() && !escape) return true;  // a key SDL cannot name: keep waiting
    // Escape cancels, and so does a press on the other kind of device: with a gamepad control
    // awaited, a keyboard key ends the capture with an empty path.
    const bool taken = !escape && device == _captureDevice;
    _capture = taken ? CaptureState::Taken : CaptureState::Cancelled;
    _captured = taken ? path : std::string();
    return true;
}

InputActionMap* InputSystem::ActionMap(const std::string& resource, const std::string& map) {
    return LoadAsset(resource).asset.FindMap(map);
}

// Gives null when either the map or the action is missing, so callers must test the result.
InputAction* InputSystem::Action(std::string_view name) {
    InputActionMap* map = ActionMap();
    return map ? map->FindAction(name) : nullptr;
}

// --- SDL ---

void InputSystem::InitSdl() {
    const std::optional<std::string> padScript = world().options().options.Get("virtual-pad");
    // A scripted pad keeps playing while another window has the focus (a driver, a terminal).
    if (padScript) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    _sdlReady = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        Log::Error("Input: SDL could not start: {}", SDL_GetError());
        _sdlReady = false;
        return;
    }
    if (padScript) {
        std::string error;
        // A pad script that cannot be opened is logged, and the other input devices go on working.
        _virtualPad = VirtualPad::Open(*padScript, error);
        if (!_virtualPad) Log::Error("Input: --virtual-pad: {}", error);
    }
}

void InputSystem::PollSdl() {
    // SDL input starts at the first poll. A failed start is remembered, so it is neither tried nor
    // logged again on later frames.
    if (!_sdlReady) {
        if (_sdlTried) return;
        _sdlTried = true;
        InitSdl();
        if (!_sdlReady) return;
    }
    // The virtual pad is advanced before the events are read. When its update returns true, the
    // game is asked to quit.
    if (_virtualPad && _virtualPad->Update(Time::unscaledTimeAsDouble)) world().RequestQuit();
    SDL_Event ev;
    bool sticksMoved = false;
    const bool phone = world().isPhone();
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: world().RequestQuit(); break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) WorldScheduler::Of(world()).SendApplicationFocus(true);
                else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) WorldScheduler::Of(world()).SendApplicationFocus(false);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Repeats sent while a key is held are not new presses.
                if (ev.key.repeat) break;
                if (ev.key.keysym.scancode < DeviceState::kKeyCount)
                    Queue({Event::Type::Key, static_cast<int>(ev.key.keysym.scancode), ev.type == SDL_KEYDOWN, {}});
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as fingers
                if (phone) {
                    // Phone mode on a desktop: the mouse is a finger, dragging while its button is down.
                    if (_mouseFingerDown)
                        Queue({Event::Type::TouchMove, kMouseFinger, true,
                               {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)}});
                    break;
                }
                // SDL counts y downward, so the delta is negated to make upward movement positive;
                // the position below keeps SDL's direction. A locked cursor sends deltas alone.
                Queue({Event::Type::MouseMove, 0, false, {static_cast<float>(ev.motion.xrel), static_cast<float>(-ev.motion.yrel)}});
                if (Cursor::lockState != CursorLockMode::Locked)
                    Queue({Event::Type::MousePosition, 0, false, {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)}});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;
                if (phone) {
                    if (ev.button.button != SDL_BUTTON_LEFT) break;
                    // Remembered so that motion between the press and the release becomes a finger
                    // drag, and motion outside it is ignored.
                    _mouseFingerDown = ev.type == SDL_MOUSEBUTTONDOWN;
                    Queue({_mouseFingerDown ? Event::Type::TouchDown : Event::Type::TouchUp, kMouseFinger, _mouseFingerDown,
                           {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)}});
                    break;
                }
                int b = MouseButtonFromSdl(ev.button.button);
                if (b >= 0) Queue({Event::Type::MouseButton, b, ev.type == SDL_MOUSEBUTTONDOWN, {}});
                break;
            }
            case SDL_MOUSEWHEEL:
                Queue({Event::Type::Scroll, 0, false, {ev.wheel.preciseX, ev.wheel.preciseY}});
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // An opened controller must be kept for closing later; one that fails to open is
                // skipped.
                if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) _controllers.push_back(c);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                // On removal SDL gives the instance id, not the device index used when adding, so
                // each open controller is asked for its own id.
                std::erase_if(_controllers, [&](void* c) {
                    auto* gc = static_cast<SDL_GameController*>(c);
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) != ev.cdevice.which) return false;
                    SDL_GameControllerClose(gc);
                    return true;
                });
                // Controllers share one pad state, so this also clears what is held on those still
                // connected. Without it a button held at unplugging could stay down.
                _state.padAxes = {};
                _state.padButtons = {};
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (int b = PadButtonFromSdl(ev.cbutton.button); b >= 0)
                    Queue({Event::Type::PadButton, b, ev.type == SDL_CONTROLLERBUTTONDOWN, {}});
                break;
            case SDL_CONTROLLERAXISMOTION: {
                // The raw range is lopsided: -32768 / 32767 is slightly below -1, so it is cut
                // there.
                float v = std::max(-1.0f, static_cast<float>(ev.caxis.value) / 32767.0f);
                int axis = -1;
                switch (ev.caxis.axis) {
                    case SDL_CONTROLLER_AXIS_LEFTX: axis = 0; break;
                    // Pushing up is negative in SDL and positive here, for both sticks.
                    case SDL_CONTROLLER_AXIS_LEFTY: axis = 1; v = -v; break;
                    case SDL_CONTROLLER_AXIS_RIGHTX: axis = 2; break;
                    case SDL_CONTROLLER_AXIS_RIGHTY: axis = 3; v = -v; break;
                    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: axis = 4; break;
                    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: axis = 5; break;
                    default: break;
                }
                // A trigger stands alone and is queued at once. Stick axes are only stored,
                // because the dead zone below needs both of a stick's axes.
                if (axis >= 4) Queue({Event::Type::PadAxis, axis, false, {std::max(0.0f, v), 0}});
                else if (axis >= 0) {
                    _rawAxes[static_cast<size_t>(axis)] = v;
                    sticksMoved = true;
                }
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives finger positions as fractions of the window: 0.5 on a screen 1080 wide
                // is pixel 540.
                Vector2 p{ev.tfinger.x * static_cast<float>(Screen::width), ev.tfinger.y * static_cast<float>(Screen::height)};
                // Keeping 31 bits fits the id into an int that is never negative, so a finger
                // cannot be mistaken for the mouse's pointer id of -1.
                int id = static_cast<int>(ev.tfinger.fingerId & 0x7fffffff);
                auto t = ev.type == SDL_FINGERDOWN ? Event::Type::TouchDown
                                                   : (ev.type == SDL_FINGERUP ? Event::Type::TouchUp : Event::Type::TouchMove);
                Queue({t, id, ev.type != SDL_FINGERUP, p});
                break;
            }
            default: break;
        }
    }
    // SDL reports each axis on its own; the dead zone applies to the stick as a whole.
    if (sticksMoved)
        for (int s = 0; s < 2; ++s) {
            // _rawAxes keeps the last value of an axis that did not move, so the pair is complete.
            // With 0.1 on both axes the length is 0.14, which passes the zone although neither
            // axis would alone. Stick 0 uses axes 0 and 1, stick 1 uses axes 2 and 3.
            Vector2 v = DeadZone({_rawAxes[static_cast<size_t>(s * 2)], _rawAxes[static_cast<size_t>(s * 2 + 1)]});
            Queue({Event::Type::PadAxis, s * 2, false, {v.x, 0}});
            Queue({Event::Type::PadAxis, s * 2 + 1, false, {v.y, 0}});
        }
}

}  // namespace exposure
