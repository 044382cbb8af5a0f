#pragma once
// Writes RGBA frames as a VP8 clip in a WebM file (libavcodec with libvpx, libavformat).
// VP8 and WebM are royalty-free and Debian's FFmpeg both encodes (libvpx) and decodes
// (its own VP8 decoder) them, so the game needs no licence for its help clips.
// Used by the clip recorder and the tests that make clips of their own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace exposure {

struct VideoEncoderSettings {
    int width = 320;
    int height = 180;
    int fps = 15;
    int bitRate = 400000;  // bits per second the encoder aims at
};

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts `file` (written beside it under a temporary name until Finish).
    bool Open(const std::filesystem::path& file, const VideoEncoderSettings& settings, std::string& error);
    // One frame of settings.width x settings.height RGBA pixels, rows top to bottom.
    bool Add(const uint8_t* rgba, std::string& error);
    // Flushes the encoder, closes the file and moves it into place.
    bool Finish(std::string& error);
    int64_t framesWritten() const;

private:
    struct State;
    std::unique_ptr<State> _s;
};

}  // namespace exposure
