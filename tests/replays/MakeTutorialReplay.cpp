// Writes tests/replays/Tutorial.jsonl: TutorialDemo played from the synopsis through the
// tutorial room (the three things into the box, the candle, the box carried to the goal door)
// and along the intro's path in the mansion to the ghoul at the cellar door, where the intro
// ends and the game begins.
//
//   build/release/tests/replays/make_tutorial_replay tests/replays/Tutorial.jsonl
#include <algorithm>

#include "ReplayDriver.h"
#include "flow/FlowEvents.h"
#include "intro/IntroFixtures.h"
#include "puzzles/GoalDoor.h"
#include "puzzles/ItemBox.h"
#include "puzzles/Tutorial.h"
#include "world/GateFixture.h"

using namespace replay;

namespace {

// Where the driver puts the box down from: the hand lets go just in front of the player.
constexpr float kBoxStandX = 22.4f, kBoxStandZ = 2.8f;

struct IntroSteps {
    std::vector<int> asked;
    bool ended = false;
    bool Reached(int step) const { return std::find(asked.begin(), asked.end(), step) != asked.end(); }
};

void Tutorial(Driver& d) {
    ::Tutorial* opening = FindObjectOfType<::Tutorial>();
    ItemBox* box = FindObjectOfType<ItemBox>();
    GoalDoor* door = FindObjectOfType<GoalDoor>();
    GateFixture* candle = Named<GateFixture>("TutorialCandle");
    auto* lens = Named<InteractionObjects>("Lens");
    auto* film = Named<InteractionObjects>("Film");
    auto* flash = Named<InteractionObjects>("Flash");
    if (!opening || !box || !door || !candle || !lens || !film || !flash) d.Fail("the tutorial room", "an object of the plan is missing");

    // The synopsis, read for a moment and dismissed with the use key; then the wake-up.
    d.Hold(1.5f);
    d.Press(&Frame::function);
    d.WaitFor("wake up", [opening = Ref<::Tutorial>(opening)] { return !opening || opening->awake(); });
    d.Hold(0.3f);

    auto intoBox = [&](InteractionObjects* item, std::initializer_list<std::pair<float, float>> way, const char* what) {
        d.Walk(way, what);
        Use(d, item, &Frame::grab, what, [&] { return d.fpc->heldObject() == item; });
        if (d.Feet().x > 23.0f) d.Walk({{23.4f, 3.0f}}, what);  // round the foot of the bed
        d.Walk({{kBoxStandX, kBoxStandZ}}, what);
        d.LookAt(Vector3(kBoxStandX, 1.2f, kBoxStandZ + 2.0f), what);
        const Ref<GameObject> held(item->gameObject());
        d.Press(&Frame::grab);
        d.WaitFor(what, [held] { return !held; });
        d.Hold(0.3f);
    };
    intoBox(lens, {{21.0f, 3.7f}}, "the lens into the box");
    intoBox(flash, {{21.2f, 2.6f}}, "the flash into the box");
    intoBox(film, {{23.4f, 3.0f}, {23.6f, 1.0f}}, "the film into the box");
    d.WaitFor("the box closes", [box] { return box->completed && box->gameObject()->layer() == DataSet::Instance().Layers.Object; });
    d.Hold(1.2f);

    d.Walk({{23.9f, 3.2f}}, "to the candle");
    Use(d, candle, &Frame::function, "light the candle", [candle] { return candle->done; });

    d.Walk({{23.3f, 3.4f}}, "to the box");
    Use(d, box, &Frame::grab, "pick up the box", [&] { return d.fpc->heldObject() == box; });
    d.Walk({{24.1f, 4.2f}}, "to the goal door");
    Use(d, door, &Frame::function, "open the goal door", [door] { return door->activated; });
    d.WaitFor("through the goal door", [door] { return door->passed(); });
    d.Hold(0.5f);
}

void Intro(Driver& d, const IntroSteps& steps) {
    auto waitStep = [&](int step, const char* what, float timeout = kStepTimeout) {
        d.WaitFor(what, [&steps, step] { return steps.Reached(step); }, timeout);
    };
    Gimbal* gimbal = FindObjectOfType<Gimbal>();
    MainDoor* mainDoor = FindObjectOfType<MainDoor>();
    Door* left = Named<Door>("LeafLeft");
    Door* right = Named<Door>("LeafRight");
    if (!gimbal || !mainDoor || !left || !right) d.Fail("the mansion", "an object of the plan is missing");

    // The camera lying in the grass, then the porch.
    Use(d, gimbal, &Frame::grab, "pick up the gimbal", [&] { return d.fpc->heldObject() == gimbal; });
    d.Walk({{4.0f, 17.0f}}, "to the porch");
    d.Walk({{4.0f, 13.0f}}, "into the vestibule");
    // The main doors, tried twice: the second try waits for the first rattle.
    Use(d, mainDoor, &Frame::function, "try the main doors", [mainDoor] { return mainDoor->tryNum == 1 && mainDoor->canTry; });
    Use(d, mainDoor, &Frame::function, "try them again", [&steps] { return steps.Reached(2); });
    d.Walk({{5.0f, 14.0f}}, "to the side door");
    waitStep(3, "the side door opens");
    d.Walk({{6.5f, 13.9f}, {7.4f, 13.4f}}, "into the gallery");
    waitStep(4, "the door slams");
    d.Walk({{7.5f, 10.5f}, {7.5f, 8.6f}}, "down the gallery");
    waitStep(5, "along the portraits");
    d.Walk({{7.3f, 6.0f}}, "to the hall's doors");
    for (Door* leaf : {left, right}) {
        Use(d, leaf, &Frame::function, "open the hall's doors", [leaf] { return !leaf->IsClosed(); });
        d.Hold(1.2f);
    }
    d.Walk({{5.6f, 6.0f}, {4.4f, 6.0f}}, "into the hall");
    waitStep(6, "the hall's doors slam", 10.0f);
    d.Walk({{3.4f, 7.2f}, {2.8f, 8.0f}}, "across the hall");
    d.Walk({{2.9f, 9.0f}}, "to the hall's far side");
    waitStep(7, "the first hint", 20.0f);
    d.Walk({{1.6f, 10.5f}}, "towards the music");
    waitStep(8, "the music stops", 15.0f);
    d.Walk({{0.4f, 10.5f}, {-1.5f, 10.2f}, {-1.5f, 8.6f}}, "into the corridor");
    waitStep(9, "something in the corridor", 10.0f);
    d.Walk({{-1.5f, 3.0f}}, "to the cellar door");
    auto* latch = FindObjectOfType<Step9>();
    if (!latch) d.Fail("the cellar door", "its latch is not live");
    Use(d, latch, &Frame::function, "try the cellar door", [latch] { return latch->activation; });
    d.WaitFor("the ghoul", [&steps] { return steps.ended; }, 20.0f);
    d.Hold(7.0f);  // the faint, and waking up in the hall
}

void Play(Driver& d) {
    d.aimByLens = true;
    IntroSteps steps;
    FlowEvents& events = FlowEvents::Get();
    // Owned by nothing in the scene: the driver outlives it and drops them with the world.
    events.Action_IntroStep.Add([&steps](int step) { steps.asked.push_back(step); });
    events.Action_IntroEnd.Add([&steps] { steps.ended = true; });
    Tutorial(d);
    Intro(d, steps);
}

}  // namespace

int main(int argc, char** argv) { return RunDriver(argc, argv, "make_tutorial_replay", "TutorialDemo", 7, Play); }
