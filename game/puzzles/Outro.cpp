#include "puzzles/Outro.h"

#include "flow/FlowEvents.h"
#include "flow/EventManager.h"
#include "ui/Fade.h"

using namespace exposure;

EXPOSURE_REGISTER(Outro)

namespace {
constexpr float kOutroFadeSeconds = 4.0f;
}  // namespace

void Outro::Reflect(TypeBuilder<Outro>&) {}

void Outro::Awake() {
    // The game flow switches the outro's set on before it tells the game is won.
    FlowEvents::Get().Action_GameEnd.Add(this, [this] { OutroStart(nullptr); });
}

void Outro::OutroStart(std::function<void()> /*endAction*/) {
    Fade::FadeSetting(true, kOutroFadeSeconds, Color(0, 0, 0, 1));
    if (auto* em = EventManager::instance.get()) em->DeActiveGhost();
}
