/*
 * Checks the audio manager by calling its play and stop methods, stepping a test world's clock and
 * reading back the volume, clip and playing state of its sources. Most tests start from a fixture
 * that fills the sound tables in code and runs the first frame, since the sources exist only after
 * it; the last one loads the game's own template instead. Expected volumes are products of the
 * saved setting, the table entry's volume and the caller's factor. The settings, the registered
 * manager and the time scale are global state, so the fixture sets the volumes it relies on and
 * resets the settings when it goes.
 */
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "engine/scene/SceneLoader.h"
#include "player/PlayerEvent.h"
#include "core/Setting.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Mono clip of constant samples whose length is exact enough to test against: 2.5 s gives 120000
// samples at 48 kHz. The lengths matter where a test reads a returned duration or expects a sound
// to be still playing.
std::shared_ptr<AudioClip> Clip(const std::string& name, float seconds) {
    const int rate = 48000;
    std::vector<int16_t> samples(static_cast<size_t>(seconds * rate), 1000);
    return AudioClip::FromSamples(name, std::move(samples), 1, rate);
}

// A manager with its four holders, built in code; the tables are filled before its first frame.
struct AudioFixture {
    TestWorld tw;
    AudioManager* am = nullptr;
    std::vector<AudioSource*> foot;

    AudioFixture() {
        // Music at 0.7 and effects at 1.0 are the base of the volumes expected below; a test that
        // changes them does so after construction.
        DataSet::Instance().SettingValue.BGMVoulme = 0.7f;
        DataSet::Instance().SettingValue.Volume = 1.0f;
        GameObject* root = tw.Create("AudioManager");
        tw.Create("EffectiveSound", root);
        GameObject* bgm = tw.Create("BGMSound", root);
        // Two looping music sources let one track fade out while the next fades in.
        for (int i = 0; i < 2; ++i) {
            auto* s = bgm->AddComponent<AudioSource>();
            // Without this a source could start by itself, and isPlaying would no longer prove
            // that the manager started it.
            s->playOnAwake = false;
            s->loop = true;
        }
        tw.Create("DistanceSound", root);
        tw.Create("UISound", root);
        for (int i = 0; i < 2; ++i) {
            auto* s = tw.Add<AudioSource>("Foot" + std::to_string(i), root);
            s->playOnAwake = false;
            foot.push_back(s);
        }
        am = root->AddComponent<AudioManager>();
        am->bgmSound = {{"A", Clip("A", 30), 1.0f}, {"B", Clip("B", 30), 1.0f}};
        // The repeated name is deliberate: it yields two sources, at indexes 1 and 2, for the test
        // that stops by name.
        am->effectiveSound = {{"Hit", Clip("Hit", 3), 0.5f}, {"Twice", Clip("T1", 3), 1.0f}, {"Twice", Clip("T2", 3), 1.0f}};
        // The last two numbers are the reach of 10 and the lowest attenuation of 0.2 that the
        // distance tests work from.
        am->distanceSound = {{{"Knock", Clip("Knock", 2.5f), 1.0f}, 10.0f, 0.2f}};
        am->uiSound = {{"Hint", Clip("Hint", 1), 0.5f}};
        FootSound wood;
        wood.name = "Wood";
        wood.clip_foots = {Clip("S1", 0.3f), Clip("S2", 0.3f)};
        wood.volume_foot = 0.8f;
        wood.clip_jump = Clip("J", 0.5f);
        wood.volume_jump = 0.6f;
        am->footSounds = {wood};
        for (AudioSource* s : foot) am->footSource.emplace_back(s);
        tw.Step();  // first frame: the sources are made
    }
    // The settings singleton outlives the fixture, so changed volumes would otherwise leak into
    // the next test.
    ~AudioFixture() { DataSet::Instance().SettingValue = SettingValue{}; }
    AudioSource* bgm(int i) { return am->BgmSources[static_cast<size_t>(i)].get(); }
};

}  // namespace

TEST(AudioManager, FirstFrameMakesOneSourcePerEntryAndRegisters) {
    AudioFixture f;
    EXPECT_EQ(AudioManager::instance.get(), f.am);
    ASSERT_EQ(f.am->BgmSources.size(), 2u);
    ASSERT_EQ(f.am->effectiveSource.size(), 3u);
    ASSERT_EQ(f.am->distanceSource.size(), 1u);
    ASSERT_EQ(f.am->uiSource.size(), 1u);
    // Sources follow the order of the table, so index 1 is the first of the two "Twice" entries.
    EXPECT_EQ(f.am->effectiveSource[1]->clip->name(), "T1");
    EXPECT_FALSE(f.am->effectiveSource[0]->isPlaying());

    // A second manager leaves and the first stays registered.
    auto* second = f.tw.Add<AudioManager>("Second");
    // Taken before the step, because the second manager's object is destroyed during it; the Ref
    // then tests false, where the raw pointer would dangle.
    Ref<GameObject> secondObject(second->gameObject());
    f.tw.Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(AudioManager::instance.get(), f.am);
}

TEST(AudioManager, AFadeInOutlivesChangesToTheTrackTable) {
    for (bool emptied : {true, false}) {
        SCOPED_TRACE(emptied ? "emptied" : "grown");
        AudioFixture f;
        f.am->bgmSound[0].volume = 0.5f;
        f.am->PlayBGMSound("A");
        // A quarter of the 2 s fade-in, so the table changes while the fade is still running.
        f.tw.StepSeconds(0.5f);
        // Emptied, or grown until its storage moves: the fade keeps what it started with.
        if (emptied) {
            f.am->bgmSound.clear();
            f.am->bgmSound.shrink_to_fit();
        } else {
            for (int i = 0; i < 64; ++i) f.am->bgmSound.push_back({"More", Clip("More", 1), 0.1f});
        }
        f.tw.StepSeconds(2.0f);
        EXPECT_TRUE(f.bgm(0)->isPlaying());
        EXPECT_EQ(f.bgm(0)->clip->name(), "A");
        // The setting times the entry's original volume, 0.35, although the entry is gone or has
        // moved by now.
        EXPECT_FLOAT_EQ(f.bgm(0)->volume, 0.7f * 0.5f);
    }
}

TEST(AudioManager, CrossFadeInOnGameTimeOutOnRealTime) {
    AudioFixture f;
    f.am->PlayBGMSound("A");
    EXPECT_EQ(f.am->currentBgmName, "A");
    EXPECT_TRUE(f.bgm(0)->isPlaying());
    f.tw.StepSeconds(1.0f);
    EXPECT_NEAR(f.bgm(0)->volume, 0.35f, 0.02f);  // half way through the 2 s fade-in
    f.tw.StepSeconds(1.05f);
    EXPECT_FLOAT_EQ(f.bgm(0)->volume, 0.7f);

    // Frozen: the old track still fades out (0.7 / 0.7 = 1 s of real time), the new one waits.
    Time::timeScale = 0.0f;
    f.am->PlayBGMSound("B");
    EXPECT_EQ(f.am->currentBgmName, "B");
    EXPECT_EQ(f.am->bgmSourceIndex(), 1);
    EXPECT_EQ(f.bgm(1)->clip->name(), "B");
    // At 0.7 per second the old track is down to about 0.7 - 0.63 = 0.07, still audible; the
    // further 0.15 s carries it past the end of the fade.
    f.tw.StepSeconds(0.9f);
    EXPECT_TRUE(f.bgm(0)->isPlaying());
    EXPECT_GT(f.bgm(0)->volume, 0.0f);
    EXPECT_LT(f.bgm(0)->volume, 0.15f);
    f.tw.StepSeconds(0.15f);
    EXPECT_FALSE(f.bgm(0)->isPlaying());
    EXPECT_LT(f.bgm(1)->volume, 0.01f);  // one step taken when it started, none since
    EXPECT_TRUE(f.bgm(1)->isPlaying());

    // The waiting fade-in resumes from near zero, so it needs its full 2 s of game time from here.
    Time::timeScale = 1.0f;
    f.tw.StepSeconds(1.0f);
    EXPECT_NEAR(f.bgm(1)->volume, 0.35f, 0.02f);
    f.tw.StepSeconds(1.05f);
    EXPECT_FLOAT_EQ(f.bgm(1)->volume, 0.7f);
    EXPECT_TRUE(f.tw.log().Contains("BGM 사운드를 중지시킵니다. / 현재 소스 인덱스 0"));
    EXPECT_TRUE(f.tw.log().Contains("BGM 사운드를 재생합니다. 현재 사운드 트랙 인덱스 1"));
}

TEST(AudioManager, SameTrackIgnoredUntilStopped) {
    AudioFixture f;
    f.am->PlayBGMSound("A");
    f.tw.StepSeconds(0.5f);
    f.am->PlayBGMSound("A");
    EXPECT_EQ(f.tw.log().Count("BGM 사운드를 재생합니다."), 1);
    EXPECT_EQ(f.am->bgmSourceIndex(), 0);

    f.am->StopBGMFadeOut();
    // The name is cleared at once, before the fade-out ends; that is what lets the same track be
    // asked for again.
    EXPECT_EQ(f.am->currentBgmName, "");
    f.tw.StepSeconds(1.0f);
    EXPECT_FALSE(f.bgm(0)->isPlaying());
    f.am->PlayBGMSound("A");  // from silence again
    EXPECT_EQ(f.tw.log().Count("BGM 사운드를 재생합니다."), 2);
    EXPECT_TRUE(f.bgm(0)->isPlaying());
    EXPECT_FLOAT_EQ(f.bgm(0)->volume, 0.0f);
}

// A fade-out left over from the first switch must not silence or stop the source once it has been
// given a new track. At the switch back source 0 is still at about 0.56, and 3 s is long enough
// for both fades to finish.
TEST(AudioManager, QuickSwitchBackKeepsTheNewTrackPlaying) {
    AudioFixture f;
    f.am->PlayBGMSound("A");
    f.tw.StepSeconds(2.1f);
    f.am->PlayBGMSound("B");
    f.tw.StepSeconds(0.2f);
    f.am->PlayBGMSound("A");  // back on source 0 while its fade-out is still running
    EXPECT_EQ(f.am->bgmSourceIndex(), 0);
    f.tw.StepSeconds(3.0f);
    EXPECT_TRUE(f.bgm(0)->isPlaying());
    EXPECT_FLOAT_EQ(f.bgm(0)->volume, 0.7f);
    EXPECT_FALSE(f.bgm(1)->isPlaying());
}

TEST(AudioManager, SettingsChangeReappliesMusicVolume) {
    AudioFixture f;
    f.am->PlayBGMSound("B");
    f.tw.StepSeconds(2.1f);
    DataSet::Instance().SettingValue.BGMVoulme = 0.2f;
    Setting::Action_SoundChanger().Invoke();
    // No step is taken after the event, so the new volume has to apply immediately. The index is
    // that of the source, not of the table: "B" is the first track played and so sits on source 0.
    EXPECT_FLOAT_EQ(f.bgm(0)->volume, 0.2f);
    EXPECT_TRUE(f.tw.log().Contains("사운드 매니저 사운드가 변경됩니다."));
}

TEST(AudioManager, UnknownNamesLogAndPlayNothing) {
    AudioFixture f;
    f.am->PlayBGMSound("Nope");
    f.am->PlayEffectiveSound("Nope", 1.0f, true);
    f.am->PlayUISound("Nope", 1.0f);
    f.tw.Add<PlayerEvent>("Player");
    // A distance sound that does not start returns -1 instead of a length.
    EXPECT_EQ(f.am->PlayDistanceSound("Nope", 1.0f, Vector3(1, 0, 0), false), -1.0f);
    f.am->PlayFootSound("Carpet", false);
    EXPECT_TRUE(f.tw.log().Contains("BGM 사운드가 없습니다. Nope"));
    EXPECT_TRUE(f.tw.log().Contains("AUDIOMANAGER :: EFFECTIVE : Nope 이 없습니다."));
    EXPECT_TRUE(f.tw.log().Contains("Nope 에 해당하는 사운드가 없습니다."));
    EXPECT_TRUE(f.tw.log().Contains("DistanceSound :: Nope 사운드가 존재하지 않음"));
    EXPECT_TRUE(f.tw.log().Contains("FOOT 사운드가 없습니다."));
    EXPECT_EQ(f.am->currentBgmName, "");
    // One more frame, so that a sound started late would also be caught.
    f.tw.Step();
    for (AudioSource* s : FindObjectsOfType<AudioSource>()) EXPECT_FALSE(s->isPlaying());
}

// The expected values fit 1 - d / 10, held at no less than 0.2: 5 gives 0.5, while 9 would give
// 0.1 and is raised to 0.2. The reach itself is included, so 10 is heard and 10.01 is not.
TEST(AudioManager, DistanceAttenuationTable) {
    AudioFixture f;
    f.tw.Add<PlayerEvent>("Player");
    DataSet::Instance().SettingValue.Volume = 0.5f;
    struct Case {
        float d;
        float attenuation;  // -1: not heard
    };
    for (Case c : {Case{0, 1}, Case{5, 0.5f}, Case{9, 0.2f}, Case{10, 0.2f}, Case{10.01f, -1}}) {
        SCOPED_TRACE(c.d);
        // Silences the previous case, or the source would still be playing when the unheard case
        // checks it.
        f.am->StopDistanceSound("Knock");
        const float r = f.am->PlayDistanceSound("Knock", 0.8f, Vector3(0, 0, c.d), false);
        AudioSource* src = f.am->distanceSource[0].get();
        if (c.attenuation < 0) {
            EXPECT_EQ(r, -1.0f);
            EXPECT_FALSE(src->isPlaying());
        } else {
            // A sound that starts returns its clip's length in seconds.
            EXPECT_NEAR(r, 2.5f, 1e-4f);
            EXPECT_TRUE(src->isPlaying());
            // Attenuation, caller's factor and setting multiply: at distance 5 that is 0.5 * 0.8 *
            // 0.5 = 0.2.
            EXPECT_NEAR(src->volume, c.attenuation * 0.8f * 0.5f, 1e-5f);
        }
    }
}

// The player stands at height 3 and the sound 3 units away, well within reach, so height alone
// decides. A gap of 1.0 is refused and 0.85 is accepted; passing true lifts the limit.
TEST(AudioManager, DistanceSoundOnlyOnTheSameFloorUnlessFloorGap) {
    AudioFixture f;
    f.tw.Add<PlayerEvent>("Player")->transform()->SetPosition(Vector3(2, 3, 0));
    EXPECT_EQ(f.am->PlayDistanceSound("Knock", 1.0f, Vector3(2, 4.0f, 3), false), -1.0f);
    EXPECT_FALSE(f.am->distanceSource[0]->isPlaying());
    EXPECT_GT(f.am->PlayDistanceSound("Knock", 1.0f, Vector3(2, 4.0f, 3), true), 0.0f);
    EXPECT_TRUE(f.am->distanceSource[0]->isPlaying());
    f.am->StopDistanceSound("Knock");
    EXPECT_GT(f.am->PlayDistanceSound("Knock", 1.0f, Vector3(2, 3.85f, 3), false), 0.0f);
    EXPECT_EQ(f.tw.log().Count("DistanceSound ::"), 0);  // out of reach is silent
}

TEST(AudioManager, EffectOverwriteFalseKeepsPlayingAtTheNewVolume) {
    AudioFixture f;
    AudioSource* src = f.am->effectiveSource[0].get();
    f.am->PlayEffectiveSound("Hit", 1.0f, true);
    EXPECT_FLOAT_EQ(src->volume, 0.5f);
    f.tw.StepSeconds(0.5f);
    const float before = src->time();
    EXPECT_GT(before, 0.4f);
    f.am->PlayEffectiveSound("Hit", 0.4f, false);
    // Without overwrite the playback position is kept and only the volume changes, to 0.5 * 0.4 =
    // 0.2; with overwrite the clip starts over.
    EXPECT_TRUE(src->isPlaying());
    EXPECT_GE(src->time(), before);
    EXPECT_FLOAT_EQ(src->volume, 0.2f);
    f.am->PlayEffectiveSound("Hit", 1.0f, true);
    EXPECT_LT(src->time(), 0.05f);

    // Stop acts on every entry of the name.
    f.am->PlayEffectiveSound("Twice", 1.0f, true);
    EXPECT_TRUE(f.am->effectiveSource[1]->isPlaying());
    // Started directly, so that both sources of the name are playing before the stop.
    f.am->effectiveSource[2]->Play();
    f.am->StopEffectiveSound("Twice");
    EXPECT_FALSE(f.am->effectiveSource[1]->isPlaying());
    EXPECT_FALSE(f.am->effectiveSource[2]->isPlaying());
}

TEST(AudioManager, InterfaceSoundStartsOnlyWhenIdle) {
    AudioFixture f;
    AudioSource* src = f.am->uiSource[0].get();
    f.am->PlayUISound("Hint", 1.0f);
    f.tw.StepSeconds(0.3f);
    f.am->PlayUISound("Hint", 0.5f);
    // A restart would have put the time back near zero; the new volume, 0.5 * 0.5, is applied all
    // the same.
    EXPECT_GT(src->time(), 0.25f);
    EXPECT_FLOAT_EQ(src->volume, 0.25f);
}

TEST(AudioManager, FootstepsRotateOverThePool) {
    AudioFixture f;
    f.am->SetFootVolume(1.0f);
    f.am->PlayFootSound("Wood", false);
    f.am->PlayFootSound("Wood", false);
    EXPECT_TRUE(f.foot[0]->isPlaying());
    EXPECT_TRUE(f.foot[1]->isPlaying());
    EXPECT_FLOAT_EQ(f.foot[0]->volume, 0.8f);
    const std::string step = f.foot[0]->clip->name();
    // Either step clip may be chosen, so the test accepts both.
    EXPECT_TRUE(step == "S1" || step == "S2");
    f.am->SetFootVolume(0.5f);
    f.am->PlayFootSound("Wood", true);  // back on the first source
    EXPECT_EQ(f.foot[0]->clip->name(), "J");
    // The jump has its own volume, 0.6, scaled by the foot volume of 0.5.
    EXPECT_FLOAT_EQ(f.foot[0]->volume, 0.3f);
    EXPECT_EQ(f.foot[1]->clip->name() == "S1" || f.foot[1]->clip->name() == "S2", true);
}

// Guards the match between names used in code and entries in the template. A name missing from the
// music, effect, interface or foot tables logs a message containing the text counted below.
TEST(AudioManager, TemplateHasEveryNameTheGamePlays) {
    TestWorld tw;
    auto t = Resources::Load("Prefabs/AudioManager");
    ASSERT_TRUE(t);
    Instantiate(*t);
    tw.Step();
    ASSERT_TRUE(AudioManager::instance);
    AudioManager* am = AudioManager::instance.get();
    ASSERT_EQ(am->BgmSources.size(), 2u);
    am->PlayBGMSound("AmbientScary");
    for (const char* name : {"Sigh", "GhostBlack", "ScaryImpact1", "DeepAmbient", "CameraShutter", "CameraUnequip", "GhostScream",
                             "CameraEquip", "LightOnOff", "GrabItem", "Gasp", "GaspRelief", "Paper", "Sigh0", "Sigh1", "Sigh2",
                             "Sigh3", "ScaryImpact2", "DoorOpen", "DoorClose", "DoorOpen_Heavy", "DoorClose_Heavy", "LockedDoor",
                             "DrawerOpen", "DrawerClose", "NonDrawerOpen", "NonDrawerClose", "Detector", "Beep", "Tinnitus",
                             "JokerLaugh3", "DoorClose_Metal", "DoorOpen_Common"})
        am->PlayEffectiveSound(name, 1.0f, true);
    am->PlayUISound("Hint", 1.0f);
    am->PlayUISound("Check", 1.0f);
    am->PlayUISound("Beep", 1.0f);
    am->PlayUISound("Select", 1.0f);
    for (const char* ground : {"Untagged", "Wood", "Carpet", "Stone", "Tiles"}) {
        am->PlayFootSound(ground, false);
        am->PlayFootSound(ground, true);
    }
    EXPECT_EQ(tw.log().Count("없습니다"), 0);
    // This also works the other way round: an effect in the template that the list above does not
    // play fails here, so a new entry must be added to the list too. No frame is stepped after the
    // calls, so even the shortest clip is still playing.
    for (const auto& s : am->effectiveSource) {
        ASSERT_TRUE(s->clip);
        EXPECT_GT(s->clip->length(), 0.1f);
        EXPECT_LT(s->clip->length(), 6.0f);
        EXPECT_TRUE(s->isPlaying());
    }
    for (const auto& s : am->uiSource) EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(am->BgmSources[0]->isPlaying());
    EXPECT_TRUE(am->BgmSources[0]->loop);
}
