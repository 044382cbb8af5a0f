// Writes the OutroDemo recordings with the shared driver (ReplayDriver.h):
//
//   Death.jsonl: the player walks into the study, where the ghost catches it; the death scene
//                plays and the player wakes at the respawn point with a chance spent.
//   Outro.jsonl: the player walks into the gallery's shortcut to the ending; the closing scene
//                plays; back in the house it walks into two epilogue lines and winds the music
//                box, whose souls wave and dance.
//
//   build/release/tests/replays/make_outro_replays tests/replays/Death.jsonl
//   build/release/tests/replays/make_outro_replays tests/replays/Outro.jsonl
#include <string>

#include "flow/GameManager.h"
#include "puzzles/DeadScene.h"
#include "puzzles/EndingCollider.h"
#include "puzzles/EndingMuse.h"
#include "puzzles/Outro.h"
#include "tests/replays/ReplayDriver.h"

using namespace exposure;
using namespace replay;

namespace {

constexpr uint32_t kSeed = 11;

DeadScene* StagedDeadScene() {
    for (DeadScene* s : FindObjectsOfType<DeadScene>())
        if (s->HasStage()) return s;
    return nullptr;
}

void PlayDeath(Driver& d) {
    DeadScene* scene = StagedDeadScene();
    if (!scene) d.Fail("the house", "no staged death scene");
    d.Hold(1.0f);
    // North through the hall into the study, where the ghost wakes.
    d.Walk({{4.0f, 6.5f}, {4.0f, 9.0f}}, "into the study");
    d.WaitFor("caught by the ghost", [scene] { return !scene->endDeadScene; });
    d.WaitFor("the death scene", [scene] { return scene->endDeadScene; });
    d.WaitFor("awake at the respawn point", [] { return PlayerEvent::instance && !PlayerEvent::instance->isDead; });
    d.Hold(1.0f);
}

void PlayOutro(Driver& d) {
    Outro* outro = FindObjectOfType<Outro>(true);
    if (!outro) d.Fail("the house", "no outro");
    d.Hold(1.0f);
    // East into the gallery and onto the shortcut to the ending.
    d.Walk({{7.0f, 4.0f}, {9.0f, 4.0f}}, "into the gallery");
    // The shortcut takes the controls as the player steps in.
    d.WalkUntil(9.0f, 1.2f, "to the ending", [] { return GameManager::Instance && GameManager::Instance->DontMove; });
    d.WaitFor("the closing scene", [outro] { return !outro->steps().empty() && outro->steps().back() == "Epilogue"; });
    d.Hold(0.5f);
    // Two of the epilogue's places, then the music box.
    d.Walk({{10.0f, 2.6f}}, "to the first epilogue line");
    d.Walk({{11.0f, 3.0f}, {12.0f, 3.9f}}, "to the music box");
    EndingMuse* muse = FindObjectOfType<EndingMuse>();
    Use(d, muse, &Frame::function, "wind the music box", [muse] { return muse && muse->stage > 0; });
    d.WaitFor("the dance", [muse] { return muse && muse->stage == 4; });
    d.Hold(1.0f);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? std::filesystem::path(argv[1]).stem().string() : std::string();
    if (out == "Death") return RunDriver(argc, argv, "make_outro_replays", "OutroDemo", kSeed, PlayDeath);
    if (out == "Outro") return RunDriver(argc, argv, "make_outro_replays", "OutroDemo", kSeed, PlayOutro);
    std::fprintf(stderr, "usage: make_outro_replays (Death|Outro).jsonl\n");
    return 2;
}
