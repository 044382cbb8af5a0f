// Writes tests/replays/WorldDemo.jsonl: the WorldDemo house played through from the spawn by the
// replay driver (ReplayDriver.h), which steers the player along this plan of waypoints and targets.
//
//   build/release/tests/replays/make_world_replay tests/replays/WorldDemo.jsonl
#include <cstdio>
#include <vector>

#include "ReplayDriver.h"
#include "world/Door.h"
#include "world/Locking.h"
#include "world/Paper.h"
#include "world/ProgressDoor.h"
#include "world/ProgressObject.h"

using namespace exposure;
using namespace replay_driver;

namespace {

constexpr const char* kScene = "WorldDemo";
constexpr uint32_t kSeed = 7;

Door* DoorNamed(const char* placed) {
    for (Door* door : FindObjectsOfType<Door>())
        if (door->transform()->parent() && door->transform()->parent()->gameObject()->name() == placed) return door;
    return nullptr;
}

void Play(Driver& d) {
    Door* bedroom = DoorNamed("Door");
    Door* storeroom = DoorNamed("LockedDoor");
    Door* study = DoorNamed("DoorRight");
    Key* key = FindObjectOfType<Key>();
    Locking* lock = FindObjectOfType<Locking>();
    Paper* note = Named<Paper>("ChildNote");
    ProgressDoor* vault = FindObjectOfType<ProgressDoor>();
    if (!bedroom || !storeroom || !study || !key || !lock || !note || !vault || !vault->manager)
        d.Fail("the house", "an object of the plan is missing");
    auto open = [&](Door* door, const char* what) {
        Use(d, door, &Frame::function, what, [door] { return !door->IsClosed(); });
        d.Hold(1.5f);  // the swing
    };

    d.Hold(1.0f);
    // The bedroom: its door, then the key on the chest.
    d.Walk({{2.0f, 1.4f}}, "to the bedroom door");
    open(bedroom, "open the bedroom door");
    d.Walk({{2.0f, 2.4f}, {2.0f, 4.0f}, {1.0f, 5.6f}}, "into the bedroom");
    Use(d, key, &Frame::grab, "take the key", [&] { return d.fpc->heldObject() == key; });

    // The storeroom: the key opens the chain, then the door.
    d.Walk({{2.0f, 4.0f}, {2.0f, 1.5f}, {6.0f, 1.5f}}, "to the storeroom");
    Use(d, lock, &Frame::function, "unlock the storeroom", [&] { return !storeroom->isLocked; });
    d.Hold(0.5f);
    open(storeroom, "open the storeroom door");

    // The study: its door, then the note on the floor, read and put away.
    d.Walk({{10.0f, 1.4f}}, "to the study door");
    open(study, "open the study door");
    d.Walk({{10.0f, 2.4f}, {10.0f, 4.0f}, {10.6f, 4.2f}}, "into the study");
    Use(d, note, &Frame::function, "read the note", [&] { return note->GRAB; });
    d.Hold(2.0f);
    d.Press(&Frame::function);
    d.WaitFor("put the note away", [&] { return !note->GRAB; });
    d.Hold(0.5f);

    // The corridor's lamps, west to east, open the vault.
    const std::vector<exposure::Ref<ProgressObject>>& lamps = vault->manager->progressObjects;
    if (lamps.size() != 3) d.Fail("the lamps", "the vault does not list three");
    d.Walk({{10.0f, 4.0f}, {10.0f, 1.6f}}, "out of the study");
    const std::pair<float, float> stands[] = {{1.6f, 1.4f}, {5.5f, 1.5f}, {10.4f, 1.5f}};
    for (size_t i = 0; i < lamps.size(); ++i) {
        ProgressObject* lamp = lamps[i].get();
        d.Walk({stands[i]}, "to a lamp");
        Use(d, lamp->GetComponent<InteractionObjects>(), &Frame::function, "light a lamp", [lamp] { return lamp->activated; });
        d.Hold(0.5f);
    }
    d.Walk({{10.0f, 1.4f}}, "to the vault door");
    open(vault, "open the vault door");
    d.Hold(0.5f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_world_replay OUTPUT.jsonl\n");
        return 2;
    }
    return replay_driver::RecordReplay("make_world_replay", argv[1], kScene, kSeed, Play);
}
