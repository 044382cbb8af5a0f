#include "VideoPlayer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "VideoDecoder.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"

namespace exposure {

EXPOSURE_REGISTER(VideoPlayer)

void VideoPlayer::Reflect(TypeBuilder<VideoPlayer>& t) {
    t.Field("clip", &VideoPlayer::clip)
        .Field("targetImage", &VideoPlayer::targetImage)
        .Field("still", &VideoPlayer::still)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playbackSpeed", &VideoPlayer::playbackSpeed)
        .Field("timeUpdateMode", &VideoPlayer::timeUpdateMode);
    t.Method("Play", &VideoPlayer::Play).Method("Stop", &VideoPlayer::Stop).Method("Pause", &VideoPlayer::Pause);
}

namespace {
// Frames decoded ahead of the one on screen.
constexpr size_t kAhead = 3;
// Container times are rounded (WebM keeps milliseconds): a frame this close to the clock is due.
constexpr double kDueSlack = 0.001;
// The longest a headless run waits for the worker before it shows what it has.
constexpr auto kHeadlessWait = std::chrono::seconds(5);
}  // namespace

// The decoding thread. It only touches the decoder and this queue; everything the game sees
// happens on the main thread when the player takes items off the queue.
struct VideoPlayer::Worker {
    enum class Kind { Opened, Frame, LapEnd, Error };
    struct Item {
        Kind kind = Kind::Frame;
        VideoFrame frame;
        std::string error;
        bool more = false;  // LapEnd: another lap follows
        int width = 0, height = 0;
        int64_t count = 0;
        double length = 0;
    };

    std::filesystem::path file;
    std::mutex mutex;
    std::condition_variable wake;  // the worker waits here for room or stop
    std::condition_variable ready; // the main thread waits here in headless runs
    std::deque<Item> queue;
    std::vector<std::vector<uint8_t>> spare;  // pixel buffers handed back by the player
    bool stop = false;
    bool done = false;
    bool looping = false;
    std::thread thread;

    void Start() { thread = std::thread([this] { Run(); }); }
    void Halt() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }
    void Push(Item item) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(item));
        }
        ready.notify_all();
    }
    void Finish(Item item) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(item));
            done = true;
        }
        ready.notify_all();
    }
    void Run() {
        VideoDecoder decoder;
        std::string error;
        if (!decoder.Open(file, error)) {
            Finish(Item{Kind::Error, {}, error});
            return;
        }
        Item opened{Kind::Opened};
        opened.width = decoder.width();
        opened.height = decoder.height();
        opened.count = decoder.frameCount();
        opened.length = decoder.length();
        Push(std::move(opened));
        for (;;) {
            VideoFrame frame;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stop || queue.size() < kAhead; });
                if (stop) return;
                if (!spare.empty()) {
                    frame.rgba = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (decoder.Next(frame, error)) {
                Push(Item{Kind::Frame, std::move(frame)});
                continue;
            }
            if (!error.empty()) {
                Finish(Item{Kind::Error, {}, error});
                return;
            }
            bool again;
            {
                std::lock_guard lock(mutex);
                again = looping;
            }
            Item end{Kind::LapEnd};
            end.more = again;
            if (!again) {
                Finish(std::move(end));
                return;
            }
            Push(std::move(end));
            if (!decoder.Rewind(error)) {
                Finish(Item{Kind::Error, {}, error});
                return;
            }
        }
    }
};

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() { Halt(); }

Image* VideoPlayer::Target() {
    if (Image* img = targetImage.get()) return img;
    return gameObject() ? GetComponent<Image>() : nullptr;
}

void VideoPlayer::OnEnable() {
    if (playOnAwake && clip) Play();
}

void VideoPlayer::OnDisable() { Stop(); }
void VideoPlayer::OnDestroy() { Halt(); }

void VideoPlayer::Halt() {
    if (_worker) {
        _worker->Halt();
        _worker.reset();
        ++_workers;
    }
}

int64_t VideoPlayer::frame() const { return _shown; }

bool VideoPlayer::frameReady() const {
    if (!_worker) return false;
    std::lock_guard lock(_worker->mutex);
    for (const auto& item : _worker->queue)
        if (item.kind == Worker::Kind::Frame) return true;
    return false;
}

void VideoPlayer::Play() {
    // Playing the clip that plays goes on; a clip set since starts afresh.
    if (_playing && clip == _playingClip) {
        _paused = false;
        return;
    }
    Halt();
    _playingClip = clip;
    _lastError.clear();
    _clock = 0;
    _shown = -1;
    _shownEnd = 0;
    _loops = 0;
    _paused = false;
    if (!clip) {
        Fail("no clip to play");
        return;
    }
    std::string error;
    auto file = VideoClip::Locate(clip->path, error);
    if (file.empty()) {
        Fail(error);
        return;
    }
    _worker = std::make_unique<Worker>();
    _worker->file = file;
    _worker->looping = isLooping;
    _worker->Start();
    _playing = true;
    // The first picture shows in this frame's late phase (headless runs wait for it there).
}

void VideoPlayer::Pause() {
    if (_playing) _paused = true;
}

void VideoPlayer::Stop() {
    bool was = _playing || _worker;
    Halt();
    _playing = false;
    _paused = false;
    _clock = 0;
    _shown = -1;
    if (was || _frameSprite) ShowStill();
}

void VideoPlayer::Fail(const std::string& message) {
    // The clip that plays: `clip` may already hold the next one.
    std::string what = _playingClip ? "video '" + _playingClip->path + "': " : "video: ";
    // The clip's own messages already name it.
    _lastError = message.rfind("video clip '", 0) == 0 ? message : what + message;
    Log::Error("{} ({})", _lastError, gameObject() ? gameObject()->name() : std::string("no object"));
    Halt();
    _playing = false;
    _paused = false;
    ShowStill();
    errorReceived.Invoke(this, _lastError);
}

void VideoPlayer::ShowStill() {
    Image* img = Target();
    if (!img) return;
    if (still) {
        img->sprite = still;
        return;
    }
    if (!_dark) _dark = Sprite::FromPixels(2, 2, std::vector<uint8_t>{8, 8, 10, 255, 8, 8, 10, 255, 8, 8, 10, 255, 8, 8, 10, 255});
    img->sprite = _dark;
}

void VideoPlayer::ShowFrame(VideoFrame& f) {
    if (!_frameSprite || _frameSprite->width != f.width || _frameSprite->height != f.height) {
        _frameSprite = Sprite::FromPixels(f.width, f.height, {});
        if (_playingClip) _frameSprite->path = _playingClip->path;
    }
    // The frame's buffer becomes the texture's and the old one goes back to the worker.
    _frameSprite->texture->rgba.swap(f.rgba);
    _frameSprite->texture->version++;
    _shown = f.index;
    _shownEnd = f.time + f.duration;
    if (Image* img = Target(); img && img->sprite != _frameSprite) img->sprite = _frameSprite;
}

void VideoPlayer::LateUpdate() {
    if (!_playing || _paused || !_worker) return;
    double dt = timeUpdateMode == VideoTimeUpdateMode::GameTime ? Time::deltaTime : Time::unscaledDeltaTime;
    Advance(dt * static_cast<double>(std::max(0.0f, playbackSpeed)));
}

void VideoPlayer::Advance(double dt) {
    // The clip's time starts with its first picture, however long the file took to open.
    if (_shown >= 0) _clock += dt;
    const bool wait = World::Current() && World::Current()->options().headless;
    Worker& w = *_worker;
    const uint64_t run = _workers;
    for (;;) {
        Worker::Item item;
        {
            std::unique_lock lock(w.mutex);
            w.looping = isLooping;
            if (w.queue.empty()) {
                if (!wait || w.done) return;
                // A headless run shows exactly the frame that is due, so it waits for the worker
                // when the worker is behind: first picture, or the clock ran past the last one.
                if (_shown >= 0 && _clock + kDueSlack < _shownEnd) return;
                if (!w.ready.wait_for(lock, kHeadlessWait, [&] { return !w.queue.empty() || w.done; })) {
                    Log::Warning("video '{}': the decoder is late", _playingClip ? _playingClip->path : std::string());
                    return;
                }
                continue;
            }
            Worker::Item& front = w.queue.front();
            if (front.kind == Worker::Kind::Frame && _shown >= 0 && front.frame.time > _clock + kDueSlack) return;
            if (front.kind == Worker::Kind::LapEnd && _clock + kDueSlack < _shownEnd) return;
            item = std::move(front);
            w.queue.pop_front();
        }
        w.wake.notify_all();
        switch (item.kind) {
            case Worker::Kind::Opened:
                _width = item.width;
                _height = item.height;
                _frameCount = item.count;
                _length = item.length;
                break;
            case Worker::Kind::Frame: {
                ShowFrame(item.frame);
                std::lock_guard lock(w.mutex);
                w.spare.push_back(std::move(item.frame.rgba));
                break;
            }
            case Worker::Kind::LapEnd: {
                ++_loops;
                // A clip whose header gave no count learns it from its first lap.
                if (_frameCount <= 0) _frameCount = _shown + 1;
                double lap = _shownEnd;
                if (item.more) {
                    _clock = std::max(0.0, _clock - lap);
                    _shown = -1;
                    _shownEnd = 0;
                    loopPointReached.Invoke(this);
                    if (!_playing || !_worker) return;  // stopped by a handler
                    // A handler that played afresh (or another clip) ended this worker; the new
                    // one's first picture shows now, as after any Play.
                    if (_workers != run) {
                        Advance(0);
                        return;
                    }
                } else {
                    _playing = false;
                    Halt();
                    loopPointReached.Invoke(this);
                    return;
                }
                break;
            }
            case Worker::Kind::Error:
                Fail(item.error);
                return;
        }
    }
}

}  // namespace exposure
