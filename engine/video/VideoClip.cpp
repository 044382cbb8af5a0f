/*
 * Turns a resource path into a clip file and refuses paths that leave the content tree. The path
 * is checked twice, first as text, before any file lookup, and then as the canonical file it leads
 * to. Load shares the text check but uses Locate just to log a missing file, so a clip object may
 * exist with no file behind it.
 */
#include "VideoClip.h"

#include <cctype>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/SceneLoader.h"

namespace exposure {

namespace {
// Tried in order, so a .webm hides an .mp4 of the same name, even when the .webm is then refused.
constexpr const char* kExtensions[] = {".webm", ".mp4"};

[[maybe_unused]] const bool kClipLoader = Assets::RegisterLoader<VideoClip>(
    [](const std::string& path, std::string& error) { return VideoClip::Load(path, error); });

// Expects `file` to be canonical already. With root /c, /c/video/a.webm becomes video/a.webm and
// passes, while /d/a.webm becomes ../d/a.webm and fails. A root that is empty or cannot be
// resolved contains nothing.
bool Inside(const std::filesystem::path& file, const std::filesystem::path& root) {
    std::error_code ec;
    if (root.empty()) return false;
    auto base = std::filesystem::canonical(root, ec);
    if (ec) return false;
    auto rel = file.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

// Things a resource path may not hold: a way out of the content folder or into another.
bool Plain(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    if (path.find('\0') != std::string::npos) return false;
    // Whole path parts are compared, so "a..b" is allowed and "a/../b" is not.
    for (const auto& part : std::filesystem::path(path))
        if (part == ".." || part == ".") return false;
    return true;
}
}  // namespace

std::filesystem::path VideoClip::Locate(const std::string& path, std::string& error) {
    if (!Plain(path)) {
        error = "video clip '" + path + "': not a path inside the content folder";
        return {};
    }
    for (const char* ext : kExtensions) {
        auto file = Resources::Locate(path, ext);
        if (file.empty()) continue;
        std::error_code ec;
        // A link may point anywhere; what counts is where it leads.
        auto real = std::filesystem::canonical(file, ec);
        if (ec || !(Inside(real, Paths::ContentRoot()) || Inside(real, Paths::GeneratedRoot()))) {
            error = "video clip '" + path + "': " + file.string() + " leads out of the content folder";
            return {};
        }
        if (!std::filesystem::is_regular_file(real, ec)) {
            error = "video clip '" + path + "': " + file.string() + " is not a regular file";
            return {};
        }
        return real;
    }
    // The message lower-cases just the first folder: "Video/GhostMeter" is reported as
    // video/GhostMeter.webm. Without a slash the whole name is lowered.
    auto slash = path.find('/');
    std::string folded = path;
    for (size_t i = 0; i < (slash == std::string::npos ? folded.size() : slash); ++i)
        folded[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(folded[i])));
    error = "video clip '" + path + "': no such file " + Paths::Content(folded + ".webm").string() + " (nor .mp4; " +
            Paths::DescribeContent() + ")";
    return {};
}

std::shared_ptr<VideoClip> VideoClip::Load(const std::string& path, std::string& error) {
    if (!Plain(path)) {
        error = "not a path inside the content folder";
        return nullptr;
    }
    std::string missing;
    if (Locate(path, missing).empty()) Log::Error("{}", missing);
    auto clip = std::make_shared<VideoClip>();
    clip->path = path;
    return clip;
}

}  // namespace exposure
