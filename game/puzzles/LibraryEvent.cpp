#include "puzzles/LibraryEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(LibraryEvent)

void LibraryEvent::Reflect(TypeBuilder<LibraryEvent>& t) {
    t.Field("ActiveTotemNum", &LibraryEvent::ActiveTotemNum).Field("isActivation", &LibraryEvent::isActivation);
}

void LibraryEvent::ActiveTotem() { ++ActivatedTotem; }
