#pragma once
// Keyboard and gamepad focus for the UI.
//
// One selectable at a time holds the focus. The d-pad, the left stick (past a dead zone, with
// a repeat delay) and the arrow keys move it to the nearest widget in that direction (or
// along a scope's explicit order); Enter/Space and the gamepad's south button confirm, Escape
// and the east button go back. A focused slider or drop-down takes left/right itself. The
// mouse keeps working: hovering a widget moves the focus there, and using the mouse hides the
// focus outline until a key or button is pressed again.
//
// A FocusScope marks a panel: while it is the newest scope shown (its object active and every
// canvas above it enabled, so a menu canvas switched on and off counts), focus stays inside it,
// starts on its first widget when it opens and goes back to the widget that opened it when it
// closes; back runs its onBack. Without any scope, the topmost canvas that has widgets is
// navigated. Keys only move the focus while the pointer is free (not locked for play) or a
// scope is shown, so the arrows and Space keep walking and jumping in play.
#include <cstdint>
#include <vector>

#include "Geometry.h"
#include "Selectable.h"
#include "UIEvent.h"
#include "engine/input/InputSystem.h"

namespace exposure {

enum class InputDeviceKind { Keyboard, Gamepad };  // the mouse counts with the keyboard

// The device the player used last, for hints that name keys or buttons.
struct LastInputDevice {
    static inline InputDeviceKind kind = InputDeviceKind::Keyboard;
    static inline uint32_t changes = 0;  // counts switches, so texts can follow cheaply
    static void Set(InputDeviceKind k) {
        if (k == kind) return;
        kind = k;
        ++changes;
    }
};

class FocusScope final : public Behaviour {
public:
    static void Reflect(TypeBuilder<FocusScope>& t);

    Ref<Selectable> firstSelected;       // where focus starts; else the top-left widget inside
    std::vector<Ref<Selectable>> order;  // when given, up/down (and left/right) walk this list
    UIEvent<> onBack;                    // back (Escape, the east button) while this scope leads

    void OnEnable() override;
    void OnDisable() override;

    // Kept by the navigator: whether it is shown, the widget focused when it was shown, and when.
    bool shown = false;
    Ref<Selectable> opener;
    uint64_t openedAt = 0;
};

// One frame's focusable widget, as the UI laid it out.
struct FocusTarget {
    Ref<Selectable> selectable;
    Rect screen;  // pixels, origin top-left
    int canvas = 0;  // draw order of its root canvas
};

class FocusNavigator {
public:
    // Repeats of a held direction: the first move at once, the next after `repeatDelay`, then
    // one every `repeatInterval` (real time, so a frozen game's menus still repeat).
    float repeatDelay = 0.4f;
    float repeatInterval = 0.12f;
    float stickThreshold = 0.5f;  // stick travel that counts as a direction

    Selectable* focused() const { return _focused.get(); }
    // Whether the outline is drawn: after a key or button, not after the mouse, and not while
    // suspended (the keys work the screen then, not the focused widget).
    bool highlightShown() const { return _highlight && _focused && !_suspended; }
    void SetFocus(Selectable* s);
    // The widget the mouse entered: it takes the focus (the outline stays hidden).
    void Hovered(Selectable* s);
    // While suspended, keys and buttons neither move, confirm nor go back (a screen that waits
    // for the next press as a new binding takes them itself).
    void SetSuspended(bool suspended) { _suspended = suspended; }
    bool suspended() const { return _suspended; }

    void AddScope(FocusScope* s);
    void RemoveScope(FocusScope* s);
    FocusScope* leadingScope() const;

    // The UI's frame: the laid-out widgets, the input service after this frame's events, and
    // whether the pointer is free. Moves, confirms and goes back.
    // Takes this frame's targets (swapped with the last frame's, so neither list reallocates).
    void Update(std::vector<FocusTarget>& targets, const InputSystem& input, bool pointerFree);
    // The focused widget's screen rect (origin top-left), when it is among this frame's widgets.
    bool FocusRect(Rect& out) const;

    // Moves in a direction (y up), as a key would.
    void Move(Vector2 direction);
    void Submit();
    void Back();

private:
    enum Dir { kNone = -1, kUp, kDown, kLeft, kRight };
    bool Navigable(const FocusTarget& t) const;
    const FocusTarget* Find(const Selectable* s) const;
    Selectable* FirstOf(const std::vector<const FocusTarget*>& list) const;
    std::vector<const FocusTarget*> Candidates() const;
    void TrackDevice(const InputSystem& input);
    Dir HeldDirection(const DeviceState& d) const;
    void KeepFocusValid();
    void RefreshScopes();
    void ShowFocus();  // the focused widget's drawn state follows the outline
    void Closed(FocusScope* s);

    Ref<Selectable> _focused;
    bool _highlight = false;
    std::vector<Ref<FocusScope>> _scopes;
    uint64_t _scopeClock = 0;
    std::vector<FocusTarget> _targets;
    std::array<float, 6> _previousAxes{};
    bool _active = false;  // keys move the focus this frame
    bool _suspended = false;
    Dir _held = kNone;
    float _heldFor = 0, _nextRepeat = 0;
    bool _openFocusPending = false;  // a scope opened: focus its first widget once laid out
};

}  // namespace exposure
