#include "ghosts/MusicboxSpawn.h"

#include "core/RequiredReferences.h"
#include "flow/FlowEvents.h"

using namespace exposure;

EXPOSURE_REGISTER(MusicboxSpawn)

void MusicboxSpawn::Reflect(TypeBuilder<MusicboxSpawn>& t) {
    t.Field("spawnPoint", &MusicboxSpawn::spawnPoint)
        .Field("maxCreate", &MusicboxSpawn::maxCreate)
        .Field("createTime", &MusicboxSpawn::createTime)
        .Field("musicBox", &MusicboxSpawn::musicBox);
}

void MusicboxSpawn::Awake() {
    FlowEvents& events = FlowEvents::Get();
    events.Action_MusicBoxDestroy.Add(this, &MusicboxSpawn::MusicBoxDestroy);
    events.Action_DestroyMusicboxSpawner.Add(this, [this] { Destroy(gameObject()); });
}

void MusicboxSpawn::Start() {
    RequireReferences(this, {{"spawnPoint", spawnPoint}});
    _template = Resources::Load(musicBox);
}

void MusicboxSpawn::Update() {
    // Real time: the spawner keeps its pace while the game is frozen.
    applyCretaTime -= Time::unscaledDeltaTime;
    if (applyCretaTime >= 0.0f) return;
    // A box is made only once the last one has been taken away from the point.
    if (CreatedMusicBox < maxCreate && spawnPoint && spawnPoint->childCount() == 0 && _template) {
        Instantiate(*_template, spawnPoint->position(), Quaternion::identity(), spawnPoint.get());
        CreatedMusicBox = static_cast<int16_t>(CreatedMusicBox + 1);
    }
    applyCretaTime = createTime;
}

void MusicboxSpawn::MusicBoxDestroy() { CreatedMusicBox = static_cast<int16_t>(CreatedMusicBox - 1); }
