// The small things the player finds and uses: the detectors in the hand, the camera batteries
// and their random places, the random few of a set, the notes read on a frozen screen and the
// library's totems.
#include <set>

#include "core/LocalLanguageSetting.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Text.h"
#include "ghosts/GhostMeter.h"
#include "puzzles/LibraryEvent.h"
#include "tests/game/PlayerFixture.h"
#include "ui/Semi_StaticUI.h"
#include "world/BatteryRecovery.h"
#include "world/Paper.h"
#include "world/RandomItemActivation.h"
#include "world/Totem.h"

using namespace exposure;
using namespace player_test;

namespace {

// Something to aim at 2 m in front of the player's eyes.
template <typename T>
T* InFront(PlayerHouse& h, const std::string& name) {
    // The box is 0.5 m deep and centred at z = 2, so its near face is 1.75 m away. The behaviour
    // comes back unconfigured; fields it reads at start must be set before the next step.
    GameObject* go = h.tw.Create(name);
    go->transform()->SetPosition(Vector3(0, 1.7f, 2.0f));
    go->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f, 0.5f, 0.5f));
    return go->AddComponent<T>();
}

// An effect without an audio source counts as not playing.
bool Playing(const PlayerHouse& h, const std::string& effect) {
    AudioSource* source = h.Effect(effect);
    return source && source->isPlaying();
}

// Expected texts are looked up in the game's own tables, so the tests compare against the current
// language and don't break when the wording changes.
std::string Local(const std::string& table, const std::string& key) { return LocalLanguageSetting::Instance().GetLocalText(table, key); }

}  // namespace

// ---- the detectors in the hand ----------------------------------------------------------

TEST(ItemPoint, ItemKeysToggleAndSwitchTheDetectorsAndTheyGoAwayAShortMomentAfterTheSecondPress) {
    PlayerHouse h;
    auto* meter = h.tw.Add<GhostMeter>("GhostMeter", h.hand->gameObject());
    auto* ball = h.tw.Add<GhostCrystalBall>("CrystalBall", h.hand->gameObject());
    h.hand->ghostMeter = meter;
    h.hand->ghostCrystalball = ball;
    h.tw.Step(2);  // both have set themselves up and are hidden
    // Checks both signs of being in use, since the object's active state and `GRAB` are separate
    // and must change together.
    auto shown = [](EquipAutoObject* d) { return d->gameObject()->activeSelf() && d->GRAB; };
    ASSERT_FALSE(meter->gameObject()->activeSelf());
    ASSERT_FALSE(ball->gameObject()->activeSelf());

    h.Tap("1");
    EXPECT_TRUE(shown(meter));
    EXPECT_EQ(h.hand->EquipItemNumber(), 1);

    h.tw.StepSeconds(0.15f);
    h.Tap("2");  // straight from the meter to the ball
    EXPECT_FALSE(meter->gameObject()->activeSelf());
    EXPECT_FALSE(meter->GRAB);
    EXPECT_TRUE(shown(ball));
    EXPECT_EQ(h.hand->EquipItemNumber(), 2);

    h.tw.StepSeconds(0.15f);
    h.Tap("2");  // put away, but only once the hand is down
    // The hide is delayed: the ball is still out 0.09 s after the tap and gone 0.05 s later. Until
    // then the hand keeps reporting item 2, and -1 means that nothing is equipped.
    h.tw.StepSeconds(0.09f);
    EXPECT_TRUE(shown(ball));
    EXPECT_EQ(h.hand->EquipItemNumber(), 2);
    h.tw.StepSeconds(0.05f);
    EXPECT_FALSE(ball->gameObject()->activeSelf());
    EXPECT_EQ(h.hand->EquipItemNumber(), -1);

    // Taking the meter out while the ball is being put away cancels the pending hide.
    h.tw.StepSeconds(0.15f);
    h.Tap("2");
    h.tw.StepSeconds(0.15f);
    h.Tap("2");
    // Inside the delay measured above, so the ball's hide is still pending when the meter is asked
    // for.
    h.tw.StepSeconds(0.07f);
    h.Tap("1");
    EXPECT_TRUE(shown(meter));
    EXPECT_FALSE(ball->gameObject()->activeSelf());
    // Runs well past the moment the pending hide was due. Had it survived, it could have put the
    // meter away or reset the item number.
    h.tw.StepSeconds(0.3f);
    EXPECT_TRUE(shown(meter));
    EXPECT_EQ(h.hand->EquipItemNumber(), 1);

    // A detector key closes a help video on screen.
    h.player->ShowVideo(VideoType::METER);
    ASSERT_TRUE(h.player->showVideo);
    h.tw.StepSeconds(0.15f);
    // A single press does both jobs: it closes the video and still brings out the ball.
    h.Tap("2");
    EXPECT_FALSE(h.player->showVideo);
    EXPECT_TRUE(shown(ball));

    // The player fainting or dying puts everything away.
    PlayerEvent::Action_Init.Invoke();
    // No frame is stepped after the event, so this reset skips the delay that a second key press
    // has.
    EXPECT_FALSE(meter->gameObject()->activeSelf());
    EXPECT_FALSE(meter->GRAB);
    EXPECT_EQ(h.hand->EquipItemNumber(), -1);
}

TEST(ItemPoint, AKeyOnTheHandsFirstFrameStillLeavesItListeningForThePlayersReset) {
    // A bare world instead of the player's house, because the test depends on exactly which frame
    // the hand is in.
    TestWorld tw;
    auto* hand = tw.Add<ItemPoint>("Hand");
    auto* meter = tw.Add<GhostMeter>("GhostMeter", hand->gameObject());
    hand->ghostMeter = meter;
    hand->ghostCrystalball = tw.Add<GhostCrystalBall>("CrystalBall", hand->gameObject());
    tw.Step();  // the hand has started and waits a frame before it listens
    hand->Equip(1);
    tw.Step(2);  // the start-up's own reset puts it away again
    // Also shows that the reset cleared the item number. If 1 still counted as equipped, this call
    // would be the second press that puts the meter away.
    hand->Equip(1);
    ASSERT_TRUE(meter->gameObject()->activeSelf());
    // The hand must be subscribed by now, even though the early Equip came before it began to
    // listen.
    PlayerEvent::Action_Init.Invoke();
    EXPECT_FALSE(meter->gameObject()->activeSelf());
    EXPECT_EQ(hand->EquipItemNumber(), -1);
}

TEST(ItemPoint, AHandWithoutItsDetectorsIsReportedAndTheKeysDoNothingWorse) {
    PlayerHouse h;  // the fixture's hand has no detectors
    EXPECT_TRUE(h.tw.log().Contains("the required reference 'ghostMeter' is not set"));
    EXPECT_TRUE(h.tw.log().Contains("the required reference 'ghostCrystalball' is not set"));
    h.Tap("1");
    // The item number follows the keys even when there is no object to show, and the second press
    // brings it back to -1 after the usual delay.
    EXPECT_EQ(h.hand->EquipItemNumber(), 1);
    h.tw.StepSeconds(0.15f);
    h.Tap("1");
    h.tw.StepSeconds(0.2f);
    EXPECT_EQ(h.hand->EquipItemNumber(), -1);
}

// ---- batteries ----------------------------------------------------------------------------

namespace {

// What is left to compare once the world is gone. Places are kept by name because the objects they
// stand for belong to a TestWorld that ends with the function.
struct SpawnResult {
    std::set<std::string> active;
    bool overflow = false;
    bool placesLogged = false;
};

// `doubled` of the places carry the battery behaviour twice (still one place each).
SpawnResult SpawnBatteries(int places, int count, uint32_t seed, int doubled = 0) {
    TestWorld::Config config;
    // The seed goes into the configuration before the world is built, so every random draw in it
    // starts from that seed.
    config.seed = seed;
    TestWorld tw(config);
    // Set before the spawner exists, as the spawner takes its count from the shared difficulty.
    DataSet::Instance().GameDifficulty.CameraRecoveryBatteryCount = count;
    std::vector<GameObject*> batteries;
    for (int i = 0; i < places; ++i) {
        batteries.push_back(tw.Create("Battery" + std::to_string(i)));
        batteries.back()->AddComponent<BatteryRecovery>();
        if (i < doubled) batteries.back()->AddComponent<BatteryRecovery>();
    }
    tw.Add<BatterySpawner>("BatterySpawner");
    tw.Step(2);
    SpawnResult r;
    for (GameObject* b : batteries)
        if (b->activeSelf()) r.active.insert(b->name());
    r.overflow = tw.log().Contains("배터리 생성에 문제가 생겼습니다. OverFlow");
    // The logged number is that of places. With four places of which one is doubled it must say 4,
    // although there are five behaviours.
    r.placesLogged = tw.log().Contains("배터리 활성화를 위한 위치를 찾았습니다 " + std::to_string(places));
    // One line per battery placed, numbered from 0. A count of 5 gives five lines ending in 4, and
    // a line with 5 would be one too many. On overflow nothing is placed, so there are none.
    EXPECT_EQ(tw.log().Count("카메라 배터리 포인트 자동 생성 => "), r.overflow ? 0 : count);
    if (!r.overflow && count > 0) {
        EXPECT_TRUE(tw.log().Contains("카메라 배터리 포인트 자동 생성 => " + std::to_string(count - 1)));
        EXPECT_FALSE(tw.log().Contains("카메라 배터리 포인트 자동 생성 => " + std::to_string(count)));
    }
    // The difficulty lives in a shared instance that outlasts this world; putting the defaults
    // back keeps the count from leaking into later tests.
    DataSet::Instance().GameDifficulty = GameDifficulty{};
    return r;
}

}  // namespace

TEST(BatterySpawner, LeavesTheDifficultysCountOfDistinctPlacesOrNoneWhenThereAreTooFew) {
    // `active` is either the full count or 0. With too few places the spawner activates none,
    // rather than as many as would fit.
    struct Case {
        int places, count;
        size_t active;
        bool overflow;
        int doubled = 0;
    };
    // Four places of which one carries the behaviour twice are still four places: too few.
    const Case cases[] = {{8, 5, 5, false}, {5, 5, 5, false}, {4, 5, 0, true}, {3, 0, 0, false}, {4, 5, 0, true, 1}, {6, 5, 5, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.places) + " places (" + std::to_string(c.doubled) + " doubled), " + std::to_string(c.count) +
                     " batteries");
        SpawnResult r = SpawnBatteries(c.places, c.count, 1, c.doubled);
        EXPECT_EQ(r.active.size(), c.active);  // a set: places are never drawn twice
        EXPECT_EQ(r.overflow, c.overflow);
        EXPECT_TRUE(r.placesLogged);
    }
}

TEST(BatterySpawner, ThePlacesFollowTheSeed) {
    const SpawnResult first = SpawnBatteries(8, 5, 7);
    EXPECT_EQ(SpawnBatteries(8, 5, 7).active, first.active);
    // Holds for this pair of seeds. There are only 56 ways to choose 5 places of 8, so two other
    // seeds may well agree.
    EXPECT_NE(SpawnBatteries(8, 5, 8).active, first.active);
}

TEST(BatteryRecovery, UsingABatteryWithOrWithoutAHeldItemMendsTheCameraAndTakesItAway) {
    // The held case matters because the use key then has two candidates, the item in the hand and
    // the battery aimed at.
    for (bool holding : {false, true}) {
        SCOPED_TRACE(holding ? "holding the crate" : "empty-handed");
        PlayerHouse h;
        if (holding) {
            h.Aim(29.0f);  // down at the crate
            h.tw.Step(5);
            ASSERT_EQ(h.fpc->aimedObject(), h.crate);
            h.Click(MouseButton::Left);
            ASSERT_EQ(h.fpc->heldObject(), h.crate);
            // Back to level, where the battery is about to be placed; otherwise the view would
            // still point down to where the crate stood.
            h.Aim(0.0f);
        }
        auto* battery = InFront<BatteryRecovery>(h, "Battery");
        h.player->camPermanentDamage = 20.0f;
        // Gives the battery time to start and the aim time to find it before the key is pressed.
        h.tw.Step(5);
        ASSERT_EQ(h.fpc->aimedObject(), battery);
        h.Tap("E");
        EXPECT_FLOAT_EQ(h.player->camPermanentDamage, 20.0f - DataSet::Instance().GameDifficulty.CameraRecovery);
        EXPECT_TRUE(Playing(h, "GrabItem"));
        h.tw.Step(3);
        EXPECT_EQ(h.fpc->aimedObject(), nullptr);
        // Without an argument the search covers active objects, so the battery may be either
        // hidden or destroyed for this to pass.
        EXPECT_TRUE(FindObjectsOfType<BatteryRecovery>().empty());
        EXPECT_EQ(h.fpc->heldObject(), holding ? h.crate : nullptr);  // the held item is not what was used
    }
}

// ---- a random few of a set ------------------------------------------------------------------

TEST(RandomItemActivation, LeavesSpawnCountOfTheSetActiveOrTheSetAsPlacedWhenItCannot) {
    // Two kinds of refusal are told apart. A count of 0 or one above the set's size leaves the set
    // as placed without an error, while a duplicate or an empty entry leaves it as placed and logs
    // one.
    struct Case {
        const char* name;
        int objects;
        std::vector<int> entries;  // indices into the objects; -1 an empty entry
        int spawnCount;
        int active;  // -1: as placed (the first two active)
        bool error;
    };
    const Case cases[] = {
        // Counts that differ from the two placed active, so leaving the set alone shows.
        {"one of five", 5, {0, 1, 2, 3, 4}, 1, 1, false},
        {"three of five", 5, {0, 1, 2, 3, 4}, 3, 3, false},
        {"all of three", 3, {0, 1, 2}, 3, 3, false},
        {"count zero", 4, {0, 1, 2, 3}, 0, -1, false},
        {"more than the set", 3, {0, 1, 2}, 4, -1, false},
        {"one object listed twice", 3, {0, 0, 1}, 3, -1, true},
        {"an empty entry", 3, {0, -1, 2}, 2, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld tw;
        std::vector<GameObject*> objects;
        for (int i = 0; i < c.objects; ++i) {
            objects.push_back(tw.Create("Item" + std::to_string(i)));
            // Items 0 and 1 start active, which is the "as placed" state that the checks below
            // compare with.
            objects.back()->SetActive(i < 2);
        }
        auto* set = tw.Add<RandomItemActivation>("RandomItems");
        // An index of -1 becomes a null entry in the list, and a repeated index lists the same
        // object twice.
        for (int e : c.entries) set->go_Objects.emplace_back(e < 0 ? nullptr : objects[static_cast<size_t>(e)]);
        set->SpawnCount = c.spawnCount;
        tw.Step(2);
        int active = 0;
        bool asPlaced = true;
        for (size_t i = 0; i < objects.size(); ++i) {
            // Each active object adds 1. The total counts objects and not list entries, so a
            // doubled entry can't inflate it.
            active += objects[i]->activeSelf();
            asPlaced = asPlaced && objects[i]->activeSelf() == (i < 2);
        }
        if (c.active < 0) {
            EXPECT_TRUE(asPlaced);
        } else {
            EXPECT_EQ(active, c.active);
        }
        EXPECT_EQ(tw.log().CountLevel(LogLevel::Error) > 0, c.error);
    }
}

// ---- notes ----------------------------------------------------------------------------------

namespace {

// The first two keys are looked up in the "Story" table and the notice in "Tip". The five frames
// let the note load its text and let the aim settle on it, so callers can press the use key right
// away.
Paper* Note(PlayerHouse& h) {
    auto* note = InFront<Paper>(h, "Note");
    note->Name = "Note_Housekeeper";
    note->nextLineKey = "Note_Housekeeper_Line";
    note->noticeKey = "Note_BatteryTip";
    h.tw.Step(5);
    return note;
}

// Any of the four sighs will do, as the tests don't fix which one is played.
bool AnySigh(const PlayerHouse& h) {
    for (const char* s : {"Sigh0", "Sigh1", "Sigh2", "Sigh3"})
        if (Playing(h, s)) return true;
    return false;
}

}  // namespace

TEST(Paper, ReadingFreezesTheGameAndClosingSpeaksTheLineTwiceAndTheNoticeOnce) {
    PlayerHouse h;
    Paper* note = Note(h);
    ASSERT_EQ(h.fpc->aimedObject(), note);
    auto* panel = CustomUI::UI::semiStaticUI.get();
    auto* lines = CustomUI::UI::staticUI.get();
    auto* top = CustomUI::UI::topUI.get();
    ASSERT_TRUE(panel && lines && top);
    // The text is already there before the first reading, so opening the note only has to show it.
    ASSERT_EQ(note->textArea, Local("Story", "Note_Housekeeper"));
    ASSERT_FALSE(note->textArea.empty());

    // Opened with the use key, closed with it (first and third time) or with escape (second).
    const char* closeKeys[] = {"E", "Escape", "E"};
    // Three readings separate the two limits: the spoken line comes after the first and second,
    // the notice after the first alone, and the third closes with just a sigh.
    for (int reading = 0; reading < 3; ++reading) {
        SCOPED_TRACE("reading " + std::to_string(reading + 1));
        h.Tap("E");
        EXPECT_EQ(Time::timeScale, 0.0f);
        EXPECT_TRUE(h.gm->FrozenGame);
        EXPECT_TRUE(note->GRAB);
        EXPECT_TRUE(panel->paperShown());
        EXPECT_EQ(panel->paperUI->txt_content->text, note->textArea);
        EXPECT_TRUE(Playing(h, "Paper"));
        // The world is still stepped while `timeScale` is 0, so anything that closed the note on a
        // timer independent of game time would show up here.
        h.tw.StepSeconds(1.0f);  // a frozen game stays frozen while the note is read
        EXPECT_TRUE(panel->paperShown());

        h.Tap(closeKeys[reading]);
        EXPECT_EQ(Time::timeScale, 1.0f);
        EXPECT_FALSE(h.gm->FrozenGame);
        EXPECT_FALSE(note->GRAB);
        EXPECT_FALSE(panel->paperShown());
        EXPECT_FALSE(Cursor::visible);
        EXPECT_TRUE(AnySigh(h));
        EXPECT_EQ(lines->showing(), reading < 2);
        if (reading < 2) {
            EXPECT_NE(lines->list_Txt->text.find(Local("Story", "Note_Housekeeper_Line")), std::string::npos);
        }
        EXPECT_EQ(top->noticeRunning(), reading == 0);
        if (reading == 0) {
            EXPECT_EQ(top->note(), Local("Tip", "Note_BatteryTip"));
        }
        h.tw.StepSeconds(reading == 0 ? 18.0f : 9.0f);  // the line (7 s at least, then its fade) and the notice are over
    }
    // Stays at 2 after three readings: the counter stops with the last spoken line and doesn't
    // count readings as such.
    EXPECT_EQ(note->applyIteratorNumber, 2);
}

TEST(Paper, ANoteIsNeverPickedUpAndANewLanguageReplacesItsTextAndSilencesItsLine) {
    PlayerHouse h;
    Paper* note = Note(h);
    // The note is in front of the player, so the click does reach it; it must refuse to be held
    // and keep its place in the scene.
    h.Click(MouseButton::Left);  // the grab input
    EXPECT_FALSE(note->GRAB);
    EXPECT_EQ(note->transform()->parent(), nullptr);

    const std::string english = note->textArea;
    Localization::Get().SetSelectedLocale(1);
    // Called by hand after the locale has changed, to reload the text under the same key. The
    // checks want it to differ from the English one and to match the new table.
    note->ChangeLanguage();
    EXPECT_NE(note->textArea, english);
    EXPECT_EQ(note->textArea, Local("Story", "Note_Housekeeper"));
    h.Tap("E");
    EXPECT_EQ(CustomUI::UI::semiStaticUI->paperUI->txt_content->text, note->textArea);
    h.Tap("E");
    // The language change silences the line even on this first reading, while the notice is
    // independent of it and still appears.
    EXPECT_FALSE(CustomUI::UI::staticUI->showing());
    EXPECT_TRUE(CustomUI::UI::topUI->noticeRunning());  // the notice was never given yet
    // The selected locale is shared state, so it is set back for the tests that follow.
    Localization::Get().SetSelectedLocale(0);
}

// ---- totems ---------------------------------------------------------------------------------

TEST(Totem, LightsOnlyWithItsItemWhileTheTrialRunsAndGoesOutWhenTold) {
    struct Case {
        const char* name;
        std::string item;
        bool running;
        bool lit;
    };
    const Case cases[] = {
        {"its item during the trial", "Matches", true, true},
        {"another item", "Crate", true, false},
        {"no item", "", true, false},
        {"its item outside the trial", "Matches", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld tw;
        auto* library = tw.Add<TotemShrine>("Library");
        // The totem sits under the shrine, which is how it comes to have a library. One placed on
        // its own reports the library as missing.
        GameObject* go = tw.Create("Totem", library->gameObject());
        GameObject* candle = tw.Create("Candle", go);
        GameObject* fx = tw.Create("Glow", go);
        auto* source = go->AddComponent<AudioSource>();
        // 4800 samples at 48000 per second make 0.1 s of sound. That is enough, since `isPlaying`
        // is read right after the call with no frame in between.
        source->clip = AudioClip::FromSamples("TotemLight", std::vector<int16_t>(4800, 1000), 1, 48000);
        source->volume = 0.1f;  // the lit totem turns it to the effects volume
        auto* totem = go->AddComponent<Totem>();
        totem->TargetObjectName = "Matches";
        totem->go_fxCandle = candle;
        totem->go_fx = fx;
        // During these frames the totem hides its flame and glow and moves itself to the Object
        // layer, which the three assertions below confirm as the starting point.
        tw.Step(2);
        ASSERT_FALSE(candle->activeSelf());
        ASSERT_FALSE(fx->activeSelf());
        ASSERT_EQ(go->layer(), DataSet::Instance().Layers.Object);
        // Set after the start-up, so the totem has to look at the trial's state when it is used
        // and not when it begins.
        library->isActivation = c.running;

        EXPECT_EQ(totem->Func(c.item), c.lit);
        EXPECT_EQ(candle->activeSelf(), c.lit);
        EXPECT_EQ(fx->activeSelf(), c.lit);
        EXPECT_EQ(library->ActivatedTotem, c.lit ? 1 : 0);
        EXPECT_EQ(source->isPlaying(), c.lit);
        if (c.lit) {
            EXPECT_FLOAT_EQ(source->volume, DataSet::Instance().SettingValue.Volume);
        }
        // A lit totem leaves the Object layer, and a refused one stays on it so that it can be
        // tried again.
        EXPECT_EQ(go->layer(), c.lit ? DataSet::Instance().Layers.Default : DataSet::Instance().Layers.Object);

        // Also called in the cases where nothing was lit; there it must change nothing and log no
        // error.
        totem->LightOFF();
        EXPECT_FALSE(candle->activeSelf());
        EXPECT_FALSE(fx->activeSelf());
        EXPECT_EQ(go->layer(), DataSet::Instance().Layers.Object);
        EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 0);
    }
}

TEST(Totem, ATotemOutsideTheLibraryIsReportedAndNeverLights) {
    TestWorld tw;
    auto* totem = tw.Add<Totem>("StrayTotem");
    totem->TargetObjectName = "Matches";
    tw.Step(2);
    EXPECT_TRUE(tw.log().Contains("StrayTotem"));
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 3);  // the flame, its effect and the library
    // The right item alone isn't enough: without a library there is no trial to be running, and
    // the call must return false instead of failing on the missing references.
    EXPECT_FALSE(totem->Func("Matches"));
}

// ---- the demo house -------------------------------------------------------------------------

TEST(ItemsDemo, TheHouseLeavesFiveOfItsBatteriesOneBoxOfMatchesAndTheHandsDetectorsWork) {
    TestWorld tw;
    InputSystem& input = tw.world().GetSubsystem<InputSystem>();
    tw.LoadScene("ItemsDemo");
    // Time for the scene's random choices to be made before anything is counted.
    tw.StepSeconds(0.5f);
    EXPECT_EQ(FindObjectsOfType<BatteryRecovery>().size(), 5u);
    // Passing true includes inactive objects: ten batteries are placed and five of them are left
    // switched on.
    EXPECT_EQ(FindObjectsOfType<BatteryRecovery>(true).size(), 10u);
    int matches = 0;
    // The search skips inactive objects, so this counts the boxes that are left in play and not
    // those placed in the scene.
    for (ThrowingObject* t : FindObjectsOfType<ThrowingObject>())
        matches += t->NAME == "Matches";
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(FindObjectsOfType<Paper>().size(), 2u);
    EXPECT_EQ(FindObjectsOfType<Totem>().size(), 1u);

    auto* meter = FindObjectOfType<GhostMeter>(true);
    // The meter had to be searched for with inactive objects included, as it starts hidden in the
    // hand.
    ASSERT_TRUE(meter);
    EXPECT_FALSE(meter->gameObject()->activeSelf());
    // The key is held for one frame and released in the next, so that the hand sees a complete
    // press.
    input.KeyDown("1");
    tw.Step();
    input.KeyUp("1");
    tw.Step();
    EXPECT_TRUE(meter->gameObject()->activeSelf());
    EXPECT_TRUE(meter->GRAB);
    // Covers the whole scene: none of its objects may have started with a required reference
    // unset.
    EXPECT_EQ(tw.log().Count("required reference"), 0);
}
