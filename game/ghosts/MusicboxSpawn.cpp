#include "ghosts/MusicboxSpawn.h"

using namespace exposure;

EXPOSURE_REGISTER(MusicboxSpawn)

void MusicboxSpawn::Reflect(TypeBuilder<MusicboxSpawn>&) {}

void MusicboxSpawn::MusicBoxDestroy() { CreatedMusicBox = static_cast<int16_t>(CreatedMusicBox - 1); }
