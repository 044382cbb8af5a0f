#include "world/GoToTitleDoor.h"

#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "player/PlayerEvent.h"
#include "scenes/SceneLoader.h"
#include "ui/Fade.h"

using namespace exposure;

EXPOSURE_REGISTER(GoToTitleDoor)

namespace {
constexpr float kLeaveSeconds = 5.0f;  // game time: the fade, then the title
constexpr int kDefaultLayer = 0;
}  // namespace

void GoToTitleDoor::Reflect(TypeBuilder<GoToTitleDoor>& t) { t.Base<ExpandObject>().Field("source", &GoToTitleDoor::source); }

void GoToTitleDoor::Start() {
    ExpandObject::Start();
    RequireReferences(this, {{"source", source}});
}

bool GoToTitleDoor::Func(const std::string&) {
    // Once through, the door is no longer something to aim at.
    ApplyLayer(kDefaultLayer);
    if (PlayerEvent* player = PlayerEvent::instance.get()) {
        player->SetDefault();
        player->isDead = true;  // the hunters stop
    }
    Fade::FadeSetting(true, kLeaveSeconds, Color::black());
    if (source) source->Play();
    Invoke([] { SceneLoader::LoadLoaderScene("TitleScene", nullptr); }, kLeaveSeconds);
    return true;
}
