#include "world/ItemPoint.h"

#include "core/RequiredReferences.h"
#include "engine/render/Animation.h"
#include "player/PlayerEvent.h"
#include "world/InteractionObjects.h"

using namespace exposure;

EXPOSURE_REGISTER(ItemPoint)

namespace {
constexpr float kUnEquipSeconds = 0.15f;  // game time: the hand's lowering before the item goes
constexpr int kGhostMeter = 1;
constexpr int kCrystalBall = 2;
}  // namespace

void ItemPoint::Reflect(TypeBuilder<ItemPoint>& t) {
    t.Field("ghostMeter", &ItemPoint::ghostMeter).Field("ghostCrystalball", &ItemPoint::ghostCrystalball);
}

void ItemPoint::Start() {
    RequireReferences(this, {{"ghostMeter", ghostMeter}, {"ghostCrystalball", ghostCrystalball}});
    StartCoroutine(StartUp());
}

Sequence ItemPoint::StartUp() {
    // A frame late: the detectors have set themselves up (and hidden) by then.
    co_await NextFrame();
    anim = GetComponentInChildren<Animator>();
    Reset();
    PlayerEvent::Action_Init.Add(this, [this] { Reset(); });
}

void ItemPoint::Reset() {
    Hide(kGhostMeter);
    Hide(kCrystalBall);
    _equipItem = -1;
}

bool ItemPoint::Equip(int num) {
    // Only the pending hide is stopped: stopping the start-up too would leave the hand deaf to
    // the player's reset when a key comes on the very first frame.
    if (_unEquip.IsRunning()) StopCoroutine(_unEquip);
    if (PlayerEvent* player = PlayerEvent::instance.get(); player && player->showVideo) player->ShowVideo(VideoType::None);
    if (num == _equipItem) {
        if (anim) anim->SetTrigger("UnEquip");
        _unEquip = StartCoroutine(UnEquipLater(num));
    } else {
        Hide(num == kGhostMeter ? kCrystalBall : kGhostMeter);
        Show(num);
        if (anim) anim->SetTrigger("Equip");
        _equipItem = static_cast<int16_t>(num);
    }
    return true;
}

Sequence ItemPoint::UnEquipLater(int num) {
    co_await WaitForSeconds(kUnEquipSeconds);
    Hide(num);
    _equipItem = -1;
}

EquipAutoObject* ItemPoint::Detector(int index) const {
    if (index == kGhostMeter) return ghostMeter.get();
    if (index == kCrystalBall) return ghostCrystalball.get();
    return nullptr;
}

void ItemPoint::Show(int index) {
    EquipAutoObject* item = Detector(index);
    if (!item) return;
    item->gameObject()->SetActive(true);
    item->GrabOn(nullptr);
}

void ItemPoint::Hide(int index) {
    EquipAutoObject* item = Detector(index);
    if (!item) return;
    item->gameObject()->SetActive(false);
    item->GrabOff(Vector3::zero(), Vector3::zero());
}
