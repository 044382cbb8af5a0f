#pragma once
// Makes music boxes at the spawn point. For now only the count of boxes alive, which the
// event hub lowers when a box is gone; the spawning comes with the music-box work.
#include <cstdint>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class MusicboxSpawn : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<MusicboxSpawn>& t);
    int16_t CreatedMusicBox = 0;  // boxes made and not yet destroyed
    void Awake() override;
    void MusicBoxDestroy();
};
