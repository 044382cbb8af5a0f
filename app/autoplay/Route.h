#pragma once
// The bot's route through the mansion, step by step (docs/route.md tells it in words).
#include "autoplay/ActionDriver.h"
#include "autoplay/Autoplay.h"

namespace autoplay {

// From the game scene's load to the title again: throws std::runtime_error with the step that
// could not be done.
void PlayGame(replay_driver::Driver& d, GameResult& result, const Options& options);

// What the bot does by reflex on any frame of play, over its plan: holds its breath while the
// ghost could see it.
void Reflexes(replay_driver::Driver& d, replay_driver::Frame& f);

// After every frame: a player that is gone (the game over, the title loaded) ends the game's
// plan, which would otherwise steer a controller that no longer exists.
void CheckPlayer(replay_driver::Driver& d);

// At the title between games: opens each settings page and closes it again.
void VisitSettings(replay_driver::Driver& d);

// Moves the pointer onto the button `name` (active in the scene) and clicks it.
void Click(replay_driver::Driver& d, const char* name, const char* what);

}  // namespace autoplay
