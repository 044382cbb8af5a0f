/*
 * Loads animation clips and state machine controllers from JSON and plays them onto the local
 * transforms of game objects. Animator runs a controller: it binds every animated child once, then
 * each frame picks a transition, moves its clocks, fires events and writes the blended pose.
 * Animation is the simpler player, with one current clip and no blending. Both register with
 * AnimationSystem while enabled, and its OnAnimation advances them once per frame, animators
 * first. Parameters, states and bindings refer to each other by index, so an Animator must be
 * bound to its present controller before its values or states are used.
 */
#include "Animation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace exposure {

using nlohmann::json;

// ---------------------------------------------------------------------------------------
// Curves and clips

namespace {
// Index of the key at or before t (keys sorted), and the blend towards the next.
size_t KeyAt(const std::vector<float>& times, float t, float& blend) {
    // Also the answer for the early returns below: outside the keys the curve holds its first or
    // last value. An empty list returns index 0, so callers check for keys themselves.
    blend = 0.0f;
    if (times.size() <= 1 || t <= times.front()) return 0;
    if (t >= times.back()) return times.size() - 1;
    // upper_bound finds the first key after t, and the one before it is wanted. With times 0, 1, 3
    // and t = 2 that is key 1, with blend (2 - 1) / 2 = 0.5. When keys share a time, the last of
    // them is chosen.
    size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    float span = times[i + 1] - times[i];
    blend = span > 0 ? (t - times[i]) / span : 0.0f;
    return i;
}

// Takes exactly three numbers. The types are checked before get, which throws on a mismatch, and
// `out` is left alone on failure.
bool ReadVec3(const json& j, Vector3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i)
        if (!j[static_cast<size_t>(i)].is_number()) return false;
    out = Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return true;
}
}  // namespace

// Relies on `vectors` having one value for each entry of `times`, as FromJson builds them. A blend
// of 0 means t sits on a key or outside the range, so no second key is read.
Vector3 AnimationCurve::SampleVector(float t) const {
    if (vectors.empty()) return {};
    float b;
    size_t i = KeyAt(times, t, b);
    if (b <= 0.0f || i + 1 >= vectors.size()) return vectors[i];
    return Vector3::LerpUnclamped(vectors[i], vectors[i + 1], b);
}

// Works like SampleVector but blends quaternions. A curve without keys gives no turn at all.
Quaternion AnimationCurve::SampleRotation(float t) const {
    if (rotations.empty()) return Quaternion::identity();
    float b;
    size_t i = KeyAt(times, t, b);
    if (b <= 0.0f || i + 1 >= rotations.size()) return rotations[i];
    return Quaternion::Slerp(rotations[i], rotations[i + 1], b);
}

// `raw` must point to an nlohmann json value; the cast cannot check it. The first problem ends the
// read with nullptr and a labelled error, so a caller never receives a half-built clip.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const void* raw, const std::string& label, std::string& error) {
    const json& j = *static_cast<const json*>(raw);
    auto fail = [&](const std::string& what) -> std::shared_ptr<AnimationClip> {
        error = label + ": " + what;
        return nullptr;
    };
    if (!j.is_object()) return fail("a clip must be an object");
    auto clip = std::make_shared<AnimationClip>();
    clip->name = label;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        if (k == "name") {
            if (!v.is_string()) return fail("'name' must be text");
            clip->name = v.get<std::string>();
        } else if (k == "length") {
            // Zero is refused because playback divides by the length to get normalized time and to
            // count loops.
            if (!v.is_number() || v.get<float>() <= 0) return fail("'length' must be a positive number");
            clip->length = v.get<float>();
        } else if (k == "loop") {
            if (!v.is_boolean()) return fail("'loop' must be true or false");
            clip->loop = v.get<bool>();
        } else if (k == "curves") {
            if (!v.is_array()) return fail("'curves' must be an array");
            for (size_t c = 0; c < v.size(); ++c) {
                const json& cj = v[c];
                std::string where = "curves[" + std::to_string(c) + "]";
                if (!cj.is_object() || !cj.contains("property") || !cj.contains("keys"))
                    return fail(where + " needs 'property' and 'keys'");
                AnimationCurve curve;
                if (cj.contains("path")) {
                    if (!cj["path"].is_string()) return fail(where + ".path must be text");
                    curve.path = cj["path"].get<std::string>();
                }
                std::string prop = cj["property"].is_string() ? cj["property"].get<std::string>() : "";
                if (prop == "position") curve.property = AnimProperty::Position;
                else if (prop == "rotation") curve.property = AnimProperty::Rotation;
                else if (prop == "scale") curve.property = AnimProperty::Scale;
                else return fail(where + ".property must be position, rotation or scale");
                const json& keys = cj["keys"];
                if (!keys.is_array() || keys.empty()) return fail(where + ".keys must be a non-empty array");
                // Lower than any usable time, so the first key passes the order test. Equal times
                // are allowed and make a jump: with keys at 0, 1, 1 and 2 the curve heads for the
                // second key up to t = 1, then continues from the third.
                float last = -1e30f;
                for (size_t kk = 0; kk < keys.size(); ++kk) {
                    const json& key = keys[kk];
                    Vector3 val;
                    if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !ReadVec3(key[1], val))
                        return fail(where + ".keys[" + std::to_string(kk) + "] must be [time, [x, y, z]]");
                    float t = key[0].get<float>();
                    if (t < last) return fail(where + ".keys must be in time order");
                    last = t;
                    curve.times.push_back(t);
                    // Each key adds one entry to `times` and one to the matching value list, which
                    // keeps their indices parallel. Euler angles are converted once here, so
                    // sampling deals with quaternions only.
                    if (curve.property == AnimProperty::Rotation) curve.rotations.push_back(Quaternion::Euler(val));
                    else curve.vectors.push_back(val);
                }
                clip->curves.push_back(std::move(curve));
            }
        } else if (k == "events") {
            if (!v.is_array()) return fail("'events' must be an array");
            for (size_t e = 0; e < v.size(); ++e) {
                const json& ej = v[e];
                if (!ej.is_object() || !ej.contains("time") || !ej["time"].is_number() || !ej.contains("function") ||
                    !ej["function"].is_string())
                    return fail("events[" + std::to_string(e) + "] needs a 'time' and a 'function'");
                AnimationEvent ev;
                ev.time = ej["time"].get<float>();
                ev.functionName = ej["function"].get<std::string>();
                if (ej.contains("arg")) {
                    const json& a = ej["arg"];
                    // Integers are tested before numbers in general, because is_number is true for
                    // both. An arg of 2 reaches the receiver as an int, 2.0 as a float.
                    if (a.is_string()) ev.argument = a.get<std::string>();
                    else if (a.is_number_integer()) ev.argument = a.get<int>();
                    else if (a.is_number()) ev.argument = a.get<float>();
                    else return fail("events[" + std::to_string(e) + "].arg must be text or a number");
                }
                clip->events.push_back(std::move(ev));
            }
        } else {
            // Refusing unknown fields makes a misspelt name an error rather than a setting that
            // silently does nothing.
            return fail("unknown field '" + k + "'");
        }
    }
    // The file may list events in any order. The stable sort keeps events with equal times in
    // their file order, so they also fire in that order.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return clip;
}

// ---------------------------------------------------------------------------------------
// Controllers

int Animator::StringToHash(std::string_view name) {
    // The result serves as the id of states and parameters. It often comes out negative once cast
    // to int ("a" gives -468965076), so the sign of an id carries no meaning and cannot be used to
    // test for validity.
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : name) {
        // The cast stops a signed char from extending its sign, so non-ASCII names hash the same
        // on every platform.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Returns an index into `states`, or -1. While FromJson is running, it sees only the states read
// so far.
int AnimatorController::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}
// Different names with the same hash cannot be told apart here; the first state in the list wins.
int AnimatorController::FindStateByHash(int hash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].hash == hash) return static_cast<int>(i);
    return -1;
}
// The index returned is also the parameter's slot in an Animator's `_floats`.
int AnimatorController::FindParameter(int hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].hash == hash) return static_cast<int>(i);
    return -1;
}

// Reads the sections in dependency order, whatever their order in the file: parameters, then
// states, then the default state and transitions. Later sections name earlier ones, and those
// names are turned into indices on the spot, so a wrong name fails at load and playback needs no
// name lookups.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const void* raw, const std::string& label,
                                                                 std::string& error) {
    const json& j = *static_cast<const json*>(raw);
    auto fail = [&](const std::string& what) -> std::shared_ptr<AnimatorController> {
        error = label + ": " + what;
        return nullptr;
    };
    if (!j.is_object()) return fail("a controller must be an object");
    auto c = std::make_shared<AnimatorController>();
    c->name = label;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "parameters" && it.key() != "states" && it.key() != "transitions" &&
            it.key() != "defaultState")
            return fail("unknown field '" + it.key() + "'");
    if (j.contains("parameters")) {
        const json& ps = j["parameters"];
        if (!ps.is_array()) return fail("'parameters' must be an array");
        for (size_t i = 0; i < ps.size(); ++i) {
            const json& p = ps[i];
            std::string where = "parameters[" + std::to_string(i) + "]";
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("type"))
                return fail(where + " needs a 'name' and a 'type'");
            AnimatorParameter ap;
            ap.name = p["name"].get<std::string>();
            ap.hash = Animator::StringToHash(ap.name);
            std::string type = p["type"].is_string() ? p["type"].get<std::string>() : "";
            if (type == "Float") ap.type = AnimatorParameterType::Float;
            else if (type == "Int") ap.type = AnimatorParameterType::Int;
            else if (type == "Bool") ap.type = AnimatorParameterType::Bool;
            else if (type == "Trigger") ap.type = AnimatorParameterType::Trigger;
            else return fail(where + ".type must be Float, Int, Bool or Trigger");
            if (p.contains("default")) {
                const json& d = p["default"];
                // A number fills both numeric defaults, with the int cut towards zero: 2.7 gives
                // 2.7 and 2. EnsureBound later reads the one that fits the parameter's type.
                if (d.is_boolean()) ap.defaultBool = d.get<bool>();
                else if (d.is_number()) {
                    ap.defaultFloat = d.get<float>();
                    ap.defaultInt = static_cast<int>(d.get<float>());
                } else return fail(where + ".default must be a number or true/false");
            }
            c->parameters.push_back(std::move(ap));
        }
    }
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
        return fail("'states' must be a non-empty array");
    const json& ss = j["states"];
    for (size_t i = 0; i < ss.size(); ++i) {
        const json& s = ss[i];
        std::string where = "states[" + std::to_string(i) + "]";
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return fail(where + " needs a 'name'");
        AnimatorState st;
        st.name = s["name"].get<std::string>();
        st.hash = Animator::StringToHash(st.name);
        // Checked before the new state is added, so a match can only be an earlier one.
        // Transitions find states by name and need the names to be unique.
        if (c->FindState(st.name) >= 0) return fail(where + ": state '" + st.name + "' is defined twice");
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            if (k == "name") continue;
            if (k == "clip") {
                std::string err;
                if (v.is_string()) {
                    // A text value loads a clip asset by path; an object further down is parsed in
                    // place as a clip belonging to this state.
                    st.clip = Assets::Load<AnimationClip>(v.get<std::string>(), &err);
                    if (!st.clip) return fail(where + ".clip: " + err);
                } else if (v.is_object()) {
                    st.clip = AnimationClip::FromJson(&v, label + " " + where + ".clip", err);
                    if (!st.clip) {
                        // The inner FromJson has already put the label in front, so its message is
                        // passed on as it is; fail would add the label twice.
                        error = err;
                        return nullptr;
                    }
                    // FromJson named the clip after its long error label, so an unnamed inline
                    // clip takes the state's name instead.
                    if (!v.contains("name")) st.clip->name = st.name;
                } else return fail(where + ".clip must be a clip path or an inline clip");
            } else if (k == "speed") {
                if (!v.is_number()) return fail(where + ".speed must be a number");
                st.speed = v.get<float>();
            } else if (k == "speedParameter") {
                // A value that is not text counts as not found. The Float check matters because
                // StateSpeed multiplies by this slot without looking at its type.
                int p = v.is_string() ? c->FindParameter(Animator::StringToHash(v.get<std::string>())) : -1;
                if (p < 0 || c->parameters[static_cast<size_t>(p)].type != AnimatorParameterType::Float)
                    return fail(where + ".speedParameter must name a Float parameter");
                st.speedParameter = p;
            } else {
                return fail(where + ": unknown field '" + k + "'");
            }
        }
        c->states.push_back(std::move(st));
    }
    if (j.contains("defaultState")) {
        int d = j["defaultState"].is_string() ? c->FindState(j["defaultState"].get<std::string>()) : -1;
        if (d < 0) return fail("'defaultState' must name a state");
        c->defaultState = d;
    }
    if (j.contains("transitions")) {
        const json& ts = j["transitions"];
        if (!ts.is_array()) return fail("'transitions' must be an array");
        for (size_t i = 0; i < ts.size(); ++i) {
            const json& t = ts[i];
            std::string where = "transitions[" + std::to_string(i) + "]";
            if (!t.is_object() || !t.contains("from") || !t.contains("to") || !t["from"].is_string() ||
                !t["to"].is_string())
                return fail(where + " needs 'from' and 'to' states");
            AnimatorTransition tr;
            std::string from = t["from"].get<std::string>();
            // A source of -1 stands for every state. FindState also returns -1 when it finds
            // nothing, so the next line looks at the name again to tell the two apart.
            tr.from = from == "Any" ? -1 : c->FindState(from);
            if (from != "Any" && tr.from < 0) return fail(where + ".from: no state '" + from + "'");
            tr.to = c->FindState(t["to"].get<std::string>());
            if (tr.to < 0) return fail(where + ".to: no state '" + t["to"].get<std::string>() + "'");
            for (auto it = t.begin(); it != t.end(); ++it) {
                const std::string& k = it.key();
                const json& v = it.value();
                if (k == "from" || k == "to") continue;
                // Both are limited to zero or more. A duration of 0 means a switch without a fade;
                // exitTime is in normalized time, where 1 is one full pass of the clip.
                if (k == "duration" || k == "exitTime") {
                    if (!v.is_number() || v.get<float>() < 0) return fail(where + "." + k + " must be a number >= 0");
                    (k == "duration" ? tr.duration : tr.exitTime) = v.get<float>();
                } else if (k == "hasExitTime") {
                    if (!v.is_boolean()) return fail(where + ".hasExitTime must be true or false");
                    tr.hasExitTime = v.get<bool>();
                } else if (k == "conditions") {
                    if (!v.is_array()) return fail(where + ".conditions must be an array");
                    for (size_t q = 0; q < v.size(); ++q) {
                        const json& cj = v[q];
                        std::string cw = where + ".conditions[" + std::to_string(q) + "]";
                        if (!cj.is_object() || !cj.contains("parameter") || !cj["parameter"].is_string())
                            return fail(cw + " needs a 'parameter'");
                        AnimatorCondition cond;
                        cond.parameter = c->FindParameter(Animator::StringToHash(cj["parameter"].get<std::string>()));
                        if (cond.parameter < 0) return fail(cw + ": no parameter '" + cj["parameter"].get<std::string>() + "'");
                        auto type = c->parameters[static_cast<size_t>(cond.parameter)].type;
                        // A condition without a mode means If. On a Float or Int parameter that
                        // default is then refused by the type check below, so numeric conditions
                        // have to spell out their mode.
                        std::string mode = cj.contains("mode") && cj["mode"].is_string() ? cj["mode"].get<std::string>() : "If";
                        // The position in this table is cast straight to AnimatorConditionMode, so
                        // the order here and in the enum must stay the same.
                        static const char* modes[] = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
                        int m = -1;
                        for (int mi = 0; mi < 6; ++mi)
                            if (mode == modes[mi]) m = mi;
                        if (m < 0) return fail(cw + ".mode must be one of If, IfNot, Greater, Less, Equals, NotEqual");
                        cond.mode = static_cast<AnimatorConditionMode>(m);
                        bool boolish = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
                        // If and IfNot are modes 0 and 1 and belong to Bool and Trigger; the other
                        // four compare numbers. Greater on a Bool fails because the left side is
                        // true and m <= 1 is false.
                        if (boolish != (m <= 1)) return fail(cw + ": mode '" + mode + "' does not fit the parameter's type");
                        if (cj.contains("threshold")) {
                            if (!cj["threshold"].is_number()) return fail(cw + ".threshold must be a number");
                            cond.threshold = cj["threshold"].get<float>();
                        }
                        tr.conditions.push_back(cond);
                    }
                } else {
                    return fail(where + ": unknown field '" + k + "'");
                }
            }
            // A transition with nothing to wait for would fire every frame; give it the exit time.
            if (tr.conditions.empty()) tr.hasExitTime = true;
            c->transitions.push_back(std::move(tr));
        }
    }
    return c;
}

// Compares hashes, as the info holds only the state's id and not its name.
bool AnimatorStateInfo::IsName(std::string_view name) const { return Animator::StringToHash(name) == shortNameHash; }

// ---------------------------------------------------------------------------------------
// Animator

void Animator::OnEnable() { World::Get().GetSubsystem<AnimationSystem>().Add(this); }
void Animator::OnDisable() {
    // Current() can be null when there is no world, and then there is no list to leave.
    if (World* w = World::Current()) w->GetSubsystem<AnimationSystem>().Remove(this);
}

// Turns a parameter id into its slot in `_floats`, or -1. The type must match exactly, so SetFloat
// on an Int parameter logs a warning and changes nothing. Without a controller the result is -1
// with no warning.
int Animator::Param(int hash, AnimatorParameterType type, const char* what) const {
    if (!controller) return -1;
    int p = controller->FindParameter(hash);
    if (p < 0 || controller->parameters[static_cast<size_t>(p)].type != type) {
        Log::Warning("Animator on '{}': no {} parameter with id {}", name(), what, hash);
        return -1;
    }
    return p;
}

void Animator::SetBool(int id, bool v) {
    // Binding comes first because it resets every parameter to its default; done afterwards, it
    // would wipe the value just set. The other setters follow the same order.
    EnsureBound();
    if (int p = Param(id, AnimatorParameterType::Bool, "bool"); p >= 0) _floats[static_cast<size_t>(p)] = v ? 1.0f : 0.0f;
}
bool Animator::GetBool(int id) const {
    // A const getter cannot bind, so until `_floats` is filled it answers with the controller's
    // default. GetFloat and GetInteger do the same.
    int p = Param(id, AnimatorParameterType::Bool, "bool");
    return p >= 0 && static_cast<size_t>(p) < _floats.size() ? _floats[static_cast<size_t>(p)] != 0.0f
                                                              : (p >= 0 && controller->parameters[static_cast<size_t>(p)].defaultBool);
}
void Animator::SetFloat(int id, float v) {
    EnsureBound();
    if (int p = Param(id, AnimatorParameterType::Float, "float"); p >= 0) _floats[static_cast<size_t>(p)] = v;
}
float Animator::GetFloat(int id) const {
    int p = Param(id, AnimatorParameterType::Float, "float");
    if (p < 0) return 0.0f;
    return static_cast<size_t>(p) < _floats.size() ? _floats[static_cast<size_t>(p)]
                                                   : controller->parameters[static_cast<size_t>(p)].defaultFloat;
}
void Animator::SetInteger(int id, int v) {
    EnsureBound();
    // All parameter types share one float array. Integers are therefore exact up to 16,777,216 in
    // either direction.
    if (int p = Param(id, AnimatorParameterType::Int, "int"); p >= 0) _floats[static_cast<size_t>(p)] = static_cast<float>(v);
}
int Animator::GetInteger(int id) const {
    int p = Param(id, AnimatorParameterType::Int, "int");
    if (p < 0) return 0;
    return static_cast<size_t>(p) < _floats.size() ? static_cast<int>(_floats[static_cast<size_t>(p)])
                                                   : controller->parameters[static_cast<size_t>(p)].defaultInt;
}
void Animator::SetTrigger(int id) {
    EnsureBound();
    // The trigger stays set until a transition that tests it is taken, ResetTrigger is called or
    // the animator is bound again.
    if (int p = Param(id, AnimatorParameterType::Trigger, "trigger"); p >= 0) _floats[static_cast<size_t>(p)] = 1.0f;
}
void Animator::ResetTrigger(int id) {
    EnsureBound();
    if (int p = Param(id, AnimatorParameterType::Trigger, "trigger"); p >= 0) _floats[static_cast<size_t>(p)] = 0.0f;
}

// A path and property pair has at most one binding, however many clips animate it. EnsureBound
// uses this lookup to keep it so.
int Animator::FindBinding(const std::string& path, AnimProperty p) const {
    for (size_t i = 0; i < _bindings.size(); ++i)
        if (_bindings[i].property == p && _bindings[i].path == path) return static_cast<int>(i);
    return -1;
}

void Animator::EnsureBound() {
    // Comparing pointers makes this cheap enough to call before every use. Assigning another
    // controller is noticed here, at the next call, and starts everything over from that
    // controller's defaults.
    if (_bound == controller.get() && (controller || _bindings.empty())) return;
    _bound = controller.get();
    _bindings.clear();
    _floats.clear();
    _state = 0;
    _stateTime = 0.0f;
    _next = -1;
    _started = false;
    if (!controller) return;
    // One slot per parameter, in the controller's order, so parameter indices fit directly.
    // Triggers start unset.
    for (const auto& p : controller->parameters)
        _floats.push_back(p.type == AnimatorParameterType::Float ? p.defaultFloat
                          : p.type == AnimatorParameterType::Int ? static_cast<float>(p.defaultInt)
                          : p.type == AnimatorParameterType::Bool ? (p.defaultBool ? 1.0f : 0.0f)
                                                                  : 0.0f);
    _state = controller->defaultState;
    // Covers the clips of every state and not just the first, so a later state change needs no
    // child lookup and every rest pose is taken before any clip has moved the object.
    for (const auto& st : controller->states) {
        if (!st.clip) continue;
        for (const auto& c : st.clip->curves) {
            if (FindBinding(c.path, c.property) >= 0) continue;
            Binding b;
            b.path = c.path;
            b.property = c.property;
            // An empty path means the animator's own transform.
            b.target = c.path.empty() ? transform() : transform()->Find(c.path);
            // Only this curve is left out; the rest of the clip still plays. As nothing is stored
            // for the child, each further curve that names it warns again.
            if (!b.target) {
                Log::Warning("Animator on '{}': no child '{}' for clip '{}'", name(), c.path, st.clip->name);
                continue;
            }
            // Later code goes through this reference and skips the binding once it yields null, so
            // a child that disappears after binding does no harm.
            b.ref = b.target;
            // The rest pose is whatever the transform holds at this moment. Apply uses it for a
            // clip that lacks this property, and Rebind writes it back.
            b.restVector = c.property == AnimProperty::Position ? b.target->localPosition() : b.target->localScale();
            b.restRotation = b.target->localRotation();
            _bindings.push_back(std::move(b));
        }
    }
}

// Starts the animator afresh: rest pose, default parameters and default state.
void Animator::Rebind() {
    // Put the bound children back in their rest pose before forgetting the bindings.
    for (auto& b : _bindings) {
        Transform* t = b.ref.get();
        if (!t) continue;
        if (b.property == AnimProperty::Position) t->SetLocalPosition(b.restVector);
        else if (b.property == AnimProperty::Scale) t->SetLocalScale(b.restVector);
        else t->SetLocalRotation(b.restRotation);
    }
    // Clearing `_bound` makes EnsureBound do its work even though the controller is the same. The
    // poses have to be restored before this, since EnsureBound records the current transforms as
    // the new rest pose and would otherwise freeze a mid-animation pose into it.
    _bound = nullptr;
    _bindings.clear();
    EnsureBound();
}

float Animator::StateLength(int s) const {
    const auto& st = controller->states[static_cast<size_t>(s)];
    // A state without a clip counts as one second long, so normalized time and exit times still
    // work for it.
    return st.clip ? st.clip->length : 1.0f;
}

float Animator::StateSpeed(int s) const {
    const auto& st = controller->states[static_cast<size_t>(s)];
    float sp = st.speed;
    // The parameter scales the state's own speed: speed 2 with a parameter value of 0.5 plays at
    // 1. This reads `_floats`, so the animator must be bound.
    if (st.speedParameter >= 0) sp *= _floats[static_cast<size_t>(st.speedParameter)];
    return sp;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::Play(int stateHash, int /*layer*/, float normalizedTime) {
    EnsureBound();
    if (!controller) return;
    int s = controller->FindStateByHash(stateHash);
    if (s < 0) {
        Log::Warning("Animator on '{}': no state with id {}", name(), stateHash);
        return;
    }
    _state = s;
    // normalizedTime is a fraction of the state's length: 0.5 in a 2 s clip starts at 1 s.
    // Negative values start at 0.
    _stateTime = std::max(0.0f, normalizedTime) * StateLength(s);
    // Drops a fade in progress, so the switch is immediate.
    _next = -1;
    // Marks the entry as done, so Advance does not run its first-update block for this state.
    _started = true;
    // The pose is written at once, without waiting for the next animation phase.
    Apply();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int /*layer*/) const {
    AnimatorStateInfo info;
    // Not yet bound to this controller, so `_state` may not belong to it. The default state is
    // reported instead, as that is where binding will start.
    if (!controller || _bound != controller.get()) {
        if (controller && !controller->states.empty()) {
            const auto& st = controller->states[static_cast<size_t>(controller->defaultState)];
            info.shortNameHash = st.hash;
            info.length = st.clip ? st.clip->length : 1.0f;
        }
        return info;
    }
    const auto& st = controller->states[static_cast<size_t>(_state)];
    info.length = StateLength(_state);
    // Not wrapped for loops: 2.5 means two full passes and half of the third.
    info.normalizedTime = _stateTime / info.length;
    info.speed = StateSpeed(_state);
    info.shortNameHash = st.hash;
    info.loop = st.clip && st.clip->loop;
    return info;
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int /*layer*/) const {
    AnimatorStateInfo info;
    // Outside a fade there is no next state, and the caller gets a default-constructed info.
    if (!controller || _next < 0) return info;
    const auto& st = controller->states[static_cast<size_t>(_next)];
    info.length = StateLength(_next);
    info.normalizedTime = _nextTime / info.length;
    info.speed = StateSpeed(_next);
    info.shortNameHash = st.hash;
    info.loop = st.clip && st.clip->loop;
    return info;
}

bool Animator::IsInTransition(int /*layer*/) const { return _next >= 0; }
bool Animator::HasState(int /*layer*/, int stateHash) const {
    return controller && controller->FindStateByHash(stateHash) >= 0;
}

bool Animator::ConditionsHold(const AnimatorTransition& t, float normalized) const {
    // The normalized time keeps growing while a clip loops. An exitTime of 0.9 on a 2 s state is
    // reached at 1.8 s and stays reached from then on.
    if (t.hasExitTime && normalized < t.exitTime) return false;
    // All conditions must hold, and an empty list passes, leaving the exit time alone to decide.
    // Bool and Trigger slots hold 0 or 1, so If and IfNot only compare with zero.
    for (const auto& c : t.conditions) {
        float v = _floats[static_cast<size_t>(c.parameter)];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v != 0.0f; break;
            case AnimatorConditionMode::IfNot: ok = v == 0.0f; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Clears just the triggers this transition tests; others stay set for a later transition. It runs
// once the transition has been chosen, so a trigger is not lost on one that failed another
// condition.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (const auto& c : t.conditions)
        if (controller->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            _floats[static_cast<size_t>(c.parameter)] = 0.0f;
}

void Animator::FireEvents(const AnimationClip* clip, float from, float to) {
    // Time standing still or running backwards fires nothing.
    if (!clip || clip->events.empty() || to <= from) return;
    float len = clip->length;
    // Walk the clip's events over (from, to], unrolling loops.
    float cycleStart = clip->loop ? std::floor(from / len) * len : 0.0f;
    // Caps one step at 64 loops, so a very short clip and a huge time step cannot stall the frame.
    for (int guard = 0; guard < 64; ++guard) {
        for (const auto& e : clip->events) {
            float at = cycleStart + e.time;
            if (at > from && at <= to) {
                if (gameObject()->SendMessage(e.functionName, e.argument) == 0)
                    Log::Error("AnimationEvent '{}' on '{}' has no receiver", e.functionName, name());
            }
        }
        // A clip that does not loop needs one pass. Its clock runs on past the end, so its events
        // do not come round again.
        if (!clip->loop) break;
        cycleStart += len;
        if (cycleStart > to) break;
    }
}

void Animator::Advance(float dt) {
    EnsureBound();
    if (!controller || controller->states.empty()) return;
    if (!_started) {
        _started = true;
        // Events at time 0 of the entry state fire once, on the first update.
        if (const AnimationClip* c = controller->states[static_cast<size_t>(_state)].clip.get())
            for (const auto& e : c->events)
                if (e.time <= 0.0f && gameObject()->SendMessage(e.functionName, e.argument) == 0)
                    Log::Error("AnimationEvent '{}' on '{}' has no receiver", e.functionName, name());
    }
    // Transitions: from any state first, then from the current one; none while fading.
    if (_next < 0) {
        // Uses the time reached by the previous update, before this frame's step is added.
        float normalized = _stateTime / StateLength(_state);
        // The first transition in the list that matches and holds is taken, so list order is
        // priority. At most one is taken per update.
        for (const auto& t : controller->transitions) {
            if (t.from != -1 && t.from != _state) continue;
            if (t.from == -1 && t.to == _state) continue;  // "any state" does not re-enter itself
            if (!ConditionsHold(t, normalized)) continue;
            ConsumeTriggers(t);
            // Without a duration the state changes now, and the step below already belongs to the
            // new state. Otherwise both states run side by side until the fade is over.
            if (t.duration <= 0.0f) {
                _state = t.to;
                _stateTime = 0.0f;
            } else {
                _next = t.to;
                _nextTime = 0.0f;
                _fadeElapsed = 0.0f;
                _fadeDuration = t.duration;
            }
            break;
        }
    }
    // The animator's speed scales the clips and the fade alike. The states' own speeds apply to
    // their clips only, so a slow state does not stretch the fade.
    float step = dt * speed;
    float before = _stateTime;
    _stateTime += step * StateSpeed(_state);
    FireEvents(controller->states[static_cast<size_t>(_state)].clip.get(), before, _stateTime);
    if (_next >= 0) {
        float nb = _nextTime;
        _nextTime += step * StateSpeed(_next);
        // During a fade both clips advance, and both fire their events.
        FireEvents(controller->states[static_cast<size_t>(_next)].clip.get(), nb, _nextTime);
        _fadeElapsed += step;
        if (_fadeElapsed >= _fadeDuration) {
            // The incoming state keeps the time it gathered while fading in, so its clip carries
            // on without a restart. After a 0.25 s fade at normal speed it is about 0.25 s in.
            _state = _next;
            _stateTime = _nextTime;
            _next = -1;
        }
    }
    // Comes last, so the pose shows this frame's times and any state change made above.
    Apply();
}

namespace {
// Brings a running clock into the clip: for a 1 s clip, 2.5 becomes 0.5 when it loops and 1 when
// it does not, which holds the last pose.
float ClipTime(const AnimationClip& c, float t) {
    if (c.loop) return Mathf::Repeat(t, c.length);
    return Mathf::Clamp(t, 0.0f, c.length);
}
}  // namespace

void Animator::Apply() {
    if (!controller) return;
    const AnimationClip* a = controller->states[static_cast<size_t>(_state)].clip.get();
    const AnimationClip* b = _next >= 0 ? controller->states[static_cast<size_t>(_next)].clip.get() : nullptr;
    // The share of the incoming state, from 0 at the start of a fade to 1 at its end.
    float w = _next >= 0 && _fadeDuration > 0 ? Mathf::Clamp01(_fadeElapsed / _fadeDuration) : 0.0f;
    for (auto& bind : _bindings) {
        Transform* t = bind.ref.get();
        if (!t) continue;
        // Fills in the rest pose first and overwrites it if the clip has a curve for this binding;
        // the result tells which happened. When just one of two fading clips animates a property,
        // the other side is therefore the rest pose, and the property glides to or from it.
        auto sample = [&](const AnimationClip* clip, float time, Vector3& v, Quaternion& q) {
            v = bind.restVector;
            q = bind.restRotation;
            if (!clip) return false;
            float ct = ClipTime(*clip, time);
            for (const auto& c : clip->curves)
                if (c.property == bind.property && c.path == bind.path) {
                    if (c.property == AnimProperty::Rotation) q = c.SampleRotation(ct);
                    else v = c.SampleVector(ct);
                    return true;
                }
            return false;
        };
        Vector3 va, vb;
        Quaternion qa, qb;
        bool hasA = sample(a, _stateTime, va, qa);
        bool hasB = b && sample(b, _nextTime, vb, qb);
        // A property no playing clip animates keeps whatever value it has.
        if (!hasA && !hasB) continue;
        if (b) {
            // With w = 0.25, a position going from 0 to 4 is written as 1. Both the vector and the
            // rotation are blended, but only the one that fits the property is used below.
            va = Vector3::LerpUnclamped(va, vb, w);
            qa = Quaternion::Slerp(qa, qb, w);
        }
        if (bind.property == AnimProperty::Position) t->SetLocalPosition(va);
        else if (bind.property == AnimProperty::Scale) t->SetLocalScale(va);
        else t->SetLocalRotation(qa);
    }
}

// ---------------------------------------------------------------------------------------
// Animation (simple clip player)

void Animation::Start() {
    // The `_current` test leaves a clip alone that was started by a Play call before Start.
    if (playAutomatically && clip && !_current) Play();
}
void Animation::OnEnable() { World::Get().GetSubsystem<AnimationSystem>().Add(this); }
void Animation::OnDisable() {
    if (World* w = World::Current()) w->GetSubsystem<AnimationSystem>().Remove(this);
}

// The main clip is tried before the list, so it wins when names are equal. Empty list entries are
// skipped.
AnimationClip* Animation::GetClip(std::string_view clipName) const {
    if (clip && clip->name == clipName) return clip.get();
    for (const auto& c : clips)
        if (c && c->name == clipName) return c.get();
    return nullptr;
}

bool Animation::Play() {
    if (!clip) return false;
    // GetClip tests the main clip first, so this lookup by name always lands on it.
    return Play(clip->name);
}

bool Animation::Play(std::string_view clipName) {
    AnimationClip* c = GetClip(clipName);
    if (!c) {
        Log::Warning("Animation on '{}': no clip '{}'", name(), clipName);
        return false;
    }
    // A plain pointer into `clip` or `clips`, which must keep the clip alive while it plays. An
    // unknown name returned earlier and left the present clip running.
    _current = c;
    // Playing the current clip again restarts it. The first pose is written right away, without
    // waiting for the next update.
    _time = 0.0f;
    Sample(*c, 0.0f);
    return true;
}

// The objects stay in the pose they had reached.
void Animation::Stop() { _current = nullptr; }

bool Animation::IsPlaying(std::string_view clipName) const { return _current && _current->name == clipName; }

void Animation::Sample(const AnimationClip& c, float t) {
    float ct = ClipTime(c, t);
    for (const auto& curve : c.curves) {
        // Children are looked up by path on every call, so this player needs no binding step and
        // follows changes in the hierarchy. A path that is not found is skipped without a message.
        Transform* tf = curve.path.empty() ? transform() : transform()->Find(curve.path);
        if (!tf) continue;
        if (curve.property == AnimProperty::Position) tf->SetLocalPosition(curve.SampleVector(ct));
        else if (curve.property == AnimProperty::Scale) tf->SetLocalScale(curve.SampleVector(ct));
        else tf->SetLocalRotation(curve.SampleRotation(ct));
    }
}

void Animation::Advance(float dt) {
    if (!_current) return;
    // Remembered because an event receiver may call Play or Stop and change `_current` during the
    // loop below.
    AnimationClip* c = _current;
    float before = _time;
    _time += dt;
    for (const auto& e : c->events) {
        float at = e.time;
        if (c->loop) at += std::floor(before / c->length) * c->length;
        if (at > before && at <= _time) gameObject()->SendMessage(e.functionName, e.argument);
    }
    // Sampling the old clip now would overwrite the pose that Play has just written. After a Stop
    // this also leaves the pose untouched.
    if (_current != c) return;  // an event started another clip
    Sample(*c, _time);
    // Ends only after the sample above, which clamps to the clip's length, so a finished clip
    // leaves its exact last pose.
    if (!c->loop && _time >= c->length) _current = nullptr;
}

// ---------------------------------------------------------------------------------------
// The animation phase

void AnimationSystem::Add(Animator* a) {
    // An index of 0 or more means already listed, so a second Add does nothing. That index also
    // lets Remove find the entry without a search.
    if (a->_registryIndex >= 0) return;
    a->_registryIndex = static_cast<int>(_animators.size());
    _animators.push_back(a);
}
void AnimationSystem::Remove(Animator* a) {
    if (a->_registryIndex < 0) return;
    // The slot is emptied, not erased, because this may be called from an event while OnAnimation
    // is walking the list. Erasing would shift later entries and make their stored indices wrong.
    _animators[static_cast<size_t>(a->_registryIndex)] = nullptr;
    a->_registryIndex = -1;
}
void AnimationSystem::Add(Animation* a) {
    if (a->_registryIndex >= 0) return;
    a->_registryIndex = static_cast<int>(_animations.size());
    _animations.push_back(a);
}
void AnimationSystem::Remove(Animation* a) {
    if (a->_registryIndex < 0) return;
    _animations[static_cast<size_t>(a->_registryIndex)] = nullptr;
    a->_registryIndex = -1;
}

namespace {
// Closes the holes while keeping the order, and gives each survivor its new index. From A, null, B
// it makes A, B, and B's index goes from 2 to 1. The write position never passes the read
// position, so no unread entry is lost.
template <typename T>
void Compact(std::vector<T*>& v) {
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r)
        if (v[r]) {
            v[r]->_registryIndex = static_cast<int>(w);
            v[w++] = v[r];
        }
    v.resize(w);
}
}  // namespace

void AnimationSystem::OnAnimation(float deltaTime) {
    // Events may enable or disable animators; new ones join at the end, removed ones leave
    // holes that are closed afterwards.
    for (size_t i = 0; i < _animators.size(); ++i) {
        // Fetched by index on each round, and the size is read again too, since an Add during an
        // event can make the vector move its storage.
        Animator* a = _animators[i];
        if (!a) continue;
        // An animator in UnscaledTime mode takes its step from the unscaled clock and ignores the
        // deltaTime passed in.
        a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : deltaTime);
    }
    for (size_t i = 0; i < _animations.size(); ++i)
        if (Animation* a = _animations[i]) a->Advance(deltaTime);
    // Both lists wait until both loops are done, because an event from either kind of player can
    // enable or disable the other kind.
    Compact(_animators);
    Compact(_animations);
}

// ---------------------------------------------------------------------------------------
// Components and assets

EXPOSURE_REGISTER(Animator)
void Animator::Reflect(TypeBuilder<Animator>& t) {
    // Only the settings are reflected; the current state, fade and parameter values are rebuilt by
    // EnsureBound.
    t.Field("controller", &Animator::controller).Field("speed", &Animator::speed).Field("updateMode", &Animator::updateMode);
}

EXPOSURE_REGISTER(Animation)
void Animation::Reflect(TypeBuilder<Animation>& t) {
    t.Field("clip", &Animation::clip).Field("clips", &Animation::clips).Field("playAutomatically", &Animation::playAutomatically);
}

namespace {
// Reads an asset file whose content sits under a key named by `kind`, "clip" or "controller". On
// success `out` is an object that has this key, so the loaders can index it directly. `file`
// receives the located path for use in their messages.
bool ReadAnimationFile(const std::string& path, const char* kind, json& out, std::string& file, std::string& error) {
    auto p = Resources::Locate(path, ".json");
    if (p.empty()) {
        error = std::string("no ") + kind + " '" + path + "'";
        return false;
    }
    file = p.string();
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        // The parser reports damage by throwing. Catching it here turns that into the error text
        // and false result the loaders work with.
        out = JsonReader::Parse(ss.str(), file);
    } catch (const JsonError& e) {  // bad syntax, too deep, or a number too large to hold
        error = e.what();
        return false;
    }
    if (!out.is_object() || !out.contains(kind)) {
        error = file + ": expected an object with a '" + kind + "' record";
        return false;
    }
    return true;
}

// Cuts at the last slash: "Doors/Open" gives "Open", and a path without a slash is returned whole.
std::string Stem(const std::string& path) {
    auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Registered during static initialization, so Assets::Load can find clips by path, as controller
// states do when their clip is given as text.
[[maybe_unused]] const bool g_clipLoader = Assets::RegisterLoader<AnimationClip>(
    [](const std::string& path, std::string& error) -> std::shared_ptr<AnimationClip> {
        json j;
        std::string file;
        if (!ReadAnimationFile(path, "clip", j, file, error)) return nullptr;
        auto c = AnimationClip::FromJson(&j["clip"], file, error);
        // FromJson used the file path as a stand-by name. A clip that does not name itself gets
        // the short asset name, which is what Animation::GetClip compares against.
        if (c && !j["clip"].contains("name")) c->name = Stem(path);
        return c;
    });

[[maybe_unused]] const bool g_controllerLoader = Assets::RegisterLoader<AnimatorController>(
    [](const std::string& path, std::string& error) -> std::shared_ptr<AnimatorController> {
        json j;
        std::string file;
        if (!ReadAnimationFile(path, "controller", j, file, error)) return nullptr;
        auto c = AnimatorController::FromJson(&j["controller"], file, error);
        // A controller record has no name field of its own, so the asset name always replaces the
        // file label.
        if (c) c->name = Stem(path);
        return c;
    });
}  // namespace

}  // namespace exposure
