#pragma once
// The route's building blocks, shared by the steps of the route that live in their own files:
// walking by the planned ways, using things, waiting for play, trying a step again.
#include <functional>
#include <stdexcept>

#include "autoplay/ActionDriver.h"
#include "autoplay/Autoplay.h"

class InteractionObjects;

namespace autoplay {

// The game scene is gone: no step of its plan can be tried again.
struct GameOver : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The player is gone before the plan's end: the game over (the ghost's third catch, or a
// battery that can no longer free the souls), or a scene that went away for another reason.
struct PlayerGone : GameOver {
    using GameOver::GameOver;
};

// The game's clock and what it has seen, for the result.
struct Game {
    replay_driver::Driver& d;
    GameResult& result;
    float sceneStart = 0;  // Time::time when the game scene came

    // Notes a step of the route with its game time.
    void Mark(const char* step);
};

exposure::Vector3 Flat(exposure::Vector3 v);

// The height of the floor a thing at `y` stands on (ground, upper floor, attic).
float FloorOf(float y);

// Walks to `to` by the planned way, opening doors and getting out of the ghost's way; with
// `within`, done as soon as the player is that near `to` (a thing on a table, say). Fails the
// step when the way stays blocked.
void Go(replay_driver::Driver& d, exposure::Vector3 to, const char* what, float arrive = 0.25f, float within = 0);

// Aims at `object`, presses `button` and waits for `done`.
void Operate(replay_driver::Driver& d, InteractionObjects* object, bool replay_driver::Frame::*button, const char* what,
             const std::function<bool()>& done, float timeout = 10.0f);

// Walks to a point `standOff` m from `object` on the side of the player and uses it.
void GoAndUse(replay_driver::Driver& d, InteractionObjects* object, bool replay_driver::Frame::*button, const char* what,
              const std::function<bool()>& done, float standOff = 1.0f);

// Until the game is in play: started, the controls free, the player alive.
void WaitInPlay(replay_driver::Driver& d, const char* what, float timeout = 60.0f);

// The controls handed back (the intro's scripted beats take them for a while; the main game
// has not begun).
void WaitMovable(replay_driver::Driver& d, const char* what, float timeout = 60.0f);

// The game is frozen (a panel open, a scripted scene).
bool GameFrozen();

// Lets go of what the hand holds.
void PutDown(replay_driver::Driver& d);

// Plays `step` again after a faint or a way that would not open, a few times.
void Retry(Game& g, const char* name, const std::function<void()>& step, int tries = 4);

}  // namespace autoplay
