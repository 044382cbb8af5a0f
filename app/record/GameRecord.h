#pragma once
// The run's record of the games played, whoever plays them (the bot, a replay, a person): what
// the game itself did, watched from outside the game's code through what it broadcasts and
// shows. The report's "games" section is this record, one entry per game begun, and the bot's
// own section takes the same values, so a bot run and the replay of its recording tell the
// same story.
#include <memory>
#include <vector>

#include "engine/core/RunReport.h"
#include "engine/scene/Subsystem.h"
#include "flow/GameManager.h"

namespace record {

struct Game {
    int difficulty = 1;  // 0 easy, 1 normal, 2 hard, as the game was started with
    bool tutorial = false;
    bool won = false;          // every soul freed (the outro began)
    bool reachedTitle = false;  // the title came back after the game
    float startTime = 0;       // Time::time when the game scene became active
    float gameTime = 0;        // game seconds from then to the title (or to now)
    int picturesTaken = 0;     // the camera's flash fired
    int chancesLeft = kStartingChances;
    int soulsAtStart = 0;      // the most souls the game had left to free: its count at the start
    int soulsLeft = 0;
    bool open = true;          // still being played

    bool cleared() const { return won && reachedTitle; }
    int deaths() const { return kStartingChances - chancesLeft; }
    int soulsAscended() const { return soulsAtStart - soulsLeft; }
};

// The keys of a game in the report.
exposure::ReportValue GameValue(const Game& game);

class GameRecord : public exposure::Subsystem {
public:
    explicit GameRecord(exposure::World& world);
    ~GameRecord() override;

    // The world's record, or nullptr when the run keeps none.
    static GameRecord* Find(exposure::World& world);

    // Every game begun so far, the one in play last, its time and counts as of now.
    const std::vector<Game>& games();

    void OnLateFrame() override;
    void OnSceneLoaded(exposure::Scene& scene) override;
    void OnSceneUnloading(exposure::Scene& scene) override;

private:
    struct State {
        std::vector<Game> games;
        exposure::Ref<GameManager> manager;  // the game scene's, while it is played
        Game* Playing();
        void Sample();
        void Close(bool reachedTitle);
        void Refresh();
    };

    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace record
