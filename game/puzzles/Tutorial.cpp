#include "puzzles/Tutorial.h"

using namespace exposure;

EXPOSURE_REGISTER(Tutorial)

void Tutorial::Reflect(TypeBuilder<Tutorial>&) {}

void Tutorial::TutorialStart() { Log::Info("Tutorial Start"); }

// Started without the tutorial: the room's objects are not needed at all.
void Tutorial::Skip() { Destroy(gameObject()); }
