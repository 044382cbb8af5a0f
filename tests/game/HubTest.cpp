/*
 * Drives an EventManager by its public calls and checks which sound target it remembers, which
 * soul it picks and which monster objects it switches. Tests build a HubScene, which hands the hub
 * its ghost, soul and black-ghost objects directly. A noise enters through EventSound, waits in
 * LocalSoundTarget and leaves by being fetched, by timing out or by being replaced; active music
 * boxes fill GlobalSoundTarget and shut noises out. Time moves when a test steps the TestWorld, so
 * limits can be checked from both sides.
 */
#include <gtest/gtest.h>

#include "core/DataSet.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "engine/render/Camera.h"
#include "ghosts/Ghost.h"
#include "ghosts/Soul.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// A game scene's monster side: the ghost (under its wrapper) at the origin, a soul group and
// the black ghost, and the hub that knows them.
struct HubScene {
    TestWorld tw;
    GameObject* ghostWrap = nullptr;
    Ghost* ghost = nullptr;
    GameObject* soulWrap = nullptr;
    GameObject* black = nullptr;
    EventManager* hub = nullptr;

    // DataSet is a singleton that outlives the scene, so both values are written before the ghost
    // and the hub are added. Sensitivity 1 leaves radii unscaled, and difficulty 1 lets the black
    // ghost wake, which 0 does not.
    HubScene() {
        DataSet::Instance().GameDifficulty.SoundSensitivity = 1.0f;
        DataSet::Instance().SettingValue.CurrentDiff = 1;
        ghostWrap = tw.Create("GhostWrap");
        ghost = tw.Add<Ghost>("Ghost", ghostWrap);
        soulWrap = tw.Create("SoulWrap");
        black = tw.Create("GhostBlack");
        black->SetActive(false);
        hub = tw.Add<EventManager>("EventManager");
        hub->GhostWrap = ghostWrap;
        hub->SoulWrap = soulWrap;
        hub->go_GhostBlack = black;
    }
    // Restores the values for tests that change them after construction. It also runs when a
    // failed ASSERT returns from the test early.
    ~HubScene() {
        DataSet::Instance().GameDifficulty.SoundSensitivity = 1.0f;
        DataSet::Instance().SettingValue.CurrentDiff = 1;
    }
    // Returns the transform because that is what EventSound takes, so tests can compare
    // LocalSoundTarget with this pointer.
    Transform* Noise(Vector3 at) {
        GameObject* go = tw.Create("Noise");
        go->transform()->SetPosition(at);
        return go->transform();
    }
};

}  // namespace

TEST(EventManager, RegistersTheFirstHubAndHearsFromTheGhostThatWoke) {
    HubScene s;
    EXPECT_EQ(EventManager::instance.get(), s.hub);
    // The fixture never assigns this; the ghost entered itself when it was added.
    EXPECT_EQ(FlowEvents::Get().ghost.get(), s.ghost);
    auto* second = s.tw.Add<EventManager>("Second");
    EXPECT_EQ(EventManager::instance.get(), s.hub);  // a later duplicate stays unregistered
    (void)second;
}

TEST(EventManager, NoiseIsHeardOnlyStrictlyInsideTheScaledRadius) {
    struct Case {
        float sensitivity, distance, radius;
        bool heard;
    };
    // A noise is heard when distance < radius * sensitivity. At 0.5 a radius of 10 shrinks to 5,
    // so 4.99 is heard and exactly 5 is not.
    const Case cases[] = {
        {1.0f, 9.99f, 10.0f, true},
        {1.0f, 10.0f, 10.0f, false},
        {0.5f, 4.99f, 10.0f, true},
        {0.5f, 5.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        HubScene s;
        // Must come after the scene is built, because the HubScene constructor sets the
        // sensitivity back to 1.
        DataSet::Instance().GameDifficulty.SoundSensitivity = c.sensitivity;
        Transform* noise = s.Noise({c.distance, 0, 0});
        EXPECT_EQ(s.hub->EventSound(noise, c.radius), c.heard) << c.sensitivity << " " << c.distance;
        EXPECT_EQ(s.hub->LocalSoundTarget.get() == noise, c.heard);
    }
}

TEST(EventManager, NothingIsHeardWithTheGhostSwitchedOff) {
    HubScene s;
    s.ghostWrap->SetActive(false);
    // An infinite y is farther away than any radius, so even a noise at 0.1 with a radius of 1000
    // goes unheard.
    EXPECT_TRUE(std::isinf(s.hub->GetMonsterPosition().y));
    EXPECT_FALSE(s.hub->EventSound(s.Noise({0.1f, 0, 0}), 1000.0f));
    EXPECT_FALSE(s.hub->LocalSoundTarget);
}

TEST(EventManager, HeardNoiseExpiresAfterOneSecondOfGameTimeAndWaitsWhileFrozen) {
    HubScene s;
    Transform* noise = s.Noise({1, 0, 0});
    ASSERT_TRUE(s.hub->EventSound(noise, 10));
    s.tw.StepSeconds(0.5f);
    Time::timeScale = 0.0f;  // a full-screen panel is open
    s.tw.StepSeconds(3.0f);
    EXPECT_EQ(s.hub->LocalSoundTarget.get(), noise);
    Time::timeScale = 1.0f;
    // Game time is now 0.5 + 0.4 = 0.9 s, still inside the second, because the three frozen
    // seconds do not count. The next 0.15 s brings it to 1.05 s.
    s.tw.StepSeconds(0.4f);
    EXPECT_EQ(s.hub->LocalSoundTarget.get(), noise);
    s.tw.StepSeconds(0.15f);
    EXPECT_FALSE(s.hub->LocalSoundTarget);
    EXPECT_FALSE(s.hub->EventSoundTimeout);
}

TEST(EventManager, NewerNoiseReplacesTheTargetAndRestartsTheSecond) {
    HubScene s;
    Transform* first = s.Noise({1, 0, 0});
    Transform* second = s.Noise({2, 0, 0});
    ASSERT_TRUE(s.hub->EventSound(first, 10));
    s.tw.StepSeconds(0.5f);
    // The second noise has to cancel the first one's timer. If that kept running, it would clear
    // the target 1.0 s after the first noise, before the check at 1.2 s.
    ASSERT_TRUE(s.hub->EventSound(second, 10));
    s.tw.StepSeconds(0.7f);  // 1.2 s after the first noise
    EXPECT_EQ(s.hub->LocalSoundTarget.get(), second);
    s.tw.StepSeconds(0.35f);  // 1.05 s after the second
    EXPECT_FALSE(s.hub->LocalSoundTarget);
}

TEST(EventManager, GhostTakesEachNoiseOnce) {
    HubScene s;
    // The zero vector is the answer when nothing waits. Fetching a noise returns its position and
    // clears both the target and the timer, so the last fetch gives zero again.
    EXPECT_EQ(s.hub->GetLocalSoundTarget(), Vector3::zero());
    ASSERT_TRUE(s.hub->EventSound(s.Noise({3, 1, 2}), 10));
    EXPECT_EQ(s.hub->GetLocalSoundTarget(), Vector3(3, 1, 2));
    EXPECT_TRUE(s.tw.log().Contains("EventMAnager :: 사운드 근원지 반환 및 초기화"));
    EXPECT_FALSE(s.hub->LocalSoundTarget);
    EXPECT_FALSE(s.hub->EventSoundTimeout);
    EXPECT_EQ(s.hub->GetLocalSoundTarget(), Vector3::zero());
}

TEST(EventManager, MusicBoxesAreGlobalTargetsInOrderAndSilenceLocalNoises) {
    HubScene s;
    ObjectInfo a{"BoxA", s.Noise({5, 0, 0})};
    ObjectInfo b{"BoxB", s.Noise({6, 0, 0})};
    // The first box activated stays the target until it is removed, then the next takes over. If
    // the repeated call added BoxA again, objInfo would hold three entries.
    s.hub->ActiveTheHightestPrioritySound(a);
    s.hub->ActiveTheHightestPrioritySound(b);
    s.hub->ActiveTheHightestPrioritySound(a);  // already playing: ignored
    EXPECT_EQ(s.hub->objInfo.size(), 2u);
    EXPECT_EQ(s.hub->GlobalSoundTarget.get(), a.Trans.get());
    EXPECT_FALSE(s.hub->EventSound(s.Noise({1, 0, 0}), 10));

    s.hub->DeActiveTheHightestPrioritySound(a);
    EXPECT_EQ(s.hub->GlobalSoundTarget.get(), b.Trans.get());
    s.hub->DeActiveTheHightestPrioritySound(b);
    EXPECT_FALSE(s.hub->GlobalSoundTarget);
    EXPECT_TRUE(s.hub->EventSound(s.Noise({1, 0, 0}), 10));
}

TEST(EventManager, RegisteringAMusicBoxStopsTheExpiryButKeepsTheLocalTarget) {
    HubScene s;
    Transform* noise = s.Noise({1, 0, 0});
    ASSERT_TRUE(s.hub->EventSound(noise, 10));
    s.hub->ActiveTheHightestPrioritySound({"Box", s.Noise({4, 0, 0})});
    EXPECT_FALSE(s.hub->EventSoundTimeout);
    // Two seconds is twice a noise's normal life. The target survives because the box cancelled
    // the timer that would have cleared it.
    s.tw.StepSeconds(2.0f);
    EXPECT_EQ(s.hub->LocalSoundTarget.get(), noise);
}

TEST(EventManager, GetSoulPicksTheNearestSoulInViewAndNeverOneBehind) {
    HubScene s;
    GameObject* camera = s.tw.Create("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();  // at the origin, looking along +z
    auto soulAt = [&](Vector3 p) {
        Soul* soul = s.tw.Add<Soul>("Soul", s.soulWrap);
        soul->transform()->SetPosition(p);
        return soul;
    };
    // Distances from the origin are 1 for behind, 5 for far and about 3.04 for near. The soul
    // behind is the closest of all, so near can win only if the view test rules the other out.
    Soul* behind = soulAt({0, 0, -1});
    Soul* far = soulAt({0, 0, 5});
    Soul* near = soulAt({0.5f, 0, 3});
    EXPECT_EQ(s.hub->GetSoul(Vector3::zero()), nullptr);  // none registered yet

    s.hub->SaveAscentionSoul(behind);
    s.hub->SaveAscentionSoul(far);
    s.hub->SaveAscentionSoul(near);
    s.hub->SaveAscentionSoul(far);
    EXPECT_TRUE(s.tw.log().Contains("승천 가능한 영혼이 이미 존재합니다."));
    EXPECT_EQ(s.hub->list_Soul.size(), 3u);

    EXPECT_EQ(s.hub->GetSoul(Vector3::zero()), near);
    // Two of the three registered souls are in view, so one search logs this twice. The earlier
    // search had an empty list and logged nothing.
    EXPECT_EQ(s.tw.log().Count("카메라 내부에 영혼이 위치합니다."), 2);
    // Standing right behind the camera, the soul behind it is nearest but out of view.
    EXPECT_EQ(s.hub->GetSoul({0, 0, -1}), near);

    s.hub->DeleteAscentionSoul(near);
    EXPECT_EQ(s.hub->GetSoul(Vector3::zero()), far);
    // far is destroyed without being taken off the hub's list, so the search has to cope with a
    // dead entry. behind is still registered but out of view, which leaves null.
    Destroy(far->gameObject());
    s.tw.Step();
    EXPECT_EQ(s.hub->GetSoul(Vector3::zero()), nullptr);  // a destroyed soul is never returned
}

TEST(EventManager, BlackGhostWakesOnceAndNeverOnEasy) {
    {
        // The inner block ends this scene before the next one is built, as both would share
        // DataSet. Its destructor also puts the difficulty back to 1.
        HubScene s;
        DataSet::Instance().SettingValue.CurrentDiff = 0;
        s.hub->ActiveGhostBlack();
        EXPECT_FALSE(s.black->activeSelf());
        EXPECT_FALSE(s.tw.log().Contains("검은 악귀를 활성화합니다."));
    }
    HubScene s;
    s.hub->ActiveGhostBlack();
    EXPECT_TRUE(s.black->activeSelf());
    s.hub->ActiveGhostBlack();
    EXPECT_EQ(s.tw.log().Count("검은 악귀를 활성화합니다."), 1);
}

TEST(EventManager, MonsterSwitchesAndSoulCount) {
    HubScene s;
    for (int i = 0; i < 3; ++i) s.tw.Create("Soul", s.soulWrap);
    s.soulWrap->transform()->GetChild(1)->gameObject()->SetActive(false);  // inactive ones count too
    // Despite the name, this switches off the ghost's wrapper as well as the souls'. The count
    // below still works with the wrapper off.
    s.hub->DeactiveSouls();
    EXPECT_FALSE(s.ghostWrap->activeSelf());
    EXPECT_FALSE(s.soulWrap->activeSelf());
    EXPECT_EQ(s.hub->GetActivationSouls(), 3);
    EXPECT_TRUE(s.tw.log().Contains("EventManager : 현재 영혼 수를 반환합니다. 3"));

    // The argument is where the ghost is put when both wrappers come back on.
    s.hub->ActiveSouls({4, 0, 2});
    EXPECT_TRUE(s.ghostWrap->activeSelf());
    EXPECT_TRUE(s.soulWrap->activeSelf());
    EXPECT_EQ(s.ghost->transform()->position(), Vector3(4, 0, 2));

    s.hub->ActiveGhostBlack();
    // This call reaches further than its name says: the black ghost, the ghost's wrapper and the
    // souls' wrapper all go off.
    s.hub->DeActiveGhost();
    EXPECT_FALSE(s.black->activeSelf());
    EXPECT_FALSE(s.ghostWrap->activeSelf());
    EXPECT_FALSE(s.soulWrap->activeSelf());
}
