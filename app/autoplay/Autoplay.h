#pragma once
// The autoplay bot (`exposure --autoplay`): plays the game from the title to the front door and
// back, acting only through the input system's action values and the mouse pointer (the path
// `--replay-input` feeds), while it reads what it likes of the scene to decide: the navigation
// mesh for its ways, objects by type and name, what the camera sees. See docs/route.md for the
// route it takes through the mansion.
#include <cstdint>
#include <string>
#include <vector>

namespace exposure {
class World;
}

namespace autoplay {

// The frame time the bot plays at, headless or in a window (s).
float FrameTime();

struct Options {
    int difficulty = 1;  // 0 easy, 1 normal, 2 hard
    bool tutorial = false;
    uint32_t seed = 0;
    int games = 1;
    // The run stops after this many frames wherever the play has come (-1: no limit).
    int64_t frameLimit = -1;
};

// One game as the report tells it.
struct GameResult {
    bool cleared = false;
    int difficulty = 1;
    bool tutorial = false;
    float gameSeconds = 0;    // from the start of the game scene to the title again
    float wallSeconds = 0;
    int pictures = 0;
    int deaths = 0;
    int chancesLeft = 0;
    int soulsAscended = 0;
    bool lost = false;    // the game over came first (the run went on with the next game)
    std::string failure;  // the step that could not be done, when not cleared
    struct Step {
        std::string name;
        float time;  // game seconds since the game scene began
    };
    std::vector<Step> steps;
};

// Plays `options.games` games in `world` (its title scene loaded, or about to be) and returns
// the frames it ran; `results` gets one entry per game begun. Writes the "autoplay" report
// section. `stopped` tells whether the frame limit ended the run.
int64_t Run(exposure::World& world, const Options& options, std::vector<GameResult>& results, bool& stopped);

// The difficulty and the tutorial choice of game `index` (0-based) of a run: the first as asked,
// later ones cycling through the difficulties and every other one with the tutorial, from the
// seed, so a long run meets them all.
void ChoiceOfGame(const Options& options, int index, int& difficulty, bool& tutorial);

}  // namespace autoplay
