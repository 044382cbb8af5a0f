#pragma once
// The detectors' help videos: which clip goes with which kind, played on the video player of
// the screen that shows them (the camera's own screen, or the item description).
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "player/VideoType.h"

namespace exposure {
class VideoPlayer;
struct VideoClip;
}  // namespace exposure

struct VideoInfor {
    static void Reflect(exposure::TypeBuilder<VideoInfor>& t);
    VideoType type = VideoType::None;
    // "Video/GhostMeter": a clip that is missing or damaged is reported by name and the screen
    // shows its still.
    std::shared_ptr<exposure::VideoClip> clip;
};

class VideoController : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<VideoController>& t);
    std::vector<VideoInfor> videos;
    exposure::Ref<exposure::VideoPlayer> player;  // found below on the first frame
    // Optional: the screen shown while a clip plays (the camera's own screen); a player inside
    // a panel that shows itself leaves it empty.
    exposure::Ref<exposure::GameObject> go_Screen;

    void Start() override;
    // Plays the clip of `_type`; None stops, and a kind without a clip is an error.
    void Play(VideoType _type);
    // Stops the player and takes its clip away.
    void Stop();

    // The caption of a help video ("Tip" table), empty for None.
    static std::string Caption(VideoType type);

    bool playing() const { return _playing; }
    const std::string& clip() const { return _clip; }

private:
    exposure::VideoPlayer* Player();
    std::string _clip;
    bool _playing = false;
};
