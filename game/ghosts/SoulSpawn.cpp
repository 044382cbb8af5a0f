/*
 * Tops up the house's souls once, in Awake, by instantiating the template under this object's
 * transform.
 */
#include "ghosts/SoulSpawn.h"

#include "core/DataSet.h"
#include "engine/scene/SceneLoader.h"

using namespace exposure;

EXPOSURE_REGISTER(SoulSpawn)

void SoulSpawn::Reflect(TypeBuilder<SoulSpawn>& t) {
    t.Field("DefaultSoulCount", &SoulSpawn::DefaultSoulCount).Field("go_Souls", &SoulSpawn::go_Souls);
}

void SoulSpawn::Awake() {
    int extra = DataSet::Instance().GameDifficulty.SoulCount - DefaultSoulCount;
    // A difficulty asking for 4 against 6 placed gives -2: nothing spawns and no placed soul is
    // removed.
    if (extra <= 0) return;
    std::shared_ptr<Template> soul = Resources::Load(go_Souls);
    if (!soul) return;
    for (int i = 0; i < extra; ++i) Instantiate(*soul, transform());
}
