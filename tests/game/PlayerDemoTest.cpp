/*
 * Checks the player rig in the loaded PlayerDemo scene instead of a house built in code. DemoHouse
 * loads the scene, lets it run for half a second and looks up the rig's parts through
 * PlayerEvent::instance; the tests then press keys, step the world and read those parts.
 */
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/physics/CharacterController.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "player/PlayerEventSound.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

// The PlayerDemo house as the build makes it, with the player rig from its template.
struct DemoHouse {
    TestWorld tw;
    InputSystem& input;
    PlayerEvent* player = nullptr;
    FirstPersonController* fpc = nullptr;
    PlayerCollsion* head = nullptr;
    CharacterController* capsule = nullptr;
    // input refers into the world owned by tw, so tw must stay declared before it.
    DemoHouse() : input(tw.world().GetSubsystem<InputSystem>()) {
        tw.LoadScene("PlayerDemo");
        tw.StepSeconds(0.5f);
        player = PlayerEvent::instance.get();
        // A missing player leaves the pointers null, so the tests' ASSERT_TRUE reports it instead
        // of crashing.
        fpc = player ? player->GetComponent<FirstPersonController>() : nullptr;
        head = player ? player->GetComponentInChildren<PlayerCollsion>() : nullptr;
        capsule = player ? player->GetComponent<CharacterController>() : nullptr;
    }
};

TEST(PlayerDemo, TheRigStandsAtTheSpawnOnTheFloorAndWalks) {
    DemoHouse d;
    ASSERT_TRUE(d.fpc && d.head && d.capsule);
    EXPECT_TRUE(d.fpc->Grounded);
    const Vector3 start = d.player->GetPosition();
    d.input.KeyDown("W");
    d.tw.StepSeconds(1.0f);
    d.input.KeyUp("W");
    EXPECT_GT((d.player->GetPosition() - start).magnitude(), 1.5f);
    EXPECT_EQ(d.tw.log().Count("required reference"), 0);
}

TEST(PlayerDemo, TheCrawlSpaceKeepsACrouchedPlayerDownAndLetsThemStandOutside) {
    DemoHouse d;
    ASSERT_TRUE(d.fpc && d.head);
    d.input.KeyDown("C");  // crouch in the hall, then go under the low ceiling
    d.tw.StepSeconds(1.0f);
    ASSERT_TRUE(d.fpc->sitting());
    const Vector3 hall = d.player->GetPosition();
    // Moved in while already crouched, as a standing capsule would not fit.
    d.fpc->SetPosition(Vector3(13.25f, hall.y, 4.0f));
    d.tw.StepSeconds(0.5f);
    EXPECT_TRUE(d.head->CeilingCollsion);
    d.input.KeyUp("C");
    d.tw.StepSeconds(1.0f);
    EXPECT_TRUE(d.fpc->sitting()) << "the ceiling keeps the crouch";
    // Height is taken after settling, so any rise comes from the jump key.
    const float y = d.player->GetPosition().y;
    d.input.KeyDown("Space");
    d.tw.StepSeconds(0.3f);
    d.input.KeyUp("Space");
    EXPECT_LE(d.player->GetPosition().y, y + 0.01f) << "no jump under the ceiling";

    d.fpc->SetPosition(Vector3(hall.x, hall.y, hall.z));
    d.tw.StepSeconds(1.5f);
    EXPECT_FALSE(d.head->CeilingCollsion);
    EXPECT_FALSE(d.fpc->sitting());
    EXPECT_NEAR(d.capsule->height(), 2.0f, 0.02f);
}
