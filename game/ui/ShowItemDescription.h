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
    exposure::Ref<exposure::Text> close_text;     // optional: how to close it, on the device used last

    void Start() override;
    void Update() override;
    void Show(VideoType type);
    // The close action of the freeze.
    void FrozenGame();

private:
    void ShowCloseHint();
    unsigned _hintGeneration = ~0u;
};
