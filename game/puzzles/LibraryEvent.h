#pragma once
// The library's trial, which opens the main game: the totems in the room must be lit before
// the time runs out. For now only what the totems ask of it — whether an attempt is running
// and the count of totems lit in it; the event's sequence (doors, smoke, the count, the shelf,
// waking the ghost and the souls) comes with the puzzles' work.
#include <cstdint>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class LibraryEvent : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<LibraryEvent>& t);

    int32_t ActiveTotemNum = 0;  // totems to light in this attempt
    bool isActivation = false;   // an attempt is running
    int32_t ActivatedTotem = 0;  // totems lit in the current attempt

    // The trial has been cleared: the main game is open (the HUD's soul counter shows from then on).
    static inline bool Activation = false;

    // One more totem was lit (only while an attempt runs).
    void ActiveTotem();
};
