#pragma once
// Keyframed transform animation: clips, animator controllers (parameters, states,
// transitions), the Animator that runs a controller, and the simple Animation clip player.
//
// Clips and controllers are content (content/animation/Name.json, resource "Animation/Name"):
//
//   { "clip": { "name": "LidOpen", "length": 1.0, "loop": false,
//       "curves": [ { "path": "Lid", "property": "rotation",          // position | rotation | scale
//                     "keys": [ [0, [0, 0, 0]], [1, [-80, 0, 0]] ] } ], // rotation keys: Euler degrees
//       "events": [ { "time": 0.5, "function": "LidOpened", "arg": "x" } ] } }
//
//   { "controller": {
//       "parameters": [ { "name": "Open", "type": "Trigger" }, { "name": "Speed", "type": "Float", "default": 1 } ],
//       "defaultState": "Closed",
//       "states": [ { "name": "Closed", "clip": "Animation/LidClosed", "speed": 1, "speedParameter": "Speed" },
//                   { "name": "Open", "clip": { ...an inline clip... } } ],
//       "transitions": [ { "from": "Closed", "to": "Open", "duration": 0.1, "hasExitTime": false, "exitTime": 1,
//                          "conditions": [ { "parameter": "Open", "mode": "If" } ] } ] } }
//
// Condition modes: If, IfNot (bools and triggers), Greater, Less (floats and ints),
// Equals, NotEqual (ints). "from": "Any" is a transition from any state.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

enum class AnimProperty { Position, Rotation, Scale };

struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    std::any argument;  // empty, a string, a float or an int
};

struct AnimationCurve {
    std::string path;  // child path from the animated object ("" = the object itself)
    AnimProperty property = AnimProperty::Position;
    std::vector<float> times;
    std::vector<Vector3> vectors;         // position and scale keys
    std::vector<Quaternion> rotations;    // rotation keys
    Vector3 SampleVector(float t) const;
    Quaternion SampleRotation(float t) const;
};

class AnimationClip {
public:
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;  // sorted by time

    static std::shared_ptr<AnimationClip> FromJson(const void* json, const std::string& label, std::string& error);
};

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameter {
    std::string name;
    int hash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorState {
    std::string name;
    int hash = 0;
    std::shared_ptr<AnimationClip> clip;  // may be empty (an empty state)
    float speed = 1.0f;
    int speedParameter = -1;
};

struct AnimatorTransition {
    int from = -1;  // -1: any state
    int to = 0;
    float duration = 0.0f;  // seconds of cross-fade
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalised time of the source state
    std::vector<AnimatorCondition> conditions;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    int FindState(std::string_view nameOrHashText) const;
    int FindStateByHash(int hash) const;
    int FindParameter(int hash) const;
    static std::shared_ptr<AnimatorController> FromJson(const void* json, const std::string& label, std::string& error);
};

struct AnimatorStateInfo {
    float normalizedTime = 0.0f;  // whole part: completed loops
    float length = 0.0f;          // seconds
    float speed = 1.0f;
    int shortNameHash = 0;
    bool loop = false;
    bool IsName(std::string_view name) const;
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };
EXPOSURE_ENUM(AnimatorUpdateMode, "Normal", "UnscaledTime")

class Animator : public Behaviour {
public:
    static void Reflect(TypeBuilder<Animator>& t);
    static int StringToHash(std::string_view name);

    std::shared_ptr<AnimatorController> controller;
    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    void SetBool(int id, bool v);
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int id) const;
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    void SetFloat(int id, float v);
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(int id) const;
    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
    void SetInteger(int id, int v);
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    int GetInteger(int id) const;
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);

    // Jumps to a state at once (normalizedTime from 0).
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
    void Play(int stateHash, int layer = -1, float normalizedTime = 0.0f);
    // Resets parameters and state to the controller's defaults, re-finds the animated
    // children and puts them back in the pose they had when first bound.
    void Rebind();

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, int stateHash) const;

    // One update of `dt` seconds (the animation phase calls it with the game time).
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;

    int _registryIndex = -1;

private:
    struct Binding {
        Transform* target = nullptr;
        Ref<Transform> ref;
        std::string path;
        AnimProperty property;
        Vector3 restVector;
        Quaternion restRotation;
    };
    void EnsureBound();
    int FindBinding(const std::string& path, AnimProperty p) const;
    int Param(int hash, AnimatorParameterType type, const char* what) const;
    float StateSpeed(int state) const;
    float StateLength(int state) const;
    void FireEvents(const AnimationClip* clip, float from, float to);
    void Apply();
    bool ConditionsHold(const AnimatorTransition& t, float normalized) const;
    void ConsumeTriggers(const AnimatorTransition& t);

    const AnimatorController* _bound = nullptr;
    std::vector<Binding> _bindings;
    std::vector<float> _floats;  // parameter values (ints and bools stored as floats)
    int _state = 0;
    float _stateTime = 0.0f;  // seconds into the current state
    int _next = -1;           // cross-fade target
    float _nextTime = 0.0f;
    float _fadeElapsed = 0.0f, _fadeDuration = 0.0f;
    bool _started = false;
};

// Plays one clip at a time by name.
class Animation : public Behaviour {
public:
    static void Reflect(TypeBuilder<Animation>& t);

    std::shared_ptr<AnimationClip> clip;                // the default clip
    std::vector<std::shared_ptr<AnimationClip>> clips;  // every clip it may play
    bool playAutomatically = true;

    bool Play();
    bool Play(std::string_view clipName);
    void Stop();
    bool isPlaying() const { return _current != nullptr; }
    bool IsPlaying(std::string_view clipName) const;
    AnimationClip* GetClip(std::string_view clipName) const;
    float time() const { return _time; }

    void Advance(float dt);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    int _registryIndex = -1;

private:
    void Sample(const AnimationClip& c, float t);
    AnimationClip* _current = nullptr;
    float _time = 0.0f;
};

// Runs every animator and clip player in the animation phase of the frame.
class AnimationSystem : public Subsystem {
public:
    explicit AnimationSystem(World& world) : Subsystem(world) {}
    void OnAnimation(float deltaTime) override;
    void Add(Animator* a);
    void Remove(Animator* a);
    void Add(Animation* a);
    void Remove(Animation* a);
    size_t animatorCount() const { return _animators.size(); }

private:
    std::vector<Animator*> _animators;
    std::vector<Animation*> _animations;
    bool _updating = false;
};

}  // namespace exposure
