#pragma once
// FFmpeg's C headers, and the small helpers the decoder and the encoder share.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace exposure::ffmpeg {

inline std::string ErrorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// FFmpeg's own log goes quiet: every failure reaches the game as an error of ours, which names
// the file, and damaged clips would otherwise fill the console with decoder chatter.
void Quiet();

}  // namespace exposure::ffmpeg
