/*
 * Plays the WorldDemo scene through simulated input, checking that a key taken by a click frees a
 * locked door and that a vault opens once its three objectives are done. The fixture loads the
 * scene and lets it run before it looks up the player; each step then places the player, turns the
 * view, checks what is aimed at and only then presses. The key must be in hand before the lock is
 * used, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/DataSet.h"
#include "engine/core/Mathf.h"
#include "engine/physics/CharacterController.h"
#include "engine/input/InputSystem.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "puzzles/LibraryEvent.h"
#include "tests/support/TestWorld.h"
#include "world/Door.h"
#include "world/Locking.h"
#include "world/ProgressDoor.h"
#include "world/ProgressObject.h"

using namespace exposure;

namespace {

struct Demo {
    // Declared before input, which is a reference taken from this world while the members are
    // initialised.
    TestWorld tw;
    InputSystem& input;
    FirstPersonController* fpc = nullptr;
    Demo() : input(tw.world().GetSubsystem<InputSystem>()) {
        DataSet::ResetForTests();
        tw.world().LoadSceneNow("WorldDemo");
        tw.StepSeconds(1.0f);
        fpc = PlayerEvent::instance->GetComponent<FirstPersonController>();
    }
    // The flag is static and outlives the world, so it is cleared here to keep it from reaching
    // the next test.
    ~Demo() { LibraryEvent::Activation = false; }

    // Stands the player at `feet` and looks at `target`, as a person walking up to it would.
    void StandAndLookAt(Vector3 feet, Vector3 target) {
        auto* capsule = fpc->GetComponent<CharacterController>();
        capsule->SetEnabled(false);
        fpc->transform()->SetPosition(feet);
        capsule->SetEnabled(true);
        tw.StepSeconds(0.3f);
        // Measured after the steps above, from where the camera root then is, not from the feet.
        // An offset of (3, -1, 4) gives yaw 36.9 and, over a level distance of 5, pitch 11.3:
        // looking down is positive.
        const Vector3 d = target - fpc->CameraRoot->position();
        const float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
        const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * Mathf::Rad2Deg;
        fpc->SetCameraView(Vector2(pitch, yaw));
        tw.StepSeconds(0.2f);
    }
    void Press(const char* key) {
        input.KeyDown(key);
        tw.Step();
        input.KeyUp(key);
        tw.StepSeconds(0.4f);
    }
    void Click() {
        input.SetMouseButton(MouseButton::Left, true);
        tw.Step();
        input.SetMouseButton(MouseButton::Left, false);
        tw.StepSeconds(0.4f);
    }
};

// Matches the name of the door's parent, not its own; doors without a parent are passed over, and
// no match gives null.
Door* DoorNamed(const char* parent) {
    for (Door* door : FindObjectsOfType<Door>())
        if (door->transform()->parent() && door->transform()->parent()->gameObject()->name() == parent) return door;
    return nullptr;
}

}  // namespace

// The house's own wiring: the key from the bedroom's chest opens the storeroom's chained door
// (the house starts with the library's trial cleared), and the vault opens once its three lamps
// are lit in order.
TEST(WorldDemo, TheKeyOnTheChestOpensTheStoreroomAndTheLampsOpenTheVault) {
    Demo d;
    ASSERT_NE(d.fpc, nullptr);
    EXPECT_TRUE(LibraryEvent::Activation);
    Door* storeroom = DoorNamed("LockedDoor");
    Locking* lock = FindObjectOfType<Locking>();
    Key* key = FindObjectOfType<Key>();
    ASSERT_TRUE(storeroom && lock && key);
    EXPECT_EQ(lock->door.get(), storeroom);
    EXPECT_EQ(lock->step.size(), 2u);
    EXPECT_TRUE(storeroom->isLocked);

    d.StandAndLookAt(Vector3(1.0f, 0.05f, 5.6f), key->GetPivotPosition());
    ASSERT_EQ(d.fpc->aimedObject(), key);
    d.Click();
    ASSERT_EQ(d.fpc->heldObject(), key);

    d.StandAndLookAt(Vector3(6.0f, 0.05f, 1.6f), lock->GetPivotPosition());
    ASSERT_EQ(d.fpc->aimedObject(), lock);
    d.Press("E");
    EXPECT_EQ(d.fpc->heldObject(), nullptr) << "the key is used up";
    d.tw.StepSeconds(3.0f);
    EXPECT_FALSE(storeroom->isLocked);
    EXPECT_TRUE(storeroom->Func());

    ProgressDoor* vault = FindObjectOfType<ProgressDoor>();
    ASSERT_NE(vault, nullptr);
    ASSERT_TRUE(vault->manager);
    ASSERT_EQ(vault->manager->progressObjects.size(), 3u);
    EXPECT_FALSE(vault->Func());
    // Lit in the order of the manager's list, with no frame stepped before the vault is tried
    // again.
    for (const Ref<ProgressObject>& gate : vault->manager->progressObjects) {
        auto* lamp = gate->GetComponent<ExpandObject>();
        ASSERT_NE(lamp, nullptr);
        EXPECT_TRUE(lamp->Func(std::string()));
    }
    EXPECT_TRUE(vault->Func());
}
