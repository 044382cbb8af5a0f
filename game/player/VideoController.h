#pragma once
// The detectors' help videos: which clip goes with which kind, played on the video player of
// the screen that shows them (the camera's own screen, or the item description).
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "player/VideoType.h"

struct VideoInfor {
    static void Reflect(exposure::TypeBuilder<VideoInfor>& t);
    VideoType type = VideoType::None;
    std::string clip;  // resource path of the clip
};

class VideoController : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<VideoController>& t);
    std::vector<VideoInfor> videos;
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

    bool playing() const { return !_clip.empty(); }
    const std::string& clip() const { return _clip; }

private:
    std::string _clip;
};
