/*
 * Runs the UI in two steps per frame: OnInput sends pointer events to widgets and updates the
 * focus, and OnLateFrame fills the overlay draw list. Both start from Layout, which walks the
 * canvases in sorting order and flattens their trees into _items and _focusTargets. Draw goes
 * through _items forwards and Raycast backwards, so the widget painted last is hit first. _items
 * holds plain pointers, so it has to be rebuilt after handlers run and before it is used again.
 * Press, drag and hover state lives in _pointers by pointer id and carries over between frames.
 */
#include "UISystem.h"

#include <algorithm>

#include "Dropdown.h"
#include "Font.h"
#include "Selectable.h"
#include "Text.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Screen.h"
#include "engine/scene/TypeInfo.h"

namespace exposure {

// --- which behaviours handle which pointer hook ---
namespace {

// These values index both arrays below, so a new hook goes at the same place in all three.
enum Hook : uint32_t { kEnter, kExit, kDown, kUp, kClick, kBeginDrag, kDrag, kEndDrag, kHookCount };
using HookMember = void (Behaviour::*)(PointerEventData&);
const HookMember kHooks[kHookCount] = {&Behaviour::OnPointerEnter, &Behaviour::OnPointerExit, &Behaviour::OnPointerDown,
                                       &Behaviour::OnPointerUp,    &Behaviour::OnPointerClick, &Behaviour::OnBeginDrag,
                                       &Behaviour::OnDrag,         &Behaviour::OnEndDrag};

// Each hook's bit in the type information: a behaviour handles a hook when its type
// overrides Behaviour's empty one.
const uint32_t kHookFlags[kHookCount] = {kHookPointerEnter, kHookPointerExit, kHookPointerDown, kHookPointerUp,
                                         kHookPointerClick, kHookBeginDrag,   kHookDrag,        kHookEndDrag};

bool Handles(Behaviour* b, Hook h) { return b->isActiveAndEnabled() && (b->type().hooks & kHookFlags[h]); }

// Asks the same question as Execute without calling anything, so a target can be picked before the
// event is sent.
bool HasHandler(GameObject* go, Hook h) {
    for (const auto& c : go->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !c->destroyPending() && Handles(b, h)) return true;
    return false;
}

// Calls the hook on the object's behaviours that handle it. Returns whether any did.
bool Execute(GameObject* go, Hook h, PointerEventData& e) {
    if (!go || !go->activeInHierarchy()) return false;
    // Targets are gathered first because a handler may add or destroy components, which would
    // upset a walk over the live list. Each is checked again just before its call, in case an
    // earlier handler destroyed or disabled it.
    std::vector<Ref<Behaviour>> targets;
    for (const auto& c : go->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !c->destroyPending() && Handles(b, h)) targets.emplace_back(b);
    for (const Ref<Behaviour>& r : targets)
        if (Behaviour* b = r.get(); b && b->isActiveAndEnabled()) (b->*kHooks[h])(e);
    // True once a handler was found, even if it was disabled before its turn.
    return !targets.empty();
}

// Climbs from the object towards the root and takes the nearest handler, so a press on a label
// inside a button reaches the button.
GameObject* HandlerOf(GameObject* go, Hook h) {
    for (; go; go = go->parentObject())
        if (HasHandler(go, h)) return go;
    return nullptr;
}

// Event data has y pointing up, while raycasts and input use a top-left origin: on a
// 600-pixel-high screen, y 100 becomes 500.
Vector2 YUp(Vector2 screenTopLeft) { return {screenTopLeft.x, static_cast<float>(Screen::height) - screenTopLeft.y}; }

}  // namespace

void PersistentCall::Call(const std::any& eventValue) const {
    GameObject* go = target.get();
    if (!go) {
        Log::Warning("UI: the call to '{}' has no target", method);
        return;
    }
    // Stays empty for "none" and for an unknown argument name; "event" is also empty when the
    // event does not carry exactly one value.
    std::any arg;
    if (argument == "event") arg = eventValue;
    else if (argument == "bool") arg = boolValue;
    else if (argument == "int") arg = intValue;
    else if (argument == "float") arg = floatValue;
    else if (argument == "string") arg = stringValue;
    if (go->SendMessage(method, arg) == 0) Log::Warning("UI: nothing on '{}' takes the call '{}'", go->name(), method);
}

// --- the service ---

UISystem::UISystem(World& world) : Subsystem(world), _input(world.GetSubsystem<InputSystem>()) {
    FontSystem::CheckAskedFonts();
    LastInputDevice::Set(InputDeviceKind::Keyboard);  // until a gamepad is used
}

void UISystem::RegisterCanvas(Canvas* c) {
    // Registering a canvas twice has no effect, so it is not drawn twice.
    for (const Ref<Canvas>& r : _canvases)
        if (r.get() == c) return;
    _canvases.emplace_back(c);
}

void UISystem::UnregisterCanvas(Canvas* c) {
    // Also sweeps out references to canvases that are already destroyed.
    std::erase_if(_canvases, [c](const Ref<Canvas>& r) { return !r || r.get() == c; });
}

void UISystem::SetOpenDropdown(Dropdown* d) {
    Dropdown* old = _openDropdown.get();
    // Stored before the old one is hidden, so code that runs inside Hide already sees the new
    // dropdown.
    _openDropdown = d;
    if (old && old != d && old->isExpanded()) old->Hide();
}

// Null for an id with no entry, which includes a finger after its Up event.
const PointerEventData* UISystem::pointer(int id) const {
    auto it = _pointers.find(id);
    return it == _pointers.end() ? nullptr : &it->second.data;
}

std::vector<Canvas*> UISystem::SortedCanvases() {
    std::erase_if(_canvases, [](const Ref<Canvas>& r) { return !r; });
    std::vector<Canvas*> list;
    for (const Ref<Canvas>& r : _canvases)
        if (r->isActiveAndEnabled() && r->isRootCanvas()) list.push_back(r.get());
    // The stable sort leaves canvases with equal order in registration order, so they do not swap
    // places between frames. Nested canvases are absent because Visit reaches them through their
    // root.
    std::stable_sort(list.begin(), list.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return list;
}

void UISystem::Layout() {
    _items.clear();
    _focusTargets.clear();
    int canvasIndex = 0;
    for (Canvas* c : SortedCanvases()) {
        RectTransform::Layout root;
        root.canvasScale = c->ComputeScale(Screen::width, Screen::height);
        // The root rect is in canvas units: a 1920x1080 screen at scale 2 gives 960x540.
        root.rect = {0, 0, static_cast<float>(Screen::width) / root.canvasScale, static_cast<float>(Screen::height) / root.canvasScale};
        root.canvas = c;
        Visit(c->gameObject(), root, 1.0f, true, canvasIndex++);
    }
}

// Goes depth first and adds an object before its children, so children paint over parents and
// later siblings over earlier ones. Alpha and blocks are passed by value, so a group affects its
// own subtree and not its siblings.
void UISystem::Visit(GameObject* go, const RectTransform::Layout& parent, float alpha, bool blocks, int canvas) {
    if (!go->activeInHierarchy() || go->destroyPending()) return;
    RectTransform::Layout here = parent;
    // The root canvas object keeps the screen-sized rect from Layout; its own anchors are not
    // applied.
    if (parent.canvas && go != parent.canvas->gameObject()) {
        // A disabled nested canvas hides its whole subtree.
        if (Canvas* nested = go->GetComponent<Canvas>(); nested && !nested->enabled()) return;
        // An object without a RectTransform passes its parent's rect and transform on to its
        // children.
        if (RectTransform* rt = go->GetComponent<RectTransform>()) {
            RectPlacement pl = PlaceRect(parent.rect, rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta);
            // Read from the right: scale and rotate about the pivot, then move the pivot to its
            // place in the parent.
            here.toCanvas = parent.toCanvas * Affine2D::Translate(pl.pivotInParent) * Affine2D::Rotate(rt->rotation()) *
                            Affine2D::Scale(rt->scale());
            here.rect = pl.rect;
        }
    }
    if (CanvasGroup* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
        // A group at 0.5 inside one at 0.5 gives 0.25, or 0.5 when it ignores its parents.
        alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    }
    const Affine2D toScreen = CanvasToScreen(here.canvasScale) * here.toCanvas;
    for (const auto& c : go->components()) {
        if (c->destroyPending()) continue;
        if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->isActiveAndEnabled()) {
            // Runs on each Layout, so possibly several times a frame, and also for widgets that
            // cannot take the focus.
            s->UpdateVisualState();
            // Only what the mouse could reach can take the focus.
            if (blocks && alpha > 0.0f) {
                const Rect& r = here.rect;
                const Vector2 corners[4] = {toScreen.Apply(r.min()), toScreen.Apply({r.xMax(), r.yMin()}), toScreen.Apply(r.max()),
                                            toScreen.Apply({r.xMin(), r.yMax()})};
                // A rotated widget has no upright rect of its own, so the focus gets the box
                // around its four corners.
                Vector2 lo = corners[0], hi = corners[0];
                for (const Vector2& p : corners) {
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
                }
                _focusTargets.push_back({Ref<Selectable>(s), {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, canvas});
            }
        }
        if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->isActiveAndEnabled())
            _items.push_back({gr, toScreen, here.rect, alpha, toScreen.ScaleX(), blocks});
    }
    for (Transform* child : go->transform()->children()) Visit(child->gameObject(), here, alpha, blocks, canvas);
}

// Takes top-left screen coordinates. The point is brought into each graphic's own space, so
// rotated and scaled widgets are tested by their real shape. Alpha is not looked at: a fully faded
// graphic still catches the pointer unless its group stops blocking.
GameObject* UISystem::Raycast(Vector2 screen) {
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        if (!it->blocks || !it->graphic->raycastTarget) continue;
        if (it->rect.Contains(it->toScreen.Inverse().Apply(screen))) return it->graphic->gameObject();
    }
    return nullptr;
}

// --- pointers ---

void UISystem::OnInput() {
    // Comes before the early return so that input moves on to the new frame even when there is no
    // UI.
    _input.BeginFrame();
    const std::vector<PointerInput>& events = _input.pointerEvents();
    // With pointers still on record the work goes on after the last canvas is gone, so that they
    // get their exits and releases.
    if (_canvases.empty() && _pointers.empty()) return;
    Layout();
    for (const PointerInput& in : events) {
        HandlePointer(in);
        Layout();  // handlers may change the tree
    }
    // The mouse hovers every frame: widgets may move under a still cursor.
    auto mouse = _pointers.find(-1);
    if (mouse != _pointers.end()) {
        Pointer& p = mouse->second;
        // No event stands behind this hover, so a delta left from the last one must not look like
        // new movement.
        p.data.delta = {};
        Hover(p, Raycast({p.data.position.x, static_cast<float>(Screen::height) - p.data.position.y}));
    }
    // Comes last so that it works on the targets from the newest layout.
    _focus.Update(_focusTargets, _input, Cursor::lockState != CursorLockMode::Locked);
}

void UISystem::HandlePointer(const PointerInput& in) {
    Pointer& p = _pointers[in.pointerId];
    Vector2 pos = YUp(in.position);
    p.data.pointerId = in.pointerId;
    // The first event of a pointer has no earlier position, so its delta is zero and not a jump
    // from the origin.
    p.data.delta = p.seen ? pos - p.data.position : Vector2();
    p.data.position = pos;
    p.seen = true;
    GameObject* hit = Raycast(in.position);
    p.data.pointerCurrentRaycast = hit;
    // Hover goes first, so a widget gets its enter before the press that lands on it.
    Hover(p, hit);
    if (in.pointerId == -1) {
        // The mouse moved onto a widget or pressed it: the focus follows.
        Selectable* under = nullptr;
        for (GameObject* g = hit; g && !under; g = g->parentObject()) under = g->GetComponent<Selectable>();
        // A mouse resting on the same widget does not take the focus again, so keyboard or gamepad
        // navigation can move it away; a press does take it back.
        if (under != _mouseSelectable.get() || in.type == PointerInput::Type::Down) {
            _mouseSelectable = under;
            if (under) _focus.Hovered(under);
        }
    }
    switch (in.type) {
        case PointerInput::Type::Move:
            if (p.down) MoveDrag(p);
            break;
        case PointerInput::Type::Down: {
            p.down = true;
            p.swallowed = false;
            // An open dropdown gets the press before the widgets under it. Its list is painted on
            // top of _items, so its rows are tested by position and not through the raycast.
            if (Dropdown* d = _openDropdown.get(); d && d->isExpanded()) {
                int item = d->ItemAt(in.position);
                bool onSelf = hit && (hit == d->gameObject() || hit->transform()->IsChildOf(d->transform()));
                if (item >= 0) {
                    // Hidden before the value is set, so code reacting to the change finds the
                    // list closed.
                    d->Hide();
                    d->SetValue(item);
                    p.swallowed = true;
                    break;
                }
                // A press elsewhere only closes the list. The swallowed flag keeps the rest of the
                // gesture, drag and release, from the widget below, while a press on the dropdown
                // itself goes on to Press.
                if (!onSelf) {
                    d->Hide();
                    p.swallowed = true;
                    break;
                }
            }
            Press(p);
            break;
        }
        case PointerInput::Type::Up:
            Release(p, in.pointerId >= 0);
            // This ends the life of p, so nothing after it may use that reference.
            if (in.pointerId >= 0) _pointers.erase(in.pointerId);  // a lifted finger is gone
            break;
    }
    if (Dropdown* d = _openDropdown.get(); d && d->isExpanded()) d->hoveredItem = d->ItemAt(in.position);
}

// Compares the old and new parent chains and notifies only the difference. Moving between two
// buttons in one panel sends an exit and an enter to the buttons and nothing to the panel, which
// is in both chains.
void UISystem::Hover(Pointer& p, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (GameObject* g = hit; g; g = g->parentObject()) chain.emplace_back(g);
    auto contains = [](const std::vector<Ref<GameObject>>& v, GameObject* g) {
        return std::any_of(v.begin(), v.end(), [g](const Ref<GameObject>& r) { return r.get() == g; });
    };
    std::vector<Ref<GameObject>> old = std::move(p.hoverChain);
    // Stored before the handlers run, so the pointer's state is already up to date if one of them
    // looks at it. The chains hold references, so an object destroyed by a handler is skipped.
    p.hoverChain = chain;
    p.data.pointerEnter = hit;
    for (const Ref<GameObject>& r : old)
        if (GameObject* g = r.get(); g && !contains(chain, g)) Execute(g, kExit, p.data);
    for (const Ref<GameObject>& r : chain)
        if (GameObject* g = r.get(); g && !contains(old, g)) Execute(g, kEnter, p.data);
}

void UISystem::Press(Pointer& p) {
    PointerEventData& e = p.data;
    GameObject* hit = e.pointerCurrentRaycast.get();
    e.used = false;
    e.dragging = false;
    e.eligibleForClick = true;
    e.delta = {};
    e.pressPosition = e.position;
    e.rawPointerPress = hit;
    // The press belongs to the nearest object that handles down. Without one it goes to the
    // nearest click handler, so a widget with only a click hook can still be clicked.
    GameObject* press = HandlerOf(hit, kDown);
    if (press) Execute(press, kDown, e);
    else press = HandlerOf(hit, kClick);
    if (press && press == e.pointerPress.get() && Time::unscaledTime - e.clickTime < 0.3f) ++e.clickCount;
    else e.clickCount = 1;
    e.clickTime = Time::unscaledTime;
    e.pointerPress = press;
    // Looked up separately from the press, so a button inside a draggable panel can have both: the
    // button is pressed and the panel is dragged.
    e.pointerDrag = HandlerOf(hit, kDrag);
}

void UISystem::MoveDrag(Pointer& p) {
    PointerEventData& e = p.data;
    GameObject* drag = e.pointerDrag.get();
    if (!drag || p.swallowed) return;
    // Small movements stay a click until the pointer is dragThreshold away from where it was
    // pressed. A begin handler still sees dragging as false, since the flag is set after it
    // returns.
    if (!e.dragging && (!e.useDragThreshold || Vector2::Distance(e.pressPosition, e.position) >= dragThreshold)) {
        Execute(drag, kBeginDrag, e);
        e.dragging = true;
        // When the drag belongs to another object, the pressed one gets its up now and loses the
        // click, so dragging a panel by its button does not fire the button. An object that
        // handles both keeps its click.
        if (GameObject* press = e.pointerPress.get(); press && press != drag) {
            Execute(press, kUp, e);
            e.eligibleForClick = false;
            e.pointerPress = nullptr;
            e.rawPointerPress = nullptr;
        }
    }
    // On the move that starts the drag this follows the begin at once, so that first movement is
    // not lost.
    if (e.dragging && e.delta.sqrMagnitude() > 0.0f) Execute(drag, kDrag, e);
}

// Handlers run in the order up, click, end drag. The state is cleared after them because they
// still read it through the event data.
void UISystem::Release(Pointer& p, bool leaving) {
    PointerEventData& e = p.data;
    p.down = false;
    if (!p.swallowed) {
        GameObject* press = e.pointerPress.get();
        if (press) Execute(press, kUp, e);
        // A click needs press and release to resolve to the same object, so sliding off a button
        // before letting go cancels it.
        GameObject* click = HandlerOf(e.pointerCurrentRaycast.get(), kClick);
        if (press && press == click && e.eligibleForClick) Execute(press, kClick, e);
        if (GameObject* drag = e.pointerDrag.get(); drag && e.dragging) Execute(drag, kEndDrag, e);
    }
    p.swallowed = false;
    e.eligibleForClick = false;
    e.dragging = false;
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
    e.pointerDrag = nullptr;
    // A lifted finger hovers over nothing, so the widgets under it get their exit before its entry
    // is erased.
    if (leaving) Hover(p, nullptr);
}

// --- drawing ---

void UISystem::OnLateFrame() {
    OverlayDrawList& list = world().overlay();
    // Headless runs have no renderer to empty it.
    list.Clear();
    if (_canvases.empty()) {
        _stats = {};
        return;
    }
    Draw(list);
}

void UISystem::Draw(OverlayDrawList& list) {
    FontSystem& fonts = FontSystem::Get();
    // Remembers where the UI's own data starts, so a discarded pass leaves earlier contents of the
    // list in place.
    const size_t v0 = list.vertices.size(), i0 = list.indices.size(), b0 = list.batches.size();
    // The first pass may add glyphs and so change the atlas; the second then lays out again with
    // them present. If the second changes it too, its data is also dropped and the UI adds nothing
    // this frame.
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint64_t generation = fonts.layoutGeneration();
        Layout();
        UIMesh mesh(list);
        // Reset on each attempt, or a repeated pass would count its graphics twice.
        _stats = {};
        _stats.canvases = static_cast<int>(SortedCanvases().size());
        for (const Item& it : _items) {
            DrawContext ctx{it.toScreen, it.rect, it.alpha, it.pixelScale};
            it.graphic->Populate(mesh, ctx);
            ++_stats.graphics;
            if (auto* t = dynamic_cast<Text*>(it.graphic)) _stats.glyphs += t->drawnGlyphCount();
        }
        // The outline comes after all graphics and the open list after the outline, so the list
        // covers both.
        DrawFocusOutline(mesh);
        if (Dropdown* d = _openDropdown.get(); d && d->isExpanded() && d->isActiveAndEnabled()) d->PopulateList(mesh);
        if (fonts.layoutGeneration() == generation) break;
        // The atlas grew or restarted while drawing: earlier texture coordinates are stale.
        list.vertices.resize(v0);
        list.indices.resize(i0);
        list.batches.resize(b0);
    }
    _stats.batches = static_cast<int>(list.batches.size() - b0);
    _stats.vertices = static_cast<int>(list.vertices.size() - v0);
}

void UISystem::DrawFocusOutline(UIMesh& mesh) {
    Rect r;
    if (!_focus.highlightShown() || !_focus.FocusRect(r)) return;
    FontSystem& fonts = FontSystem::Get();
    mesh.SetTexture(fonts.atlas());
    // All four corners sample one white texel of the font atlas, so the colour comes out plain and
    // the outline can share a batch with text.
    const Vector2 white{fonts.whiteU(), fonts.whiteV()};
    const Vector2 uv[4] = {white, white, white, white};
    // A dark band around a bright one, so the outline reads on light and dark screens alike.
    auto frame = [&](float inset, float width, Color c) {
        const float x0 = r.xMin() - inset - width, y0 = r.yMin() - inset - width;
        const float x1 = r.xMax() + inset + width, y1 = r.yMax() + inset + width;
        const float ix0 = x0 + width, iy0 = y0 + width, ix1 = x1 - width, iy1 = y1 - width;
        // Top and bottom bands span the full width and the side bands fit between them, so no
        // corner is drawn twice and a translucent colour stays even.
        const Vector2 bands[4][4] = {{{x0, y0}, {x1, y0}, {x1, iy0}, {x0, iy0}},
                                     {{x0, iy1}, {x1, iy1}, {x1, y1}, {x0, y1}},
                                     {{x0, iy0}, {ix0, iy0}, {ix0, iy1}, {x0, iy1}},
                                     {{ix1, iy0}, {x1, iy0}, {x1, iy1}, {ix1, iy1}}};
        for (const auto& q : bands) mesh.AddQuad(q, uv, c);
    };
    // The dark band covers 4 to 6 pixels outside the widget and the bright one 1 to 4, so they
    // meet without overlapping and leave a one-pixel gap at the edge.
    frame(4.0f, 2.0f, focusShadowColor);
    frame(1.0f, 3.0f, focusOutlineColor);
    ++_stats.graphics;
}

}  // namespace exposure
