#include "ghosts/Soul.h"

#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(Soul)

namespace {
constexpr float kFarewellSeconds = 5.0f;  // game time from the ascension to the soul's removal
}  // namespace

void Soul::Reflect(TypeBuilder<Soul>& t) { t.Field("SoulColor", &Soul::SoulColor); }

Vector3 Soul::GetPosition() const { return transform()->position(); }

bool Soul::Ascention() {
    if (!CanAscention()) return false;
    Log::Info("승천합니다.");
    Ascending = true;
    if (EventManager* hub = EventManager::instance.get()) hub->DeleteAscentionSoul(this);
    if (GameManager* gm = GameManager::Instance.get()) gm->Ascention();
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->SetCameraUnEquip();
    Destroy(gameObject(), kFarewellSeconds);
    return true;
}
