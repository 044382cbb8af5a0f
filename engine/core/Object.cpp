/*
 * Gives each Object a slot and a generation at construction and takes the slot back at
 * destruction. Ref looks its target up by both numbers, so a reused slot does not revive old
 * handles.
 */
#include "Object.h"

namespace exposure {

namespace {
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
int64_t g_nextInstanceId = 1;
size_t g_live = 0;
}  // namespace

std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
    // Slot 0 is never used, so a zero handle is always empty.
    static std::vector<Slot> s(1);
    return s;
}

void ObjectTable::Acquire(Object* o) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].object = o;
    o->_slot = index;
    o->_generation = slots[index].generation;
    ++g_live;
}

void ObjectTable::Release(Object* o) {
    auto& slots = Slots();
    Slot& s = slots[o->_slot];
    s.object = nullptr;
    // A handle holding generation 3 stops matching once the slot moves to 4.
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    FreeSlots().push_back(o->_slot);
    --g_live;
}

size_t ObjectTable::LiveCount() { return g_live; }

Object::Object() : _instanceId(g_nextInstanceId++) { ObjectTable::Acquire(this); }

// Runs after derived destructors, so a Ref still resolves during them.
Object::~Object() { ObjectTable::Release(this); }

}  // namespace exposure
