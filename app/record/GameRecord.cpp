/*
 * Keeps one entry per game begun and publishes the list as a section of the run report. Loading a
 * scene with a new GameManager closes the open entry and starts another; loading the title closes
 * it as well. In between, event handlers set flags and count pictures, while sampling copies the
 * manager's counts. Handlers, report callback and record share one state, and reading the list
 * refreshes it first.
 */
#include "record/GameRecord.h"

#include <algorithm>

#include "core/DataSet.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "scenes/SceneLoader.h"

using namespace exposure;

namespace record {

namespace {
constexpr const char* kSection = "games";
constexpr const char* kTitleScene = "TitleScene";
}  // namespace

ReportValue GameValue(const Game& game) {
    return ReportValue::Record()
        .Set("difficulty", game.difficulty)
        .Set("tutorial", game.tutorial)
        .Set("cleared", game.cleared())
        .Set("gameTime", game.gameTime)
        .Set("picturesTaken", game.picturesTaken)
        .Set("deaths", game.deaths())
        .Set("chancesLeft", game.chancesLeft)
        .Set("soulsAscended", game.soulsAscended());
}

// Only the last entry can be open, because OnSceneLoaded closes the previous game before it
// appends one. The pointer goes into the vector, so fetch it anew rather than keep it across a
// push_back.
Game* GameRecord::State::Playing() { return !games.empty() && games.back().open ? &games.back() : nullptr; }

void GameRecord::State::Sample() {
    Game* game = Playing();
    if (!game || !manager) return;
    game->chancesLeft = manager->RemainChance();
    // The manager counts its souls on its first frame, so the start's count is the highest seen.
    game->soulsLeft = manager->GetRemainSouls();
    // Samples of 0, 5 and then 3 leave soulsAtStart at 5, so soulsAscended() gives 2.
    game->soulsAtStart = std::max(game->soulsAtStart, game->soulsLeft);
}

void GameRecord::State::Refresh() {
    Sample();
    if (Game* game = Playing()) game->gameTime = Time::time - game->startTime;
}

void GameRecord::State::Close(bool reachedTitle) {
    // Must run while the entry is still open: once open is false, Playing() returns nullptr and
    // the final time and counts would be lost.
    Refresh();
    if (Game* game = Playing()) {
        game->reachedTitle = reachedTitle;
        game->open = false;
    }
    manager = nullptr;
}

GameRecord::GameRecord(World& world) : Subsystem(world) {
    FlowEvents& events = world.GetSubsystem<FlowEvents>();
    // The handlers hold the record's state, not the record: they may outlive it in the world.
    events.Action_GameStart.Add([state = _state](bool tutorial) {
        if (Game* game = state->Playing()) game->tutorial = tutorial;
    });
    events.Action_GameEnd.Add([state = _state] {
        if (Game* game = state->Playing()) game->won = true;
    });
    RunReport::Add(kSection, [state = _state] {
        state->Refresh();
        auto list = ReportValue::List();
        for (const Game& game : state->games) list.Add(GameValue(game));
        return list;
    });
}

GameRecord::~GameRecord() { RunReport::Remove(kSection); }

GameRecord* GameRecord::Find(World& world) { return world.FindSubsystem<GameRecord>(); }

const std::vector<Game>& GameRecord::games() {
    // Brings the open game's time up to now; closed games keep the time they ended with.
    _state->Refresh();
    return _state->games;
}

void GameRecord::OnLateFrame() { _state->Sample(); }

void GameRecord::OnSceneUnloading(Scene&) { _state->Sample(); }

void GameRecord::OnSceneLoaded(Scene& scene) {
    State& state = *_state;
    GameManager* gm = GameManager::Instance.get();
    // Another scene loaded under the same manager doesn't begin a second game.
    if (gm && gm != state.manager.get()) {
        // A game scene: a new game, which ends one that never came back to the title.
        state.Close(false);
        Game game;
        game.difficulty = DataSet::Instance().SettingValue.CurrentDiff;
        game.startTime = Time::time;
        state.games.push_back(game);
        state.manager = gm;
        // Needs both the pushed entry and the manager set above, or it returns without reading
        // anything.
        state.Sample();
        if (EventManager* hub = EventManager::instance.get())
            hub->Action_CameraFlash.Add(hub, [record = _state] {
                if (Game* playing = record->Playing()) ++playing->picturesTaken;
            });
    } else if (SceneLoader::SameScene(scene.name(), kTitleScene)) {
        state.Close(true);
    }
}

}  // namespace record
