#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"
#include "world/EffectManager.h"

using namespace exposure;

namespace {

struct Effects {
    TestWorld tw;
    EffectManager* manager = nullptr;
    GameObject* first = nullptr;
    GameObject* twin = nullptr;
    GameObject* other = nullptr;

    Effects() {
        GameObject* go = tw.Create("EffectManager");
        go->SetActive(false);
        manager = go->AddComponent<EffectManager>();
        first = tw.Create("UpStar");
        twin = tw.Create("UpStarTwin");
        other = tw.Create("FootPrint");
        auto entry = [](const char* name, GameObject* obj, float timeout) {
            ParticleObject p;
            p.Name = name;
            p.TheGo = obj;
            p.Timeout = timeout;
            return p;
        };
        manager->particleObj = {entry("UpStar", first, 1.0f), entry("UpStar", twin, 1.0f), entry("FootPrint", other, 0.5f)};
        go->SetActive(true);
    }
    ~Effects() { Time::timeScale = 1.0f; }
};

}  // namespace

// Each effect waits hidden; asked for, it shows at the place for its time in game time, and a
// request while it shows is refused and leaves it where it is. The first of two entries with
// one name is the one used; a frozen game keeps it showing.
TEST(EffectManager, ShowsANamedEffectForItsTimeAndRefusesItWhileItShows) {
    Effects e;
    EXPECT_EQ(EffectManager::instance.get(), e.manager);
    EXPECT_FALSE(e.first->activeSelf());
    EXPECT_FALSE(e.other->activeSelf());

    EXPECT_TRUE(e.manager->ActiveParticle("UpStar", Vector3(1, 2, 3)));
    EXPECT_TRUE(e.first->activeSelf());
    EXPECT_FALSE(e.twin->activeSelf());
    EXPECT_FALSE(e.manager->ActiveParticle("UpStar", Vector3(9, 9, 9)));
    EXPECT_FALSE(e.twin->activeSelf()) << "the twin is never used";
    EXPECT_EQ(e.first->transform()->position(), Vector3(1, 2, 3));

    e.tw.StepSeconds(0.5f);
    Time::timeScale = 0.0f;
    e.tw.StepSeconds(2.0f);
    EXPECT_TRUE(e.first->activeSelf()) << "frozen, it stays";
    Time::timeScale = 1.0f;
    e.tw.StepSeconds(0.6f);
    EXPECT_FALSE(e.first->activeSelf());
    EXPECT_EQ(e.first->transform()->position(), Vector3::zero());
    EXPECT_TRUE(e.manager->ActiveParticle("UpStar", Vector3(4, 0, 0))) << "available again";
    EXPECT_TRUE(e.manager->ActiveParticle("FootPrint", Vector3(0, 0.25f, 0))) << "effects are independent";
}

TEST(EffectManager, AnUnknownNameIsWarnedAboutAndRefused) {
    Effects e;
    EXPECT_FALSE(e.manager->ActiveParticle("ScreenDistortion", Vector3::zero()));
    EXPECT_TRUE(e.tw.log().Contains("EffectManager :: 해당 파티클이 없습니다."));
}
