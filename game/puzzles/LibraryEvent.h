#pragma once
// The library's trial, which opens the main game. For now only the flag the HUD reads: whether
// the trial has been cleared (the souls' counter shows from then on); the event itself comes
// with the puzzles' work.

class LibraryEvent {
public:
    static inline bool Activation = false;  // cleared: the main game is open
};
