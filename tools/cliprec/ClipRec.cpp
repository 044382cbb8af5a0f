/*
 * Turns a JSON recipe into a list of checked clips, and records one clip by running its scene in a
 * headless world and encoding what the renderer draws. ReadRecipe fills each clip from the
 * recipe's shared defaults and then from the clip's own fields, and refuses the whole recipe at
 * the first error. Record loads the scene, hides objects, warms up, adds the props and then, for
 * each frame, poses the camera, steps the world, reads the pixels back and hands them to the
 * encoder. CameraAt links the two halves: it relies on the camera keys being present and in rising
 * time order, which the reading side checks.
 */
#include "ClipRec.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "engine/video/VideoEncoder.h"

namespace exposure::cliprec {

using nlohmann::json;

namespace {

// The error messages below spell these limits out as 64 and 32, so change both together. kMaxProps
// also bounds the list of objects to hide.
constexpr int kMaxKeys = 64, kMaxProps = 32;

// Checks fields and keeps the error for one recipe. Its methods return false on failure, so
// callers can chain them and stop at the first bad field. An optional field that is absent counts
// as success and leaves the output as it was, which is how defaults survive.
struct Reader {
    std::string label;
    std::string error;
    // Keeps the first error only, and returns false so that a check can report and return in one
    // statement.
    bool Fail(const std::string& where, const std::string& why) {
        if (error.empty()) error = label + ": " + where + ": " + why;
        return false;
    }
    bool Number(const json& j, const char* key, const std::string& where, double lo, double hi, double& out) {
        if (!j.contains(key)) return true;
        const json& v = j.at(key);
        if (!v.is_number()) return Fail(where + "." + key, "needs a number");
        double d = v.get<double>();
        // Written as a negated range test so that a NaN, which fails every comparison, is refused
        // too.
        if (!(d >= lo && d <= hi)) return Fail(where + "." + key, "must be within " + Text(lo) + ".." + Text(hi));
        out = d;
        return true;
    }
    bool Int(const json& j, const char* key, const std::string& where, int lo, int hi, int& out) {
        // Starts from the current value, so an absent field writes the default back unchanged. A
        // number such as 30.0 passes as whole; 29.5 does not.
        double d = out;
        if (!Number(j, key, where, lo, hi, d)) return false;
        if (d != std::floor(d)) return Fail(where + "." + key, "needs a whole number");
        out = static_cast<int>(d);
        return true;
    }
    bool Text(const json& j, const char* key, const std::string& where, std::string& out, bool required) {
        if (!j.contains(key)) return required ? Fail(where + "." + key, "is missing") : true;
        if (!j.at(key).is_string()) return Fail(where + "." + key, "needs a text");
        out = j.at(key).get<std::string>();
        return true;
    }
    // The output is written only once all three numbers have passed, so a refused vector never
    // leaves it half changed.
    bool Vec(const json& j, const char* key, const std::string& where, Vector3& out, bool required) {
        if (!j.contains(key)) return required ? Fail(where + "." + key, "is missing") : true;
        const json& v = j.at(key);
        if (!v.is_array() || v.size() != 3) return Fail(where + "." + key, "needs three numbers");
        float xyz[3];
        for (size_t i = 0; i < 3; ++i) {
            if (!v[i].is_number()) return Fail(where + "." + key, "needs three numbers");
            double d = v[i].get<double>();
            if (!(std::abs(d) <= 1e4)) return Fail(where + "." + key, "holds a number past 10000");
            xyz[i] = static_cast<float>(d);
        }
        out = {xyz[0], xyz[1], xyz[2]};
        return true;
    }
    // Stream formatting keeps the limits short in messages: 0.1 prints as 0.1, where
    // std::to_string would give 0.100000.
    static std::string Text(double d) {
        std::ostringstream s;
        s << d;
        return s.str();
    }
    // Refuses misspelt fields, which would otherwise be ignored and leave a default in force. The
    // value must already be known to be an object, because only object iterators have keys.
    bool Keys(const json& j, const std::string& where, std::initializer_list<const char*> known) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) return Fail(where, "unknown field \"" + it.key() + "\"");
        }
        return true;
    }
};

// The clip arrives holding the recipe's defaults, and fields that are absent keep them. On failure
// it may be partly filled, so the caller must drop it.
bool ReadClip(Reader& r, const json& c, const std::string& where, Clip& clip) {
    if (!c.is_object()) return r.Fail(where, "needs a record");
    if (!r.Keys(c, where, {"name", "scene", "width", "height", "fps", "seconds", "warmUp", "hide", "props", "camera"}))
        return false;
    if (!r.Text(c, "name", where, clip.name, true) || !r.Text(c, "scene", where, clip.scene, true)) return false;
    // The name becomes a file name in the output folder.
    if (clip.name.empty() || clip.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") !=
                                 std::string::npos)
        return r.Fail(where + ".name", "must be letters, digits, '_' or '-'");
    if (!r.Int(c, "width", where, 16, 1920, clip.width) || !r.Int(c, "height", where, 16, 1080, clip.height) ||
        !r.Int(c, "fps", where, 1, 60, clip.fps))
        return false;
    // Checked here and not with the recipe's defaults, so an odd default is refused at the first
    // clip that inherits it.
    if (clip.width % 2 || clip.height % 2) return r.Fail(where, "width and height must be even");
    // Number works in doubles, so the float fields go through copies that start at their present
    // values.
    double seconds = clip.seconds, warm = clip.warmUp;
    if (!r.Number(c, "seconds", where, 0.1, 30, seconds) || !r.Number(c, "warmUp", where, 0, 10, warm)) return false;
    clip.seconds = static_cast<float>(seconds);
    clip.warmUp = static_cast<float>(warm);
    if (c.contains("hide")) {
        const json& h = c.at("hide");
        if (!h.is_array() || h.size() > kMaxProps) return r.Fail(where + ".hide", "needs a list of up to 32 object paths");
        for (const json& p : h) {
            if (!p.is_string()) return r.Fail(where + ".hide", "needs object paths");
            clip.hide.push_back(p.get<std::string>());
        }
    }
    if (c.contains("props")) {
        const json& ps = c.at("props");
        if (!ps.is_array() || ps.size() > kMaxProps) return r.Fail(where + ".props", "needs a list of up to 32 props");
        for (size_t i = 0; i < ps.size(); ++i) {
            std::string w = where + ".props[" + std::to_string(i) + "]";
            const json& p = ps[i];
            if (!p.is_object()) return r.Fail(w, "needs a record");
            Prop prop;
            if (!r.Keys(p, w, {"template", "parent", "position", "rotation"}) ||
                !r.Text(p, "template", w, prop.templatePath, true) || !r.Text(p, "parent", w, prop.parent, false) ||
                !r.Vec(p, "position", w, prop.position, false) || !r.Vec(p, "rotation", w, prop.rotation, false))
                return false;
            clip.props.push_back(prop);
        }
    }
    // The one list a clip must have: CameraAt reads the first key without asking whether there is
    // one.
    if (!c.contains("camera") || !c.at("camera").is_array() || c.at("camera").empty() || c.at("camera").size() > kMaxKeys)
        return r.Fail(where + ".camera", "needs a list of 1..64 keys");
    const json& keys = c.at("camera");
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string w = where + ".camera[" + std::to_string(i) + "]";
        const json& k = keys[i];
        if (!k.is_object()) return r.Fail(w, "needs a record");
        CameraKey key;
        double t = 0;
        if (!r.Keys(k, w, {"time", "position", "lookAt"}) || !r.Number(k, "time", w, 0, 30, t) ||
            !r.Vec(k, "position", w, key.position, true) || !r.Vec(k, "lookAt", w, key.lookAt, true))
            return false;
        key.time = static_cast<float>(t);
        // Times must rise strictly, since CameraAt divides by the gap between two keys. They are
        // compared as floats, after narrowing, so two times that differ only as doubles are
        // refused as equal.
        if (!clip.camera.empty() && key.time <= clip.camera.back().time) return r.Fail(w + ".time", "must come after the key before");
        // Record turns the line from position to lookAt into a rotation, and two points that
        // coincide give no direction.
        if ((key.lookAt - key.position).magnitude() < 1e-3f) return r.Fail(w, "looks at its own position");
        clip.camera.push_back(key);
    }
    return true;
}

// Gives null when nothing is found; the callers turn that into an error naming the path.
Transform* FindPath(const std::string& path) {
    GameObject* go = GameObject::Find(path);
    return go ? go->transform() : nullptr;
}

}  // namespace

// Adds to whatever the list already holds, and those names count as taken too. A refused field
// empties the list, while a file that cannot be opened or parsed leaves it untouched.
bool ReadRecipe(const std::filesystem::path& file, std::vector<Clip>& clips, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    json doc;
    try {
        doc = JsonReader::Parse(in, file.string());
    } catch (const JsonError& e) {
        error = e.what();
        return false;
    }
    Reader r{file.string(), {}};
    Clip defaults;
    // The chain stops at the first failure, so the field checks run only on a document known to be
    // an object.
    bool ok = doc.is_object() || r.Fail("the recipe", "needs a record");
    ok = ok && r.Keys(doc, "the recipe", {"width", "height", "fps", "clips"}) &&
              r.Int(doc, "width", "the recipe", 16, 1920, defaults.width) &&
              r.Int(doc, "height", "the recipe", 16, 1080, defaults.height) && r.Int(doc, "fps", "the recipe", 1, 60, defaults.fps);
    if (ok && (!doc.contains("clips") || !doc.at("clips").is_array() || doc.at("clips").empty()))
        ok = r.Fail("clips", "needs a list of clips");
    if (ok) {
        const json& list = doc.at("clips");
        for (size_t i = 0; ok && i < list.size(); ++i) {
            // A fresh copy for each clip, so one clip's settings do not carry over to the next.
            Clip c = defaults;
            ok = ReadClip(r, list[i], "clips[" + std::to_string(i) + "]", c);
            // Compares with the clips accepted so far, so the later of two equal names is the one
            // reported.
            for (const Clip& other : clips)
                if (ok && other.name == c.name) ok = r.Fail("clips[" + std::to_string(i) + "].name", "repeats \"" + c.name + "\"");
            if (ok) clips.push_back(c);
        }
    }
    if (!ok) {
        clips.clear();
        error = r.error;
    }
    return ok;
}

// Needs at least one key, with times in rising order. Before the first key and after the last the
// camera holds still.
void CameraAt(const Clip& clip, float t, Vector3& position, Vector3& lookAt) {
    const auto& keys = clip.camera;
    if (t <= keys.front().time || keys.size() == 1) {
        position = keys.front().position;
        lookAt = keys.front().lookAt;
        return;
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        // Stops at the first key not earlier than t. Times up to the first key have already
        // returned, so t lies after key i - 1 and u falls within 0..1.
        if (t > keys[i].time) continue;
        float u = (t - keys[i - 1].time) / (keys[i].time - keys[i - 1].time);
        // The speed is zero at both keys: u of 0.25 becomes about 0.16, 0.5 stays 0.5 and 0.75
        // becomes about 0.84. A camera path with several keys therefore comes to rest at each of
        // them.
        u = u * u * (3 - 2 * u);  // ease in and out
        position = Vector3::Lerp(keys[i - 1].position, keys[i].position, u);
        lookAt = Vector3::Lerp(keys[i - 1].lookAt, keys[i].lookAt, u);
        return;
    }
    position = keys.back().position;
    lookAt = keys.back().lookAt;
}

// Checks everything that can fail in the scene before the encoder opens, so a missing scene,
// object or prop leaves no output file. Errors from the encoder are passed on as they are; the
// others start with the clip's name.
bool Record(const Clip& clip, const std::filesystem::path& out, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = clip.name + ": " + why;
        return false;
    };
    WorldOptions wo;
    wo.headless = true;
    // One step of the world stands for one frame of the clip, 0.04 s at 25 frames a second, so
    // slow drawing does not change the speed of the recorded motion.
    wo.frameTime = 1.0f / static_cast<float>(clip.fps);
    wo.seed = 1;
    World world(std::move(wo));
    auto& renderer = world.GetSubsystem<RenderSystem>();
    if (!renderer.EnableOffscreen(clip.width, clip.height) || RenderSystem::fatalError())
        return fail("no offscreen OpenGL context (" + RenderSystem::fatalMessage() + ")");
    // Counted before the scene loads, so errors logged while loading or warming up also fail the
    // recording, but those from earlier clips do not.
    const int64_t errorsBefore = Log::Count(LogLevel::Error);
    try {
        world.LoadSceneNow(clip.scene);
    } catch (const std::exception& e) {
        return fail(std::string("scene ") + clip.scene + ": " + e.what());
    }
    Camera* cam = Camera::main();
    if (!cam) return fail("scene " + clip.scene + " has no main camera");
    Transform* camera = cam->transform();
    // Done before the warm-up, so hidden objects are already off for its frames. A path that
    // matches nothing is an error, since the object would otherwise show in the clip unnoticed.
    for (const std::string& path : clip.hide) {
        Transform* t = FindPath(path);
        if (!t) return fail("no object " + path + " to hide in " + clip.scene);
        t->gameObject()->SetActive(false);
    }
    auto pose = [&](float t) {
        Vector3 pos, at;
        CameraAt(clip, t, pos, at);
        camera->SetPositionAndRotation(pos, Quaternion::LookRotation(at - pos));
    };
    // Warm-up frames let particles fill in and every shader build before the clip starts.
    const int warm = static_cast<int>(std::lround(clip.warmUp * static_cast<float>(clip.fps)));
    // The camera waits at its opening pose, so the first recorded frame does not begin with a
    // jump.
    for (int i = 0; i < warm; ++i) {
        pose(0);
        world.Step();
    }
    // Props come after the warm-up, so their animations start with the first frame of the clip.
    for (const Prop& p : clip.props) {
        auto t = Resources::Load(p.templatePath);
        if (!t) return fail("prop " + p.templatePath + " does not load (see the log)");
        // The word camera means the scene's main camera, whatever that object is called, and the
        // prop then moves with the view. Any other name is looked up in the scene, and an empty
        // one means no parent.
        Transform* parent = p.parent.empty() ? nullptr : p.parent == "camera" ? camera : FindPath(p.parent);
        if (!p.parent.empty() && !parent) return fail("no object " + p.parent + " to hold " + p.templatePath);
        GameObject* go = Instantiate(*t, parent);
        if (!go) return fail("prop " + p.templatePath + " could not be made");
        // Position and rotation are relative to the parent, so for a prop on the camera they are
        // offsets from the view.
        go->transform()->SetLocalPosition(p.position);
        go->transform()->SetLocalRotation(Quaternion::Euler(p.rotation));
    }
    VideoEncoder enc;
    if (!enc.Open(out, {clip.width, clip.height, clip.fps, 300000}, error)) return false;
    // Rounded, not cut off: 1.25 s at 30 frames a second is 37.5 and gives 38 frames.
    const int frames = static_cast<int>(std::lround(clip.seconds * static_cast<float>(clip.fps)));
    for (int i = 0; i < frames; ++i) {
        // The camera is posed before the step so that the frame drawn by it shows this pose. The
        // time is worked out from the index instead of being summed, so rounding errors do not
        // build up; five frames at 10 a second fall at 0, 0.1, 0.2, 0.3 and 0.4.
        pose(static_cast<float>(i) / static_cast<float>(clip.fps));
        world.Step();
        if (RenderSystem::fatalError()) return fail(RenderSystem::fatalMessage());
        RenderImage img = renderer.ReadPixels();
        // Add gets a bare pointer and no size, so an image that is empty or of another size must
        // be stopped here, before the encoder reads from it.
        if (img.width != clip.width || img.height != clip.height) return fail("the renderer drew no frame");
        if (!enc.Add(img.rgba.data(), error)) return false;
    }
    // A scene can log errors and still draw, so this is asked once all frames are in, and a
    // recording with errors is reported as failed instead of being finished.
    if (Log::Count(LogLevel::Error) > errorsBefore) return fail("the scene logged errors while it was recorded (see the log)");
    return enc.Finish(error);
}

}  // namespace exposure::cliprec
