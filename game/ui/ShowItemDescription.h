#pragma once
// The paused screen that explains a newly found tool: its help video and a caption. It freezes
// the game; unfreezing closes it.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "player/VideoType.h"

namespace exposure {
class Text;
}
class VideoController;

class ShowItemDescription : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ShowItemDescription>& t);
    exposure::Ref<exposure::Text> video_text;     // required
    exposure::Ref<VideoController> videoPlayer;   // found in the scene when not set

    void Start() override;
    void Show(VideoType type);
    // The close action of the freeze.
    void FrozenGame();
};
