#include "autoplay/Autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "autoplay/ActionDriver.h"
#include "autoplay/Route.h"
#include "autoplay/RouteKit.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "record/GameRecord.h"
#include "scenes/DifficultyButton.h"

using namespace exposure;
using replay_driver::Driver;
using replay_driver::Frame;

namespace autoplay {

namespace {

constexpr int kDifficulties = 3;
// Frames a menu is given to settle after a click (its panel shown, its focus moved).
constexpr float kMenuPause = 0.6f;  // s

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

GameObject* ButtonNamed(const char* name) {
    for (Button* b : FindObjectsOfType<Button>())
        if (b->gameObject()->name() == name && b->gameObject()->activeInHierarchy()) return b->gameObject();
    return nullptr;
}

// The game's keys come from the run's record of games, so the bot's section and the "games"
// section (which a replay of the bot's recording writes as well) cannot disagree; the steps and
// the failure are the bot's own. A game the bot chose but the record has not seen begin (the run
// stopped at the title) has the bot's choice and nothing done.
ReportValue GameValue(const GameResult& g, const std::vector<record::Game>& recorded, size_t index) {
    record::Game unseen;
    unseen.difficulty = g.difficulty;
    unseen.tutorial = g.tutorial;
    auto game = record::GameValue(index < recorded.size() ? recorded[index] : unseen);
    auto steps = ReportValue::List();
    for (const GameResult::Step& s : g.steps) steps.Add(ReportValue::Record().Set("step", s.name).Set("time", s.time));
    game.Set("steps", steps);
    if (!g.cleared) game.Set("lost", g.lost).Set("failure", g.failure);
    return game;
}

// The bot's counts beside the game's, in the log when they differ: the bot sees its own
// pictures and souls only, the game every one.
void CompareCounts(const GameResult& g, const record::Game& r) {
    if (g.pictures != r.picturesTaken || g.soulsAscended != r.soulsAscended() || g.deaths != r.deaths() ||
        g.chancesLeft != r.chancesLeft)
        Log::Info("autoplay: the bot counted {} pictures, {} souls, {} deaths, {} chances left; the game {}, {}, {}, {}",
                  g.pictures, g.soulsAscended, g.deaths, g.chancesLeft, r.picturesTaken, r.soulsAscended(), r.deaths(),
                  r.chancesLeft);
}

}  // namespace

float FrameTime() { return replay_driver::kFrameTime; }

void ChoiceOfGame(const Options& options, int index, int& difficulty, bool& tutorial) {
    if (index == 0) {
        difficulty = options.difficulty;
        tutorial = options.tutorial;
        return;
    }
    difficulty = static_cast<int>((static_cast<uint32_t>(options.difficulty) + options.seed + static_cast<uint32_t>(index)) % kDifficulties);
    tutorial = ((options.seed + static_cast<uint32_t>(index)) % 2) == 1;
}

// Moves the pointer onto a button, lets it hover a moment as a hand would, and clicks.
void Click(Driver& d, const char* name, const char* what) {
    d.WaitFor(what, [name] { return ButtonNamed(name) != nullptr; }, 20.0f);
    GameObject* go = ButtonNamed(name);
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) d.Fail(what, "the button has no rect");
    Frame f;
    f.point = true;
    f.pointer = rt->ScreenRect().center();
    d.Step(f);
    d.Hold(0.2f);
    f.click = true;
    d.Step(f);
    d.Hold(kMenuPause);
}

// At the title: the difficulty button until it shows the one asked, then Start and the
// tutorial's choice.
void ChooseAtTitle(Driver& d, int difficulty, bool tutorial) {
    d.WaitFor("the title", [] { return FindObjectOfType<DifficultyButton>() != nullptr; }, 30.0f);
    d.Hold(1.0f);
    for (int i = 0; i < kDifficulties; ++i) {
        DifficultyButton* b = FindObjectOfType<DifficultyButton>();
        if (b && b->index == difficulty) break;
        Click(d, "Difficulty", "pick the difficulty");
    }
    DifficultyButton* b = FindObjectOfType<DifficultyButton>();
    if (!b || b->index != difficulty) d.Fail("pick the difficulty", "the button does not reach it");
    Click(d, "Start", "open the start panel");
    Click(d, tutorial ? "WithTutorial" : "WithoutTutorial", "start the game");
}

namespace {
// The frame limit was reached: the run ends there, which is no failure of the play. A kind of
// GameOver, so that no step of the route takes it for a step to try again or to skip: the
// limit is the run's last frame.
struct FrameLimit : GameOver {
    FrameLimit() : GameOver("the run's frame limit") {}
};
}  // namespace

int64_t Run(World& world, const Options& options, std::vector<GameResult>& results, bool& stopped) {
    stopped = false;
    InputSystem& input = world.GetSubsystem<InputSystem>();
    Driver d(world, input);
    d.tool = "autoplay";
    d.throwOnFail = true;
    d.aimByLens = true;

    // The simulation's cost per frame (headless, so no drawing is in it) and the clocks.
    // Kept by the report's section, which is built after the run.
    struct Clocks {
        std::vector<double> stepMs;
        double gameSeconds = 0;
    };
    auto clocks = std::make_shared<Clocks>();
    auto& stepMs = clocks->stepMs;
    auto& gameSeconds = clocks->gameSeconds;
    stepMs.reserve(1 << 16);
    using Clock = std::chrono::steady_clock;
    Clock::time_point stepStart;
    const auto runStart = Clock::now();
    d.beforeStep = [&](Frame& f) {
        Reflexes(d, f);
        stepStart = Clock::now();
    };
    d.afterStep = [&] {
        stepMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - stepStart).count());
        gameSeconds += replay_driver::kFrameTime;
        if (world.quitRequested()) throw GameOver("the window was closed");
        CheckPlayer(d);
        if (options.frameLimit >= 0 && d.frame >= options.frameLimit) throw FrameLimit();
    };

    record::GameRecord& gameRecord = world.GetSubsystem<record::GameRecord>();
    RunReport::Add("autoplay", [&results, &gameRecord, clocks, runStart] {
        const std::vector<double>& stepMs = clocks->stepMs;
        const double gameSeconds = clocks->gameSeconds;
        const double wall = std::chrono::duration<double>(Clock::now() - runStart).count();
        const std::vector<record::Game>& recorded = gameRecord.games();
        auto games = ReportValue::List();
        for (size_t i = 0; i < results.size(); ++i) games.Add(GameValue(results[i], recorded, i));
        const GameResult none;
        const GameResult& last = results.empty() ? none : results.back();
        const bool all = !results.empty() &&
                         std::all_of(results.begin(), results.end(), [](const GameResult& g) { return g.cleared; });
        // The last game's keys, with the whole run's clearing.
        return GameValue(last, recorded, results.empty() ? 0 : results.size() - 1)
            .Set("cleared", all)
            .Set("games", static_cast<int>(results.size()))
            .Set("perGame", games)
            .Set("stepMsMedian", Percentile(stepMs, 0.5))
            .Set("stepMsP99", Percentile(stepMs, 0.99))
            .Set("speed", wall > 0 ? gameSeconds / wall : 0.0);
    });

    try {
        d.Step(Frame{});
        for (int game = 0; game < options.games; ++game) {
            GameResult r;
            ChoiceOfGame(options, game, r.difficulty, r.tutorial);
            results.push_back(r);
            GameResult& result = results.back();
            const auto gameWallStart = Clock::now();
            if (game > 0) VisitSettings(d);
            ChooseAtTitle(d, result.difficulty, result.tutorial);
            try {
                PlayGame(d, result, options);
                // The bot's plan ran to its end; the game must say it was won as well.
                const std::vector<record::Game>& recorded = gameRecord.games();
                if (recorded.size() != results.size() || !recorded.back().cleared())
                    throw std::runtime_error("the game does not count itself cleared");
                result.cleared = true;
            } catch (const FrameLimit&) {
                throw;
            } catch (const PlayerGone& e) {
                // Lost, when the game over brings the title back: a game the bot played badly,
                // not a fault of the program, and the run goes on with the next game.
                result.failure = e.what();
                d.WaitFor("the title after the game over", [&] {
                    const std::vector<record::Game>& recorded = gameRecord.games();
                    return recorded.size() == results.size() && recorded.back().reachedTitle;
                }, 60.0f);
                result.lost = !gameRecord.games().back().won;
                if (!result.lost) Log::Error("autoplay: {}", e.what());
            } catch (const std::runtime_error& e) {
                result.failure = e.what();
                Log::Error("autoplay: {}", e.what());
            }
            result.wallSeconds = std::chrono::duration<float>(Clock::now() - gameWallStart).count();
            const std::vector<record::Game>& recorded = gameRecord.games();
            if (recorded.size() == results.size()) CompareCounts(result, recorded.back());
            if (result.cleared)
                Log::Info("autoplay: game {} cleared in {:.1f} s (difficulty {}, deaths {})", game + 1, recorded.back().gameTime,
                          result.difficulty, recorded.back().deaths());
            else if (result.lost)
                Log::Warning("autoplay: game {} lost in {:.1f} s (difficulty {}, deaths {}): {}", game + 1, recorded.back().gameTime,
                             result.difficulty, recorded.back().deaths(), result.failure);
            else
                break;
        }
    } catch (const FrameLimit& e) {
        stopped = true;
        if (!results.empty() && !results.back().cleared) results.back().failure = e.what();
        Log::Info("autoplay: stopped at the frame limit ({} frames)", d.frame);
    } catch (const std::runtime_error& e) {
        if (!results.empty() && results.back().failure.empty()) results.back().failure = e.what();
        Log::Error("autoplay: {}", e.what());
    }
    return d.frame;
}

}  // namespace autoplay
