#pragma once
// Plays the game through its action values, as a person's keyboard and mouse would reach it:
// each frame the driver decides the values (move, look, the buttons, and the mouse's pointer for
// the menus), hands them to the input system exactly as `--replay-input` would and steps the
// world at the fixed frame time. It steers the player along waypoints and onto targets from the
// player's position and view; the recorded play-throughs of tests/replays and the autoplay bot
// (Autoplay.h) both play with it.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "world/Door.h"
#include "world/InteractionObjects.h"

namespace replay_driver {

using namespace exposure;

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kArrived = 0.12f;        // m
constexpr float kWalkFacing = 20.0f;      // degrees off the way at which the player still walks
constexpr float kAimed = 1.2f;            // degrees
constexpr float kLookDeadZone = 0.035f;   // the controller ignores smaller look values
constexpr float kMaxLook = 0.25f;
constexpr float kStepTimeout = 30.0f;     // s of game time for any one step

inline float WrapDegrees(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    return a;
}

// The action values of one frame, by action.
struct Frame {
    Vector2 move;
    Vector2 look;
    bool function = false;
    bool grab = false;
    bool jump = false;
    bool flash = false;       // the flashlight on
    bool cameraView = false;  // the camera up or down
    bool breath = false;      // holding the breath
    // The mouse pointer for the menus: moved to `pointer` and, with `click`, pressed there.
    bool point = false;
    Vector2 pointer;
    bool click = false;
};

class Driver {
public:
    // `recorder` (optional) writes the values given; without one, the input system's own
    // recording (`--record-input`) keeps what the game received.
    Driver(World& world, InputSystem& input, InputRecorder* recorder = nullptr)
        : _world(world), _input(input), _recorder(recorder) {}

    FirstPersonController* fpc = nullptr;
    int64_t frame = 0;
    const char* tool = "replay driver";  // names the program in its messages
    // Aim by where the camera points rather than by the view's angles.
    bool aimByLens = false;
    // Called with every frame's values before they are sent (reflexes that override a plan).
    std::function<void(Frame&)> beforeStep;
    // Called after every frame (the bot's clocks and watches).
    std::function<void()> afterStep;
    // A step that cannot be done: throws this with the message when set, else the program ends.
    bool throwOnFail = false;

    // Runs one frame with `f`; only changed values are written, as a recording does.
    void Step(Frame f) {
        if (beforeStep) beforeStep(f);
        ++frame;
        auto rec = std::make_shared<InputRecording>();
        rec->path = "driver";
        auto put = [&](const char* action, InputActionType type, Vector2 value) {
            auto [it, fresh] = _last.try_emplace(action, Vector2(0, 0));
            if (!fresh && it->second == value) return;
            if (fresh && value == Vector2(0, 0)) return;
            it->second = value;
            rec->entries.push_back({1, 0, "", "", action, type, value});
            if (_recorder)
                _recorder->WriteAction(frame, "", "", action, type,
                                       InputValue{value, type == InputActionType::Button && value.x != 0});
        };
        put("Move", InputActionType::Vector2, f.move);
        // A look value reaches the controller only when it changes, and fades there: a turn that
        // goes on is sent afresh every frame.
        Vector2 look = f.look;
        if (look != Vector2(0, 0) && _last.count("Look") && _last["Look"] == look) look = look * 0.98f;
        put("Look", InputActionType::Vector2, look);
        put("Function", InputActionType::Button, Vector2(f.function ? 1.0f : 0.0f, 0));
        put("LeftMouse", InputActionType::Button, Vector2(f.grab ? 1.0f : 0.0f, 0));
        put("Jump", InputActionType::Button, Vector2(f.jump ? 1.0f : 0.0f, 0));
        put("Flash", InputActionType::Button, Vector2(f.flash ? 1.0f : 0.0f, 0));
        put("CameraView", InputActionType::Button, Vector2(f.cameraView ? 1.0f : 0.0f, 0));
        put("Sit", InputActionType::Button, Vector2(f.breath ? 1.0f : 0.0f, 0));
        if (f.point) {
            using Type = InputRecording::Pointer::Type;
            rec->pointers.push_back({1, 0, Type::Move, f.pointer});
            if (f.click) {
                rec->pointers.push_back({1, 0, Type::Down, f.pointer});
                rec->pointers.push_back({1, 0, Type::Up, f.pointer});
            }
        }
        std::string error;
        if (!_input.StartReplay(rec, error)) throw std::runtime_error(error);
        _world.Step(kFrameTime);
        if (_recorder) _recorder->EndFrame();
        if (afterStep) afterStep();
    }

    Vector3 Feet() const { return fpc->transform()->position(); }

    // The look value that turns the view toward `target` (and whether it is there).
    bool LookToward(Vector3 target, Vector2& look, bool byLens = false) const {
        const Vector3 from = fpc->CameraRoot->position();
        const Vector3 d = target - from;
        const float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
        const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * Mathf::Rad2Deg;
        Vector2 view = fpc->GetRotationCameraView();
        if (byLens) {
            // The camera's own direction, bobbing and all: small things on the floor need it.
            const Vector3 fw = fpc->CameraRoot->forward();
            view = Vector2(-std::atan2(fw.y, std::sqrt(fw.x * fw.x + fw.z * fw.z)) * Mathf::Rad2Deg, std::atan2(fw.x, fw.z) * Mathf::Rad2Deg);
        }
        const float yawError = WrapDegrees(yaw - view.y), pitchError = WrapDegrees(pitch - view.x);
        look = Vector2(Steer(yawError), Steer(pitchError));
        return std::fabs(yawError) < kAimed && std::fabs(pitchError) < kAimed;
    }

    float Steer(float errorDegrees) const {
        if (std::fabs(errorDegrees) < kAimed * 0.5f) return 0.0f;
        // Degrees the view turns in a frame per unit of look.
        const float k = fpc->RotationSpeed * DataSet::Instance().SettingValue.MouseSensitivity * 300.0f * kFrameTime;
        float v = errorDegrees / k * 0.3f;
        v = Mathf::Clamp(v, -kMaxLook, kMaxLook);
        if (std::fabs(v) < kLookDeadZone) v = v < 0 ? -kLookDeadZone : kLookDeadZone;
        return v;
    }

    // Walks to `to` on the floor, facing the way.
    void WalkTo(float x, float z, const char* what) { WalkUntil(x, z, what, nullptr); }
    // The same, stopping early once `done` holds (a trigger on the way that takes the controls).
    void WalkUntil(float x, float z, const char* what, const std::function<bool()>& done) {
        Until(what, [&](Frame& f) {
            if (done && done()) return true;
            const Vector3 p = Feet();
            const Vector3 d(x - p.x, 0, z - p.z);
            const float distance = d.magnitude();
            if (distance < kArrived) return true;
            const Vector3 ahead = fpc->CameraRoot->position() + d.normalized() * 2.0f;
            LookToward(Vector3(ahead.x, fpc->CameraRoot->position().y, ahead.z), f.look);
            const float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
            const float off = WrapDegrees(yaw - fpc->GetRotationCameraView().y);
            if (std::fabs(off) < kWalkFacing) {
                // Straight ahead, corrected sideways, slower on arrival.
                const float s = std::sin(off * Mathf::Deg2Rad), c = std::cos(off * Mathf::Deg2Rad);
                const float speed = Mathf::Clamp(distance / 0.6f, 0.25f, 1.0f);
                f.move = Vector2(s * speed, c * speed);
            }
            return false;
        });
    }
    void Walk(std::initializer_list<std::pair<float, float>> points, const char* what) {
        for (auto [x, z] : points) WalkTo(x, z, what);
    }

    // Turns the view onto `object` until the controller aims at it.
    void AimAt(InteractionObjects* object, const char* what) {
        if (!object) Fail(what, "the object is not in the scene");
        Until(what, [&](Frame& f) {
            const bool there = LookToward(object->GetPivotPosition(), f.look, aimByLens);
            return there && fpc->aimedObject() == object;
        });
        Hold(0.1f);
    }

    void Press(bool Frame::*button) {
        Frame f;
        f.*button = true;
        Step(f);
        Step(Frame{});
    }

    void Hold(float seconds) {
        for (int i = 0; i < static_cast<int>(std::ceil(seconds / kFrameTime)); ++i) Step(Frame{});
    }
    // Turns the view onto `point` until it is there.
    void LookAt(Vector3 point, const char* what) {
        Until(what, [&](Frame& f) { return LookToward(point, f.look); });
    }

    void WaitFor(const char* what, const std::function<bool()>& done, float timeout = kStepTimeout) {
        Until(what, [&](Frame&) { return done(); }, timeout);
    }

    void Until(const char* what, const std::function<bool(Frame&)>& step, float timeout = kStepTimeout) {
        const int64_t limit = frame + static_cast<int64_t>(timeout / kFrameTime);
        for (;;) {
            Frame f;
            if (step(f)) return;
            if (frame > limit) Fail(what, "did not happen in time");
            Step(f);
        }
    }

    [[noreturn]] void Fail(const char* what, const char* why) const {
        char message[512];
        if (fpc) {
            const Vector3 p = Feet();
            const Vector2 v = fpc->GetRotationCameraView();
            const InteractionObjects* aimed = fpc->aimedObject();
            std::snprintf(message, sizeof message, "%s: %s (frame %lld, feet %.2f %.2f %.2f, view %.1f %.1f, aiming at %s)", what,
                          why, static_cast<long long>(frame), p.x, p.y, p.z, v.x, v.y,
                          aimed ? aimed->gameObject()->name().c_str() : "nothing");
        } else {
            std::snprintf(message, sizeof message, "%s: %s (frame %lld)", what, why, static_cast<long long>(frame));
        }
        if (throwOnFail) throw std::runtime_error(message);
        std::fprintf(stderr, "%s: %s\n", tool, message);
        std::exit(1);
    }

private:
    World& _world;
    InputSystem& _input;
    InputRecorder* _recorder;
    std::map<std::string, Vector2> _last;
};

template <typename T>
T* Named(const char* name) {
    for (T* t : FindObjectsOfType<T>())
        if (t->gameObject()->name() == name) return t;
    return nullptr;
}

// Aims at `object`, presses `button` and waits for what that should do.
inline void Use(Driver& d, InteractionObjects* object, bool Frame::*button, const char* what, const std::function<bool()>& done) {
    d.AimAt(object, what);
    d.Press(button);
    d.WaitFor(what, done);
}

}  // namespace replay_driver
