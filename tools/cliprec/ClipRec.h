#pragma once
// The clip recorder: plays one of the game's scenes headless, renders it offscreen frame by
// frame (the renderer's screenshot path), and encodes the frames into a WebM clip.
//
// A recipe file (content/video/HelpClips.json) lists the clips:
//
//   { "width": 320, "height": 180, "fps": 15,          // defaults for every clip
//     "clips": [
//       { "name": "GhostMeter",                        // -> <out>/GhostMeter.webm
//         "scene": "RenderDemo", "seconds": 4,
//         "warmUp": 0.5,                               // seconds played before the first frame and the props
//         "hide": ["SoulOrb/Motes"],                   // scene objects switched off (paths of names)
//         "props": [ { "template": "Video/Studio/GhostMeter",
//                      "parent": "camera",             // or a scene object path; none: the scene root
//                      "position": [0.2, -0.2, 0.5], "rotation": [0, 0, 0] } ],
//         "camera": [ { "time": 0, "position": [0, 1.5, -2], "lookAt": [0, 1, 1] },
//                     { "time": 4, "position": [1, 1.5, -1], "lookAt": [1.6, 1.3, 1.8] } ] } ] }
//
// The main camera of the scene (tag MainCamera) follows the camera keys: positions and aim
// points are eased between keys (smooth start and stop), and held past the last. Limits, checked
// before anything renders: sizes 16..1920 x 16..1080 in even numbers, 1..60 frames a second,
// 0.1..30 s, at most 64 camera keys and 32 props. Errors name the recipe and the field.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Vector.h"

namespace exposure::cliprec {

struct CameraKey {
    float time = 0;
    Vector3 position;
    Vector3 lookAt;
};

struct Prop {
    std::string templatePath;
    std::string parent;  // "camera", an object path, or empty
    Vector3 position;
    Vector3 rotation;
};

struct Clip {
    std::string name;
    std::string scene;
    int width = 320, height = 180, fps = 15;
    float seconds = 4, warmUp = 0.5f;
    std::vector<std::string> hide;
    std::vector<Prop> props;
    std::vector<CameraKey> camera;
};

// Reads and checks a recipe file; false with the reason in `error`.
bool ReadRecipe(const std::filesystem::path& file, std::vector<Clip>& clips, std::string& error);

// The camera pose at `t` seconds into the clip.
void CameraAt(const Clip& clip, float t, Vector3& position, Vector3& lookAt);

// Records `clip` into `out` (a .webm file). False with the reason in `error`.
bool Record(const Clip& clip, const std::filesystem::path& out, std::string& error);

}  // namespace exposure::cliprec
