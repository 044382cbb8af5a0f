#pragma once
// The music box of the epilogue: wound once, it greets the player with the freed souls and
// starts their dance. Whatever the player holds does not matter.
#include <memory>

#include "world/InteractionObjects.h"

class EndingDance;

class EndingMuse : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<EndingMuse>& t);

    exposure::Ref<exposure::AudioSource> source;     // the clicks
    exposure::Ref<exposure::AudioSource> source_15;  // the celebration music (its own clip)
    exposure::Ref<EndingDance> cs_EndingDance;
    std::shared_ptr<exposure::AudioClip> clip_Tak;
    std::shared_ptr<exposure::AudioClip> clip_Music;  // configured; the music is source_15's clip
    exposure::Color color_PointClub;
    exposure::Color color_PointWaving;
    exposure::Ref<exposure::GameObject> go_Fx;   // optional: shown until used
    exposure::Ref<exposure::GameObject> go_Fx2;  // optional: shown once used

    // How far the celebration has come: 0 not started, 1 greeting, 2 waving, 3 music, 4 dance.
    int stage = 0;

    void Start() override;
    bool Func(const std::string& name) override;
    using InteractionObjects::Func;
    exposure::Sequence MuseCroutine();

private:
    void Click();
    bool SetGone() const;
};
