#pragma once
// The library's note: closing it, once the main game has started, starts the library's trial
// (unless an attempt is already running).
#include "world/Paper.h"

class LibraryEvent;

class LibraryPaper : public Paper {
public:
    static void Reflect(exposure::TypeBuilder<LibraryPaper>& t);

    // The scene's trial: configured, or found in the scene on first use and then kept.
    exposure::Ref<LibraryEvent> libraryEvent;

    void FrozenOff() override;
};
