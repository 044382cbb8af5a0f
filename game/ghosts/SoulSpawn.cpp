#include "ghosts/SoulSpawn.h"

#include "core/DataSet.h"
#include "engine/scene/SceneLoader.h"
#include "flow/EventManager.h"

using namespace exposure;

EXPOSURE_REGISTER(SoulSpawn)
EXPOSURE_REGISTER(HouseAwake)

void SoulSpawn::Reflect(TypeBuilder<SoulSpawn>& t) {
    t.Field("DefaultSoulCount", &SoulSpawn::DefaultSoulCount).Field("go_Souls", &SoulSpawn::go_Souls);
}

void SoulSpawn::Awake() {
    int extra = DataSet::Instance().GameDifficulty.SoulCount - DefaultSoulCount;
    if (extra <= 0) return;
    std::shared_ptr<Template> soul = Resources::Load(go_Souls);
    if (!soul) return;
    for (int i = 0; i < extra; ++i) Instantiate(*soul, transform());
}

void HouseAwake::Reflect(TypeBuilder<HouseAwake>& t) { t.Field("ghostPosition", &HouseAwake::ghostPosition); }

// On an object the flow leaves on, so the wait survives the souls being switched off.
void HouseAwake::Start() { StartCoroutine(WakeCroutine()); }

Sequence HouseAwake::WakeCroutine() {
    co_await NextFrame();
    if (EventManager* hub = EventManager::instance.get()) hub->ActiveSouls(ghostPosition);
}
