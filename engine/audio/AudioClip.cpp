/*
 * Turns sound files or raw samples into clips of interleaved 16-bit audio. The asset loader
 * registered at start-up calls LoadResource, which finds a file with Locate, decodes it with
 * LoadFile and ends in FromSamples, where the format is settled. Failures on this path return null
 * and fill in the error text.
 */
#include "AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "engine/core/Paths.h"
#include "engine/scene/Reflection.h"

namespace exposure {

namespace {
// Starts at 1, leaving 0 free for AudioSource to mean "no clip bound". Being atomic, it gives
// distinct ids even when clips are made on several threads.
std::atomic<uint64_t> nextClipId{1};

[[maybe_unused]] const bool loaderRegistered = Assets::RegisterLoader<AudioClip>(
    [](const std::string& path, std::string& error) { return AudioClip::LoadResource(path, error); });
}  // namespace

AudioClip::AudioClip() : _id(nextClipId++) {}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int frequency) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->_name = std::move(name);
    c->_channels = std::clamp(channels, 1, 2);
    c->_frequency = std::max(1, frequency);
    c->_data = std::move(samples);
    // Drops an incomplete last frame: 5 stereo samples become 4.
    c->_data.resize(c->_data.size() - c->_data.size() % static_cast<size_t>(c->_channels));
    return c;
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::filesystem::path& file, std::string& error) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f) {
        // With a null handle, libsndfile reports why the last open failed.
        error = file.string() + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(f);
        error = file.string() + ": only mono and stereo sounds are supported";
        return nullptr;
    }
    std::vector<int16_t> data(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_count_t got = sf_readf_short(f, data.data(), info.frames);
    sf_close(f);
    if (got < 0) {
        error = file.string() + ": cannot read the samples";
        return nullptr;
    }
    // The decoder may deliver fewer frames than the header announced; the unread tail is cut so it
    // does not play as silence.
    data.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    return FromSamples(file.stem().string(), std::move(data), info.channels, info.samplerate);
}

// Lower-cases only the first folder, so "Audio/Heartbeat" is tried as "audio/Heartbeat" and then
// as written. A path without a slash is unchanged. Returns an empty path when nothing matches.
std::filesystem::path AudioClip::Locate(const std::string& path) {
    std::string folded = path;
    size_t slash = folded.find('/');
    std::transform(folded.begin(), folded.begin() + static_cast<std::ptrdiff_t>(slash == std::string::npos ? 0 : slash),
                   folded.begin(), [](unsigned char c) { return std::tolower(c); });
    std::error_code ec;
    for (const std::string& candidate : {folded, path}) {
        // A dot in the name may not be a real extension, so "Door.v2" is tried as it stands and
        // then as "Door.v2.wav" and so on.
        if (std::filesystem::path(candidate).has_extension()) {
            auto p = Paths::Content(candidate);
            if (std::filesystem::is_regular_file(p, ec)) return p;
        }
        for (const char* ext : {".wav", ".ogg", ".flac"}) {
            auto p = Paths::Content(candidate + ext);
            if (std::filesystem::is_regular_file(p, ec)) return p;
        }
    }
    return {};
}

std::shared_ptr<AudioClip> AudioClip::LoadResource(const std::string& path, std::string& error) {
    auto file = Locate(path);
    if (file.empty()) {
        error = "no sound file for '" + path + "' (looked for .wav, .ogg and .flac in " + Paths::ContentRoot().string() +
                " and " + Paths::GeneratedRoot().string() + ")";
        return nullptr;
    }
    auto clip = LoadFile(file, error);
    // Replaces the file's stem with the last part of the requested path, which keeps an extension
    // if one was given.
    if (clip) clip->_name = std::filesystem::path(path).filename().string();
    return clip;
}

}  // namespace exposure
