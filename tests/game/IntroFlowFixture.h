#pragma once
// The flow of one game scene for the tutorial's and the intro's tests: the HUD, a player state
// (no controller), the game manager and an intro of ten empty steps. `asked` lists the intro
// steps in the order they were asked for.
#include <vector>

#include "core/DataSet.h"
#include "engine/scene/SceneLoader.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "flow/IntroSystem.h"
#include "player/PlayerEvent.h"
#include "tests/support/TestWorld.h"

namespace intro_test {

struct IntroFlow {
    exposure::TestWorld tw;
    GameManager* gm = nullptr;
    PlayerEvent* player = nullptr;
    std::vector<int> asked;

    IntroFlow() {
        DataSet::Instance().SettingValue = SettingValue{};
        if (auto t = exposure::Resources::Load("Prefabs/HUD")) exposure::Instantiate(*t);
        player = tw.Add<PlayerEvent>("Player");
        gm = tw.Add<GameManager>("GameManager");
        auto* intro = tw.Add<IntroSystem>("Intro");
        intro->StepObejcts.resize(10);
        gm->cs_IntroSystem = intro;
        FlowEvents::Get().Action_IntroStep.Add(gm, [this](int step) { asked.push_back(step); });
        tw.Step(2);
    }
    ~IntroFlow() { DataSet::Instance().SettingValue = SettingValue{}; }
};

}  // namespace intro_test
