/*
 * Plays the player's death scenes and the game's ending in the outro demo scene, checking what is
 * shown, logged and handed back. Each test builds an OutroHouse, which loads the scene, starts the
 * main game and waits until the player is awake. A test then starts a sequence, through a ghost's
 * catch, a direct PaintWhite or PaintBlack call, or the GameManager, and steps simulated time past
 * its end. Cameras are judged by priority, where the higher one is live. DataSet and
 * GhostBlack::activation are static state that outlives a house, so they are set or reset around
 * each use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "ghosts/Ghost.h"
#include "ghosts/GhostBlack.h"
#include "player/PlayerEvent.h"
#include "puzzles/DeadScene.h"
#include "puzzles/EndingCollider.h"
#include "puzzles/EndingDance.h"
#include "puzzles/EndingMuse.h"
#include "puzzles/Outro.h"
#include "tests/support/TestWorld.h"
#include "ui/Fade.h"
#include "ui/MobileControllerUI.h"
#include "ui/UI.h"

using namespace exposure;

namespace {

// The outro demo as the build makes it, on a fixed seed.
struct OutroHouse {
    // Declared first, so the world exists before the constructor's body loads a scene into it.
    TestWorld tw;
    DeadScene* scene = nullptr;
    GameManager* gm = nullptr;
    PlayerEvent* player = nullptr;
    // The order matters: the difficulty is written after the reset, which would otherwise discard
    // it, and both it and the seed are in place before the scene loads and its objects start.
    explicit OutroHouse(const char* platform = "desktop", int difficulty = 1) : tw(Config(platform)) {
        DataSet::ResetForTests();
        DataSet::Instance().SettingValue.CurrentDiff = difficulty;
        Random::InitState(5);
        tw.world().LoadSceneNow("OutroDemo");
        tw.StepSeconds(0.5f);
        // The scene may hold several DeadScene components; the one with a stage is kept. The
        // pointer stays null if there is none, which the first test asserts against.
        for (DeadScene* s : FindObjectsOfType<DeadScene>())
            if (s->HasStage()) scene = s;
        gm = GameManager::Instance.get();
        player = PlayerEvent::instance.get();
        // Straight into the main game, as the loader does: the player faints and wakes.
        if (gm) gm->GameStart(false);
        // Lets the faint and the waking finish, so that a test starts with a player who can move
        // and be caught.
        tw.StepSeconds(6.0f);
    }
    static TestWorld::Config Config(const char* platform) {
        TestWorld::Config c;
        c.platform = platform;
        return c;
    }
    // Copies the log's texts in the order they were written, so a test can compare a whole
    // sequence and not just look for one message.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const LogEntry& e : tw.log().entries()) lines.push_back(e.text);
        return lines;
    }
};

}  // namespace

TEST(DeathScene, TheHouseWiresTheCamerasAndTheStagedScene) {
    OutroHouse h;
    ASSERT_TRUE(h.scene && h.gm && h.player);
    ASSERT_GE(h.gm->virtualCamera.size(), 4u);
    EXPECT_TRUE(h.gm->virtualCamera[0]);
    // The flow and the staged scene must share one camera object, since the flow shows the death
    // by raising the priority of slot 1.
    EXPECT_EQ(h.gm->virtualCamera[1].get(), h.scene->VirtualCamera.get());
    EXPECT_FALSE(h.gm->virtualCamera[2]);  // no library event here
    EXPECT_TRUE(h.gm->virtualCamera[3]);
    EXPECT_TRUE(h.gm->cs_Outro);
    // Slot 2 is empty on purpose, yet nothing in the start may try to switch to it: this message
    // says that there is no virtual camera to change to.
    for (const LogEntry& e : h.tw.log().entries()) EXPECT_NE(e.text, "변경을 위한 가상 카메라가 없습니다.");
}

TEST(DeathScene, TheVariantFollowsWhichGhostCaughtThePlayerAndThePlayerRespawns) {
    struct Case {
        bool blackOut;
        const char* shown;  // the approaching figure of the variant
    };
    for (const Case& c : {Case{false, "Part1"}, Case{true, "Part1_black"}}) {
        SCOPED_TRACE(c.shown);
        OutroHouse h;
        // What the ghost asks when it catches the player: is the black ghost out?
        GhostBlack::activation = c.blackOut;
        Ghost* ghost = FindObjectOfType<Ghost>();
        ASSERT_TRUE(ghost);
        // endDeadScene is true while no scene plays and turns false when one starts, so the loop
        // ends at the catch. The player is put one unit in front of the ghost before each step,
        // because the ghost moves in between. 600 frames is the limit for a ghost that never
        // catches.
        for (int i = 0; i < 600 && h.scene->endDeadScene; ++i) {
            Transform* g = ghost->transform();
            h.player->SetPostition(g->position() + g->forward() * 1.0f);
            h.tw.Step();
        }
        ASSERT_FALSE(h.scene->endDeadScene) << "not caught";
        h.tw.StepSeconds(0.5f);
        EXPECT_EQ(h.scene->Part1->activeSelf(), !c.blackOut);
        EXPECT_EQ(h.scene->Part1_black->activeSelf(), c.blackOut);
        // One catch costs one chance and leaves two, whichever variant is shown.
        EXPECT_EQ(h.gm->RemainChance(), 2);
        h.tw.StepSeconds(12.0f);  // the scene, the fade and the controller's wake-up
        EXPECT_TRUE(h.scene->endDeadScene);
        // Respawned: the player's own view is live again.
        EXPECT_GT(h.gm->virtualCamera[0]->priority, h.gm->virtualCamera[1]->priority);
        EXPECT_FALSE(h.player->isDead) << "respawned";
        // The player's view is back in its rig, not left in the staging area.
        EXPECT_LT((Camera::main()->transform()->position() - h.player->GetPosition()).magnitude(), 2.0f);
        // The flag is static and would carry the black variant into the next house.
        GhostBlack::activation = false;
    }
}

TEST(DeathScene, TheGhostsApproachTakesFortyOneStepsAndEndsAtTheEndPoint) {
    OutroHouse h;
    DeadScene* s = h.scene;
    // Count the steps by the figure's moves while it is shown.
    int steps = 0;
    // Starting from the start point means that the figure's first placement there is no move and
    // is not counted.
    Vector3 last = s->start->position();
    s->PaintWhite(nullptr);
    bool closeUp = false;
    float atEnd = 1e9f;
    // PaintWhite has to lower endDeadScene before it returns, or this loop would not run at all.
    // Positions are read before each step, and a frame without a move adds nothing.
    for (int frame = 0; frame < 600 && !s->endDeadScene; ++frame) {
        if (!closeUp && s->Part1->activeSelf()) {
            const Vector3 p = s->Part1->transform()->position();
            if ((p - last).magnitude() > 1e-5f) {
                ++steps;
                // Overwritten at each move, so after the loop it holds the distance left after the
                // last one.
                atEnd = (p - s->end->position()).magnitude();
            }
            last = p;
        }
        // From the close-up on, moves of Part1 no longer count as steps of the approach.
        if (s->Part2->activeSelf()) closeUp = true;
        for (const Ref<GameObject>& m : s->go_Moment) EXPECT_FALSE(m->activeSelf()) << "a black ghost's flash in the ghost's scene";
        h.tw.Step();
    }
    // The first step places it at the start itself; each later one moves it.
    EXPECT_EQ(steps + 1, 41);
    EXPECT_LT(atEnd, 1e-3f);
    EXPECT_TRUE(closeUp);
    // The head's final scale may be off by a tenth of paintHeadScale.
    EXPECT_NEAR(s->Head->localScale().x, s->paintHeadScale, s->paintHeadScale * 0.1f);
    EXPECT_FALSE(s->Part1->activeSelf());
    EXPECT_FALSE(s->Part2->activeSelf());
}

TEST(DeathScene, FlashesFallInPitchAndTheEndActionRunsAsTheFadeStarts) {
    OutroHouse h;
    DeadScene* s = h.scene;
    ASSERT_EQ(s->go_Moment.size(), 3u);
    std::vector<float> pitches;
    bool fadeJustStarted = false;
    int endFrame = -1, frame = 0;
    // The end action records the fade's state at the moment it is called: begun, but not yet
    // complete. endFrame stays -1 until then and so also ends the loop below.
    s->PaintBlack([&] {
        fadeJustStarted = Fade::go_FadeIn && !Fade::b_faded;
        endFrame = frame;
    });
    for (; frame < 900 && endFrame < 0; ++frame) {
        // A flash stays lit for several frames, so a pitch is stored only when it differs from the
        // last one stored. The upper bound of 0.8 leaves out a higher pitch the source may still
        // have before the first flash.
        for (const Ref<GameObject>& m : s->go_Moment)
            if (m && m->activeSelf() && s->source->pitch <= 0.8f + 1e-5f &&
                (pitches.empty() || pitches.back() != s->source->pitch))
                pitches.push_back(s->source->pitch);
        h.tw.Step();
    }
    ASSERT_GE(endFrame, 0);
    EXPECT_TRUE(fadeJustStarted);
    ASSERT_EQ(pitches.size(), 3u);
    // Each flash is 0.3 lower than the one before: 0.8, 0.5, 0.2.
    for (size_t i = 0; i < pitches.size(); ++i) EXPECT_NEAR(pitches[i], 0.8f - 0.3f * static_cast<float>(i), 1e-5f);
    EXPECT_TRUE(s->endDeadScene);
    EXPECT_TRUE(s->Part2_black->activeSelf());  // left where the last flash put it
}

TEST(DeathScene, PhonesHideTheTouchControlsForTheSceneAndPcNeverTouchesThem) {
    for (const char* platform : {"desktop", "phone"}) {
        SCOPED_TRACE(platform);
        OutroHouse h(platform);
        MobileControllerUI* touch = CustomUI::UI::mobileControllerUI.get();
        // A build without touch controls has nothing to check, but that is accepted on the desktop
        // only; a phone without them fails here.
        if (!touch) {
            EXPECT_STREQ(platform, "desktop");
            continue;
        }
        const bool before = touch->gameObject()->activeSelf();
        h.scene->PaintWhite(nullptr);
        h.tw.Step();
        EXPECT_EQ(touch->gameObject()->activeSelf(), std::string(platform) == "desktop" ? before : false);
        h.tw.StepSeconds(5.0f);
        EXPECT_TRUE(h.scene->endDeadScene);
        // On the phone the controls are shown after the scene, while on the desktop they keep the
        // state they had before it.
        EXPECT_EQ(touch->gameObject()->activeSelf(), std::string(platform) == "desktop" ? before : true);
    }
}

TEST(DeathScene, AStageDestroyedMidSceneEndsItAndStillHandsOver) {
    OutroHouse h;
    bool handed = false;
    h.scene->PaintWhite([&] { handed = true; });
    h.tw.StepSeconds(0.5f);
    // Destroyed half a second in, while the scene still uses it. The end action must run all the
    // same, since it is what carries the game on after a death.
    Destroy(h.scene->Part1.get());
    h.tw.StepSeconds(1.0f);
    EXPECT_TRUE(handed);
    EXPECT_TRUE(h.scene->endDeadScene);
}

TEST(Outro, TheLastAscensionPlaysTheStepsInOrderAndHandsThePlayerBack) {
    OutroHouse h;
    // The argument includes inactive objects; the outro's object is off until the ending starts,
    // so a plain search would miss it.
    Outro* outro = FindObjectOfType<Outro>(true);
    ASSERT_TRUE(outro);
    EXPECT_FALSE(outro->gameObject()->activeSelf());
    // One soul counted and freed: the last ascension ends the game.
    h.gm->Ascention();
    h.tw.StepSeconds(0.1f);
    EXPECT_TRUE(outro->gameObject()->activeSelf());
    EXPECT_TRUE(h.gm->DontMove);
    h.tw.StepSeconds(25.0f);
    // Six steps are recorded, but just the first four write an "Ending : " line, which is why the
    // two lists below differ in length.
    EXPECT_EQ(outro->steps(), (std::vector<std::string>{"Step1", "Step2", "Step3", "Close", "Demon", "Epilogue"}));
    const std::vector<std::string> lines = h.Lines();
    std::vector<std::string> ending;
    for (const std::string& l : lines)
        if (l.rfind("Ending : ", 0) == 0) ending.push_back(l);
    // The texts tell the player to go forward in Step1 and to reach out a hand in Step2 and Step3.
    EXPECT_EQ(ending, (std::vector<std::string>{"Ending : Step1 : 앞으로 진행한다.", "Ending : Step2 : 손을 뻗는다.",
                                                "Ending : Step3 : 손을 뻗는다.", "Ending : Close Door"}));
    EXPECT_FALSE(h.gm->DontMove);
    EXPECT_FALSE(h.player->isDead);
    EXPECT_TRUE(outro->hat->activeSelf());
    EXPECT_GT(outro->hat->transform()->localPosition().x, -0.4f) << "the hat was knocked off its stand";
    EXPECT_GT(h.gm->virtualCamera[0]->priority, h.gm->virtualCamera[3]->priority);
    EXPECT_LT((Camera::main()->transform()->position() - h.player->GetPosition()).magnitude(), 2.0f);
}

TEST(Outro, EpilogueLinesSpeakOnceAndOnlyForThePlayer) {
    OutroHouse h;
    h.gm->GameEnd();
    h.tw.StepSeconds(25.0f);
    // This search skips inactive objects, so finding three also shows that the epilogue's lines
    // are switched on by now.
    std::vector<EndingCollider*> lines = FindObjectsOfType<EndingCollider>();
    ASSERT_EQ(lines.size(), 3u);
    EndingCollider* line = lines[0];
    GameObject* stranger = h.tw.Create("Stranger");  // untagged
    auto* box = stranger->AddComponent<BoxCollider>();
    // The trigger is called directly, without physics, so the collider's tag alone decides.
    line->OnTriggerEnter(box);
    EXPECT_FALSE(line->fired);
    EXPECT_FALSE(line->m_light->activeSelf());
    // The player walks in twice.
    Collider* body = nullptr;
    for (Collider* c : FindObjectsOfType<Collider>())
        if (c->CompareTag("PlayerCollision")) body = c;
    ASSERT_TRUE(body);
    line->OnTriggerEnter(body);
    line->OnTriggerEnter(body);
    EXPECT_TRUE(line->fired);
    EXPECT_TRUE(line->m_light->activeSelf());
    // Firing switches the trigger box off, so that walking through again cannot start the line a
    // second time.
    EXPECT_FALSE(line->GetComponent<BoxCollider>()->enabled());
    const std::string text = LocalLanguageSetting::Instance().GetLocalText("Main", line->txt_line);
    // A text equal to its key would mean that the table has no entry for the line.
    EXPECT_NE(text, line->txt_line);
}

TEST(Outro, TheMusicBoxIsHiddenOnTheEasiestDifficultyAndWorksOnceOtherwise) {
    for (int diff : {0, 1}) {
        SCOPED_TRACE(diff);
        OutroHouse h("desktop", diff);
        h.gm->GameEnd();
        h.tw.StepSeconds(25.0f);
        EndingMuse* muse = FindObjectOfType<EndingMuse>(true);
        ASSERT_TRUE(muse);
        EXPECT_EQ(muse->gameObject()->activeInHierarchy(), diff > 0);
        // The epilogue's lines speak on every difficulty.
        EXPECT_TRUE(muse->cs_EndingDance->Colliders->activeInHierarchy());
        if (diff == 0) continue;
        // The first use is accepted and the second refused, whatever string is passed. In between,
        // isDead holds the player still without a death, and it is cleared again once the dance
        // has begun.
        EXPECT_TRUE(muse->Func(std::string("anything")));
        EXPECT_TRUE(h.player->isDead) << "still for the greeting";
        EXPECT_FALSE(muse->Func(std::string()));
        h.tw.StepSeconds(6.0f);
        EXPECT_EQ(muse->stage, 4);
        EXPECT_FALSE(h.player->isDead);
        EXPECT_TRUE(muse->cs_EndingDance->go_Characters->activeSelf());
        for (const Ref<Animator>& a : muse->cs_EndingDance->anim_souls) EXPECT_TRUE(a->GetBool("Dance"));
        EXPECT_TRUE(h.gm->DontUseCamera);
    }
}
