#pragma once
// A short video clip in the content tree: "Video/GhostMeter" -> content/video/GhostMeter.webm
// (or .mp4). Only the path is kept; the file is opened by the player that plays it, so a clip
// that is missing or damaged is reported when it is played, and the rest of the scene still
// loads. Clip files must be regular files inside the authored or generated content folder: a
// link that leads out of it, or a path with "..", is refused.
#include <filesystem>
#include <memory>
#include <string>

namespace exposure {

struct VideoClip {
    std::string path;  // the resource path as authored ("Video/GhostMeter")

    // The clip file for a resource path; empty with the reason in `error` when there is none
    // that may be read.
    static std::filesystem::path Locate(const std::string& path, std::string& error);
    // A clip for the path (loader of `std::shared_ptr<VideoClip>` scene fields). Refuses only
    // a path that could never name a content file; a missing file is logged as an error.
    static std::shared_ptr<VideoClip> Load(const std::string& path, std::string& error);
};

}  // namespace exposure
