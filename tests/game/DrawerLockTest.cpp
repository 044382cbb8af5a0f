#include "engine/render/Animation.h"
#include "puzzles/LibraryEvent.h"
#include "tests/game/PlayerFixture.h"
#include "world/Door.h"
#include "world/Drawer.h"
#include "world/Locking.h"
#include "world/GoToTitleDoor.h"
#include "scenes/SceneLoader.h"
#include "ui/Fade.h"

using namespace exposure;
using namespace player_test;

namespace {

Drawer* BuildDrawer(TestWorld& tw, bool sliding, float targetValue, GameObject* chest = nullptr) {
    GameObject* go = tw.Create("Drawer", chest);
    go->transform()->SetLocalPosition(Vector3(0, 0.5f, 0));
    go->AddComponent<BoxCollider>()->SetSize(Vector3(0.6f, 0.2f, 0.4f));
    auto* drawer = go->AddComponent<Drawer>();
    drawer->isSliderDrawer = sliding;
    drawer->targetValue = targetValue;
    return drawer;
}

// A chained lock on a door: the padlock and the chain play their animations, then go.
struct ChainedLock {
    Door* door = nullptr;
    Locking* lock = nullptr;
    Ref<GameObject> padlock, chain;
};

ChainedLock BuildLock(TestWorld& tw, const std::string& keyName, Vector3 at) {
    ChainedLock c;
    GameObject* doorObject = tw.Create("LockedDoor");
    doorObject->transform()->SetPosition(at + Vector3(0, -1.7f, 0.5f));
    doorObject->AddComponent<BoxCollider>()->SetSize(Vector3(0.9f, 2.2f, 0.05f));
    c.door = doorObject->AddComponent<Door>();
    GameObject* lockObject = tw.Create("Lock");
    lockObject->transform()->SetPosition(at);
    lockObject->AddComponent<BoxCollider>()->SetSize(Vector3(0.3f, 0.3f, 0.1f));
    lockObject->AddComponent<AudioSource>()->playOnAwake = false;
    c.lock = lockObject->AddComponent<Locking>();
    c.lock->TargetObjectName = keyName;
    c.lock->door = c.door;
    c.padlock = tw.Create("Padlock", lockObject);
    c.chain = tw.Create("Chain", lockObject);
    c.lock->step = {c.padlock->AddComponent<Animation>(), c.chain->AddComponent<Animation>()};
    c.lock->playTime = {0.5f, 0.7f};
    return c;
}

Key* BuildKey(TestWorld& tw, const std::string& name, Vector3 at) {
    GameObject* go = tw.Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<BoxCollider>()->SetSize(Vector3(0.3f, 0.1f, 0.3f));
    go->AddComponent<Rigidbody>()->SetMass(0.2f);
    auto* key = go->AddComponent<Key>();
    key->NAME = name;
    return key;
}

struct LibraryGate {
    explicit LibraryGate(bool cleared) { LibraryEvent::Activation = cleared; }
    ~LibraryGate() { LibraryEvent::Activation = false; }
};

}  // namespace

// A drawer slides out 3 times a second's worth of its travel and back, along its own front
// even when its chest is turned in the room; a cabinet door swings to its angle; neither can be
// used again while it moves.
TEST(Drawer, SlidesOrSwingsToItsTravelAndRefusesWhileMoving) {
    struct Case {
        const char* name;
        bool sliding;
        float target;
        float chestYaw;
    };
    const Case cases[] = {{"sliding", true, 0.3f, 0.0f}, {"sliding in a turned chest", true, 0.3f, 90.0f}, {"swinging", false, 100.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld tw;
        GameObject* chest = tw.Create("Chest");
        chest->transform()->SetEulerAngles(Vector3(0, c.chestYaw, 0));
        Drawer* drawer = BuildDrawer(tw, c.sliding, c.target, chest);
        tw.Step(2);
        EXPECT_EQ(drawer->TYPE, InteractionType::Expand);
        EXPECT_TRUE(drawer->IsInteract("")) << "usable with no item in the hand";
        const Vector3 closedWorld = drawer->transform()->position();

        ASSERT_TRUE(drawer->Func());
        tw.StepSeconds(0.15f);
        EXPECT_FALSE(drawer->Func("AnyItem")) << "refused while it moves";
        tw.StepSeconds(0.25f);
        EXPECT_TRUE(drawer->isOpened);
        EXPECT_FALSE(drawer->isActivating);
        if (c.sliding) {
            const Vector3 out = drawer->transform()->position() - closedWorld;
            EXPECT_NEAR(out.magnitude(), 0.3f, 0.02f);
            EXPECT_GT(Vector3::Dot(out, chest->transform()->forward()), 0.28f) << "out of the chest's front";
        } else {
            EXPECT_NEAR(drawer->transform()->localEulerAngles().y, 100.0f, 6.0f) << "the last step short of the end";
        }

        ASSERT_TRUE(drawer->Func(""));
        tw.StepSeconds(0.4f);
        EXPECT_FALSE(drawer->isOpened);
        if (c.sliding) EXPECT_LT(Vector3::Distance(drawer->transform()->position(), closedWorld), 0.02f);
        else EXPECT_NEAR(Mathf::DeltaAngle(drawer->transform()->localEulerAngles().y, 0.0f), 0.0f, 6.0f);
    }
}

// Holding its key, the player opens the lock with the use key: the key is used up, the padlock
// and the chain play and go, and the door is free a second later. The same key does nothing to
// another lock; before the library's trial no lock answers.
TEST(Locking, OnlyItsOwnKeyOpensTheLockAfterTheLibrary) {
    LibraryGate gate(false);
    PlayerHouse h;
    Destroy(h.crate->gameObject());
    Key* key = BuildKey(h.tw, "CellarKey", Vector3(0, 0.06f, 1.6f));
    const Ref<Key> keyRef(key);
    ChainedLock cellar = BuildLock(h.tw, "CellarKey", Vector3(0, 1.7f, 2.0f));
    ChainedLock attic = BuildLock(h.tw, "AtticKey", Vector3(6, 1.7f, 2.0f));
    BuildKey(h.tw, "AtticKey", Vector3(6, 0.3f, 5.0f));
    h.tw.StepSeconds(0.3f);
    EXPECT_TRUE(cellar.door->isLocked);

    h.Aim(46.0f);  // down at the key on the floor
    h.tw.Step(4);
    h.Click(MouseButton::Left);
    ASSERT_EQ(h.fpc->heldObject(), key);
    h.Aim(0.0f);
    h.tw.StepSeconds(0.35f);
    ASSERT_EQ(h.fpc->aimedObject(), cellar.lock);
    ASSERT_EQ(h.fpc->heldObject(), key) << "still held";

    h.Tap("E");
    EXPECT_TRUE(h.tw.log().Contains("도서관 이벤트가 활성화되지 않았습니다."));
    EXPECT_TRUE(CustomUI::UI::topUI->noticeRunning());
    EXPECT_EQ(h.fpc->heldObject(), key);

    LibraryEvent::Activation = true;
    EXPECT_FALSE(attic.lock->Func("CellarKey"));
    EXPECT_FALSE(cellar.lock->Func("")) << "nothing in the hand";
    h.tw.StepSeconds(0.2f);
    h.Tap("E");
    EXPECT_EQ(h.fpc->heldObject(), nullptr);
    h.tw.Step();
    EXPECT_FALSE(keyRef) << "the key is used up";
    h.tw.StepSeconds(1.0f);
    EXPECT_TRUE(cellar.door->isLocked) << "still playing the chain";
    h.tw.StepSeconds(1.4f);
    EXPECT_FALSE(cellar.door->isLocked);
    EXPECT_FALSE(cellar.padlock);
    EXPECT_FALSE(cellar.chain);
    EXPECT_EQ(cellar.door->gameObject()->GetComponent<Locking>(), nullptr);
    EXPECT_TRUE(attic.door->isLocked);
    EXPECT_TRUE(cellar.door->Func()) << "the freed door opens";
}

TEST(Locking, AKeyNamingNoLockAndALockWithoutDoorOrKeyAreReported) {
    TestWorld tw;
    BuildKey(tw, "BrassKey", Vector3(0, 0.3f, 0));
    auto* lock = tw.Add<Locking>("LooseLock");
    lock->TargetObjectName = "IronKey";
    tw.Step(2);
    EXPECT_TRUE(tw.log().Contains("BrassKey (Key): 'NAME' 'BrassKey' opens no lock in the scene"));
    EXPECT_TRUE(tw.log().Contains("LooseLock (Locking): the required reference 'door' is not set"));
    EXPECT_TRUE(tw.log().Contains("LooseLock (Locking): no item in the scene is named 'IronKey' ('TargetObjectName')"));
    EXPECT_TRUE(tw.log().Contains("LooseLock (Locking): 'step' needs at least 2 animations"));
    LibraryGate gate(true);
    EXPECT_TRUE(lock->Func("IronKey"));
    tw.StepSeconds(1.5f);  // nothing to unlock, nothing breaks
}

// A house that starts with the trial cleared gives it back when it goes: the next game's
// locks wait for the library again.
TEST(LibraryCleared, ClearsTheTrialOnlyWhileItsHouseIsLoaded) {
    LibraryGate gate(false);
    TestWorld tw;
    auto* cleared = tw.Add<LibraryCleared>("House");
    tw.Step();
    EXPECT_TRUE(LibraryEvent::Activation);
    Destroy(cleared->gameObject());
    tw.Step();
    EXPECT_FALSE(LibraryEvent::Activation);
}

// Leaving through the front door: the player is out of play at once, the screen fades to black
// over 5 s of game time and then the title loads through the loader; the door cannot be aimed at again.
TEST(GoToTitleDoor, FadesOutAndGoesToTheTitleAfterFiveSeconds) {
    PlayerHouse h;
    GameObject* go = h.tw.Create("FrontDoor");
    go->transform()->SetPosition(Vector3(0, 1.7f, 2.0f));
    go->AddComponent<BoxCollider>()->SetSize(Vector3(1, 2, 0.1f));
    auto* source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    auto* door = go->AddComponent<GoToTitleDoor>();
    door->source = source;
    h.tw.Step(5);
    ASSERT_EQ(h.fpc->aimedObject(), door);
    ::SceneLoader::SceneName.clear();

    h.Tap("E");
    EXPECT_TRUE(h.player->isDead);
    EXPECT_EQ(go->layer(), 0);
    EXPECT_TRUE(Fade::go_FadeIn);
    h.tw.StepSeconds(4.8f);
    EXPECT_TRUE(::SceneLoader::SceneName.empty());
    h.tw.StepSeconds(0.3f);
    EXPECT_EQ(::SceneLoader::SceneName, "TitleScene");
    ::SceneLoader::SceneLoading = false;
    ::SceneLoader::SceneName.clear();
}
