/*
 * Counts what happens in the hunt by comparing the watched souls and ghosts, once a frame, with
 * what was last seen of them. Start takes the first snapshot, subscribes Watch to souls raised
 * later and hands Section to the report as a function, so the totals are read when it is called.
 * Only LateUpdate changes the lists and counters that Section returns.
 */
#include "ghosts/GhostReport.h"

#include <algorithm>

#include "engine/core/RunReport.h"
#include "ghosts/MusicBox.h"
#include "ghosts/Soul.h"

using namespace exposure;

EXPOSURE_REGISTER(GhostReport)

void GhostReport::Start() {
    if (!RunReport::Requested()) {
        SetEnabled(false);
        return;
    }
    // The present state and catch count go in as the last seen ones, so nothing from before this
    // point is counted.
    for (Ghost* g : FindObjectsOfType<Ghost>(true)) _ghosts.push_back({Ref<Ghost>(g), g->pursuit(), g->catches()});
    for (GhostBlack* b : FindObjectsOfType<GhostBlack>(true)) _blacks.push_back({Ref<GhostBlack>(b), b->state()});
    for (Soul* s : FindObjectsOfType<Soul>(true)) Watch(s);
    if (_ghosts.empty() && _blacks.empty() && _souls.empty()) {
        SetEnabled(false);
        return;
    }
    // Later ones (a spawner's, the well's) say so as they wake.
    Soul::Action_Raised.Add(this, &GhostReport::Watch);
    RunReport::Add("ghosts", this, [this] { return Section(); });
}

// A soul can come both from the search in Start and from Action_Raised, so one already listed is
// skipped.
void GhostReport::Watch(Soul* s) {
    const bool known = std::any_of(_souls.begin(), _souls.end(), [s](const WatchedSoul& w) { return w.soul.get() == s; });
    if (!known) _souls.push_back({Ref<Soul>(s), s->gameObject()->name()});
}

void GhostReport::LateUpdate() {
    for (WatchedSoul& w : _souls) {
        const Soul* soul = w.soul.get();
        if (!soul || w.ascended) continue;
        // Bound by a box or, for the well's soul, without one.
        if (!w.bound && (soul->musicbox || soul->isEmpty)) {
            // Set once and not cleared, so a soul released and bound again is listed one time.
            w.bound = true;
            _soulsBound.push_back(w.name);
        }
        if (soul->Ascending) {
            w.ascended = true;
            _soulsAscended.push_back(w.name);
        }
    }
    for (WatchedGhost& w : _ghosts) {
        const Ghost* ghost = w.ghost.get();
        if (!ghost) continue;
        const Ghost::Pursuit now = ghost->pursuit();
        // Counts the change into pursuit, not its length: None, Player, Player, None, Player makes
        // two sightings.
        if (now == Ghost::Pursuit::Player && w.last != Ghost::Pursuit::Player) ++_sightings;
        w.last = now;
        // catches() is a running total: 1 last time and 3 now adds 2.
        _deaths += ghost->catches() - w.catches;
        w.catches = ghost->catches();
    }
    for (WatchedBlack& w : _blacks) {
        const GhostBlack* black = w.black.get();
        if (!black) continue;
        const GhostBlack::State now = black->state();
        if (now != w.last) {
            if (now == GhostBlack::State::Active) ++_appearances;
            // Only the light ends an active phase.
            else if (w.last == GhostBlack::State::Active) ++_retreats;
        }
        w.last = now;
    }
}

ReportValue GhostReport::Section() const {
    return ReportValue::Record()
        .Set("soulsBound", ReportValue::TextList(_soulsBound))
        .Set("soulsAscended", ReportValue::TextList(_soulsAscended))
        .Set("blackGhostAppearances", _appearances)
        .Set("blackGhostRetreats", _retreats)
        .Set("ghostSightings", _sightings)
        .Set("deaths", _deaths);
}
