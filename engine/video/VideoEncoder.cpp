/*
 * Encodes RGBA pictures as VP8 and writes them to a WebM file under a temporary name, which takes
 * the final name when Finish succeeds. The calls run in the order Open, Add for each picture,
 * Finish. Add and Finish both pass the codec's output through the same Drain step into the file.
 * Abandoning the clip, by destroying the encoder or opening another, deletes the partial file.
 */
#include "VideoEncoder.h"

#include <system_error>

#include "FFmpeg.h"

namespace exposure {

struct VideoEncoder::State {
    // `temporary` is non-empty just while a partial file may exist that Free should delete.
    std::filesystem::path file, temporary;
    VideoEncoderSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Frames the codec has accepted, which is also the next frame's timestamp. Free leaves it
    // alone, so the count can still be read after Finish.
    int64_t frames = 0;
    // Serves as the open flag for Add and Finish; Free clears it.
    bool headerWritten = false;

    ~State() { Free(true); }
    // Copes with any stage of a partly completed Open. Pass true to discard the output as well.
    void Free(bool removeTemporary) {
        sws_freeContext(scale);
        scale = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) {
            // Freeing the format context does not close its file, so that comes first, and before
            // the removal below.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
        stream = nullptr;
        headerWritten = false;
        if (removeTemporary && !temporary.empty()) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            temporary.clear();
        }
    }
    // Moves every packet the encoder has ready into the file.
    bool Drain(std::string& error) {
        // The codec may hold frames back and then release several packets at once. EAGAIN means it
        // wants more frames and EOF that the flush is complete; both are success here.
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) {
                error = file.string() + ": encoding failed (" + ffmpeg::ErrorText(r) + ")";
                return false;
            }
            // The codec counts in frames, but the muxer may have chosen another unit when the
            // header was written. At 30 frames a second with millisecond ticks, frame 3 becomes
            // 100.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's reference and leaves it blank, so the same packet
            // can be filled again.
            r = av_interleaved_write_frame(format, packet);
            if (r < 0) {
                error = file.string() + ": cannot write (" + ffmpeg::ErrorText(r) + ")";
                return false;
            }
        }
    }
};

VideoEncoder::VideoEncoder() : _s(std::make_unique<State>()) {}
VideoEncoder::~VideoEncoder() = default;
int64_t VideoEncoder::framesWritten() const { return _s->frames; }

bool VideoEncoder::Open(const std::filesystem::path& file, const VideoEncoderSettings& settings, std::string& error) {
    ffmpeg::Quiet();
    State& s = *_s;
    // Abandons a clip still in progress, including its partial file, before the new settings are
    // stored.
    s.Free(true);
    s.file = file;
    s.settings = settings;
    s.frames = 0;
    auto fail = [&](const std::string& why) {
        error = file.string() + ": " + why;
        s.Free(true);
        return false;
    };
    // VP8 wants even sizes (its chroma planes are half size).
    if (settings.width < 16 || settings.height < 16 || settings.width > 4096 || settings.height > 4096 ||
        settings.width % 2 || settings.height % 2)
        return fail("a clip is 16..4096 pixels a side, in even numbers");
    if (settings.fps < 1 || settings.fps > 120) return fail("a clip has 1..120 frames a second");
    const AVCodec* vp8 = avcodec_find_encoder(AV_CODEC_ID_VP8);
    if (!vp8) return fail("this FFmpeg has no VP8 encoder (libvpx)");
    s.temporary = file;
    s.temporary += ".partial";
    // The format is named outright because the ".partial" ending would not tell FFmpeg which
    // container to use.
    int r = avformat_alloc_output_context2(&s.format, nullptr, "webm", s.temporary.c_str());
    if (r < 0 || !s.format) return fail("cannot start a WebM file (" + ffmpeg::ErrorText(r) + ")");
    // The same pictures make the same bytes: no library versions or dates in the file.
    s.format->flags |= AVFMT_FLAG_BITEXACT;
    s.codec = avcodec_alloc_context3(vp8);
    if (!s.codec) return fail("out of memory");
    s.codec->width = settings.width;
    s.codec->height = settings.height;
    // One tick is one frame, which lets Add use the plain frame number as the timestamp.
    s.codec->time_base = AVRational{1, settings.fps};
    s.codec->framerate = AVRational{settings.fps, 1};
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s.codec->bit_rate = settings.bitRate;
    s.codec->gop_size = settings.fps;  // a key frame every second
    s.codec->thread_count = 1;
    s.codec->flags |= AV_CODEC_FLAG_BITEXACT;
    // Some containers keep codec headers in the file header rather than in the stream. The codec
    // has to know this before it is opened, as do the two options below.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(s.codec->priv_data, "deadline", "good", 0);
    av_opt_set_int(s.codec->priv_data, "cpu-used", 2, 0);
    if ((r = avcodec_open2(s.codec, vp8, nullptr)) < 0) return fail("cannot open the VP8 encoder (" + ffmpeg::ErrorText(r) + ")");
    s.stream = avformat_new_stream(s.format, nullptr);
    if (!s.stream) return fail("out of memory");
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = s.codec->framerate;
    // Copied after the codec is opened, so that anything it filled in while opening reaches the
    // file header.
    if (avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0) return fail("cannot describe the stream");
    if ((r = avio_open(&s.format->pb, s.temporary.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("cannot create " + s.temporary.string() + " (" + ffmpeg::ErrorText(r) + ")");
    if ((r = avformat_write_header(s.format, nullptr)) < 0) return fail("cannot write the header (" + ffmpeg::ErrorText(r) + ")");
    s.headerWritten = true;
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.packet) return fail("out of memory");
    s.frame->format = s.codec->pix_fmt;
    s.frame->width = settings.width;
    s.frame->height = settings.height;
    if (av_frame_get_buffer(s.frame, 0) < 0) return fail("out of memory");
    s.scale = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width, settings.height,
                             AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scale) return fail("cannot convert RGBA pictures");
    return true;
}

// `rgba` must hold width * height * 4 bytes, rows top to bottom without padding. A failure here
// does not close the clip; the partial file stays until State is freed.
bool VideoEncoder::Add(const uint8_t* rgba, std::string& error) {
    State& s = *_s;
    if (!s.headerWritten) {
        error = s.file.string() + ": the clip is not open";
        return false;
    }
    // The codec may still refer to the previous picture's buffer. This gives the frame a fresh one
    // in that case, so the conversion below does not overwrite a picture waiting to be encoded.
    if (av_frame_make_writable(s.frame) < 0) {
        error = s.file.string() + ": out of memory";
        return false;
    }
    const uint8_t* src[4] = {rgba, nullptr, nullptr, nullptr};
    int srcStride[4] = {s.settings.width * 4, 0, 0, 0};
    sws_scale(s.scale, src, srcStride, 0, s.settings.height, s.frame->data, s.frame->linesize);
    s.frame->pts = s.frames;
    int r = avcodec_send_frame(s.codec, s.frame);
    if (r < 0) {
        error = s.file.string() + ": encoding failed (" + ffmpeg::ErrorText(r) + ")";
        return false;
    }
    // Counted once the codec has taken the frame, so a refused frame does not use up a timestamp.
    ++s.frames;
    return s.Drain(error);
}

// The steps depend on their order: flush the codec, write the trailer, close the file, then rename
// it. Any failure deletes the partial file and leaves the final name untouched.
bool VideoEncoder::Finish(std::string& error) {
    State& s = *_s;
    if (!s.headerWritten) {
        error = s.file.string() + ": the clip is not open";
        return false;
    }
    auto fail = [&](const std::string& why) {
        error = s.file.string() + ": " + why;
        s.Free(true);
        return false;
    };
    if (s.frames == 0) return fail("a clip needs at least one frame");
    // A null frame tells the codec that no more will come, so Drain can collect the packets it was
    // holding.
    int r = avcodec_send_frame(s.codec, nullptr);
    if (r < 0) return fail("encoding failed (" + ffmpeg::ErrorText(r) + ")");
    // Drain has already set the message, so `fail` is not used, which would replace it.
    if (!s.Drain(error)) {
        s.Free(true);
        return false;
    }
    if ((r = av_write_trailer(s.format)) < 0) return fail("cannot finish the file (" + ffmpeg::ErrorText(r) + ")");
    // Buffered data may reach the disk just now, so a write error can first show up here. The call
    // also nulls the pointer, which keeps Free from closing it again.
    if ((r = avio_closep(&s.format->pb)) < 0) return fail("cannot close the file (" + ffmpeg::ErrorText(r) + ")");
    std::error_code ec;
    std::filesystem::rename(s.temporary, s.file, ec);
    if (ec) return fail("cannot move " + s.temporary.string() + " into place (" + ec.message() + ")");
    // With the name cleared, no later Free looks for a partial file to remove.
    s.temporary.clear();
    s.Free(false);
    return true;
}

}  // namespace exposure
