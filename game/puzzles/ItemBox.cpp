#include "puzzles/ItemBox.h"

#include <algorithm>

#include "core/RequiredReferences.h"
#include "engine/core/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "world/ProgressObject.h"

using namespace exposure;

EXPOSURE_REGISTER(ItemBox)

namespace {
constexpr float kClosedLidAngle = 359.9f;  // degrees; just short of a full turn, so the lid shuts forward
}  // namespace

void BoxItem::Reflect(TypeBuilder<BoxItem>& t) { t.Field("Name", &BoxItem::Name).Field("obj", &BoxItem::obj); }

void ItemBox::Reflect(TypeBuilder<ItemBox>& t) {
    t.Base<GetObject>()
        .Field("items", &ItemBox::items)
        .Field("Cover", &ItemBox::Cover)
        .Field("coll_closedBox", &ItemBox::coll_closedBox)
        .Field("completed", &ItemBox::completed);
}

void ItemBox::Init() {
    GetObject::Init();
    RequireReferences(this, {{"Cover", Cover}, {"coll_closedBox", coll_closedBox}});
    for (const BoxItem& item : items)
        if (item.obj) item.obj->SetActive(false);
    // Fixed where it stands and out of the grab's reach until it is filled.
    ApplyLayer(DataSet::Instance().Layers.Default);
    if (Rigidbody) Rigidbody->SetIsKinematic(true);
    if (coll_closedBox) coll_closedBox->SetEnabled(false);
    _ready = true;
}

bool ItemBox::IsCompleted() const {
    return std::all_of(items.begin(), items.end(), [](const BoxItem& item) { return item.obj && item.obj->activeSelf(); });
}

void ItemBox::OnTriggerEnter(Collider* other) {
    // The first physics step comes before the first frame: until the copies are hidden the box
    // would count itself full.
    if (completed || !_ready || !other) return;
    GameObject* entering = other->gameObject();
    if (entering->layer() == DataSet::Instance().Layers.Object) {
        InteractionObjects* object = entering->GetComponent<InteractionObjects>();
        if (!object)
            if (exposure::Rigidbody* body = other->attachedRigidbody()) object = body->GetComponent<InteractionObjects>();
        // Only a released object counts: one still in the hand has to be let go inside.
        if (object && !object->GRAB) {
            bool taken = false;
            for (const BoxItem& item : items) {
                if (item.Name != object->NAME || !item.obj) continue;
                item.obj->SetActive(true);
                taken = true;
            }
            if (taken) Destroy(object->gameObject());
        }
    }
    if (!IsCompleted()) return;
    Log::Info("모든 오브젝트를 담았습니다.");
    completed = true;
    StartCoroutine(CloseCroutine());
}

Sequence ItemBox::CloseCroutine() {
    Ref<GameObject> lid = Cover;
    if (lid) {
        const float x0 = Mathf::Repeat(lid->transform()->localEulerAngles().x, 360.0f);
        for (float t = 0.0f; t < 1.0f;) {
            t += Time::deltaTime;
            lid->transform()->SetLocalEulerAngles(Vector3(x0 + (kClosedLidAngle - x0) * Mathf::Clamp01(t), 0, 0));
            co_await NextFrame();  // the lid closes in game time
            if (!lid) {
                Log::Warning("ItemBox :: 뚜껑이 사라졌습니다.");
                break;
            }
        }
    }
    if (_progressObject) _progressObject->ActionObject();
    // From here on it is one closed crate that can be picked up and carried.
    for (BoxCollider* box : GetComponentsInChildren<BoxCollider>(true)) box->SetEnabled(false);
    if (coll_closedBox) coll_closedBox->SetEnabled(true);
    if (Rigidbody) Rigidbody->SetIsKinematic(false);
    ApplyLayer(DataSet::Instance().Layers.GetLayerTypeToLayer(MyLayer));
}
