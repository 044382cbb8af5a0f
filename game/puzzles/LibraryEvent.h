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

    // The trial has been cleared in this scene: the locks, the well, the wire boxes and the safe
    // answer from then on.
    static inline bool Activation = false;

    int32_t ActiveTotemNum = 0;  // totems to light in this attempt
    bool isActivation = false;   // an attempt is running
    int32_t ActivatedTotem = 0;  // totems lit in the current attempt

    // One more totem was lit (only while an attempt runs).
    void ActiveTotem();
};
