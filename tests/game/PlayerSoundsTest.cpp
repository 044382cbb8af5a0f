#include "tests/game/PlayerFixture.h"

using namespace exposure;
using namespace player_test;

namespace {

// The footstep source that played last, with its clip's name.
std::string PlayingStep(PlayerHouse& h) {
    std::string name;
    for (const Ref<AudioSource>& s : h.audio->footSource)
        if (s && s->isPlaying() && s->clip) name = s->clip->name();
    return name;
}

void StopSteps(PlayerHouse& h) {
    for (const Ref<AudioSource>& s : h.audio->footSource)
        if (s) s->Stop();
}

}  // namespace

TEST(PlayerEventSound, FootstepsFollowTheGroundsTagAndAnUnknownGroundIsSilent) {
    struct Case {
        Vector3 at;
        const char* clip;  // "" for silence
    };
    const Case cases[] = {{Vector3(0, 0.1f, -3), "FootWood"}, {Vector3(0, 0.1f, 12), "FootCarpet"}, {Vector3(0, 0.1f, 30), ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        PlayerHouse h;
        StaticBox(h.tw, "Plinth", Vector3(0, -0.45f, 30), Vector3(4, 1, 4), "GameController");  // a tag with no steps
        h.fpc->SetPosition(c.at);
        h.tw.StepSeconds(0.3f);
        StopSteps(h);
        h.tw.log().Clear();
        h.steps->FootIK();
        h.tw.Step();
        EXPECT_NE(PlayingStep(h).find(c.clip), std::string::npos) << PlayingStep(h);
        EXPECT_EQ(PlayingStep(h).empty(), *c.clip == '\0');
        EXPECT_EQ(h.tw.log().Contains("FOOT 사운드가 없습니다."), *c.clip == '\0');
    }
}

TEST(PlayerEventSound, ALandingSoundsAndTheNextStepIsSkipped) {
    PlayerHouse h;
    h.tw.StepSeconds(1.0f);  // past the first step after the start
    h.Key("Space", true);
    h.tw.Step(2);
    h.Key("Space", false);
    StopSteps(h);
    h.tw.StepSeconds(1.0f);  // up and down again
    EXPECT_EQ(PlayingStep(h), "FootWoodJump");
    StopSteps(h);
    h.steps->FootIK();  // the landing stood for this step
    h.tw.Step();
    EXPECT_EQ(PlayingStep(h), "");
    h.steps->FootIK();
    h.tw.Step();
    EXPECT_NE(PlayingStep(h).find("FootWood"), std::string::npos);
}

TEST(PlayerCollsion, LeavingEitherOfTwoOverlappingCeilingsClearsTheFlag) {
    PlayerHouse h;
    // A second low ceiling overlapping the crawl space's, reaching further out.
    StaticBox(h.tw, "LowCeiling2", Vector3(10, 1.45f, -6), Vector3(4, 0.3f, 4), "Ceiling");
    h.fpc->SetPosition(Vector3(10, 0.1f, -2));
    h.tw.StepSeconds(0.3f);
    h.Key("Left Ctrl", true);
    h.Key("S", true);  // under the second ceiling, then under both
    h.tw.StepSeconds(12.0f);
    h.Key("S", false);
    h.Key("Left Ctrl", false);
    ASSERT_LT(h.position().z, -8.2f);
    // Entering the second kept the flag; leaving the first behind (it ends at z -4) cleared it.
    h.tw.Step(2);
    EXPECT_FALSE(h.head->CeilingCollsion);
}

TEST(PlayerLocationBoundary, KeepsItsBoxsHalfExtentsInWorldAxes) {
    TestWorld tw;
    GameObject* go = tw.Create("Library");
    go->transform()->SetLocalScale(Vector3(2, 1, 1));
    go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    go->AddComponent<BoxCollider>()->SetSize(Vector3(4, 3, 1));
    auto* area = go->AddComponent<PlayerLocationBoundary>();
    area->locationName = "Library";
    tw.Step(2);
    EXPECT_NEAR(area->x, 0.5f, 1e-3f);  // the box's depth, turned onto x
    EXPECT_NEAR(area->y, 1.5f, 1e-3f);
    EXPECT_NEAR(area->z, 4.0f, 1e-3f);  // its width, scaled by 2, along z
}
