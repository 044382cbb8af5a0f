/*
 * Closing the note runs the base paper's own closing first, then finds the trial if none is set
 * and calls its EventStart.
 */
#include "puzzles/LibraryPaper.h"

#include "core/RequiredReferences.h"
#include "flow/GameManager.h"
#include "puzzles/LibraryEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(LibraryPaper)

void LibraryPaper::Reflect(TypeBuilder<LibraryPaper>& t) { t.Base<Paper>().Field("libraryEvent", &LibraryPaper::libraryEvent); }

void LibraryPaper::FrozenOff() {
    Paper::FrozenOff();
    const GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->GameStarted) return;
    if (!libraryEvent) libraryEvent = FindObjectOfType<LibraryEvent>();
    if (!libraryEvent) {
        Log::Warning("{0} (LibraryPaper): no LibraryEvent in the scene; the note starts nothing", ObjectPath(this));
        return;
    }
    // EventStart itself turns away only a cleared trial; without this check, closing the note
    // again mid-attempt would replay the sounds and slam the doors again.
    if (!libraryEvent->isActivation) libraryEvent->EventStart();
}
