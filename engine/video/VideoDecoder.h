#pragma once
// Decodes the picture track of a clip file to RGBA frames, one at a time (FFmpeg's libavformat,
// libavcodec and libswscale). Used on the video player's worker thread; not thread-safe itself.
//
// Damage is an error, never a crash or a silent cut: a file that does not open or has no
// picture track, a size outside 2..4096 pixels a side, a packet the decoder refuses, or a
// stream that ends well before the length its header gives all fail with a message naming
// the file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace exposure {

struct VideoFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
    double time = 0;            // presentation time in seconds from the clip's start
    double duration = 0;        // how long it shows
    int64_t index = -1;         // position in the clip, from 0
};

class VideoDecoder {
public:
    static constexpr int kMaxSide = 4096;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool Open(const std::filesystem::path& file, std::string& error);
    bool isOpen() const;
    void Close();

    // The next frame into `out` (its buffer is reused). False at the end of the clip (with
    // `error` empty) or on damage (with the reason in `error`).
    bool Next(VideoFrame& out, std::string& error);
    // Back to the first frame.
    bool Rewind(std::string& error);

    int width() const;
    int height() const;
    double frameRate() const;  // frames per second as the file gives it
    double length() const;     // seconds, from the header (0 when it gives none)
    // Frames in the clip as the header gives them (0 when it gives none).
    int64_t frameCount() const;
    const std::filesystem::path& file() const;

private:
    struct State;
    std::unique_ptr<State> _s;
};

}  // namespace exposure
