#include <algorithm>

#include "tests/game/SoulFixture.h"

using namespace soul_test;

// A box binds the first soul on its floor within its range, and only one: the soul shows,
// is listed for a picture and walks to the box.
TEST(MusicBox, BindsOneSoulOnItsFloorWithinItsRange) {
    struct Case {
        const char* name;
        Vector3 soulOffset;
        bool bound;
    };
    const Case cases[] = {
        {"close, same floor", Vector3(3, 0, 0), true},
        {"just inside the range", Vector3(0, 0, 5.9f), true},
        {"beyond the range", Vector3(0, 0, 6.5f), false},
        {"a floor down", Vector3(2, -1.0f, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoulHouse h;
        const Vector3 at(0, 0, 8);
        Soul* soul = h.MakeSoul(at + c.soulOffset);
        MusicBox* box = h.MakeBox(at);
        ASSERT_TRUE(box->Func());
        h.tw.StepSeconds(0.3f);
        EXPECT_EQ(box->imusicBox() == soul, c.bound);
        EXPECT_EQ(h.Registered(soul), c.bound);
        EXPECT_EQ(soul->particle_Soul->layer(), c.bound ? h.shownLayer : h.hiddenLayer);
    }
}

TEST(MusicBox, ABoundSoulWalksToTheBoxAndASecondSoulIsLeftAlone) {
    SoulHouse h;
    Soul* walker = h.MakeSoul(Vector3(4, 0, 8), true);
    h.tw.Step(2);
    MusicBox* box = h.MakeBox(Vector3(0, 0, 8));
    Soul* other = h.MakeSoul(Vector3(-2, 0, 8));
    ASSERT_TRUE(box->Func());
    h.tw.StepSeconds(0.3f);
    ASSERT_EQ(box->imusicBox(), walker);
    EXPECT_FALSE(h.Registered(other));
    EXPECT_EQ(walker->state(), SoulState::MusicBox);
    EXPECT_TRUE(walker->chaseState[1]);
    h.tw.StepSeconds(3.0f);
    EXPECT_LT(Vector3::Distance(walker->GetPosition(), box->transform()->position()), 1.0f);
}

// A box set to play by itself (a help clip's) plays from its start as if used there, and only once.
TEST(MusicBox, ABoxThatPlaysOnStartBindsWithoutBeingUsed) {
    SoulHouse h;
    Soul* walker = h.MakeSoul(Vector3(4, 0, 8), true);
    h.tw.Step(2);
    MusicBox* box = h.MakeBox(Vector3(0, 0, 8), true);
    EXPECT_TRUE(box->isPlay);
    EXPECT_FALSE(box->Func()) << "already playing";
    h.tw.StepSeconds(0.3f);
    EXPECT_EQ(box->imusicBox(), walker);
}

// Set playing, a box is the hub's global target, makes its tune loop and is no longer
// aimable; it breaks by itself after 20 s and is gone a second later, unregistered, the
// spawner told; a second start is refused.
TEST(MusicBox, PlaysForTwentySecondsThenBreaksAndIsGoneASecondLater) {
    SoulHouse h;
    Soul* soul = h.MakeSoul(Vector3(2, 0, 8));
    MusicBox* box = h.MakeBox(Vector3(0, 0, 8));
    h.spawner->CreatedMusicBox = 1;
    ASSERT_TRUE(box->Func());
    EXPECT_FALSE(box->Func());
    EXPECT_EQ(box->TYPE, InteractionType::None);
    EXPECT_EQ(h.hub->GlobalSoundTarget.get(), box->transform());
    EXPECT_TRUE(box->_source->loop);
    EXPECT_FLOAT_EQ(box->_source->maxDistance, 15.0f);
    h.tw.StepSeconds(0.6f);
    EXPECT_NEAR(box->go_cover->transform()->localEulerAngles().x, 360.0f, 3.0f) << "the lid is open";
    EXPECT_GT(box->go_deco->transform()->localPosition().y, 0.11f);

    h.tw.StepSeconds(19.2f);
    EXPECT_FALSE(box->destroy);
    h.tw.StepSeconds(0.3f);
    ASSERT_TRUE(box->destroy);
    EXPECT_TRUE(box->fx_explosion->activeSelf());
    EXPECT_FALSE(box->go_root->activeSelf());
    EXPECT_FALSE(h.Registered(soul)) << "its soul is let go";
    EXPECT_EQ(h.hub->GlobalSoundTarget.get(), box->transform()) << "still the target until it is gone";
    Ref<MusicBox> ref = box;
    h.tw.StepSeconds(1.1f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(h.hub->GlobalSoundTarget);
    EXPECT_EQ(h.spawner->CreatedMusicBox, 0);
}

// The tune starts at the effects volume and rises by 0.1 every 0.1 s until it is at full
// volume, never beyond.
TEST(MusicBox, TheTuneFadesUpFromTheEffectsVolumeToFull) {
    for (float volume : {0.5f, 0.35f, 0.95f}) {
        SCOPED_TRACE(volume);
        SoulHouse h;
        DataSet::Instance().SettingValue.Volume = volume;
        MusicBox* box = h.MakeBox(Vector3(0, 0, 8));
        ASSERT_TRUE(box->Func());
        EXPECT_FLOAT_EQ(box->_source->volume, volume);
        h.tw.StepSeconds(0.15f);
        EXPECT_NEAR(box->_source->volume, std::min(volume + 0.1f, 1.0f), 1e-4f);
        h.tw.StepSeconds(1.0f);
        EXPECT_EQ(box->_source->volume, 1.0f);
        DataSet::Instance().SettingValue.Volume = 0.5f;
    }
}

// The ghost within half the range on the box's floor breaks it at once (not a floor away);
// the bound soul's ascension breaks it too, and a box breaks only once.
TEST(MusicBox, BreaksEarlyWhenTheGhostComesCloseOrItsSoulAscends) {
    struct Case {
        const char* name;
        Vector3 ghostOffset;
        bool breaks;
    };
    const Case cases[] = {
        {"ghost within 3 m", Vector3(2.9f, 0, 0), true},
        {"ghost at 3.2 m", Vector3(3.2f, 0, 0), false},
        {"ghost a floor up", Vector3(1, 1.0f, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoulHouse h;
        MusicBox* box = h.MakeBox(Vector3(0, 0, 8));
        ASSERT_TRUE(box->Func());
        h.tw.StepSeconds(0.5f);
        h.PutGhost(Vector3(0, 0, 8) + c.ghostOffset);
        h.tw.Step();
        EXPECT_EQ(box->destroy, c.breaks);
    }

    SoulHouse h;
    Soul* soul = h.MakeSoul(Vector3(2, 0, 8));
    MusicBox* box = h.MakeBox(Vector3(0, 0, 8));
    h.spawner->CreatedMusicBox = 1;
    ASSERT_TRUE(box->Func());
    h.tw.StepSeconds(0.3f);
    ASSERT_TRUE(soul->Ascention());
    EXPECT_TRUE(box->ascending);
    EXPECT_TRUE(box->destroy);
    box->Explosion();
    h.tw.StepSeconds(1.2f);
    EXPECT_EQ(h.spawner->CreatedMusicBox, 0) << "told once";
    const auto& table = h.audio->distanceSound;
    auto breaking = std::find_if(table.begin(), table.end(), [](const auto& e) { return e.sound.name == "BreakMusicbox"; });
    ASSERT_NE(breaking, table.end());
    EXPECT_TRUE(h.audio->distanceSource[static_cast<size_t>(breaking - table.begin())]->isPlaying()) << "the player hears it break";
}

// A bound soul that strays beyond 1.1 × the range is let go, and the box looks for another.
TEST(MusicBox, LetsGoOfASoulThatStraysAndSearchesAgain) {
    SoulHouse h;
    Soul* soul = h.MakeSoul(Vector3(3, 0, 8));
    MusicBox* box = h.MakeBox(Vector3(0, 0, 8));
    ASSERT_TRUE(box->Func());
    h.tw.StepSeconds(0.3f);
    ASSERT_EQ(box->imusicBox(), soul);
    soul->transform()->SetPosition(Vector3(6.5f, 0, 8));
    h.tw.Step();
    EXPECT_EQ(box->imusicBox(), soul) << "6.5 m is within 6.6 m";
    soul->transform()->SetPosition(Vector3(6.7f, 0, 8));
    h.tw.Step();
    EXPECT_EQ(box->imusicBox(), nullptr);
    EXPECT_FALSE(h.Registered(soul));
    Soul* near = h.MakeSoul(Vector3(-2, 0, 8));
    h.tw.StepSeconds(0.3f);
    EXPECT_EQ(box->imusicBox(), near);
}

// The first box to play stays the ghost's target; the next takes over when it is gone.
TEST(MusicBox, TheFirstPlayingBoxStaysTheTargetUntilItIsGone) {
    SoulHouse h;
    MusicBox* first = h.MakeBox(Vector3(0, 0, 8));
    MusicBox* second = h.MakeBox(Vector3(-8, 0, 8));
    ASSERT_TRUE(first->Func());
    h.tw.StepSeconds(5.0f);
    ASSERT_TRUE(second->Func());
    EXPECT_EQ(h.hub->GlobalSoundTarget.get(), first->transform());
    h.tw.StepSeconds(16.2f);
    EXPECT_EQ(h.hub->GlobalSoundTarget.get(), second->transform());
}

// The spawner makes a box every 2 s of real time at its point, only once the last one has
// been taken away, and never a fourth while three exist.
TEST(MusicboxSpawn, RefillsItsPointButNeverMakesAFourthBox) {
    SoulHouse h;
    GameObject* point = h.tw.Create("BoxPoint");
    point->transform()->SetPosition(Vector3(3, 0.2f, 3));
    GameObject* go = h.tw.Create("Spawner");
    go->SetActive(false);
    auto* spawner = go->AddComponent<MusicboxSpawn>();
    spawner->spawnPoint = point->transform();
    go->SetActive(true);
    h.tw.Step(2);
    ASSERT_EQ(point->transform()->childCount(), 1);
    EXPECT_EQ(spawner->CreatedMusicBox, 1);
    h.tw.StepSeconds(2.5f);
    EXPECT_EQ(spawner->CreatedMusicBox, 1) << "the point is still taken";

    for (int taken = 1; taken <= 3; ++taken) {
        point->transform()->GetChild(0)->SetParent(nullptr, true);  // picked up
        Time::timeScale = 0.0f;  // real time: it keeps its pace while the game is frozen
        h.tw.StepSeconds(2.1f);
        Time::timeScale = 1.0f;
        EXPECT_EQ(spawner->CreatedMusicBox, std::min(taken + 1, 3));
        EXPECT_EQ(point->transform()->childCount(), taken < 3 ? 1 : 0);
    }
    // One of the three is gone: the next comes.
    FlowEvents::Get().Action_MusicBoxDestroy.Invoke();
    h.tw.StepSeconds(2.1f);
    EXPECT_EQ(spawner->CreatedMusicBox, 3);
    EXPECT_EQ(point->transform()->childCount(), 1);
}

// The first pick-up of any box shows the hint, once for the whole run.
TEST(MusicBox, TheFirstUseHintComesOnceForEveryBox) {
    SoulHouse h;
    MusicBox::ActivationCount = 0;
    MusicBox* a = h.MakeBox(Vector3(0, 0.2f, 1));
    MusicBox* b = h.MakeBox(Vector3(1, 0.2f, 1));
    ASSERT_TRUE(a->GrabOn(h.hand->transform()));
    EXPECT_TRUE(CustomUI::UI::topUI->noticeRunning());
    EXPECT_EQ(a->go_root->layer(), DataSet::Instance().Layers.OverlayObject);
    ASSERT_TRUE(a->GrabOff(Vector3(0, 0.2f, 1), Vector3::zero()));
    EXPECT_EQ(a->go_root->layer(), DataSet::Instance().Layers.Default);
    EXPECT_EQ(MusicBox::ActivationCount, 1);
    ASSERT_TRUE(b->GrabOn(h.hand->transform()));
    EXPECT_EQ(MusicBox::ActivationCount, 1);
    ASSERT_TRUE(b->GrabOff(Vector3(1, 0.2f, 1), Vector3::zero()));
    ASSERT_TRUE(a->Func());
    EXPECT_FALSE(a->GrabOn(h.hand->transform())) << "a playing box stays where it plays";
}

namespace {

// A walking soul between two boxes, bound by the left one and then by the right one.
struct SharedSoul : SoulHouse {
    Soul* soul = nullptr;
    MusicBox* first = nullptr;
    MusicBox* second = nullptr;
    bool firstBound = false;  // the left box held it before the right one took it

    SharedSoul() {
        soul = MakeSoul(Vector3(0, 0, 8), true);
        tw.Step(2);
        first = MakeBox(Vector3(-3, 0, 8));
        second = MakeBox(Vector3(3, 0, 8));
        first->Func();
        tw.StepSeconds(0.3f);
        firstBound = first->imusicBox() == soul;
        second->Func();
        tw.StepSeconds(0.3f);
    }
};

}  // namespace

// Two boxes may bind one soul: it walks to the one that bound it last.
TEST(MusicBox, ASoulBoundByTwoBoxesWalksToTheLast) {
    SharedSoul h;
    ASSERT_TRUE(h.firstBound);
    ASSERT_EQ(h.second->imusicBox(), h.soul);
    EXPECT_EQ(h.hub->list_Soul.size(), 1u);
    h.tw.StepSeconds(3.0f);
    EXPECT_LT(Vector3::Distance(h.soul->GetPosition(), h.second->transform()->position()), 1.0f);
}

// Whichever of two boxes breaks, the soul they share stays bound while the other still plays:
// an older box does not undo the later binding, and a box whose soul was let go by the other
// binds it again.
TEST(MusicBox, ASoulSharedByTwoBoxesStaysBoundWhileEitherPlays) {
    for (bool lastBreaks : {false, true}) {
        SCOPED_TRACE(lastBreaks ? "the last binder breaks" : "the first binder breaks");
        SharedSoul h;
        ASSERT_EQ(h.soul->musicbox.get(), h.second);
        MusicBox* breaking = lastBreaks ? h.second : h.first;
        MusicBox* playing = lastBreaks ? h.first : h.second;
        breaking->Explosion();
        h.tw.StepSeconds(0.3f);
        EXPECT_EQ(h.soul->musicbox.get(), playing);
        EXPECT_EQ(playing->imusicBox(), h.soul);
        EXPECT_TRUE(h.Registered(h.soul));
        EXPECT_EQ(h.soul->particle_Soul->layer(), h.shownLayer);
    }
}
