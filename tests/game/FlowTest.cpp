/*
 * Builds a small game scene in code and drives GameManager through its start, the ascensions, the
 * ending, freezing, camera choice, the tutorial and the intro. Tests call the manager directly,
 * then check object activity, log lines and recorded events. Much of the state is shared between
 * tests: the settings in DataSet, Time::timeScale, the Cursor and IntroSystem::Active. Destroyed
 * objects are checked through a Ref after one more step of the world, since destruction does not
 * show before that.
 */
#include <gtest/gtest.h>

#include "core/DataSet.h"
#include "engine/render/Light.h"
#include "core/LocalLanguageSetting.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "flow/GameStartedLineTrigger.h"
#include "flow/IntroSystem.h"
#include "engine/physics/Collider.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Camera.h"
#include "ghosts/Ghost.h"
#include "player/PlayerEvent.h"
#include "puzzles/Outro.h"
#include "puzzles/Tutorial.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// A game scene with `souls` souls, the ghost, the black ghost, the player and the outro,
// stepped past the manager's start sequence.
struct FlowScene {
    TestWorld tw;
    // Plain pointers to objects made in the world. A test that expects a destruction keeps a Ref
    // instead, since a plain pointer cannot tell that its object is gone.
    GameObject* black = nullptr;
    GameObject* outro = nullptr;
    PlayerEvent* player = nullptr;
    GameManager* gm = nullptr;
    EventManager* hub = nullptr;

    explicit FlowScene(int souls, bool withPlayer = true) {
        // The settings sit in a singleton that outlasts a test, so they are reset here and again
        // in the destructor. A test must therefore set its own values after the scene is built.
        DataSet::Instance().SettingValue = SettingValue{};
        GameObject* ghostWrap = tw.Create("GhostWrap");
        tw.Add<Ghost>("Ghost", ghostWrap);
        GameObject* soulWrap = tw.Create("SoulWrap");
        for (int i = 0; i < souls; ++i) tw.Create("Soul", soulWrap);
        black = tw.Create("GhostBlack");
        hub = tw.Add<EventManager>("EventManager");
        hub->GhostWrap = ghostWrap;
        hub->SoulWrap = soulWrap;
        hub->go_GhostBlack = black;
        // With withPlayer false the pointer stays null, so such a test must not touch player.
        if (withPlayer) player = tw.Add<PlayerEvent>("Player");
        outro = tw.Create("Outro");
        gm = tw.Add<GameManager>("GameManager");
        gm->cs_Outro = outro->AddComponent<Outro>();
        // The pointer starts shown and free, so finding it hidden and locked after the two steps
        // proves that the start sequence did it.
        Cursor::visible = true;
        Cursor::lockState = CursorLockMode::None;
        tw.Step(2);
    }
    ~FlowScene() {
        DataSet::Instance().SettingValue = SettingValue{};
        // A test may end with the game frozen; the next one would then run with game time standing
        // still.
        Time::timeScale = 1.0f;
    }
};

}  // namespace

TEST(GameManager, StartSequenceSwitchesMonstersOffCountsSoulsAndHidesTheCursor) {
    FlowScene s(7);
    EXPECT_EQ(GameManager::Instance.get(), s.gm);
    EXPECT_FALSE(s.gm->GameStarted);
    EXPECT_FALSE(s.hub->GhostWrap->activeSelf());
    EXPECT_FALSE(s.hub->SoulWrap->activeSelf());
    EXPECT_FALSE(s.black->activeSelf());
    EXPECT_TRUE(s.tw.log().Contains("현재 존재하는 영혼의 수 : 7"));
    EXPECT_EQ(s.gm->GetRemainSouls(), 7);
    EXPECT_FLOAT_EQ(s.gm->GetRemainSoulsRatio(), 1.0f);
    EXPECT_FALSE(Cursor::visible);
    EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked);
    EXPECT_FALSE(s.outro->activeSelf());
}

TEST(GameManager, AscensionsWakeTheBlackGhostFromHalfAndTheLastEndsTheGame) {
    const char* kHalf = "영혼 절반을 정화했습니다. 검은 악귀를 활성화 합니다.";
    const char* kFaster = "영혼이 승천을 하여 속도가 빨라집니다.";
    FlowScene s(7);
    // After each ascension: black-ghost calls, ghost speed-ups, game ended.
    struct After {
        int half, faster;
        bool ended;
    };
    // The counts are running totals. The black ghost's message first comes at the third ascension,
    // with 4 of 7 souls left, so half of 7 counts as 3. The seventh adds to neither total, because
    // the last ascension goes to the ending instead.
    const After table[] = {{0, 1, false}, {0, 2, false}, {1, 3, false}, {2, 4, false},
                           {3, 5, false}, {4, 6, false}, {4, 6, true}};
    for (int i = 0; i < 7; ++i) {
        s.gm->Ascention();
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(s.tw.log().Count(kHalf), table[i].half);
        EXPECT_EQ(s.tw.log().Count(kFaster), table[i].faster);
        EXPECT_EQ(s.tw.log().Contains("게임 엔딩"), table[i].ended);
        EXPECT_EQ(s.gm->GetRemainSouls(), 6 - i);
        EXPECT_EQ(s.black->activeSelf(), i >= 2 && i < 6);  // the outro switches it off again
    }
    EXPECT_EQ(s.tw.log().Count("모든 영혼을 정화했습니다."), 1);
    EXPECT_TRUE(s.gm->DontMove);
    EXPECT_TRUE(s.player->isDead);
    EXPECT_TRUE(s.outro->activeSelf());
}

TEST(GameManager, WithNoSoulsCountedNothingRemains) {
    FlowScene s(0);
    EXPECT_EQ(s.gm->GetRemainSouls(), 0);
    EXPECT_EQ(s.gm->GetRemainSoulsRatio(), 0.0f);  // not 0/0
}

TEST(GameManager, WithOneSoulTheFirstAscensionEndsTheGame) {
    FlowScene s(1);
    // The first ascension is also the last here, so the ending must win over both the half-way
    // message and the speed-up.
    s.gm->Ascention();
    EXPECT_TRUE(s.tw.log().Contains("게임 엔딩"));
    EXPECT_FALSE(s.tw.log().Contains("영혼이 승천을 하여 속도가 빨라집니다."));
    EXPECT_FALSE(s.tw.log().Contains("영혼 절반을 정화했습니다."));
    EXPECT_EQ(s.gm->GetRemainSouls(), 0);
}

TEST(GameManager, ClearTimeKeepsOnlyAStoredTimeAboveFiveMinutesThatIsFaster) {
    struct Case {
        int diff;
        float stored, run, expected;
    };
    // The record under test sits at index 2; a difficulty outside the table writes nothing.
    const Case cases[] = {{2, 0, 500, 500},   {2, 400, 350, 350}, {2, 400, 450, 400}, {2, 250, 450, 450},
                          {2, 300, 450, 450}, {-1, 400, 350, 400}, {3, 400, 350, 400}, {5, 0, 500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "diff " << c.diff << ", " << c.stored << " / " << c.run);
        // A fresh scene for each case also resets the settings, which is why the difficulty and
        // the stored times are filled in after it.
        FlowScene s(7);
        SettingValue& v = DataSet::Instance().SettingValue;
        v.CurrentDiff = c.diff;
        v.ClearTime = {11, 22, c.stored};
        s.player->Timer = c.run;
        int resets = 0;
        PlayerEvent::Action_Init.Add(s.gm, [&resets] { ++resets; });
        s.gm->GameEnd();
        EXPECT_FLOAT_EQ(v.ClearTime[2], c.expected);
        EXPECT_FLOAT_EQ(v.ClearTime[0], 11);  // other difficulties untouched
        EXPECT_FLOAT_EQ(v.ClearTime[1], 22);
        EXPECT_EQ(resets, 2);  // the outro's start resets the player, then the end itself
        EXPECT_EQ(Time::timeScale, 1.0f);
        EXPECT_TRUE(s.outro->activeSelf());
    }
}

TEST(GameManager, AnEndingWithoutAPlayerKeepsTheBestTimes) {
    FlowScene s(7, false);
    SettingValue& v = DataSet::Instance().SettingValue;
    v.CurrentDiff = 1;
    v.ClearTime = {0, 400, 0};
    // Saving first gives a text to compare with. The later change in memory makes any save by the
    // ending visible, as it would alter that text.
    DataSet::Instance().Save();
    const std::string stored = PersistentStore::Get().GetString("Setting");
    v.ClearTime[0] = 12;  // unsaved: the ending must not write it either
    s.gm->GameEnd();
    EXPECT_EQ(v.ClearTime, (std::array<float, 3>{12, 400, 0}));
    EXPECT_EQ(PersistentStore::Get().GetString("Setting"), stored);
    EXPECT_TRUE(s.tw.log().Contains("플레이어가 없어 클리어 시간을 기록하지 않습니다."));
    EXPECT_TRUE(s.gm->DontMove);  // the ending itself still plays
    EXPECT_TRUE(s.outro->activeSelf());
}

TEST(GameManager, FreezeKeepsTheFirstCloseActionAndRunsItOnce) {
    FlowScene s(7);
    int first = 0, second = 0;
    s.gm->FrozenOnGame([&first] { ++first; });
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_TRUE(s.gm->FrozenGame);
    // A null action freezes again but leaves the stored one in place, so the first action still
    // runs on release.
    s.gm->FrozenOnGame(nullptr);
    s.gm->CursorShow();
    EXPECT_TRUE(Cursor::visible);
    EXPECT_EQ(Cursor::lockState, CursorLockMode::Confined);
    s.gm->FrozenOffGame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_FALSE(s.gm->FrozenGame);
    EXPECT_FALSE(Cursor::visible);
    EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked);
    // A second release with nothing stored must be harmless: the count stays at 1.
    s.gm->FrozenOffGame();
    EXPECT_EQ(first, 1);  // cleared after running

    // A later action replaces a stored one.
    s.gm->FrozenOnGame([&first] { ++first; });
    s.gm->FrozenOnGame([&second] { ++second; });
    s.gm->FrozenOffGame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(GameManager, ACloseActionThatOpensAnotherPanelKeepsThatPanelsCloseAction) {
    FlowScene s(7);
    int outer = 0, inner = 0;
    // Closing the first panel opens a second one (which freezes again with its own close).
    s.gm->FrozenOnGame([&] {
        ++outer;
        s.gm->CursorShow();
        s.gm->FrozenOnGame([&inner] { ++inner; });
    });
    // The stored action runs inside this call and freezes the game again. Clearing the action or
    // restoring time after running it would lose the inner action or leave the second panel open
    // over a running game.
    s.gm->FrozenOffGame();
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(s.gm->FrozenGame);  // the second panel holds the game
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_TRUE(Cursor::visible);  // and keeps its pointer

    s.gm->FrozenOffGame();  // closing the second panel is the way out
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(s.gm->FrozenGame);
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_FALSE(Cursor::visible);
}

TEST(GameManager, CameraChangeGivesListOrderAsFallbackAndTheChosenOneOnTop) {
    FlowScene s(7);
    // With an empty camera list the call only reports the problem, so it must not index into the
    // list.
    s.gm->CameraChange(0);
    EXPECT_TRUE(s.tw.log().Contains("변경을 위한 가상 카메라가 없습니다."));
    std::vector<VirtualCamera*> cams;
    for (int i = 0; i < 4; ++i) {
        cams.push_back(s.tw.Add<VirtualCamera>("VCam"));
        // A value no camera should end up with, so one left unwritten shows in the comparison.
        cams.back()->priority = 99;
        s.gm->virtualCamera.emplace_back(cams.back());
    }
    auto priorities = [&] {
        std::vector<int> p;
        for (VirtualCamera* c : cams) p.push_back(c->priority);
        return p;
    };
    s.gm->CameraChange(2);
    // With 4 cameras, the fallback priority is 4 minus the index, giving 4, 3, 2, 1. The chosen
    // camera gets 4 + 1 = 5, above all the others.
    EXPECT_EQ(priorities(), (std::vector<int>{4, 3, 5, 1}));
    s.tw.Step();
    EXPECT_TRUE(cams[2]->IsLive());
    for (int outside : {4, -1}) {  // past either end: only the fallback order
        // Raises camera 2 to 5 first, so the call with an outside index has a choice to undo.
        s.gm->CameraChange(2);
        s.gm->CameraChange(outside);
        EXPECT_EQ(priorities(), (std::vector<int>{4, 3, 2, 1})) << outside;
    }
}

TEST(GameManager, ChancesCountDown) {
    FlowScene s(7);
    // Reading the chances does not use one up; CountingChance takes one away and returns what is
    // left.
    EXPECT_EQ(s.gm->RemainChance(), 3);
    EXPECT_EQ(s.gm->CountingChance(), 2);
    EXPECT_EQ(s.gm->CountingChance(), 1);
    EXPECT_EQ(s.gm->RemainChance(), 1);
}

TEST(GameManager, TutorialLocksItemsAndSkippingStartsTheMainGame) {
    FlowScene s(7);
    GameObject* tutorialObject = s.tw.Create("Tutorial");
    s.gm->cs_Tutorial = tutorialObject->AddComponent<Tutorial>();
    // Set beforehand so that the check below shows the tutorial's start clearing it.
    IntroSystem::Active = true;
    s.gm->GameStart(true);
    EXPECT_TRUE(s.tw.log().Contains("Tutorial Start"));
    EXPECT_TRUE(s.player->isDead);
    EXPECT_TRUE(s.gm->DontUseCamera && s.gm->DontUseFlashLight && s.gm->DontUseGhostBall && s.gm->DontUseGhostMeter);
    EXPECT_FALSE(IntroSystem::Active);
    EXPECT_FALSE(s.gm->GameStarted);

    s.gm->DontUseCamera = false;  // picked up in the tutorial room
    // Worn values, so the reset to 100 battery and 0 damage can be told from values that were
    // never touched.
    s.player->camBattery = 20;
    s.player->camPermanentDamage = 30;
    Ref<GameObject> tutorial(tutorialObject);
    s.gm->GameStart(false);
    EXPECT_TRUE(s.gm->DontUseCamera);  // locked again for the mansion
    EXPECT_TRUE(s.gm->GameStarted);
    EXPECT_TRUE(DataSet::Instance().SettingValue.IntroClear);
    EXPECT_FLOAT_EQ(s.player->camBattery, 100);  // reset on waking
    EXPECT_FLOAT_EQ(s.player->camPermanentDamage, 0);
    s.tw.Step();
    EXPECT_FALSE(tutorial);
}

TEST(PlayerEvent, PlayTimerRunsOnRealTimeOnlyOnceTheGameStarted) {
    FlowScene s(7);
    s.tw.StepSeconds(0.5f);
    // Half a second has passed without GameStarted, and none of it may count.
    EXPECT_FLOAT_EQ(s.player->Timer, 0.0f);
    s.gm->GameStarted = true;
    Time::timeScale = 0.0f;  // frozen screens still count
    s.tw.StepSeconds(1.0f);
    EXPECT_NEAR(s.player->Timer, 1.0f, 0.02f);
}

TEST(GameManager, SkippingTheTutorialWakesThePlayerToTheStoryLineTheMusicAndTheDefaultLight) {
    FlowScene s(7);
    std::vector<std::pair<std::string, float>> lines;
    std::vector<std::string> tracks;
    FlowEvents& events = FlowEvents::Get();
    events.Action_ShowLine.Add([&](const std::string& text, float seconds) { lines.emplace_back(text, seconds); });
    events.Action_PlayBGM.Add([&](const std::string& name) { tracks.push_back(name); });
    DataSet::Instance().GraphicSetValue.Brightness = 0.5f;
    // A plain red that the start of the main game has to replace with the default colour.
    RenderSettings::ambientLight = Color(1, 0, 0, 1);

    s.gm->GameStart(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, LocalLanguageSetting::Instance().GetLocalText("Story", "Paint1"));
    EXPECT_FLOAT_EQ(lines[0].second, 6.0f);
    EXPECT_EQ(tracks, std::vector<std::string>{"AmbientScary"});
    // Taken from the same settings, with brightness 0.5, so the test follows the formula instead
    // of repeating its numbers.
    Color expected = DataSet::Instance().GetDefaultColor();
    EXPECT_FLOAT_EQ(RenderSettings::ambientLight.r, expected.r);
    EXPECT_FLOAT_EQ(RenderSettings::ambientLight.a, expected.a);
}

TEST(GameManager, TheEndStartsTheOutroThenPlaysTheAmbientThenResetsThePlayer) {
    FlowScene s(1);
    std::vector<std::string> order;
    FlowEvents& events = FlowEvents::Get();
    // This entry is written by the test's own listener on the game-end event, not by the Outro.
    // The Outro subscribed earlier, so the reset it causes is recorded before this entry.
    events.Action_GameEnd.Add([&] { order.push_back("outro"); });
    // Records each effect asked for, so the exact list below also shows that no other effect was
    // played.
    events.Action_PlayEffect.Add([&](const std::string& name, float, bool) { order.push_back(name); });
    PlayerEvent::Action_Init.Add(s.gm, [&] { order.push_back("reset"); });
    s.gm->Ascention();
    // The outro (which heard the end first) resets the player as it starts.
    EXPECT_EQ(order, (std::vector<std::string>{"reset", "outro", "DeepAmbient", "reset"}));
    EXPECT_TRUE(s.outro->activeSelf());
    EXPECT_TRUE(s.gm->DontMove);
}

TEST(GameManager, ATutorialSwitchedOffSinceTheLoadStillHearsItsStartAndItsSkip) {
    FlowScene s(7);
    GameObject* tutorialObject = s.tw.Create("Tutorial");
    tutorialObject->SetActive(false);  // never woke, so never subscribed
    s.gm->cs_Tutorial = tutorialObject->AddComponent<Tutorial>();
    s.gm->GameStart(true);
    EXPECT_TRUE(s.tw.log().Contains("Tutorial Start"));
    Ref<GameObject> tutorial(tutorialObject);
    // Switched off once more, so the skip too has to reach a tutorial that is inactive.
    tutorialObject->SetActive(false);
    s.gm->SkipTutorial();
    s.tw.Step();
    EXPECT_FALSE(tutorial);  // skipped: the room is not needed
}

TEST(IntroSystem, StepsSwitchTheirObjectsAndAStepPastTheEndFinishesTheIntro) {
    FlowScene s(7);
    GameObject* introObject = s.tw.Create("Intro");
    auto* intro = introObject->AddComponent<IntroSystem>();
    s.gm->cs_IntroSystem = intro;
    std::vector<GameObject*> props;
    for (int i = 0; i < 10; ++i) {
        props.push_back(s.tw.Create("Prop"));
        StepObjectInfo step;
        // Even steps switch their prop on and odd ones off. Props start active, so only an odd
        // step, or an even one whose prop was switched off first, shows a change.
        step.StepObejcts.push_back({props.back(), i % 2 == 0});
        intro->StepObejcts.push_back(step);
    }
    GameObject* leftover = s.tw.Create("IntroOnly");
    intro->obj_delete.emplace_back(leftover);
    // Both the object and the flag start off, so the first SetIntroStep has to turn them on
    // itself.
    introObject->SetActive(false);
    IntroSystem::Active = false;

    s.gm->SetIntroStep(1);
    EXPECT_TRUE(introObject->activeSelf());
    EXPECT_TRUE(IntroSystem::Active);
    EXPECT_FALSE(props[1]->activeSelf());
    EXPECT_TRUE(props[2]->activeSelf());  // other steps untouched
    s.gm->SetIntroStep(6);
    EXPECT_TRUE(props[6]->activeSelf());

    Ref<GameObject> leftoverRef(leftover), introRef(introObject);
    // Switched off by hand, so its return can only come from the finish applying step 4 again.
    props[4]->SetActive(false);
    // The steps run from 0 to 9, so 10 is the first index past the end.
    s.gm->SetIntroStep(10);
    EXPECT_TRUE(s.tw.log().Contains("Intro :: 다음 단계가 없습니다."));
    EXPECT_TRUE(s.tw.log().Contains("Intro를 실행합니다.:: 다음 단계가 없습니다. -1"));
    EXPECT_TRUE(s.gm->GameStarted);  // the intro's end is the start of the main game
    EXPECT_TRUE(props[4]->activeSelf());  // the skip leaves the world as after step 4
    s.tw.Step();
    EXPECT_FALSE(leftoverRef);
    EXPECT_FALSE(introRef);
}

TEST(GameStartedLineTrigger, CrossedDuringTheTutorialItWaitsAndFiresOnceTheGameStarted) {
    FlowScene s(7);
    GameObject* triggerObject = s.tw.Create("Hint");
    auto* trigger = triggerObject->AddComponent<GameStartedLineTrigger>();
    trigger->Key = "EnterTheMansion";
    // It carries no Player tag, which is what sets it apart from the body below.
    GameObject* stranger = s.tw.Create("Box");
    auto* strangerCollider = stranger->AddComponent<BoxCollider>();
    GameObject* body = s.tw.Create("PlayerBody");
    body->SetTag("Player");
    auto* playerCollider = body->AddComponent<BoxCollider>();
    // The trigger destroys its object when it fires, so this Ref turning false is the sign that it
    // fired. An early crossing or a stranger must leave it alive, ready for the player's next
    // entry.
    Ref<GameObject> ref(triggerObject);

    trigger->OnTriggerEnter(playerCollider);  // still in the tutorial
    trigger->OnTriggerEnter(strangerCollider);
    s.tw.Step();
    ASSERT_TRUE(ref);
    s.gm->GameStarted = true;
    trigger->OnTriggerEnter(strangerCollider);  // not the player
    s.tw.Step();
    ASSERT_TRUE(ref);
    trigger->OnTriggerEnter(playerCollider);
    s.tw.Step();
    EXPECT_FALSE(ref);
}
