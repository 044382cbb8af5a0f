/*
 * Plays the ContractDemo scene through injected key presses and checks its tasks, pickups, props
 * and aiming. Each test builds its own ContractHouse, which loads the scene, lets it run for half
 * a second and finds the player's controller. Use then places the player beside an object, turns
 * the camera onto it and presses the use key, and the tests read the outcome from the game
 * objects, the notice text and the log. A missing player leaves fpc null, so the tests that walk
 * check it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/LocalLanguageSetting.h"
#include "engine/audio/Audio.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"
#include "flow/GameManager.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "tests/support/TestWorld.h"
#include "ui/TopUI.h"
#include "world/GateFixture.h"
#include "world/GetItemUse.h"
#include "world/ProgressObject.h"

using namespace exposure;

namespace {

// The ContractDemo house as the build makes it, walked by a person with the keyboard.
struct ContractHouse {
    // Declared before input, because that reference is taken from this world in the constructor's
    // initializer list.
    TestWorld tw;
    InputSystem& input;
    FirstPersonController* fpc = nullptr;
    ContractHouse() : input(tw.world().GetSubsystem<InputSystem>()) {
        tw.LoadScene("ContractDemo");
        tw.StepSeconds(0.5f);
        PlayerEvent* player = PlayerEvent::instance.get();
        fpc = player ? player->GetComponent<FirstPersonController>() : nullptr;
    }
    ProgressObjectManager* Task(const std::string& name) {
        for (ProgressObjectManager* m : FindObjectsOfType<ProgressObjectManager>())
            if (m->gameObject()->name() == name) return m;
        return nullptr;
    }
    // Stands a metre south (side -1) or north (+1) of the object and looks at its pivot.
    void LookAt(InteractionObjects* target, float side) {
        const Vector3 p = target->GetPivotPosition();
        fpc->SetPosition(Vector3(p.x, 0.05f, p.z + side));
        tw.StepSeconds(0.2f);
        // Read after the steps above, so the angles start from where the camera is once the move
        // has taken effect.
        const Vector3 eye = fpc->CameraRoot->position();
        const Vector3 d = p - eye;
        // Yaw 0 faces +z. With the eye straight above the feet, side -1 gives d.z = 1 and yaw 0,
        // and side +1 gives d.z = -1 and yaw 180.
        const float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
        // Pitch grows downwards, hence the minus: a pivot 1 below the eye and 1 away gives 45
        // degrees.
        const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * Mathf::Rad2Deg;
        fpc->SetCameraView(Vector2(pitch, yaw));
        tw.StepSeconds(0.2f);
    }
    void Use(InteractionObjects* target, float side = -1.0f) {
        LookAt(target, side);
        EXPECT_EQ(fpc->aimedObject(), target) << target->gameObject()->name();
        input.KeyDown("E");
        // A frame has to run between down and up, or the key would be released before the game saw
        // it held.
        tw.Step();
        input.KeyUp("E");
        tw.StepSeconds(0.2f);
    }
    std::string Notice() { return CustomUI::UI::topUI->notice_text->text; }
    static std::string Tip(const std::string& key) { return "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", key) + "]"; }
    // The index is not checked here; the test asserts three steps per task first.
    static GateFixture* Step(ProgressObjectManager* task, int i) {
        return task->progressObjects[i]->GetComponent<GateFixture>();
    }
};

}  // namespace

TEST(ContractDemo, TheChapelSequenceRunsInOrderAndTheParlourCandlesInAny) {
    ContractHouse h;
    ASSERT_NE(h.fpc, nullptr);
    ProgressObjectManager* chapel = h.Task("ChapelTask");
    ProgressObjectManager* parlour = h.Task("ParlourTask");
    ASSERT_TRUE(chapel && parlour);
    ASSERT_EQ(chapel->progressObjects.size(), 3u);
    ASSERT_EQ(parlour->progressObjects.size(), 3u);

    h.Use(ContractHouse::Step(chapel, 1));  // the lever before the candle
    // The early use must be refused with the candle hint, yet leave the lever usable in its turn,
    // which the loop below shows.
    EXPECT_FALSE(ContractHouse::Step(chapel, 1)->done);
    EXPECT_EQ(h.Notice(), ContractHouse::Tip("GateCandleHint"));
    for (int i = 0; i < 3; ++i) {
        h.Use(ContractHouse::Step(chapel, i), i == 2 ? 1.0f : -1.0f);  // the bell stands by the south wall
        EXPECT_TRUE(ContractHouse::Step(chapel, i)->done) << i;
    }
    EXPECT_EQ(h.Notice(), ContractHouse::Tip("GateSequenceDone"));
    EXPECT_TRUE(chapel->ActionObject());

    // Starts with the last candle, so a task that kept an order would not finish.
    for (int i : {2, 0, 1}) h.Use(ContractHouse::Step(parlour, i));
    EXPECT_EQ(h.Notice(), ContractHouse::Tip("GateCandlesDone"));
    EXPECT_TRUE(parlour->ActionObject());
    // Counts the whole run, so one more error logged at any point in it fails the test.
    EXPECT_EQ(h.tw.log().CountLevel(LogLevel::Error), 2) << "only the flow's two status lines";
}

TEST(ContractDemo, EveryPickupInTheHallUnlocksItsPiece) {
    ContractHouse h;
    ASSERT_NE(h.fpc, nullptr);
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    // Locked by hand first, so the final check can pass only if the flags are cleared during the
    // pickups.
    gm->DontUseCamera = gm->DontUseFlashLight = gm->DontUseGhostMeter = gm->DontUseGhostBall = true;
    const std::vector<GetItemUse*> pickups = FindObjectsOfType<GetItemUse>();
    ASSERT_EQ(pickups.size(), 4u);
    for (GetItemUse* pickup : pickups) {
        h.Use(pickup);
        EXPECT_FALSE(pickup->gameObject()->activeSelf()) << pickup->NAME;
    }
    EXPECT_FALSE(gm->DontUseCamera || gm->DontUseFlashLight || gm->DontUseGhostMeter || gm->DontUseGhostBall);
}

TEST(ContractDemo, EveryLoosePropHasASoundForItsLandings) {
    ContractHouse h;
    const std::vector<ThrowingObject*> props = FindObjectsOfType<ThrowingObject>();
    ASSERT_FALSE(props.empty());
    for (ThrowingObject* prop : props) {
        ASSERT_TRUE(prop->audioSource) << prop->NAME;
        EXPECT_TRUE(prop->audioSource->clip) << prop->NAME;
        EXPECT_FALSE(prop->audioSource->isPlaying()) << prop->NAME;  // quiet at load
    }
}

TEST(ContractDemo, ThePlayerAimsAtObjectsOnBothObjectLayers) {
    ContractHouse h;
    ASSERT_NE(h.fpc, nullptr);
    for (LayerType layer : {LayerType::Object, LayerType::ObjectNonCollsion}) {
        SCOPED_TRACE(static_cast<int>(layer));
        GameObject* go = h.tw.Create("Prop");
        go->transform()->SetPosition(Vector3(4.0f, 1.0f, 2.5f));
        go->AddComponent<BoxCollider>()->SetSize(Vector3(0.3f, 0.3f, 0.3f));
        auto* prop = go->AddComponent<ThrowingObject>();
        prop->MyLayer = layer;
        h.Use(prop);  // aims at it from a metre away (checked there) and presses the use key
        // Both passes put a prop at the same spot, so the first has to go, with a frame run,
        // before the second is aimed at.
        Destroy(go);
        h.tw.Step();
    }
}
