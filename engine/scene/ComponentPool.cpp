// Size-class pools behind Component::operator new. Main thread only, like all scene objects.
// Sanitizer builds use the global allocator so that use-after-free is still caught.
#include <cstdlib>
#include <new>
#include <vector>

#include "Component.h"

#if defined(__SANITIZE_ADDRESS__)
#define EXPOSURE_NO_POOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXPOSURE_NO_POOL 1
#endif
#endif

namespace exposure {

#ifndef EXPOSURE_NO_POOL
namespace {
// Block sizes are multiples of 16 cut from slabs aligned to 64, so every block is aligned to 16
// and has room for a FreeNode.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxPooled = 1024;
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeNode {
    FreeNode* next;
};

struct SizeClass {
    FreeNode* free = nullptr;
    char* cursor = nullptr;
    char* end = nullptr;
};

struct Pools {
    // Indexed by rounded size / 16: a 48-byte block uses entry 3, and the largest, 1024, uses
    // entry 64.
    SizeClass classes[kMaxPooled / kGranule + 1];
    std::vector<void*> slabs;  // kept for the life of the process
};

Pools& ThePools() {
    // Never deleted, so components destroyed during static destruction can still return their
    // blocks.
    static Pools* p = new Pools();
    return *p;
}

std::size_t Round(std::size_t size) { return (size + kGranule - 1) / kGranule * kGranule; }
}  // namespace

void* Component::operator new(std::size_t size) {
    std::size_t rounded = Round(size);
    if (rounded > kMaxPooled) return ::operator new(size);
    SizeClass& c = ThePools().classes[rounded / kGranule];
    if (c.free) {
        FreeNode* n = c.free;
        c.free = n->next;
        return n;
    }
    // The tail of a slab too short for another block is left unused: 48-byte blocks fit 1365
    // times, leaving 16 bytes.
    if (c.cursor + rounded > c.end) {
        void* slab = ::operator new(kSlabBytes, std::align_val_t(64));
        ThePools().slabs.push_back(slab);
        c.cursor = static_cast<char*>(slab);
        c.end = c.cursor + kSlabBytes;
    }
    void* p = c.cursor;
    c.cursor += rounded;
    return p;
}

void Component::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    // The size must lead to the same class as in operator new. Component's virtual destructor
    // ensures that deleting through a base pointer passes the most derived type's size.
    std::size_t rounded = Round(size);
    if (rounded > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    SizeClass& c = ThePools().classes[rounded / kGranule];
    auto* n = static_cast<FreeNode*>(p);
    // The link overwrites the start of the dead object, and the block is the next one handed out
    // for its class.
    n->next = c.free;
    c.free = n;
}
#else
void* Component::operator new(std::size_t size) { return ::operator new(size); }
void Component::operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
#endif

}  // namespace exposure
