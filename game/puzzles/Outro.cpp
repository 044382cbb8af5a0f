#include "puzzles/Outro.h"

#include "core/EventManager.h"
#include "ui/Fade.h"

using namespace exposure;

EXPOSURE_REGISTER(Outro)

void Outro::Reflect(TypeBuilder<Outro>&) {}

void Outro::OutroStart(std::function<void()> /*endAction*/) {
    Fade::FadeSetting(true, 4.0f, Color(0, 0, 0, 1));
    if (auto* em = EventManager::instance.get()) em->DeActiveGhost();
}
