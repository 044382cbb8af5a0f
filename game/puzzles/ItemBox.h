#pragma once
// The tutorial room's box: fixed in place and open until every listed object has been dropped
// into it, then the lid closes, its task counts as done and it becomes a loose object to carry.
#include <vector>

#include "puzzles/BoxItem.h"
#include "world/InteractionObjects.h"

namespace exposure {
class BoxCollider;
class Collider;
}  // namespace exposure

class ItemBox : public GetObject {
public:
    static void Reflect(exposure::TypeBuilder<ItemBox>& t);
    std::vector<BoxItem> items;
    exposure::Ref<exposure::GameObject> Cover;            // the lid, turned about its x axis to close
    exposure::Ref<exposure::BoxCollider> coll_closedBox;  // the closed box's one collider
    bool completed = false;

    // The box has nothing to do when used.
    bool Func() override { return false; }
    // Every entry's copy is shown (true for an empty list).
    bool IsCompleted() const;
    void OnTriggerEnter(exposure::Collider* other) override;

protected:
    void Init() override;

private:
    exposure::Sequence CloseCroutine();
    bool _ready = false;  // set up (the copies hidden)
};
