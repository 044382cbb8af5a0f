#include "puzzles/Tutorial.h"

#include "flow/FlowEvents.h"
using namespace exposure;

EXPOSURE_REGISTER(Tutorial)

void Tutorial::Reflect(TypeBuilder<Tutorial>&) {}

void Tutorial::Awake() {
    FlowEvents& events = FlowEvents::Get();
    events.Action_TutorialStart.Add(this, &Tutorial::TutorialStart);
    events.Action_TutorialSkip.Add(this, &Tutorial::Skip);
}

void Tutorial::TutorialStart() { Log::Info("Tutorial Start"); }

// Started without the tutorial: the room's objects are not needed at all.
void Tutorial::Skip() { Destroy(gameObject()); }
