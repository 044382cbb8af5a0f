#include "ghosts/MusicboxSpawn.h"

#include "flow/FlowEvents.h"
using namespace exposure;

EXPOSURE_REGISTER(MusicboxSpawn)

void MusicboxSpawn::Reflect(TypeBuilder<MusicboxSpawn>&) {}

void MusicboxSpawn::Awake() {
    FlowEvents& events = FlowEvents::Get();
    events.Action_MusicBoxDestroy.Add(this, &MusicboxSpawn::MusicBoxDestroy);
    events.Action_DestroyMusicboxSpawner.Add(this, [this] { Destroy(gameObject()); });
}

void MusicboxSpawn::MusicBoxDestroy() { CreatedMusicBox = static_cast<int16_t>(CreatedMusicBox - 1); }
