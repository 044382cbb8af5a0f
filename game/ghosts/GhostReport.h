#pragma once
// The run report's "ghosts" section: what the hunt came to over the run — the souls bound (by
// a music box or the well) and freed, in order and by name, the black ghost's appearances and
// retreats from the light, the ghost's sightings of the player and the players it caught.
// Watched every frame (a freed soul is gone by the end), and only in a run that asked for a
// report; a house without a ghost, a black ghost or a soul writes no "ghosts". The souls are
// the scene's at the start and every one raised after it.
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ghosts/Ghost.h"
#include "ghosts/GhostBlack.h"

namespace exposure {
class ReportValue;
}
class Soul;

class GhostReport : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<GhostReport>&) {}

    void Start() override;
    void LateUpdate() override;

    exposure::ReportValue Section() const;

private:
    void Watch(Soul* soul);

    struct WatchedSoul {
        exposure::Ref<Soul> soul;
        std::string name;
        bool bound = false;
        bool ascended = false;
    };
    struct WatchedGhost {
        exposure::Ref<Ghost> ghost;
        Ghost::Pursuit last = Ghost::Pursuit::None;
        int catches = 0;
    };
    struct WatchedBlack {
        exposure::Ref<GhostBlack> black;
        GhostBlack::State last = GhostBlack::State::None;
    };

    std::vector<WatchedSoul> _souls;
    std::vector<WatchedGhost> _ghosts;
    std::vector<WatchedBlack> _blacks;
    // In the order they happened.
    std::vector<std::string> _soulsBound, _soulsAscended;
    int _appearances = 0, _retreats = 0, _sightings = 0, _deaths = 0;
};
