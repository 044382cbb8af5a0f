// Writes tests/replays/LibraryDemo.jsonl: the LibraryDemo house's trial played through by the
// replay driver (ReplayDriver.h): from the corridor the player opens the library door, reads the
// note on the desk (the doors slam, the count starts), takes the matches and lights every totem
// shown, nearest first, then watches the shelf swing open and the house wake.
//
//   build/release/tests/replays/make_library_replay tests/replays/LibraryDemo.jsonl
#include <algorithm>

#include "ReplayDriver.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/LibraryPaper.h"
#include "world/Door.h"
#include "world/Totem.h"

using namespace replay_driver;

namespace {

constexpr const char* kScene = "LibraryDemo";
constexpr uint32_t kSeed = 7;
constexpr float kStandOff = 0.95f;  // m from a totem's foot toward the room's middle

// The desk, its chair and a margin: walks go round it by the nearest corner.
constexpr float kDeskMinX = 3.7f, kDeskMaxX = 6.3f, kDeskMinZ = 3.1f, kDeskMaxZ = 5.6f;
const Vector3 kRoomMiddle(5.0f, 0.0f, 4.0f);

Door* DoorNamed(const char* placed) {
    for (Door* door : FindObjectsOfType<Door>())
        if (door->transform()->parent() && door->transform()->parent()->gameObject()->name() == placed) return door;
    return nullptr;
}

bool CrossesDesk(Vector3 a, Vector3 b) {
    for (int i = 0; i <= 40; ++i) {
        const Vector3 p = a + (b - a) * (static_cast<float>(i) / 40.0f);
        if (p.x > kDeskMinX && p.x < kDeskMaxX && p.z > kDeskMinZ && p.z < kDeskMaxZ) return true;
    }
    return false;
}

// Walks to `to`, round the desk when it stands in the way.
void WalkRound(Driver& d, Vector3 to, const char* what) {
    const Vector3 from = d.Feet();
    if (CrossesDesk(from, to)) {
        const Vector3 corners[] = {{kDeskMinX - 0.3f, 0, kDeskMinZ - 0.3f}, {kDeskMaxX + 0.3f, 0, kDeskMinZ - 0.3f},
                                   {kDeskMinX - 0.3f, 0, kDeskMaxZ + 0.3f}, {kDeskMaxX + 0.3f, 0, kDeskMaxZ + 0.3f}};
        const Vector3* best = nullptr;
        float bestLength = 1e9f;
        for (const Vector3& c : corners) {
            if (CrossesDesk(from, c) || CrossesDesk(c, to)) continue;
            const float length = (c - from).magnitude() + (to - c).magnitude();
            if (length < bestLength) bestLength = length, best = &c;
        }
        if (!best) d.Fail(what, "no way round the desk");
        d.WalkTo(best->x, best->z, what);
    }
    d.WalkTo(to.x, to.z, what);
}

void Play(Driver& d) {
    LibraryEvent* trial = FindObjectOfType<LibraryEvent>();
    LibraryPaper* note = FindObjectOfType<LibraryPaper>();
    Door* door = DoorNamed("LibraryDoorSouth");
    InteractionObjects* matches = Named<InteractionObjects>("Matches");
    if (!trial || !note || !door || !matches) d.Fail("the house", "an object of the plan is missing");

    d.Hold(1.0f);
    // Into the library.
    d.Walk({{2.0f, -1.6f}}, "to the library door");
    d.AimAt(door, "aim at the library door");
    d.Press(&Frame::function);
    d.WaitFor("open the library door", [door] { return !door->IsClosed(); });
    d.Hold(1.5f);
    d.Walk({{2.0f, 0.8f}, {3.2f, 2.4f}, {5.3f, 2.9f}}, "to the desk");

    // The note: read, put away, and the trial starts.
    d.AimAt(note, "aim at the note");
    d.Press(&Frame::function);
    d.WaitFor("read the note", [note] { return note->GRAB; });
    d.Hold(2.0f);
    d.Press(&Frame::function);
    d.WaitFor("the trial starts", [trial] { return trial->isActivation; });
    d.Hold(1.5f);  // the doors slam

    // The matches, then every totem shown, nearest first.
    d.WalkTo(4.6f, 2.9f, "to the matches");
    d.AimAt(matches, "aim at the matches");
    d.Press(&Frame::grab);
    d.WaitFor("take the matches", [&] { return d.fpc->heldObject() == matches; });
    for (;;) {
        Totem* next = nullptr;
        float nearest = 1e9f;
        for (Totem* t : FindObjectsOfType<Totem>()) {
            if (t->gameObject()->layer() != DataSet::Instance().Layers.Object) continue;  // lit already
            const float distance = (t->transform()->position() - d.Feet()).magnitude();
            if (distance < nearest) nearest = distance, next = t;
        }
        if (!next) break;
        const Vector3 foot = next->transform()->position();
        Vector3 toMiddle = kRoomMiddle - foot;
        toMiddle.y = 0;
        WalkRound(d, foot + toMiddle.normalized() * kStandOff, "to a totem");
        d.AimAt(next, "aim at a totem");
        const int lit = trial->ActivatedTotem;
        d.Press(&Frame::function);
        d.WaitFor("light a totem", [trial, lit] { return trial->ActivatedTotem > lit || trial->clear; });
        d.Hold(0.3f);
    }

    // The shelf's scene, the house waking.
    d.WaitFor("the trial is cleared", [] { return LibraryEvent::Activation; });
    d.Hold(2.0f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_library_replay OUTPUT.jsonl\n");
        return 2;
    }
    return RecordReplay("make_library_replay", argv[1], kScene, kSeed, Play);
}
