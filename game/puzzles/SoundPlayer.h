#pragma once
// The library's record player: each use starts a track with the needle's sound or stops it
// with the lift's. The first two starts of the program's run give a hint line.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/InteractionObjects.h"

class SoundPlayer : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<SoundPlayer>& t);

    // Starts of music in this run of the program (not reset by a new game).
    static inline int16_t PlayCount = 0;
    // 0: the start sound, 1: the stop sound, 2 and up: the tracks.
    std::vector<std::shared_ptr<exposure::AudioClip>> clip_Bgm;
    exposure::Ref<exposure::AudioSource> _source;  // configured, or the one on its own object
    bool play = false;                             // music is playing

    // The held item is not looked at.
    bool Func(const std::string& name) override;
    void SoundChange();
    void SoundStop();
    void OnDestroy() override;

protected:
    void Init() override;
};
