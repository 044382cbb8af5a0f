/*
 * Lets the player use up a camera battery where it lies, and at the start thins the placed
 * batteries down to the difficulty's number. The spawner collects them, switches them all off,
 * then switches random ones back on, so the active flag doubles as the record of places already
 * drawn.
 */
#include "world/BatteryRecovery.h"

#include "audio/AudioManager.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "player/PlayerEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(BatteryRecovery)
EXPOSURE_REGISTER(BatterySpawner)

void BatteryRecovery::Reflect(TypeBuilder<BatteryRecovery>& t) { t.Base<ExpandObject>(); }

bool BatteryRecovery::Func(const std::string&) {
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->BatteryRecovery();
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GrabItem", 1.0f, true);
    Destroy(gameObject());
    return true;
}

void BatterySpawner::Reflect(TypeBuilder<BatterySpawner>&) {}

void BatterySpawner::Start() {
    Points.clear();
    for (BatteryRecovery* battery : FindObjectsOfType<BatteryRecovery>()) Points.emplace_back(battery->gameObject());
    Log::Warning("배터리 활성화를 위한 위치를 찾았습니다 {0}", Points.size());
    for (const Ref<GameObject>& point : Points) point->SetActive(false);

    const int count = DataSet::Instance().GameDifficulty.CameraRecoveryBatteryCount;
    // Asking for more batteries than places, say 5 from 4, would leave the draw below looking for
    // ever for an inactive one.
    if (static_cast<int>(Points.size()) < count) {
        Log::Error("배터리 생성에 문제가 생겼습니다. OverFlow");
        return;
    }
    const int places = static_cast<int>(Points.size());
    for (int n = 0; n < count; ++n) {
        Log::Warning("카메라 배터리 포인트 자동 생성 => {0}", n);
        // Drawn again until a place still empty comes up; there are at least as many places as
        // batteries, so this ends.
        GameObject* point = nullptr;
        do point = Points[static_cast<size_t>(Random::Range(0, places))].get();
        while (point->activeSelf());
        point->SetActive(true);
    }
}
