// Writes the PuzzleDemo recordings with the replay driver (ReplayDriver.h):
//   WireBox.jsonl: takes the pliers, repairs the three wire boxes (one miss on the first) and
//                  waits for the third box's soul;
//   Safe.jsonl:    walks into the study past the candles and skulls, enters a wrong code, waits
//                  out the lock, enters the code the counting objects give and watches the door.
//
//   build/release/tests/replays/make_puzzle_replays wirebox tests/replays/WireBox.jsonl
//   build/release/tests/replays/make_puzzle_replays safe tests/replays/Safe.jsonl
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ReplayDriver.h"
#include "flow/GameManager.h"
#include "ghosts/Soul.h"
#include "puzzles/ActiveRandomObjects.h"
#include "puzzles/Obj_WireBox.h"
#include "puzzles/SafeBox.h"
#include "ui/EnterPassword.h"
#include "ui/Semi_StaticUI.h"
#include "ui/UI.h"
#include "ui/WireBox.h"

using namespace exposure;
using namespace replay_driver;

namespace {

constexpr const char* kScene = "PuzzleDemo";
constexpr uint32_t kSeed = 7;
constexpr float kHitMargin = 0.35f;  // of the window's width kept clear of its edges

Obj_WireBox* BoxNamed(const char* placed) {
    for (Obj_WireBox* box : FindObjectsOfType<Obj_WireBox>())
        if (box->transform()->parent() && box->transform()->parent()->gameObject()->name() == placed) return box;
    return nullptr;
}

WireBox* Panel() {
    CustomUI::Semi_StaticUI* semi = CustomUI::UI::semiStaticUI.get();
    return semi && semi->go_WireBox ? semi->go_WireBox->GetComponent<WireBox>() : nullptr;
}

// Where the press would land on the next frame, as a share of the hit window (0 bottom, 1 top).
float NextPress(const WireBox* p) {
    const float next = std::fmod(p->_dotAngle + kFrameTime * p->_applyDotSpeed + 90.0f, 360.0f);
    const float width = 360.0f * p->_randomRange;
    return (next - (p->_randomAngle - width)) / width;
}

bool GameFrozen() {
    GameManager* gm = GameManager::Instance.get();
    return gm && gm->FrozenGame;
}

// Presses the grab input when the dot is well inside the arc (or, for a miss, well outside it).
void Judge(Driver& d, bool hit, const char* what) {
    WireBox* p = Panel();
    const int before = p->_successCount + p->_failedCount;
    d.Until(what, [&](Frame& f) {
        if (p->_successCount + p->_failedCount != before || !p->gameObject()->activeSelf()) return true;
        const float at = NextPress(p);
        f.grab = hit ? at > kHitMargin && at < 1.0f - kHitMargin : at > 1.5f || at < -1.5f;
        return false;
    });
    d.Step(Frame{});
}

void RepairBox(Driver& d, const char* name, std::pair<float, float> stand, int misses) {
    Obj_WireBox* box = BoxNamed(name);
    if (!box) d.Fail(name, "the box is not in the house");
    d.WalkTo(stand.first, stand.second, "to a wire box");
    Use(d, box, &Frame::function, "open the wire box", [] { return GameFrozen(); });
    d.Hold(0.5f);
    for (int i = 0; i < misses; ++i) Judge(d, false, "miss on purpose");
    for (int i = 0; i < 3; ++i) Judge(d, true, "hit the arc");
    d.WaitFor("the panel closes", [] { return !GameFrozen(); });
    d.Hold(1.5f);
}

void PlayWireBoxes(Driver& d) {
    InteractionObjects* pliers = nullptr;
    for (InteractionObjects* o : FindObjectsOfType<InteractionObjects>())
        if (o->NAME == "Pliers") pliers = o;
    if (!pliers) d.Fail("the pliers", "not in the house");
    d.Hold(1.0f);
    d.WalkTo(4.0f, 1.5f, "to the pliers");
    Use(d, pliers, &Frame::grab, "take the pliers", [&] { return d.fpc->heldObject() == pliers; });
    RepairBox(d, "WireBoxNorthWest", {2.0f, 4.9f}, 1);
    RepairBox(d, "WireBoxNorthEast", {6.0f, 4.9f}, 0);
    Obj_WireBox* last = BoxNamed("WireBoxWest");
    const Ref<Soul> soul = last ? last->soul : Ref<Soul>();
    RepairBox(d, "WireBoxWest", {1.1f, 3.0f}, 0);
    d.WaitFor("the third box's soul", [&] { return soul && soul->gameObject()->activeSelf(); });
    d.Until("look at the soul", [&](Frame& f) { return !soul || d.LookToward(soul->transform()->position() + Vector3(0, 0.8f, 0), f.look); });
    d.Hold(1.5f);
}

// Turns the selected wheel to `digit` with the move input, one push at a time.
void TurnTo(Driver& d, int32_t EnterPassword::*wheel, int32_t digit, const char* what) {
    EnterPassword* panel = CustomUI::UI::semiStaticUI->go_EnterPassword->GetComponent<EnterPassword>();
    d.Until(what, [&](Frame&) {
        if (panel->*wheel == digit) return true;
        Frame push;
        push.move = Vector2(0, 1);
        d.Step(push);
        d.Step(Frame{});
        return false;
    });
}

void Enter(Driver& d, SafeBox* safe, int32_t left, int32_t right) {
    Use(d, safe, &Frame::function, "open the entry panel", [] { return GameFrozen(); });
    d.Hold(0.4f);
    TurnTo(d, &EnterPassword::in_left, left, "turn the left wheel");
    Frame toRight;
    toRight.move = Vector2(1, 0);
    d.Step(toRight);
    d.Step(Frame{});
    TurnTo(d, &EnterPassword::in_right, right, "turn the right wheel");
    d.Hold(0.3f);
    d.Press(&Frame::jump);
    d.WaitFor("the panel closes", [] { return !GameFrozen(); });
}

void PlaySafe(Driver& d) {
    SafeBox* safe = FindObjectOfType<SafeBox>();
    if (!safe || !safe->safeBox || safe->safeBox->activeObjects.size() < 2) d.Fail("the safe", "no safe with two groups");
    const int32_t left = safe->safeBox->activeObjects[0].ActivatedNum, right = safe->safeBox->activeObjects[1].ActivatedNum;
    d.Hold(1.0f);
    d.Walk({{7.0f, 1.5f}, {9.5f, 1.5f}, {11.0f, 1.0f}}, "into the study");
    // A look round the candles and the skulls.
    for (float yaw : {-70.0f, 0.0f, 70.0f}) {
        const Vector3 eye = d.fpc->CameraRoot->position();
        const Vector3 at(11.0f + 2.0f * std::sin(yaw * Mathf::Deg2Rad), 0.0f, 2.6f + 2.0f * std::cos(yaw * Mathf::Deg2Rad) - 1.0f);
        d.Until("count the objects", [&](Frame& f) { return d.LookToward(at + Vector3(0, eye.y * 0.0f, 0), f.look); });
        d.Hold(0.6f);
    }
    d.Walk({{11.0f, 4.3f}}, "to the safe");
    Enter(d, safe, (left + 1) % 10, right);
    d.WaitFor("the lock", [&] { return safe->isWrong; });
    d.WaitFor("the lock's end", [&] { return !safe->isWrong; });
    d.Hold(0.5f);
    Enter(d, safe, left, right);
    d.WaitFor("the safe opens", [&] { return safe->opened(); });
    d.Hold(2.5f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "wirebox") != 0 && std::strcmp(argv[1], "safe") != 0)) {
        std::fprintf(stderr, "usage: make_puzzle_replays wirebox|safe OUTPUT.jsonl\n");
        return 2;
    }
    const bool wire = std::strcmp(argv[1], "wirebox") == 0;
    return RecordReplay("make_puzzle_replays", argv[2], kScene, kSeed, wire ? PlayWireBoxes : PlaySafe);
}
