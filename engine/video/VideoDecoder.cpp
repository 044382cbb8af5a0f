/*
 * Pulls packets from a clip file, feeds those of one video stream to the codec and converts the
 * resulting pictures to RGBA. Open builds the whole FFmpeg chain and records size, rate and
 * length, against which Next later checks the pictures. All state lives in one State object, and a
 * failed Open releases its FFmpeg objects again. Next must follow a successful Open, and Rewind is
 * simply another Open of the same file.
 */
#include "VideoDecoder.h"

#include <cmath>
#include <mutex>
#include <system_error>

#include "FFmpeg.h"

namespace exposure {

void ffmpeg::Quiet() {
    // The log level is global to the process, and both the decoder and the encoder call this,
    // possibly from different threads, so it is set once.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

namespace {
// Containers a clip may come in. Anything else (playlists, image sequences, network
// protocols) could make the demuxer open other files or addresses than the one it was given.
constexpr const char* kFormats = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2";
// A stream that stops this many frames before the length its header gives is cut short.
constexpr double kShortByFrames = 1.5;
}  // namespace

// Owns the FFmpeg objects of one open clip, along with the header facts and the decoding progress.
struct VideoDecoder::State {
    std::filesystem::path file;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    // The stream's first timestamp in timeBase ticks, subtracted so that clip time starts at 0.
    int64_t startPts = 0;
    int width = 0, height = 0;
    double fps = 0, length = 0;
    int64_t count = 0;
    // Pictures handed out since Open. It is also the next frame's index and the fallback clock
    // when a picture has no timestamp.
    int64_t decoded = 0;
    // When the last delivered picture stops showing, in seconds; compared with `length` to detect
    // a file that is cut short.
    double lastEnd = 0;
    // Set once the file has no more packets and the decoder has been told to give up the pictures
    // it still holds.
    bool draining = false;

    ~State() { Free(); }
    // Works on a half-built state, since these calls accept null. The scaler is nulled by hand
    // because its free function takes the pointer by value; the others clear it themselves. The
    // file path, size and length survive, so Rewind still works after Close.
    void Free() {
        sws_freeContext(scale);
        scale = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        stream = -1;
    }
    std::string Name() const { return file.string(); }
};

VideoDecoder::VideoDecoder() : _s(std::make_unique<State>()) {}
VideoDecoder::~VideoDecoder() = default;

// The codec context doubles as the open flag: a failed Open frees it, and so does Close.
bool VideoDecoder::isOpen() const { return _s->codec != nullptr; }
void VideoDecoder::Close() { _s->Free(); }
int VideoDecoder::width() const { return _s->width; }
int VideoDecoder::height() const { return _s->height; }
double VideoDecoder::frameRate() const { return _s->fps; }
double VideoDecoder::length() const { return _s->length; }
int64_t VideoDecoder::frameCount() const { return _s->count; }
const std::filesystem::path& VideoDecoder::file() const { return _s->file; }

bool VideoDecoder::Open(const std::filesystem::path& file, std::string& error) {
    ffmpeg::Quiet();
    State& s = *_s;
    // Drops the previous clip first, so a decoder can be reused without calling Close.
    s.Free();
    s.file = file;
    s.decoded = 0;
    s.lastEnd = 0;
    s.draining = false;
    auto fail = [&](const std::string& why) {
        error = s.Name() + ": " + why;
        s.Free();
        return false;
    };
    std::error_code ec;
    // A FIFO or a device would block the demuxer or never end.
    if (!std::filesystem::is_regular_file(file, ec)) return fail("not a regular file");

    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "format_whitelist", kFormats, 0);
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&s.format, file.c_str(), nullptr, &opts);
    // FFmpeg leaves the options it did not use in the dictionary, so it has to be freed whether or
    // not opening worked.
    av_dict_free(&opts);
    if (r < 0) return fail("not a video clip we can read (" + ffmpeg::ErrorText(r) + ")");
    if ((r = avformat_find_stream_info(s.format, nullptr)) < 0)
        return fail("damaged clip (" + ffmpeg::ErrorText(r) + ")");
    const AVCodec* decoder = nullptr;
    // Picks the stream and a decoder for it together; the other streams' packets are skipped in
    // Next.
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || !decoder) return fail("no picture track we can decode");
    AVStream* st = s.format->streams[s.stream];
    const AVCodecParameters* par = st->codecpar;
    if (par->width < 2 || par->height < 2 || par->width > kMaxSide || par->height > kMaxSide)
        return fail("picture size " + std::to_string(par->width) + "x" + std::to_string(par->height) +
                    " is outside 2.." + std::to_string(kMaxSide));
    s.width = par->width;
    s.height = par->height;
    s.timeBase = st->time_base;
    s.startPts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    // The average rate is preferred, then the stream's base rate. If neither gives a value above 0
    // and up to 1000, 30 is assumed, so the divisions by fps in Next are always defined.
    AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    s.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    if (!(s.fps > 0 && s.fps <= 1000)) s.fps = 30;
    // The stream's own duration counts in its time base: 5000 ticks of 1/1000 s are 5 s. The
    // container's duration, used as a fallback, counts in AV_TIME_BASE units instead.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) s.length = static_cast<double>(st->duration) * av_q2d(s.timeBase);
    else if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0)
        s.length = static_cast<double>(s.format->duration) / AV_TIME_BASE;
    else s.length = 0;
    // Without a frame count in the header it is estimated from the length: 5 s at 30 frames a
    // second gives 150.
    s.count = st->nb_frames > 0 ? st->nb_frames : static_cast<int64_t>(std::llround(s.length * s.fps));

    s.codec = avcodec_alloc_context3(decoder);
    if (!s.codec || avcodec_parameters_to_context(s.codec, par) < 0) return fail("cannot set up the decoder");
    // The worker is the thread; the decoder's own threads would only add latency and frames.
    s.codec->thread_count = 1;
    // Report damage instead of concealing it.
    s.codec->err_recognition |= AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
    if ((r = avcodec_open2(s.codec, decoder, nullptr)) < 0)
        return fail("cannot open the " + std::string(decoder->name) + " decoder (" + ffmpeg::ErrorText(r) + ")");
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.packet) return fail("out of memory");
    return true;
}

// Reopens the file instead of seeking, so the counters, the codec and the draining flag all start
// afresh. The path is copied because Open assigns to the very field it came from. If reopening
// fails, the decoder is left closed.
bool VideoDecoder::Rewind(std::string& error) {
    std::filesystem::path file = _s->file;
    return Open(file, error);
}

bool VideoDecoder::Next(VideoFrame& out, std::string& error) {
    State& s = *_s;
    error.clear();
    if (!s.codec) {
        error = s.Name() + ": not open";
        return false;
    }
    auto damaged = [&](const std::string& why, int code) {
        error = s.Name() + ": damaged clip (" + why + ": " + ffmpeg::ErrorText(code) + ")";
        return false;
    };
    // Asks the decoder for a picture first and reads another packet when it has none ready, since
    // one packet need not yield exactly one picture.
    for (;;) {
        int r = avcodec_receive_frame(s.codec, s.frame);
        if (r == 0) {
            const AVFrame& f = *s.frame;
            // `width` and `height` were fixed at Open and callers may rely on them, so a change of
            // size mid-stream counts as damage.
            if (f.width != s.width || f.height != s.height) {
                av_frame_unref(s.frame);
                error = s.Name() + ": damaged clip (a picture of " + std::to_string(f.width) + "x" +
                        std::to_string(f.height) + " in a clip of " + std::to_string(s.width) + "x" +
                        std::to_string(s.height) + ")";
                return false;
            }
            // Reuses the scaler while the size and pixel format stay the same and rebuilds it when
            // they change. The size is equal on both sides, so just the pixel format is converted.
            s.scale = sws_getCachedContext(s.scale, f.width, f.height, static_cast<AVPixelFormat>(f.format), s.width,
                                           s.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!s.scale) {
                av_frame_unref(s.frame);
                error = s.Name() + ": cannot convert its pictures to RGBA";
                return false;
            }
            out.width = s.width;
            out.height = s.height;
            out.rgba.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
            uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {s.width * 4, 0, 0, 0};
            sws_scale(s.scale, f.data, f.linesize, 0, f.height, dst, dstStride);
            // The decoder's best guess comes first, then the raw timestamp, then a count of
            // frames. With a start of 1000 and ticks of 1/1000 s, a timestamp of 1040 gives 0.04
            // s.
            int64_t pts = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
            double step = 1.0 / s.fps;
            // In doubles: a damaged file may give any 64-bit time, and their difference could overflow.
            out.time = pts != AV_NOPTS_VALUE ? (static_cast<double>(pts) - static_cast<double>(s.startPts)) * av_q2d(s.timeBase)
                                             : static_cast<double>(s.decoded) * step;
            out.duration = step;
            // A time past the clip's end would hold the picture before it for as long.
            if (s.length > 0 && (out.time > s.length + step || out.time < -step)) {
                error = s.Name() + ": damaged clip (a picture at " + std::to_string(out.time) + " s in a clip of " +
                        std::to_string(s.length) + " s)";
                return false;
            }
            out.index = s.decoded++;
            s.lastEnd = out.time + out.duration;
            av_frame_unref(s.frame);
            return true;
        }
        if (r == AVERROR_EOF) {
            if (s.decoded == 0) {
                error = s.Name() + ": damaged clip (no picture could be decoded)";
                return false;
            }
            // At 30 frames a second the tolerance is 0.05 s, so a 5 s clip may lack its last
            // picture (ending at 4.967 s) but not its last two (4.933 s). Clips whose header gives
            // no length skip this test.
            if (s.length > 0 && s.lastEnd < s.length - kShortByFrames / s.fps) {
                error = s.Name() + ": damaged clip (it ends after " + std::to_string(s.lastEnd) + " s of the " +
                        std::to_string(s.length) + " s its header gives; the file is cut short)";
                return false;
            }
            // The normal end: `error` was cleared on entry, which is how the caller tells it from
            // damage.
            return false;
        }
        if (r != AVERROR(EAGAIN)) return damaged("decoding", r);
        // A draining decoder should give pictures or report its end. If it asks for more input,
        // there is none to give, and the loop would not finish.
        if (s.draining) return damaged("decoding", AVERROR_EOF);
        r = av_read_frame(s.format, s.packet);
        if (r == AVERROR_EOF) {
            // A null packet starts the flush. Decoders may hold pictures back to reorder them, and
            // without this the last ones would be lost.
            s.draining = true;
            if ((r = avcodec_send_packet(s.codec, nullptr)) < 0) return damaged("flushing", r);
            continue;
        }
        if (r < 0) return damaged("reading", r);
        if (s.packet->stream_index != s.stream) {
            av_packet_unref(s.packet);
            continue;
        }
        r = avcodec_send_packet(s.codec, s.packet);
        // The decoder keeps its own reference to the data, so ours is released before the packet
        // is reused for the next read.
        av_packet_unref(s.packet);
        if (r < 0 && r != AVERROR(EAGAIN)) return damaged("decoding", r);
    }
}

}  // namespace exposure
