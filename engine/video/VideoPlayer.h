#pragma once
// Plays a video clip onto a UI image. The clip is decoded on a worker thread a few frames
// ahead; the main thread picks the frame that is due and hands its pixels to the image's
// texture (the renderer uploads it when it draws).
//
// The clock runs on real time by default (`timeUpdateMode` UnscaledGameTime), so a help clip
// plays while the game is frozen at time scale 0. Headless runs wait for the frame that is due
// (as background scene loads wait for their parser), so a run is the same every time; window
// runs never wait and show the newest frame that is ready.
//
// At the end of the clip `loopPointReached` is raised; a looping player starts over, any
// other stops on its last picture. A missing or damaged clip raises `errorReceived`, logs an
// error naming the file, stops the player and shows the still: `still` when set, otherwise a
// dark frame. Stop shows the still too.
#include <cstdint>
#include <memory>
#include <string>

#include "VideoClip.h"
#include "engine/core/Action.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class Image;
struct Sprite;
struct VideoFrame;

enum class VideoTimeUpdateMode { UnscaledGameTime, GameTime };
EXPOSURE_ENUM(VideoTimeUpdateMode, "UnscaledGameTime", "GameTime")

class VideoPlayer : public Behaviour {
public:
    static void Reflect(TypeBuilder<VideoPlayer>& t);
    VideoPlayer();
    ~VideoPlayer() override;

    std::shared_ptr<VideoClip> clip;
    // Where the pictures go; the Image on the same object when empty.
    Ref<Image> targetImage;
    // Shown while nothing plays and in place of a clip that cannot play; a dark frame when empty.
    std::shared_ptr<Sprite> still;
    bool playOnAwake = false;  // plays whenever the player is enabled
    bool isLooping = false;
    float playbackSpeed = 1.0f;
    VideoTimeUpdateMode timeUpdateMode = VideoTimeUpdateMode::UnscaledGameTime;

    // Raised when the clip reaches its end (every lap of a looping one).
    Action<VideoPlayer*> loopPointReached;
    // Raised with the message when the clip cannot be played.
    Action<VideoPlayer*, const std::string&> errorReceived;

    // Starts the clip from its first frame (or goes on after Pause; a clip set while another
    // plays starts afresh).
    void Play();
    void Pause();
    // Stops, forgets the position and shows the still.
    void Stop();

    bool isPlaying() const { return _playing; }
    bool isPaused() const { return _paused; }
    // Seconds played in this lap.
    double time() const { return _clock; }
    // Index of the frame on the image, -1 when none.
    int64_t frame() const;
    // Frames, size and length of the clip once it has opened (0 before).
    int64_t frameCount() const { return _frameCount; }
    double length() const { return _length; }
    int width() const { return _width; }
    int height() const { return _height; }
    // Laps finished since Play.
    int64_t loops() const { return _loops; }
    // The worker has a picture ready that is not on the image yet.
    bool frameReady() const;
    // The last failure ("" when none since Play).
    const std::string& lastError() const { return _lastError; }
    // The sprite the image shows while frames play (its texture changes with every frame).
    const std::shared_ptr<Sprite>& frameSprite() const { return _frameSprite; }

    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Worker;  // the decoding thread and its queue (VideoPlayer.cpp)

    Image* Target();
    void ShowStill();
    void ShowFrame(VideoFrame& f);
    void Fail(const std::string& message);
    void Advance(double dt);
    void Halt();

    std::unique_ptr<Worker> _worker;
    uint64_t _workers = 0;  // workers ended so far: a handler may end the one a loop holds
    std::shared_ptr<Sprite> _frameSprite;
    std::shared_ptr<Sprite> _dark;
    std::shared_ptr<VideoClip> _playingClip;
    bool _playing = false;
    bool _paused = false;
    double _clock = 0;
    int64_t _shown = -1;
    double _shownEnd = 0;
    int64_t _loops = 0;
    int64_t _frameCount = 0;
    double _length = 0;
    int _width = 0, _height = 0;
    std::string _lastError;
};

}  // namespace exposure
