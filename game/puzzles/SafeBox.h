#pragma once
// The safe in the study. For now only what other objects read of it.

class SafeBox {
public:
    // Set by the safe when it is opened; from then on equipment pick-ups unlock silently
    // (the player knows the keys by then).
    static inline bool Activation = false;
};
