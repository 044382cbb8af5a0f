#pragma once
// A room of a house for drawing: its box, the openings (portals) through which other rooms can
// be seen, and the rooms it shares a wall with. The renderer starts in the room holding the
// camera and draws only the rooms whose portals the view reaches (each portal narrowing the
// view to its own outline on screen), so a house of forty rooms draws the few one can see.
// What a room holds (its children) is drawn only when the room is seen; the room's own shell
// (the renderer on the room's object) also when a seen room shares a wall with it, since a
// wall between two rooms belongs to one of them. The house builder writes these.
#include <vector>

#include "engine/core/Vector.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class VisibilityRoom;

// Which room an object's drawing belongs to (none: always drawn), cached until the hierarchy
// changes (Transform::hierarchyVersion).
struct RoomLink {
    VisibilityRoom* room = nullptr;
    bool shell = false;  // the renderer sits on the room's own object
    uint64_t version = 0;
};
// The nearest room at or above `t`, refreshed when the hierarchy has changed since.
const RoomLink& FindRoom(const Transform* t, RoomLink& cache);

struct RoomPortal {
    static void Reflect(TypeBuilder<RoomPortal>& t);
    Ref<GameObject> to;  // the room on the other side
    Vector3 center;      // world box of the opening (wall thickness deep)
    Vector3 size;
};

class VisibilityRoom : public Behaviour {
public:
    static void Reflect(TypeBuilder<VisibilityRoom>& t);
    Vector3 center;  // world box of the room, floor slab to ceiling top
    Vector3 size;
    std::vector<RoomPortal> portals;
    std::vector<Ref<GameObject>> neighbours;  // rooms sharing a wall

    bool Contains(Vector3 p) const;

    void OnEnable() override;
    void OnDisable() override;

    int _registryIndex = -1;
    // Per camera pass (RenderSystem): the pass that saw it, that drew its shell, that lit it.
    uint64_t _seenPass = 0, _shellPass = 0, _litPass = 0;
};

}  // namespace exposure
