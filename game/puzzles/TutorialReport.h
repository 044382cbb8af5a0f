#pragma once
// The run report's "tutorial" and "intro" sections: what became of the tutorial room (its
// tasks in the order they were done, the box, the goal door) and which intro steps were
// reached, in order, and whether the intro ended. It watches every frame, since the tutorial
// and the intro remove their own objects as they finish.
#include <string>
#include <vector>

#include "engine/core/RunReport.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class GoalDoor;
class Tutorial;
class ItemBox;

class TutorialReport : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<TutorialReport>& t);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    exposure::ReportValue TutorialSection() const;
    exposure::ReportValue IntroSection() const;
    exposure::Ref<GoalDoor> _door;
    exposure::Ref<Tutorial> _tutorial;
    exposure::Ref<ItemBox> _box;
    bool _started = false;
    bool _synopsisDone = false;
    bool _boxFilled = false;
    bool _doorPassed = false;
    std::vector<std::string> _gatesDone;
    std::vector<int> _steps;
    bool _introEnded = false;
};
