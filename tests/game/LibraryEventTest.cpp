// The library's trial: the totems shown per soul, the count's timing and pitch, clearing it,
// failing it (three survived, the fourth back to the title), a death during the count, the
// note that starts it, and the record player beside it.
#include <gtest/gtest.h>

#include <set>

#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/RunReport.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Text.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/LibraryPaper.h"
#include "puzzles/LibraryReport.h"
#include "puzzles/SoundPlayer.h"
#include "scenes/SceneLoader.h"
#include "tests/support/TestWorld.h"
#include "PlayerFixture.h"
#include "ui/StaticUI.h"
#include "world/Door.h"
#include "world/Totem.h"

using namespace exposure;

namespace {

// Builds a clip of constant samples, 48000 for each second asked for, so 0.2 s gives 9600 samples.
// The length matters more than the sound, since the tests check isPlaying before and after a clip
// would run out.
std::shared_ptr<AudioClip> Clip(const char* name, float seconds) {
    return AudioClip::FromSamples(name, std::vector<int16_t>(static_cast<size_t>(48000 * seconds), 800), 1, 48000);
}

// A spoken line stays at least this long (the lines' layer lengthens shorter ones).
constexpr float kSpokenLineSeconds = 7.0f;

// Looks the text up in the same language tables the game uses and adds the double quotes the HUD
// puts around a line, so the comparisons hold whatever language is set.
std::string Line(const char* table, const char* key) { return "\"" + LocalLanguageSetting::Instance().GetLocalText(table, key) + "\""; }

// A library with `souls` souls in the house and `totemCount` totems, its door, the matches on
// the desk, the HUD's lines and the three virtual cameras; stepped past everyone's first frame,
// with the main game started.
struct Library {
    // Declared first, so it is built before the raw pointers below are filled and is torn down
    // after the destructor's body has run. Those pointers are plain views into this world and must
    // not be used once their object is destroyed.
    TestWorld tw;
    EventManager* hub = nullptr;
    GameManager* gm = nullptr;
    PlayerEvent* player = nullptr;
    LibraryEvent* trial = nullptr;
    LibraryReport* report = nullptr;
    std::vector<Totem*> totems;
    Door* door = nullptr;
    GameObject* shelf = nullptr;
    GameObject* matches = nullptr;
    Transform* home = nullptr;
    GameObject* smoke = nullptr;
    GameObject* hard = nullptr;
    GameObject* paper = nullptr;
    AudioSource* source = nullptr;
    // An index here is the number LiveCamera returns: 0 is the ordinary view and 2 the one that
    // shows the shelf.
    VirtualCamera* cams[3] = {};

    // Static because the constructor calls it in its initializer list, before any member exists.
    static TestWorld::Config Seeded(uint32_t seed) {
        TestWorld::Config c;
        c.seed = seed;
        return c;
    }

    // The settings are reset before any object is created, so a test that wants another difficulty
    // has to set it after construction.
    explicit Library(int souls, int totemCount = 7, uint32_t seed = 1, bool withShelf = true) : tw(Seeded(seed)) {
        DataSet::Instance().SettingValue = SettingValue{};
        if (auto hud = Resources::Load("Prefabs/HUD")) Instantiate(*hud);
        GameObject* ghostWrap = tw.Create("GhostWrap");
        GameObject* soulWrap = tw.Create("SoulWrap");
        for (int i = 0; i < souls; ++i) tw.Create("Soul", soulWrap);
        hub = tw.Add<EventManager>("EventManager");
        hub->GhostWrap = ghostWrap;
        hub->SoulWrap = soulWrap;
        player = tw.Add<PlayerEvent>("Player");
        gm = tw.Add<GameManager>("GameManager");
        for (int i = 0; i < 3; ++i) {
            cams[i] = tw.Add<VirtualCamera>("Camera" + std::to_string(i));
            // Camera 0 starts one above the other two, so it is the live one until something
            // changes the priorities.
            cams[i]->priority = i == 0 ? 1 : 0;
            gm->virtualCamera.push_back(Ref<VirtualCamera>(cams[i]));
        }

        GameObject* room = tw.Create("Library");
        source = room->AddComponent<AudioSource>();
        source->clip = Clip("Count", 2.0f);
        // The clip lasts 2 s and the count 60 s, so without looping the isPlaying checks during
        // the count would fail.
        source->loop = true;
        trial = room->AddComponent<LibraryEvent>();
        report = room->AddComponent<LibraryReport>();
        // `totems` and the trial's go_totems are filled in the same order, so totems[0] is the
        // first entry of the trial's list, the one expected in every draw.
        for (int i = 0; i < totemCount; ++i) {
            GameObject* go = tw.Create("Totem" + std::to_string(i), room);
            go->transform()->SetPosition(Vector3(static_cast<float>(i), 0, 0));
            auto* totem = go->AddComponent<Totem>();
            // This must equal the string LightShown passes to Func, or the totem would not be lit
            // by it.
            totem->TargetObjectName = "Matches";
            totem->go_fxCandle = tw.Create("Flame", go);
            totem->go_fx = tw.Create("Glow", go);
            totems.push_back(totem);
            trial->go_totems.push_back(Ref<GameObject>(go));
        }
        // Without a shelf both references stay null, which is the set-up the missing-shelf test
        // needs.
        if (withShelf) {
            shelf = tw.Create("Hinge", room);
            trial->BookShelf = shelf;
            trial->GhostSpawnPosition = tw.Create("GhostSpawn", room)->transform();
        }
        home = tw.Create("MatchesHome", room)->transform();
        // Away from the origin, so that matches found here after a reset were really put back.
        home->SetPosition(Vector3(2, 0.8f, 3));
        matches = tw.Create("Matches");
        trial->tf_totemLamp = home;
        trial->go_totem = matches;
        smoke = tw.Create("Smoke", room);
        hard = tw.Create("HardHaze", room);
        paper = tw.Create("HiddenNote");
        trial->go_FxSmoke = smoke;
        trial->go_FxHard = hard;
        trial->go_Paper = paper;

        GameObject* hinge = tw.Create("Door");
        hinge->transform()->SetPosition(Vector3(0, 0, -4));
        auto* leaf = hinge->AddComponent<BoxCollider>();
        // The centre is half the leaf's size, so the box runs from x 0 to 0.9 and y 0 to 2.2 and
        // the door's own origin lies on its edge, where a hinge belongs.
        leaf->SetCenter(Vector3(0.45f, 1.1f, 0));
        leaf->SetSize(Vector3(0.9f, 2.2f, 0.05f));
        door = hinge->AddComponent<Door>();
        trial->door.push_back(Ref<Door>(door));

        tw.Step(2);
        gm->GameStarted = true;
    }
    // Puts back the settings, the time scale and the gate, which are static and outlive the
    // fixture. A test that stopped while time was frozen would otherwise leave the next one with a
    // count that does not move.
    ~Library() {
        DataSet::Instance().SettingValue = SettingValue{};
        Time::timeScale = 1.0f;
        LibraryEvent::Activation = false;
    }

    // Keeps the list's order, so the first entry is the first totem whenever that one is shown.
    std::vector<Totem*> Shown() const {
        std::vector<Totem*> shown;
        for (Totem* t : totems)
            if (t->gameObject()->activeSelf()) shown.push_back(t);
        return shown;
    }
    // Counts glowing totems over the whole list, hidden ones included, so a reset that left a glow
    // on a hidden totem would still be noticed.
    int Lit() const {
        int lit = 0;
        for (Totem* t : totems) lit += t->go_fx->activeSelf() ? 1 : 0;
        return lit;
    }
    // Works on a list taken before the first lighting, so a change in what is shown does not shift
    // the indices. A count above the number shown lights them all and reports nothing.
    void LightShown(int count) {
        std::vector<Totem*> shown = Shown();
        for (int i = 0; i < count && i < static_cast<int>(shown.size()); ++i) EXPECT_TRUE(shown[static_cast<size_t>(i)]->Func("Matches"));
    }
    // The comparison is strict, so equal priorities go to the lower index: 1, 0, 0 gives 0, and 1,
    // 0, 2 gives 2.
    int LiveCamera() const {
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (cams[i]->priority > cams[best]->priority) best = i;
        return best;
    }
    std::string ShownLine() const { return CustomUI::UI::staticUI->list_Txt->text; }
    // A failed ASSERT in a helper returns from the helper alone; the calling test carries on.
    void OpenDoor() {
        door->Func();
        tw.StepSeconds(2.0f);
        ASSERT_TRUE(door->OpenCloseCheck);
    }
    // Runs the count out and lets the failure play to the wake-up (no body to faint here: the
    // player's controller would stand it up again, so the test does).
    void RunOut() {
        // Steps what is left of the count plus a margin: with a Duration of 60 and 15 already
        // counted, that is 45.1 s. Right after EventStart it is 60.1 s.
        tw.StepSeconds(trial->Duration - trial->applyDuration + 0.1f);
        ASSERT_FALSE(trial->isActivation);
        // The failure is counted about a second after the count ends, so deadCount and the dead
        // line are ready once this returns.
        tw.StepSeconds(1.1f);
    }
};

}  // namespace

TEST(LibraryEvent, ShowsOneTotemPerSoulWithTheFirstAlwaysAmongThem) {
    struct Case {
        int souls, totems, shown;
        bool reported;  // more souls than totems
    };
    // No souls still shows (and asks for) the first totem, so such a house can be cleared.
    const Case cases[] = {{7, 7, 7, false}, {3, 7, 3, false}, {2, 7, 2, false}, {1, 7, 1, false}, {0, 7, 1, false}, {9, 7, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.souls << " souls, " << c.totems << " totems");
        // A new library for each case, because a cleared trial cannot be started again.
        Library l(c.souls, c.totems);
        EXPECT_EQ(static_cast<int>(l.Shown().size()), c.shown);
        EXPECT_EQ(l.trial->ActiveTotemNum, c.shown);
        EXPECT_TRUE(l.totems[0]->gameObject()->activeSelf());
        // The report is expected just when souls outnumber totems, as with 9 souls and 7 totems; 7
        // and 7 stays silent.
        EXPECT_EQ(l.tw.log().Contains("souls but only"), c.reported);
        // Lighting as many as shown clears it.
        l.trial->EventStart();
        l.LightShown(c.shown);
        EXPECT_TRUE(l.trial->clear);
    }
}

TEST(LibraryEvent, ATotemListedTwiceIsOneTotemAndTheResetStillEnds) {
    // Three souls but two totems, the second listed again: asking for three shown would never end.
    Library l(3, 2);
    // The list now holds Totem0, Totem1 and Totem1: three entries for three souls, yet two
    // objects. Counting entries would ask for three lit totems, and LightShown(2) could not clear
    // the trial.
    l.trial->go_totems.push_back(l.trial->go_totems[1]);
    // The fixture's first frames already drew from the shorter list, so the draw has to be
    // repeated to take in the added entry.
    l.trial->Init();
    EXPECT_EQ(l.trial->ActiveTotemNum, 2);
    EXPECT_EQ(l.Shown().size(), 2u);
    EXPECT_EQ(l.trial->ShownTotems(), 2);  // as the run report counts them
    l.trial->EventStart();
    l.LightShown(2);
    EXPECT_TRUE(l.trial->clear);
}

TEST(LibraryEvent, EachResetDrawsTheTotemsAnewFromTheSeed) {
    // Records six draws: the one made while the fixture was set up, then one after each of five
    // resets. The sixth reset is not recorded.
    auto draws = [](uint32_t seed) {
        std::vector<std::set<std::string>> draws;
        Library l(3, 7, seed);
        for (int i = 0; i < 6; ++i) {
            std::set<std::string> names;
            for (Totem* t : l.Shown()) names.insert(t->gameObject()->name());
            draws.push_back(names);
            l.trial->Init();
        }
        return draws;
    };
    const std::vector<std::set<std::string>> first = draws(5);
    for (const std::set<std::string>& names : first) {
        EXPECT_EQ(names.size(), 3u);
        EXPECT_TRUE(names.count("Totem0"));
    }
    // With Totem0 fixed, the other two come from six, which leaves 15 possible sets. Six draws
    // must give at least two different ones, and the fixed seed makes the outcome repeatable.
    EXPECT_GT(std::set<std::set<std::string>>(first.begin(), first.end()).size(), 1u);
    EXPECT_EQ(draws(5), first);  // the same seed, the same totems
}

TEST(LibraryEvent, TheCountRisesInPitchSpeaksAtHalfAndNearTheEndAndFailsAfterSixtySeconds) {
    Library l(2);
    // The door is opened first so that the slam has something to close; otherwise IsClosed below
    // would prove nothing.
    l.OpenDoor();
    l.trial->EventStart();
    EXPECT_TRUE(l.trial->isActivation);
    EXPECT_TRUE(l.smoke->activeSelf());
    EXPECT_TRUE(l.source->isPlaying());
    // The doors slam and lock.
    EXPECT_TRUE(l.door->isLocked);
    l.tw.StepSeconds(2.0f);
    EXPECT_TRUE(l.door->IsClosed());
    // The pitch climbs from 0.8 by one sixtieth for each second counted: about 0.833 after 2 s and
    // 1.05 after 15 s.
    EXPECT_NEAR(l.source->pitch, 0.8f + 2.0f / 60.0f, 0.01f);

    l.tw.StepSeconds(13.0f);
    EXPECT_NEAR(l.source->pitch, 0.8f + 15.0f / 60.0f, 0.01f);
    // A frozen game (a note, the settings) holds the count.
    Time::timeScale = 0.0f;
    // Ten stepped seconds at time scale 0 must add nothing, so the count is still near 15 and the
    // times below go on from there.
    l.tw.StepSeconds(10.0f);
    EXPECT_NEAR(l.trial->applyDuration, 15.0f, 0.05f);
    Time::timeScale = 1.0f;

    // 15 + 14.8 = 29.8 s, just short of half; the next 0.3 s brings it to 30.1 and the first line
    // is due.
    l.tw.StepSeconds(14.8f);
    EXPECT_FALSE(l.trial->first);
    l.tw.StepSeconds(0.3f);
    EXPECT_TRUE(l.trial->first);
    EXPECT_EQ(l.ShownLine(), Line("Story", "LibraryLine1"));
    // 30.1 + 26.8 = 56.9 s, still too early for the second line; another 0.3 s makes 57.2, past
    // the 57 s mark, where the pitch is about 1.75.
    l.tw.StepSeconds(26.8f);
    EXPECT_FALSE(l.trial->second);
    l.tw.StepSeconds(0.3f);
    EXPECT_TRUE(l.trial->second);
    EXPECT_EQ(l.ShownLine(), Line("Story", "LibraryLine2"));
    EXPECT_NEAR(l.source->pitch, 0.8f + 0.95f, 0.01f);

    l.tw.StepSeconds(2.7f);  // 59.9 s
    EXPECT_TRUE(l.trial->isActivation);
    l.tw.StepSeconds(0.3f);
    EXPECT_FALSE(l.trial->isActivation);
    EXPECT_FALSE(l.source->isPlaying());
    // The player is out of play from the moment the count ends, ahead of deadCount, so the two are
    // checked at different times.
    EXPECT_TRUE(l.player->isDead);
    EXPECT_EQ(l.ShownLine(), Line("Story", "LibraryPaint"));
    EXPECT_EQ(l.trial->deadCount, 0);  // counted as the faint comes, a second later
    l.tw.StepSeconds(1.1f);
    EXPECT_EQ(l.trial->deadCount, 1);
}

TEST(LibraryEvent, LightingTheLastTotemOpensTheShelfWakesTheHouseAndOpensTheMainGame) {
    // Both difficulties are run because the hard haze appears on 2 and must stay off on 1;
    // everything else should be the same.
    for (int diff : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "difficulty " << diff);
        Library l(3);
        // Set after the fixture is built, since its constructor puts the settings back to their
        // defaults.
        DataSet::Instance().SettingValue.CurrentDiff = diff;
        l.trial->EventStart();
        l.LightShown(2);
        EXPECT_FALSE(l.trial->clear);
        EXPECT_TRUE(l.Shown()[2]->Func("Matches"));
        ASSERT_TRUE(l.trial->clear);
        EXPECT_FALSE(l.trial->isActivation);
        EXPECT_TRUE(l.gm->DontMove);
        EXPECT_FALSE(LibraryEvent::Activation);

        // The waits add up from the last lighting: camera 2 is live at 0.7 s, the shelf is moving
        // at 2.7 s and at rest by 4.7 s, control is back by 6.4 s, and the gate is open by 7.4 s.
        l.tw.StepSeconds(0.7f);
        EXPECT_EQ(l.LiveCamera(), 2);
        l.tw.StepSeconds(2.0f);  // the swing is under way
        const float midway = l.shelf->transform()->localEulerAngles().y;
        EXPECT_GT(midway, 10.0f);
        EXPECT_LT(midway, 90.0f);
        l.tw.StepSeconds(2.0f);
        // Swung to just short of 95 degrees, and no further.
        EXPECT_GT(l.shelf->transform()->localEulerAngles().y, 94.0f);
        EXPECT_LT(l.shelf->transform()->localEulerAngles().y, 95.0f);
        EXPECT_TRUE(l.gm->DontMove);

        l.tw.StepSeconds(1.7f);
        EXPECT_FALSE(l.gm->DontMove);
        EXPECT_EQ(l.LiveCamera(), 0);
        // The souls are put away at this point and are back a second later, together with the
        // ghosts, when the gate opens.
        EXPECT_FALSE(l.hub->SoulWrap->activeSelf());
        l.tw.StepSeconds(1.0f);
        EXPECT_TRUE(LibraryEvent::Activation);
        EXPECT_TRUE(l.hub->SoulWrap->activeSelf());
        EXPECT_TRUE(l.hub->GhostWrap->activeSelf());
        EXPECT_FALSE(l.door->isLocked);
        EXPECT_FALSE(l.smoke->activeSelf());
        EXPECT_TRUE(l.paper->activeSelf());
        EXPECT_EQ(l.hard->activeSelf(), diff == 2);
        EXPECT_FALSE(l.trial->enabled());
        EXPECT_TRUE(l.tw.log().Contains("Library 이벤트가 완료되었습니다."));

        // Cleared for good: starting again does nothing, and the gate stays open.
        l.trial->EventStart();
        EXPECT_FALSE(l.trial->isActivation);
        l.tw.StepSeconds(5.0f);
        EXPECT_TRUE(LibraryEvent::Activation);
    }
}

TEST(LibraryEvent, ThreeFailuresAreSurvivedWithTheirLinesAndTheFourthReturnsToTheTitle) {
    Library l(2);
    const char* deadLines[] = {"LibraryDead1-1", "LibraryDead2-1", "LibraryDead3-1"};
    // Indexed by attempt like deadLines; the null entry means no tip is checked after the third
    // failure.
    const char* tips[] = {"Lamp", "Candle", nullptr};
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(testing::Message() << "failure " << attempt + 1);
        l.trial->EventStart();
        l.LightShown(1);
        l.matches->transform()->SetPosition(Vector3(9, 0, 9));  // carried off
        l.RunOut();
        EXPECT_EQ(l.trial->deadCount, attempt + 1);
        EXPECT_EQ(l.ShownLine(), Line("Story", deadLines[attempt]));
        // The room is set up again: doors open to the hand, nothing lit, the matches home.
        EXPECT_FALSE(l.door->isLocked);
        EXPECT_FALSE(l.smoke->activeSelf());
        EXPECT_EQ(l.trial->ActivatedTotem, 0);
        EXPECT_EQ(l.Lit(), 0);
        EXPECT_EQ(l.Shown().size(), 2u);
        EXPECT_EQ(l.matches->transform()->position(), l.home->position());
        if (tips[attempt]) {
            // The dead line keeps the HUD for its full spoken time, so the tip can be read there
            // only after that has passed.
            l.tw.StepSeconds(kSpokenLineSeconds + 0.2f);
            EXPECT_EQ(l.ShownLine(), Line("Tip", tips[attempt]));
        }
        l.player->isDead = false;  // awake again
        EXPECT_FALSE(::SceneLoader::SceneLoading);
    }
    // The run report tells the story so far.
    const ReportValue section = l.report->Section();
    const std::pair<const char*, const char*> reported[] = {
        {"started", "true"}, {"attempts", "3"}, {"failures", "3"}, {"completed", "false"}, {"totemsShown", "2"}, {"totemsLit", "0"}};
    for (const auto& [key, value] : reported) {
        // ASSERT stops the test on a missing key before the next line would dereference the null
        // result.
        ASSERT_TRUE(section.Find(key)) << key;
        // ToJson tells types apart: a number gives 3, while the same value held as a string would
        // come with quotes.
        EXPECT_EQ(section.Find(key)->ToJson(), value) << key;
    }
    EXPECT_FALSE(section.Find("completedAt"));
    l.trial->EventStart();
    // The last failure speaks its line as the count ends, but the title is not loading until the
    // faint about a second later, hence the two separate waits.
    l.tw.StepSeconds(60.1f);
    EXPECT_EQ(l.ShownLine(), Line("Story", "LibraryFinally"));
    EXPECT_FALSE(::SceneLoader::SceneLoading);
    l.tw.StepSeconds(1.1f);
    EXPECT_TRUE(::SceneLoader::SceneLoading);
    EXPECT_TRUE(::SceneLoader::SameScene(::SceneLoader::SceneName, "TitleScene"));
    ::SceneLoader::sceneInformation = {};
}

TEST(LibraryEvent, ADeathDuringTheCountResetsTheRoomWithoutCountingAFailure) {
    Library l(2);
    l.trial->EventStart();
    l.LightShown(1);
    l.tw.StepSeconds(20.0f);
    l.player->isDead = true;  // caught, fallen, fainted: out of play
    // One step is enough: the trial has to notice the death on the next frame.
    l.tw.Step();
    EXPECT_FALSE(l.trial->isActivation);
    EXPECT_EQ(l.trial->applyDuration, 0.0f);
    EXPECT_FALSE(l.door->isLocked);
    EXPECT_FALSE(l.smoke->activeSelf());
    EXPECT_EQ(l.Lit(), 0);
    EXPECT_EQ(l.trial->deadCount, 0);
    EXPECT_FALSE(l.source->isPlaying());
    // Back on its feet, the player starts it afresh.
    l.player->isDead = false;
    l.trial->EventStart();
    l.tw.StepSeconds(1.0f);
    EXPECT_TRUE(l.trial->isActivation);
    // About 1 s and not 21, so the new attempt did not carry on from the 20 s counted before the
    // death.
    EXPECT_NEAR(l.trial->applyDuration, 1.0f, 0.05f);
}

TEST(LibraryEvent, TheShelfSceneCutShortHandsBackThePlayerTheViewAndTheDoors) {
    Library l(1);
    l.trial->EventStart();
    l.LightShown(1);
    // 1.5 s falls inside the shelf scene, while the player is held, camera 2 is live and the door
    // is locked. The three ASSERTs confirm there is something to hand back.
    l.tw.StepSeconds(1.5f);
    ASSERT_TRUE(l.gm->DontMove);
    ASSERT_EQ(l.LiveCamera(), 2);
    ASSERT_TRUE(l.door->isLocked);
    Destroy(l.trial->gameObject());
    l.tw.Step();
    EXPECT_FALSE(l.gm->DontMove);
    EXPECT_EQ(l.LiveCamera(), 0);
    EXPECT_FALSE(l.door->isLocked);
    // A scene that was interrupted must not open the main game, even though the totem was lit.
    EXPECT_FALSE(LibraryEvent::Activation);
    EXPECT_TRUE(l.tw.log().Contains("cut short"));
}

TEST(LibraryEvent, TheTrialPutAwayDuringAnAttemptLeavesNoDoorLockedAndNoPlayerOutOfPlay) {
    struct Case {
        const char* name;
        float countSeconds;  // how far into the count the trial's object goes
        bool destroy;        // destroyed, or only switched off
    };
    // 20 s is in mid-count. 60.3 s lies between the end of the count and the faint a second later,
    // when the player is already out of play but would not yet be woken.
    const Case cases[] = {{"counting, switched off", 20.0f, false}, {"failing, destroyed", 60.3f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library l(2);
        l.trial->EventStart();
        l.tw.StepSeconds(c.countSeconds);
        ASSERT_TRUE(l.door->isLocked);
        GameObject* room = l.trial->gameObject();
        if (c.destroy) Destroy(room);
        else room->SetActive(false);
        l.tw.StepSeconds(2.0f);
        EXPECT_FALSE(l.door->isLocked);
        EXPECT_FALSE(l.player->isDead);
        EXPECT_TRUE(l.tw.log().Contains("put away during an attempt"));
        // After Destroy the source and trial pointers no longer refer to live objects, so these
        // checks are made just for the room that was switched off.
        if (!c.destroy) {
            EXPECT_FALSE(l.source->isPlaying());
            EXPECT_FALSE(l.trial->isActivation);
            EXPECT_EQ(l.trial->deadCount, 0);
        }
    }
}

TEST(LibraryEvent, AMissingShelfIsReportedAndTheClearingStillEnds) {
    Library l(1, 3, 1, /*withShelf=*/false);
    EXPECT_TRUE(l.tw.log().Contains("'BookShelf'"));
    EXPECT_TRUE(l.tw.log().Contains("'GhostSpawnPosition'"));
    l.trial->EventStart();
    l.LightShown(1);
    // An ordinary clearing is over by about 7.4 s, so 8 s shows that the missing shelf does not
    // hold it up.
    l.tw.StepSeconds(8.0f);
    EXPECT_TRUE(LibraryEvent::Activation);
    EXPECT_FALSE(l.gm->DontMove);
    EXPECT_EQ(l.LiveCamera(), 0);
    EXPECT_FALSE(l.door->isLocked);
}

TEST(LibraryPaper, ClosingTheNoteStartsTheTrialOnlyInAStartedGameAndNeverRestartsIt) {
    Library l(1);
    auto* note = l.tw.Add<LibraryPaper>("LibraryNote");
    l.tw.Step();
    l.gm->GameStarted = false;
    note->FrozenOff();
    EXPECT_FALSE(l.trial->isActivation);

    l.gm->GameStarted = true;
    note->FrozenOff();
    EXPECT_TRUE(l.trial->isActivation);
    // The test did not assign this reference, so the note found the trial by itself.
    EXPECT_EQ(note->libraryEvent.get(), l.trial);
    l.tw.StepSeconds(5.0f);
    note->FrozenOff();  // read again during the count
    // A restart would have put the count back to 0, so a value near 5 shows the second reading
    // left it alone.
    EXPECT_NEAR(l.trial->applyDuration, 5.0f, 0.05f);

    l.LightShown(1);
    l.tw.StepSeconds(8.0f);
    ASSERT_TRUE(LibraryEvent::Activation);
    note->FrozenOff();
    EXPECT_FALSE(l.trial->isActivation);
    EXPECT_TRUE(LibraryEvent::Activation);
}

TEST(LibraryPaper, TheNoteClosesWithUseAndWithEscapeUnfreezingTheGameAndStartingTheTrialOnce) {
    // Uses the player fixture and not Library, because the note has to be opened and closed with
    // real key presses by a player who is aiming at it.
    player_test::PlayerHouse h;
    GameObject* room = h.tw.Create("Library");
    room->transform()->SetPosition(Vector3(6, 0, 6));
    room->AddComponent<AudioSource>()->clip = Clip("Count", 2.0f);
    auto* trial = room->AddComponent<LibraryEvent>();
    trial->BookShelf = h.tw.Create("Hinge", room);
    trial->GhostSpawnPosition = room->transform();
    GameObject* noteObject = h.tw.Create("LibraryNote");
    noteObject->transform()->SetPosition(Vector3(0, 1.7f, 2.0f));
    noteObject->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f, 0.5f, 0.5f));
    auto* note = noteObject->AddComponent<LibraryPaper>();
    note->Name = "Note_Library";
    h.tw.Step(5);
    h.gm->GameStarted = true;
    // The key presses below act on whatever is aimed at, so the test stops here if the note is not
    // in view.
    ASSERT_EQ(h.fpc->aimedObject(), note);

    float countBefore = 0.0f;
    // Each pass opens the note with E and closes it with the key under test. The first pass starts
    // the trial and the second finds it running.
    for (const char* close : {"E", "Escape"}) {
        SCOPED_TRACE(close);
        h.Tap("E");
        EXPECT_EQ(Time::timeScale, 0.0f);
        EXPECT_TRUE(note->GRAB);
        h.Tap(close);
        EXPECT_EQ(Time::timeScale, 1.0f);
        EXPECT_FALSE(note->GRAB);
        EXPECT_FALSE(Cursor::visible);
        EXPECT_TRUE(trial->isActivation);
        EXPECT_GE(trial->applyDuration, countBefore);  // a second reading does not restart the count
        h.tw.StepSeconds(2.0f);
        // Carried into the next pass: after 2 s it is about 2, so a restart by the Escape pass
        // would fall below it.
        countBefore = trial->applyDuration;
        EXPECT_GT(countBefore, 1.9f);
    }
    // There is no Library here whose destructor would reset the gate, so the test does it.
    LibraryEvent::Activation = false;
}

TEST(SoundPlayer, StartsAndStopsInTurnAndHintsOnlyOnTheFirstTwoStarts) {
    Library l(1);
    // PlayCount is static, so starts from an earlier test would use up the hints.
    SoundPlayer::PlayCount = 0;
    GameObject* go = l.tw.Create("RecordPlayer");
    auto* source = go->AddComponent<AudioSource>();
    auto* player = go->AddComponent<SoundPlayer>();
    // Entries 0 and 1 are the short needle sounds, and the tracks begin at 2, which is why the
    // clip check below accepts only 2 or 3.
    player->clip_Bgm = {Clip("Drop", 0.2f), Clip("Lift", 0.2f), Clip("TrackA", 5.0f), Clip("TrackB", 5.0f)};
    l.tw.Step();

    struct Use {
        bool playing;
        bool hint;
    };
    // Uses alternate between start and stop. The fifth use is the third start, so it plays without
    // a hint, and PlayCount ends at 3 for five uses.
    const Use uses[] = {{true, true}, {false, false}, {true, true}, {false, false}, {true, false}};
    for (size_t i = 0; i < std::size(uses); ++i) {
        SCOPED_TRACE(testing::Message() << "use " << i + 1);
        // Emptied before each use, so any text found afterwards comes from this use and is not
        // left over from an earlier hint.
        CustomUI::UI::staticUI->LineInit();
        CustomUI::UI::staticUI->list_Txt->text.clear();
        EXPECT_TRUE(player->Func("anything"));
        EXPECT_EQ(player->play, uses[i].playing);
        if (uses[i].playing) {
            EXPECT_TRUE(source->loop);
            EXPECT_TRUE(source->clip == player->clip_Bgm[2] || source->clip == player->clip_Bgm[3]);
        }
        EXPECT_EQ(!CustomUI::UI::staticUI->list_Txt->text.empty(), uses[i].hint);
        // The needle's 0.2 s sound is over by now and a 5 s track is not, so isPlaying tells a
        // running track from a lifted needle.
        l.tw.StepSeconds(0.5f);  // past the needle's sound
        EXPECT_EQ(source->isPlaying(), uses[i].playing);
    }
    EXPECT_EQ(SoundPlayer::PlayCount, 3);

    // A player reset stops the music but remembers it played: the next use lifts the needle.
    PlayerEvent::Action_Init.Invoke();
    l.tw.StepSeconds(0.5f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(player->play);
    EXPECT_TRUE(player->Func(""));
    EXPECT_FALSE(player->play);

    // Two clips leave the needle sounds and no track, so a start has nothing to play: Func must
    // return false and log it.
    player->clip_Bgm.resize(2);
    EXPECT_FALSE(player->Func(""));
    EXPECT_TRUE(l.tw.log().Contains("음악을 없습니다."));
}
