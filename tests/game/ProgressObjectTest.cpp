/*
 * Checks multi-step tasks in which a manager decides which gates may be used and which hint is
 * shown. Task builds the HUD, one manager and a row of objects that each carry a fixture and its
 * gate, then steps the world once so the tests start from a wired state. A test uses a fixture,
 * whose answer depends on its gate, and then reads the gate flags, the notice text and the log.
 * The last test wires its objects by hand to cover incomplete lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LocalLanguageSetting.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Text.h"
#include "tests/support/TestWorld.h"
#include "ui/TopUI.h"
#include "world/GateFixture.h"
#include "world/ProgressObject.h"

using namespace exposure;

namespace {

// Three candles on a task: ordered or not, with the HUD to read the notices from.
struct Task {
    TestWorld tw;
    ProgressObjectManager* manager = nullptr;
    std::vector<GateFixture*> steps;
    std::vector<ProgressObject*> gates;

    explicit Task(bool sequence, int count = 3) {
        // Notice() reads through topUI without a null check, so the HUD has to exist before a test
        // asks for the text.
        if (auto t = Resources::Load("Prefabs/HUD")) Instantiate(*t);
        manager = tw.Add<ProgressObjectManager>("Task");
        manager->isSequence = sequence;
        manager->str_key = "GateSequenceDone";
        const char* hints[] = {"GateCandleHint", "GateLeverHint", "GateBellHint"};
        for (int i = 0; i < count; ++i) {
            GameObject* go = tw.Create("Step" + std::to_string(i));
            steps.push_back(go->AddComponent<GateFixture>());
            ProgressObject* gate = go->AddComponent<ProgressObject>();
            // Hints repeat after three steps: step 3 would get the candle hint again.
            gate->keyforTip = hints[i % 3];
            gates.push_back(gate);
            manager->progressObjects.push_back(gate);
        }
        // The mode, the final key and the whole list are set before this frame, because the tests
        // read canActive straight after construction.
        tw.Step();
    }
    bool Use(int i) { return steps[i]->Func(std::string()); }
    std::string Notice() { return CustomUI::UI::topUI->notice_text->text; }
    // The notice line wraps its text in square brackets, while note() holds the bare text, so only
    // comparisons with Notice() go through here.
    static std::string Tip(const std::string& key) { return "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", key) + "]"; }
};

}  // namespace

TEST(ProgressObjects, ASequenceUnlocksOneAfterTheOtherAndRefusesWithTheNextHint) {
    Task t(true);
    EXPECT_TRUE(t.gates[0]->canActive);
    EXPECT_FALSE(t.gates[1]->canActive);

    // A refused use must leave no progress behind, and the notice names the step that is due (0),
    // not the one that was tried (1).
    EXPECT_FALSE(t.Use(1));  // the lever before the candle
    EXPECT_FALSE(t.steps[1]->done);
    EXPECT_FALSE(t.gates[1]->activated);
    EXPECT_EQ(t.Notice(), Task::Tip("GateCandleHint"));
    EXPECT_TRUE(t.tw.log().Contains("현재 오브젝트의 상호작용이 불가능."));

    EXPECT_TRUE(t.Use(0));
    EXPECT_TRUE(t.tw.log().Contains("현재 오브젝트의 상호작용 가능."));
    EXPECT_TRUE(t.gates[1]->canActive);
    EXPECT_FALSE(t.gates[2]->canActive);
    EXPECT_EQ(t.Notice(), Task::Tip("GateLeverHint"));  // the next step at once
    EXPECT_FALSE(t.Use(2));
    EXPECT_EQ(t.Notice(), Task::Tip("GateLeverHint"));

    // One of three steps is done here, so the manager refuses and must not mark itself completed.
    EXPECT_FALSE(t.manager->ActionObject());
    EXPECT_TRUE(t.tw.log().Contains("아직 이전 단계의 이벤트가 충족되지 않아 작동되지 않습니다."));
    EXPECT_FALSE(t.manager->completed);

    EXPECT_TRUE(t.Use(1));
    EXPECT_TRUE(t.Use(2));
    EXPECT_EQ(t.Notice(), Task::Tip("GateSequenceDone"));
    EXPECT_EQ(CustomUI::UI::topUI->note(), LocalLanguageSetting::Instance().GetLocalText("Tip", "GateSequenceDone"));  // kept
    EXPECT_TRUE(t.manager->ActionObject());
    EXPECT_TRUE(t.manager->completed);
    EXPECT_TRUE(t.tw.log().Contains("모든 이벤트 조건을 충족하여 완료합니다."));

    // Latched: later answers do not look at the objectives again.
    t.gates[0]->activated = false;
    EXPECT_TRUE(t.manager->ActionObject());
}

TEST(ProgressObjects, AllAtOnceTakesAnyOrderAndHintsTheFirstRemaining) {
    Task t(false);
    for (ProgressObject* gate : t.gates) EXPECT_TRUE(gate->canActive);
    // Using 2 leaves 0 and 1, so the candle hint shows; using 0 leaves 1, so the lever hint shows;
    // using 1 leaves none, so the final key shows.
    EXPECT_TRUE(t.Use(2));
    EXPECT_EQ(t.Notice(), Task::Tip("GateCandleHint"));  // first remaining in list order
    EXPECT_TRUE(t.Use(0));
    EXPECT_EQ(t.Notice(), Task::Tip("GateLeverHint"));
    EXPECT_TRUE(t.Use(1));
    EXPECT_EQ(t.Notice(), Task::Tip("GateSequenceDone"));
    EXPECT_TRUE(t.manager->ActionObject());
}

TEST(ProgressObjects, AGateLinksItselfToTheObjectItSitsOn) {
    // Task only puts the gate in the manager's list; both references checked below are filled in
    // by the components themselves.
    Task t(true, 1);
    EXPECT_EQ(t.steps[0]->_progressObject.get(), t.gates[0]);
    EXPECT_EQ(t.gates[0]->manager.get(), t.manager);
}

TEST(ProgressObjects, AFixtureWaitingForATaskRefusesUntilEveryStepIsDone) {
    Task t(false, 2);
    GateFixture* chest = t.tw.Add<GateFixture>("OfferingBox");
    chest->cs_RequiredManager = t.manager;
    // The chest is created after Task's own frame, so it needs another one before use.
    t.tw.Step();
    // The chest has no gate of its own: the refusal and the hint come from the manager it
    // requires.
    EXPECT_FALSE(chest->Func(std::string()));
    EXPECT_EQ(t.Notice(), Task::Tip("GateCandleHint"));
    EXPECT_TRUE(t.Use(0));
    EXPECT_TRUE(t.Use(1));
    EXPECT_TRUE(chest->Func(std::string()));
    EXPECT_FALSE(chest->Func(std::string()));  // used once only
}

TEST(ProgressObjects, BadWiringIsReportedWithObjectAndFieldAndTheRestPlays) {
    TestWorld tw;
    GameObject* bare = tw.Create("BareGate");
    ProgressObject* orphan = bare->AddComponent<ProgressObject>();  // on nothing interactive
    GameObject* go = tw.Create("Candle");
    go->AddComponent<GateFixture>();
    ProgressObject* good = go->AddComponent<ProgressObject>();

    auto* broken = tw.Add<ProgressObjectManager>("Broken");
    broken->isSequence = true;
    // Entry 0 is unset, entry 1 sits on an object without a fixture and entry 2 is valid; the
    // indexes return in the log messages below.
    broken->progressObjects = {Ref<ProgressObject>(), Ref<ProgressObject>(orphan), Ref<ProgressObject>(good)};
    auto* empty = tw.Add<ProgressObjectManager>("Empty");
    empty->isSequence = true;
    tw.Step();

    EXPECT_TRUE(tw.log().Contains("BareGate (ProgressObject): gates nothing"));
    EXPECT_TRUE(tw.log().Contains("Broken (ProgressObjectManager): 'progressObjects[0]' is not set"));
    EXPECT_TRUE(tw.log().Contains("Broken (ProgressObjectManager): 'progressObjects[1]' (BareGate) is on no interactive object"));
    EXPECT_TRUE(tw.log().Contains("Empty (ProgressObjectManager): 'progressObjects' is empty"));

    // The missing first entry does not hold the sequence up; the empty task counts as done.
    EXPECT_TRUE(orphan->canActive);
    // With no fixture to use it through, the orphan is activated directly, which unlocks the valid
    // gate after it.
    EXPECT_TRUE(orphan->ActionObject());
    EXPECT_TRUE(good->canActive);
    EXPECT_TRUE(empty->ActionObject());

    // A gate no task lists refuses (nothing can unlock it) without crashing.
    GameObject* lone = tw.Create("LoneCandle");
    // Unlike the orphan, this gate has a fixture but is in no manager's list.
    GateFixture* loneFixture = lone->AddComponent<GateFixture>();
    lone->AddComponent<ProgressObject>();
    tw.Step();
    EXPECT_FALSE(loneFixture->Func(std::string()));
}
