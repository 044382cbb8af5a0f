/*
 * Moves one UI focus by keyboard and gamepad and decides when its highlight shows. Each Update
 * takes the frame's targets, refreshes which scopes are open, notes the device in use, repairs the
 * focus, and then turns input into a move, a confirm or a back. That order matters, because later
 * steps rely on the scope and targets settled by earlier ones. The most recently opened shown
 * scope confines the focus to its subtree; without one, the highest canvas with usable widgets
 * does. Closing a scope tries to hand the focus back to the widget that had it when the scope
 * opened.
 */
#include "FocusNavigation.h"

#include <algorithm>
#include <cmath>

#include "Canvas.h"
#include "Dropdown.h"
#include "UISystem.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

namespace exposure {

EXPOSURE_REGISTER(FocusScope)

namespace {

const int kKeyUp = KeyFromName("Up");
const int kKeyDown = KeyFromName("Down");
const int kKeyLeft = KeyFromName("Left");
const int kKeyRight = KeyFromName("Right");
const int kKeyReturn = KeyFromName("Return");
const int kKeyPadEnter = KeyFromName("Keypad Enter");
const int kKeySpace = KeyFromName("Space");
const int kKeyEscape = KeyFromName("Escape");
const int kKeyLeftAlt = KeyFromName("Left Alt");
const int kKeyRightAlt = KeyFromName("Right Alt");

constexpr size_t Pad(GamepadButton b) { return static_cast<size_t>(b); }

// A negative index reads as not held, which also keeps it from becoming a huge array index in the
// cast.
bool Key(const DeviceState& d, int k) { return k >= 0 && d.keys[static_cast<size_t>(k)]; }

// A press this frame, even one already released again.
bool KeyPressed(const InputSystem& in, int k) { return in.KeyWentDown(k); }
bool PadPressed(const InputSystem& in, GamepadButton b) { return in.PadButtonWentDown(b); }

Vector2 LeftStick(const DeviceState& d) {
    return {d.padAxes[static_cast<size_t>(GamepadAxis::LeftX)], d.padAxes[static_cast<size_t>(GamepadAxis::LeftY)]};
}

// The scope's own object counts as inside; a null widget or scope gives false.
bool Inside(const Selectable* s, const Behaviour* scope) {
    return s && scope && (s->gameObject() == scope->gameObject() || s->transform()->IsChildOf(scope->transform()));
}

}  // namespace

// --- scopes ---

void FocusScope::Reflect(TypeBuilder<FocusScope>& t) {
    t.Field("firstSelected", &FocusScope::firstSelected).Field("order", &FocusScope::order).Field("onBack", &FocusScope::onBack);
}

void FocusScope::OnEnable() { World::Get().GetSubsystem<UISystem>().focus().AddScope(this); }

void FocusScope::OnDisable() {
    if (auto* ui = World::Get().FindSubsystem<UISystem>()) ui->focus().RemoveScope(this);
}

void FocusNavigator::AddScope(FocusScope* s) {
    // Removing an earlier entry first keeps a scope listed once however often it is enabled.
    // Opening is left to RefreshScopes, which sees the change in shown.
    std::erase_if(_scopes, [s](const Ref<FocusScope>& r) { return !r || r.get() == s; });
    _scopes.emplace_back(s);
}

void FocusNavigator::RemoveScope(FocusScope* s) {
    std::erase_if(_scopes, [s](const Ref<FocusScope>& r) { return !r || r.get() == s; });
    // Once out of _scopes, RefreshScopes can no longer notice that this scope went away, so a
    // shown one is closed here.
    if (s->shown) Closed(s);
}

void FocusNavigator::Closed(FocusScope* s) {
    s->shown = false;
    // Back to the opener, unless the focus already moved elsewhere (another panel opened).
    Selectable* f = _focused.get();
    if (!f || Inside(f, s) || !f->isActiveAndEnabled()) {
        Selectable* opener = s->opener.get();
        // An opener that is gone or inactive leaves the focus empty, and the next KeepFocusValid
        // picks a widget.
        SetFocus(opener && opener->isActiveAndEnabled() ? opener : nullptr);
    }
    s->opener = nullptr;
}

void FocusNavigator::RefreshScopes() {
    std::erase_if(_scopes, [](const Ref<FocusScope>& r) { return !r; });
    for (const Ref<FocusScope>& r : _scopes) {
        FocusScope* s = r.get();
        bool shown = s->isActiveAndEnabled();
        // A disabled canvas component leaves the objects below it active, so the scope's own state
        // is not enough; one disabled canvas on the way up hides the scope.
        for (GameObject* go = s->gameObject(); go && shown; go = go->parentObject())
            if (Canvas* c = go->GetComponent<Canvas>()) shown = c->enabled();
        if (shown == s->shown) continue;
        if (!shown) {
            Closed(s);
            continue;
        }
        s->shown = true;
        // Must be read before KeepFocusValid moves the focus into the panel, or the opener would
        // be one of the panel's own widgets.
        s->opener = _focused;
        // The counter ranks scopes by opening. If two open in one frame, the later in _scopes gets
        // the higher number and leads.
        s->openedAt = ++_scopeClock;
        _openFocusPending = true;
    }
}

FocusScope* FocusNavigator::leadingScope() const {
    FocusScope* best = nullptr;
    for (const Ref<FocusScope>& r : _scopes)
        if (FocusScope* s = r.get(); s && s->shown && (!best || s->openedAt > best->openedAt)) best = s;
    return best;
}

// --- focus ---

void FocusNavigator::SetFocus(Selectable* s) {
    Selectable* old = _focused.get();
    // Setting the same widget again changes nothing, not even the highlight; callers that changed
    // _highlight call ShowFocus themselves.
    if (old == s) return;
    if (old) {
        old->_focused = false;
        old->UpdateVisualState();
    }
    _focused = s;
    ShowFocus();
}

void FocusNavigator::ShowFocus() {
    // The focus exists even while it is not drawn. The widget's own _focused flag records only
    // whether the highlight shows, and visuals are updated just when that flips.
    const bool shown = _highlight && !_suspended;
    if (Selectable* s = _focused.get(); s && s->_focused != shown) {
        s->_focused = shown;
        s->UpdateVisualState();
    }
}

void FocusNavigator::Hovered(Selectable* s) {
    if (!s || !s->IsInteractable()) return;
    // Cleared before SetFocus so that the hovered widget never lights up as focused. The ShowFocus
    // below is still needed, since SetFocus returns early when this widget already had the focus.
    _highlight = false;
    SetFocus(s);
    ShowFocus();
}

bool FocusNavigator::Navigable(const FocusTarget& t) const {
    Selectable* s = t.selectable.get();
    if (!s || !s->isActiveAndEnabled() || !s->IsInteractable()) return false;
    // A widget with no area on screen cannot be reached, even if it is active.
    if (t.screen.width <= 0 || t.screen.height <= 0) return false;
    if (FocusScope* scope = leadingScope()) return Inside(s, scope);
    return true;
}

const FocusTarget* FocusNavigator::Find(const Selectable* s) const {
    for (const FocusTarget& t : _targets)
        if (s && t.selectable.get() == s) return &t;
    return nullptr;
}

// The pointers refer into _targets and hold only until Update swaps in the next frame's targets.
std::vector<const FocusTarget*> FocusNavigator::Candidates() const {
    std::vector<const FocusTarget*> out;
    for (const FocusTarget& t : _targets)
        if (Navigable(t)) out.push_back(&t);
    if (leadingScope() || out.empty()) return out;
    // No panel leads: the topmost canvas with widgets is the screen.
    int top = out.front()->canvas;
    for (const FocusTarget* t : out) top = std::max(top, t->canvas);
    std::erase_if(out, [top](const FocusTarget* t) { return t->canvas != top; });
    return out;
}

// A leading scope's firstSelected wins, then the first usable entry of its order, and only then
// the position on screen.
Selectable* FocusNavigator::FirstOf(const std::vector<const FocusTarget*>& list) const {
    if (FocusScope* scope = leadingScope()) {
        if (Selectable* first = scope->firstSelected.get(); first && Find(first) && Navigable(*Find(first))) return first;
        for (const Ref<Selectable>& r : scope->order)
            if (const FocusTarget* t = Find(r.get()); t && Navigable(*t)) return r.get();
    }
    // Reading order: the top row first, then left to right (rows within a few pixels).
    const FocusTarget* best = nullptr;
    for (const FocusTarget* t : list) {
        if (!best) {
            best = t;
            continue;
        }
        const float dy = t->screen.y - best->screen.y;
        // With the best at y 100 and x 300, a widget at y 103 and x 50 counts as the same row and
        // wins by x. One at y 95 wins as a higher row whatever its x.
        if (dy < -4.0f || (std::fabs(dy) <= 4.0f && t->screen.x < best->screen.x)) best = t;
    }
    return best ? best->selectable.get() : nullptr;
}

// Returns false and leaves out untouched when the focused widget is not among this frame's
// targets.
bool FocusNavigator::FocusRect(Rect& out) const {
    const FocusTarget* t = Find(_focused.get());
    if (!t) return false;
    out = t->screen;
    return true;
}

void FocusNavigator::KeepFocusValid() {
    std::vector<const FocusTarget*> list = Candidates();
    const bool listed = std::any_of(list.begin(), list.end(), [this](const FocusTarget* t) { return t->selectable.get() == _focused.get(); });
    // The request stays pending while there are no candidates, so a panel whose widgets are not in
    // the targets yet still gets its first focus in a later frame.
    if (_openFocusPending && !list.empty()) {
        _openFocusPending = false;
        FocusScope* scope = leadingScope();
        // A panel opened: its first widget, unless the focus is already inside it.
        if (!scope || !Inside(_focused.get(), scope)) {
            SetFocus(FirstOf(list));
            return;
        }
    }
    if (listed) return;
    // The focused widget was hidden, disabled or shut out by a scope or higher canvas, so the
    // focus restarts at the first candidate or is dropped.
    SetFocus(list.empty() ? nullptr : FirstOf(list));
}

// --- moving ---

void FocusNavigator::Move(Vector2 dir) {
    Selectable* f = _focused.get();
    if (auto* d = dynamic_cast<Dropdown*>(f); d && d->isExpanded()) {
        if (dir.y != 0) d->OnAdjust(dir.y > 0 ? -1 : 1);  // the list runs downwards
        // An open list swallows left and right too, so the focus cannot leave while it is
        // expanded.
        return;
    }
    // The widget gets first claim on left and right, as a closed dropdown does to change its
    // value; a false return lets the press move the focus.
    if (f && dir.x != 0 && f->OnAdjust(dir.x > 0 ? 1 : -1)) return;
    std::vector<const FocusTarget*> list = Candidates();
    if (list.empty()) return;
    const FocusTarget* from = Find(f);
    // With no valid starting point there is nothing to measure from, so the press only places the
    // focus.
    if (!from || std::none_of(list.begin(), list.end(), [from](const FocusTarget* t) { return t == from; })) {
        SetFocus(FirstOf(list));
        return;
    }
    if (FocusScope* scope = leadingScope(); scope && !scope->order.empty()) {
        std::vector<Selectable*> order;
        for (const Ref<Selectable>& r : scope->order)
            if (const FocusTarget* t = Find(r.get()); t && Navigable(*t)) order.push_back(r.get());
        auto at = std::find(order.begin(), order.end(), f);
        // In an explicit order the ends do not wrap: with A, B, C and the focus on C, down does
        // nothing. A focused widget that is not in the order falls through to the search by
        // position.
        if (at != order.end()) {
            const bool forward = dir.y < 0 || dir.x > 0;  // down or right
            if (forward && at + 1 != order.end()) SetFocus(*(at + 1));
            if (!forward && at != order.begin()) SetFocus(*(at - 1));
            return;
        }
    }
    // The nearest widget in the pressed direction, measured between the rects' edges: the gap
    // ahead plus twice the gap sideways (none while they overlap), so a widget in the same row or
    // column beats a closer one off to the side; ties go to the one whose centre is nearer.
    // Up and down may leave the column; left and right stay in the row.
    const bool vertical = dir.y != 0;
    const float sign = vertical ? (dir.y > 0 ? -1.0f : 1.0f) : (dir.x > 0 ? 1.0f : -1.0f);  // screen y runs down
    auto span = [vertical](const Rect& r, bool alongAxis) {
        // Picks y for the movement axis of a vertical move and for the cross axis of a horizontal
        // one, and x otherwise.
        const bool useY = vertical == alongAxis;
        return useY ? std::pair{r.yMin(), r.yMax()} : std::pair{r.xMin(), r.xMax()};
    };
    auto centre = [](std::pair<float, float> p) { return (p.first + p.second) * 0.5f; };
    const auto fromAlong = span(from->screen, true), fromAcross = span(from->screen, false);
    const FocusTarget* best = nullptr;
    float bestScore = 0, bestOffset = 0;
    for (const FocusTarget* t : list) {
        if (t == from) continue;
        const auto along = span(t->screen, true), across = span(t->screen, false);
        // The centre must lie more than half a pixel ahead, which rules out widgets behind or
        // level with the current one.
        if ((centre(along) - centre(fromAlong)) * sign <= 0.5f) continue;
        const float ahead = std::max(0.0f, sign > 0 ? along.first - fromAlong.second : fromAlong.first - along.second);
        const float aside = std::max({0.0f, across.first - fromAcross.second, fromAcross.first - across.second});
        // Sideways moves stay in their row (give or take the widget's own height): a form's
        // right arrow should not drop to a row below.
        if (!vertical && aside > fromAcross.second - fromAcross.first) continue;
        // Going down from x 0-100, y 0-30: a widget at x 0-100, y 70-100 scores 40. One at x
        // 120-220, y 50-80 is 20 ahead and 20 aside, scores 60 and loses.
        const float score = ahead + 2.0f * aside;
        const float offset = std::fabs(centre(across) - centre(fromAcross));
        // Scores within 0.01 count as a tie, so rounding in the layout does not decide between
        // equally distant widgets.
        if (!best || score < bestScore - 0.01f || (score < bestScore + 0.01f && offset < bestOffset)) {
            best = t;
            bestScore = score;
            bestOffset = offset;
        }
    }
    if (best) SetFocus(best->selectable.get());
}

void FocusNavigator::Submit() {
    if (Selectable* f = _focused.get()) f->OnSubmit();
}

void FocusNavigator::Back() {
    // An open list takes the press for itself; a second press then reaches the panel's onBack.
    if (auto* d = dynamic_cast<Dropdown*>(_focused.get()); d && d->isExpanded()) {
        d->Hide();
        return;
    }
    if (FocusScope* scope = leadingScope()) scope->onBack.Invoke();
}

// --- the frame ---

void FocusNavigator::TrackDevice(const InputSystem& input) {
    const DeviceState& d = input.devices();
    const bool key = input.anyKeyWentDown();
    bool pad = input.anyPadButtonWentDown();
    // Only crossing the threshold counts, so a stick held over does not keep claiming the
    // highlight from the mouse. The first four axes count in both directions, the rest only when
    // positive.
    for (size_t i = 0; i < 4; ++i) pad = pad || (std::fabs(d.padAxes[i]) >= stickThreshold && std::fabs(_previousAxes[i]) < stickThreshold);
    for (size_t i = 4; i < d.padAxes.size(); ++i) pad = pad || (d.padAxes[i] >= stickThreshold && _previousAxes[i] < stickThreshold);
    bool mouse = d.mouseDelta.sqrMagnitude() > 0 || d.mouseScroll.sqrMagnitude() > 0;
    for (const PointerInput& p : input.pointerEvents()) mouse = mouse || (p.pointerId == -1 && p.type == PointerInput::Type::Down);
    // Has to follow both loops, which compare against last frame's values.
    _previousAxes = d.padAxes;
    if (key || pad) _highlight = true;
    // A key or pad press in the same frame outranks mouse movement, so a nudged mouse does not
    // hide the highlight just called for.
    if (mouse && !key && !pad) _highlight = false;
    if (pad) LastInputDevice::Set(InputDeviceKind::Gamepad);
    else if (key || mouse) LastInputDevice::Set(InputDeviceKind::Keyboard);
}

FocusNavigator::Dir FocusNavigator::HeldDirection(const DeviceState& d) const {
    const Vector2 stick = LeftStick(d);
    // Keys and the d-pad come before the stick, and up and down before left and right, so holding
    // Up and Right together gives up.
    if (Key(d, kKeyUp) || d.padButtons[Pad(GamepadButton::DpadUp)]) return kUp;
    if (Key(d, kKeyDown) || d.padButtons[Pad(GamepadButton::DpadDown)]) return kDown;
    if (Key(d, kKeyLeft) || d.padButtons[Pad(GamepadButton::DpadLeft)]) return kLeft;
    if (Key(d, kKeyRight) || d.padButtons[Pad(GamepadButton::DpadRight)]) return kRight;
    if (stick.magnitude() < stickThreshold) return kNone;
    // The larger component decides, and an exact diagonal counts as vertical: (0.7, 0.7) gives up,
    // provided its length reaches the threshold.
    if (std::fabs(stick.x) > std::fabs(stick.y)) return stick.x > 0 ? kRight : kLeft;
    return stick.y > 0 ? kUp : kDown;
}

void FocusNavigator::Update(std::vector<FocusTarget>& targets, const InputSystem& input, bool pointerFree) {
    // The swap avoids a copy; the caller's vector comes back holding last frame's targets.
    _targets.swap(targets);
    RefreshScopes();
    const DeviceState& devices = input.devices();
    TrackDevice(input);
    KeepFocusValid();
    // While the pointer is not free, input moves the focus only if a scope leads. The focus was
    // still repaired above, so it is valid when control returns.
    _active = !_suspended && (pointerFree || leadingScope() != nullptr);

    // A direction pressed this frame moves once, even if already released; held, it repeats.
    static const int kDirKeys[4] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
    // The index into these tables is cast to Dir and later used in kDirs, so the three tables and
    // the enum must keep the same order.
    static const GamepadButton kDirPads[4] = {GamepadButton::DpadUp, GamepadButton::DpadDown, GamepadButton::DpadLeft,
                                              GamepadButton::DpadRight};
    Dir tapped = kNone;
    for (int i = 0; i < 4 && tapped == kNone; ++i)
        if (KeyPressed(input, kDirKeys[i]) || PadPressed(input, kDirPads[i])) tapped = static_cast<Dir>(i);
    const Dir held = _active ? HeldDirection(devices) : kNone;
    Dir step = kNone;
    if (!_active) {
        // Forgetting the held direction makes one that is still down count as new when input
        // becomes active again, so it steps at once.
        _held = kNone;
    } else if (tapped != kNone) {
        step = tapped;
        // Remembering what is held keeps the next frame from seeing the same key as a change and
        // stepping a second time.
        _held = held;
        _heldFor = 0;
        _nextRepeat = repeatDelay;
    } else if (held != _held) {
        _held = held;
        _heldFor = 0;
        _nextRepeat = repeatDelay;
        step = held;  // the stick crossing into a direction
    } else if (held != kNone) {
        // Unscaled time keeps the repeat at its own pace when game time is slowed or stopped.
        _heldFor += Time::unscaledDeltaTime;
        if (_heldFor >= _nextRepeat) {
            // Adding to the mark instead of restarting it keeps the rhythm even: a delay of 0.4
            // and an interval of 0.1 would step at about 0.4, 0.5 and 0.6. A long frame still
            // gives a single step.
            _nextRepeat += repeatInterval;
            step = held;
        }
    }
    if (_active) {
        static const Vector2 kDirs[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
        // Runs before the confirm, so a direction and a confirm pressed in one frame act on the
        // newly focused widget.
        if (step != kNone) Move(kDirs[step]);
        // Alt+Enter is the window's full-screen key, not a confirm (a quick combination may
        // have come and gone inside the frame).
        const bool alt = Key(devices, kKeyLeftAlt) || Key(devices, kKeyRightAlt) || KeyPressed(input, kKeyLeftAlt) ||
                         KeyPressed(input, kKeyRightAlt);
        const bool enter = !alt && (KeyPressed(input, kKeyReturn) || KeyPressed(input, kKeyPadEnter));
        const bool submit = enter || KeyPressed(input, kKeySpace) || PadPressed(input, GamepadButton::ButtonSouth);
        const bool back = KeyPressed(input, kKeyEscape) || PadPressed(input, GamepadButton::ButtonEast);
        if (submit) Submit();
        if (back) Back();
    }
    // The highlight may have to change although the focus did not, after a switch of device or a
    // suspension.
    ShowFocus();
}

}  // namespace exposure
