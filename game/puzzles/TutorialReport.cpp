/*
 * Gathers facts about the tutorial and the intro while they happen and hands them out as two
 * report sections. Broadcasts caught from Awake on give the start, the intro steps and its end;
 * Update polls the box, the door, the tasks and the opening. What is seen is latched in plain
 * members, so the sections do not depend on the watched objects still existing.
 */
#include "puzzles/TutorialReport.h"

#include <algorithm>

#include "flow/FlowEvents.h"
#include "puzzles/GoalDoor.h"
#include "puzzles/ItemBox.h"
#include "puzzles/Tutorial.h"
#include "world/ProgressObject.h"

using namespace exposure;

EXPOSURE_REGISTER(TutorialReport)

void TutorialReport::Reflect(TypeBuilder<TutorialReport>&) {}

void TutorialReport::Awake() {
    FlowEvents& events = FlowEvents::Get();
    events.Action_TutorialStart.Add(this, [this] { _started = true; });
    events.Action_IntroStep.Add(this, [this](int step) {
        // Keeps the order of first arrival and drops repeats: steps 1, 2, 2, 3 are stored as 1, 2,
        // 3.
        if (std::find(_steps.begin(), _steps.end(), step) == _steps.end()) _steps.push_back(step);
    });
    events.Action_IntroEnd.Add(this, [this] { _introEnded = true; });
    // Registered as callbacks, so a section is built from the state reached when it is asked for,
    // not from the state at Awake.
    RunReport::Add("tutorial", this, [this] { return TutorialSection(); });
    RunReport::Add("intro", this, [this] { return IntroSection(); });
}

void TutorialReport::Start() {
    _door = FindObjectOfType<GoalDoor>(true);
    _box = FindObjectOfType<ItemBox>(true);
    _tutorial = FindObjectOfType<Tutorial>(true);
}

void TutorialReport::Update() {
    // Once true, the flag is not read again, so the tutorial may vanish without undoing it.
    if (_started && !_synopsisDone)
        if (Tutorial* tutorial = _tutorial.get()) _synopsisDone = tutorial->awake();
    if (_box && _box->completed) _boxFilled = true;
    GoalDoor* door = _door.get();
    if (!door) return;
    if (door->passed()) _doorPassed = true;
    // Tasks are reached through the door, so they are noted only while the door and its manager
    // exist.
    ProgressObjectManager* tasks = door->_progressManager.get();
    if (!tasks) return;
    for (const Ref<ProgressObject>& task : tasks->progressObjects) {
        if (!task || !task->activated) continue;
        const std::string& name = task->gameObject()->name();
        // Tasks are told apart by object name, so two with the same name count as one. Those first
        // seen done in the same frame follow the manager's order.
        if (std::find(_gatesDone.begin(), _gatesDone.end(), name) == _gatesDone.end()) _gatesDone.push_back(name);
    }
}

ReportValue TutorialReport::TutorialSection() const {
    ReportValue gates = ReportValue::List();
    for (const std::string& name : _gatesDone) gates.Add(name);
    ReportValue section = ReportValue::Record();
    section.Set("started", _started)
        .Set("awake", _synopsisDone)
        .Set("boxFilled", _boxFilled)
        .Set("gatesDone", std::move(gates))
        .Set("goalDoorPassed", _doorPassed);
    return section;
}

ReportValue TutorialReport::IntroSection() const {
    ReportValue steps = ReportValue::List();
    for (int step : _steps) steps.Add(step);
    ReportValue section = ReportValue::Record();
    section.Set("stepsReached", std::move(steps)).Set("ended", _introEnded);
    return section;
}
