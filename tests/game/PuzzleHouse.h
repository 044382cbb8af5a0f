#pragma once
// The PuzzleDemo house as the build makes it (three wire boxes, the pliers they need, the safe and
// its two groups of counting objects, the player rig and the HUD), driven through the input system.
#include <gtest/gtest.h>

#include <string>

#include "core/CoroutineHandler.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Screen.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/Obj_WireBox.h"
#include "puzzles/SafeBox.h"
#include "tests/support/TestWorld.h"
#include "ui/Semi_StaticUI.h"
#include "ui/UI.h"
#include "ui/WireBox.h"

namespace puzzle_test {

using namespace exposure;

struct PuzzleHouse {
    TestWorld tw;
    InputSystem& input;
    GameManager* gm = nullptr;
    FirstPersonController* fpc = nullptr;

    explicit PuzzleHouse(TestWorld::Config c = {}) : tw(c), input(tw.world().GetSubsystem<InputSystem>()) {
        tw.LoadScene("PuzzleDemo");
        tw.StepSeconds(0.5f);
        gm = GameManager::Instance.get();
        PlayerEvent* player = PlayerEvent::instance.get();
        fpc = player ? player->GetComponent<FirstPersonController>() : nullptr;
    }
    ~PuzzleHouse() {
        Time::timeScale = 1.0f;
        SafeBox::Activation = false;
        WireBox::SuccessCount = 0;
    }

    // A box by the name the house gives it.
    static Obj_WireBox* Box(const std::string& placed) {
        for (Obj_WireBox* box : FindObjectsOfType<Obj_WireBox>(true))
            if (box->transform()->parent() && box->transform()->parent()->gameObject()->name() == placed) return box;
        return nullptr;
    }
    static WireBox* Panel() {
        CustomUI::Semi_StaticUI* semi = CustomUI::UI::semiStaticUI.get();
        return semi && semi->go_WireBox ? semi->go_WireBox->GetComponent<WireBox>() : nullptr;
    }
    static SafeBox* Safe() { return FindObjectOfType<SafeBox>(true); }
    static GameObject* PasswordPanel() { return CustomUI::UI::semiStaticUI->go_EnterPassword.get(); }

    void Press(const char* key) {
        input.KeyDown(key);
        tw.Step();
        input.KeyUp(key);
        tw.Step();
    }

    // A stand-in for the ghost at `at`, so the house's noises have someone to reach.
    void Ear(Vector3 at) {
        GameObject* ear = tw.Create("Ear");
        ear->transform()->SetPosition(at);
        FlowEvents::Get().ghost = ear->AddComponent<::Gizmo>();
        if (EventManager* hub = EventManager::instance.get())
            if (hub->GhostWrap) hub->GhostWrap->SetActive(true);
    }
    static Transform* Heard() {
        EventManager* hub = EventManager::instance.get();
        return hub ? hub->LocalSoundTarget.get() : nullptr;
    }
};

}  // namespace puzzle_test
