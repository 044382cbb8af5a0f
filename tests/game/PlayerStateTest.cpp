#include "core/GameConfig.h"
#include "engine/core/RunReport.h"
#include "engine/platform/Application.h"
#include "engine/platform/OnlineServices.h"
#include "flow/FlowEvents.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ghosts/Soul.h"
#include "online/GoogleManager.h"
#include "online/LastChanceAds_Mobile.h"
#include "scenes/SceneLoader.h"
#include "tests/game/PlayerFixture.h"

using namespace exposure;
using namespace player_test;

namespace {

// Looks at the floor a step ahead: nothing to aim at, so a click takes a picture.
void LookAtTheFloor(PlayerHouse& h) {
    h.Aim(60.0f);
    h.tw.Step(4);
}

Soul* AddSoul(PlayerHouse& h, Vector3 at) {
    auto* soul = h.tw.Add<Soul>("Soul", h.soulWrap);
    soul->transform()->SetPosition(at);
    h.hub->SaveAscentionSoul(soul);
    return soul;
}

std::string Line(PlayerHouse&) {
    CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get();
    return lines && lines->list_Txt ? lines->list_Txt->text : std::string();
}

}  // namespace

TEST(PlayerState, TheBatteryDrainsRaisedAndRechargesLoweredUpToItsDamageCap) {
    PlayerHouse h;  // normal: 2 per second, damage 1 per unit of picture cost
    LookAtTheFloor(h);
    h.Tap("V");
    ASSERT_TRUE(h.player->cameraEquipState);
    h.tw.StepSeconds(1.0f);
    EXPECT_NEAR(h.player->camBattery, 98.0f, 0.1f);
    h.Click(MouseButton::Left);  // a picture: 15 off the charge, 15 of permanent damage
    EXPECT_NEAR(h.player->camBattery, 83.0f, 0.1f);
    EXPECT_FLOAT_EQ(h.player->camPermanentDamage, 15.0f);
    h.Tap("V");
    ASSERT_FALSE(h.player->cameraEquipState);
    h.tw.StepSeconds(1.0f);
    EXPECT_NEAR(h.player->camBattery, 84.0f, 0.15f);  // half the drain rate
    h.tw.StepSeconds(5.0f);
    EXPECT_NEAR(h.player->camBattery, 85.0f, 0.05f);  // capped at 100 - damage

    // Raised at 3 it goes down by itself once the charge reaches 0.1, about 1.45 s later.
    h.player->camBattery = 3.0f;
    h.Tap("V");
    ASSERT_TRUE(h.player->cameraEquipState);
    h.tw.StepSeconds(1.35f);
    EXPECT_TRUE(h.player->cameraEquipState);
    h.tw.StepSeconds(0.15f);
    EXPECT_FALSE(h.player->cameraEquipState);
    // Below 3 it cannot be raised at all.
    h.player->camBattery = 2.9f;
    h.Tap("V");
    EXPECT_FALSE(h.player->cameraEquipState);
}

TEST(PlayerState, APictureNeedsItsCostAndWaitsOutTheFlash) {
    struct Case {
        float charge;
        bool taken;
        float left;
    };
    const Case cases[] = {{14.9f, false, 14.9f}, {15.0f, true, 0.0f}, {40.0f, true, 25.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        PlayerHouse h;
        LookAtTheFloor(h);
        h.Tap("V");
        h.player->camBattery = c.charge;
        int flashes = 0;
        h.hub->Action_CameraFlash.Add([&flashes] { ++flashes; });
        h.player->CameraTakePicture();
        EXPECT_EQ(flashes, c.taken ? 1 : 0);
        EXPECT_FLOAT_EQ(h.player->camBattery, c.left);
        if (!c.taken) continue;
        h.player->CameraTakePicture();  // inside the 0.3 s flash: refused
        EXPECT_EQ(flashes, 1);
    }
}

TEST(PlayerState, ThePictureRuleLosesTheGameOnceTheBudgetCannotFreeTheSoulsLeft) {
    // Cost 15, damage rate 0.3 (4.5 per picture): a picture that leaves the damage at 80
    // leaves (100 - 80 - 11.5) / 4.5 = 1.89 pictures, fewer than 2 souls but not than 1.
    GameDifficulty easy;
    easy.BatteryPermanentDamageRate = 0.3f;
    for (int souls : {1, 2}) {
        SCOPED_TRACE(souls);
        PlayerHouse h("desktop", souls, easy);
        h.gm->GameStarted = true;
        h.player->camPermanentDamage = 75.5f;
        h.player->CameraTakePicture();
        EXPECT_FLOAT_EQ(h.player->camPermanentDamage, 80.0f);
        EXPECT_EQ(h.player->isDead, souls == 2);
    }
}

TEST(PlayerState, APictureFreesTheSoulInClearSightAndNotOneBehindAWall) {
    for (bool walled : {false, true}) {
        SCOPED_TRACE(walled ? "behind a wall" : "in sight");
        PlayerHouse h("desktop", 3);
        Soul* soul = AddSoul(h, h.position() + Vector3(-1, 0, -8));
        h.playerObject->transform()->SetRotation(Quaternion::Euler(0, 180, 0));  // facing it
        if (walled) StaticBox(h.tw, "Screen", h.position() + Vector3(-1, 1.5f, -4), Vector3(3, 3, 0.2f));
        h.tw.Step(3);
        h.Tap("V");
        h.player->CameraTakePicture();
        EXPECT_LT(h.player->camBattery, 86.0f);  // spent either way
        EXPECT_EQ(soul->Ascending, !walled);
        EXPECT_EQ(h.gm->GetRemainSouls(), walled ? 3 : 2);
        EXPECT_EQ(h.tw.log().Contains("승천에 실패했습니다. 부딪힌 장애물 : Screen"), walled);
        // A refused ascension leaves no flash cool-down: the next picture may follow at once.
        EXPECT_EQ(h.player->flashTimeout > 0.0f, !walled);
    }
}

TEST(PlayerState, BreathGivesOutAtItsFullTimeAndARefillReturnsIt) {
    PlayerHouse h;
    AudioSource* gasp = h.Effect("Gasp");
    AudioSource* relief = h.Effect("GaspRelief");
    h.Key("Left Ctrl", true);
    h.tw.Step();
    EXPECT_TRUE(gasp->isPlaying());
    h.tw.StepSeconds(7.9f);
    EXPECT_TRUE(h.player->CanHoldOnBreath);
    h.tw.StepSeconds(0.2f);
    EXPECT_FALSE(h.player->CanHoldOnBreath);
    EXPECT_TRUE(h.tw.log().Contains("숨 참기 한계치"));
    EXPECT_NEAR(CustomUI::UI::activityUI->breath(), 0.0f, 0.02f);
    h.Key("Left Ctrl", false);
    h.tw.Step();
    EXPECT_TRUE(relief->isPlaying());  // the gasp at the start is answered
    // 2.4 s of breath come back in 3 s from giving out; then it may be held again.
    h.tw.StepSeconds(2.6f);
    EXPECT_FALSE(h.player->CanHoldOnBreath);
    h.tw.StepSeconds(0.5f);
    EXPECT_TRUE(h.player->CanHoldOnBreath);
    // A short hold gasps and sighs; one begun within 2 s of it does neither.
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first hold" : "held again soon");
        relief->Stop();
        gasp->Stop();
        h.Key("Left Ctrl", true);
        h.tw.StepSeconds(0.4f);
        EXPECT_EQ(gasp->isPlaying(), first);
        h.Key("Left Ctrl", false);
        h.tw.StepSeconds(0.2f);
        EXPECT_EQ(relief->isPlaying(), first);
    }
    h.tw.StepSeconds(20.0f);
    EXPECT_FLOAT_EQ(CustomUI::UI::activityUI->breath(), 1.0f);
}

TEST(PlayerState, WalkingReportsItsNoiseEveryHalfSecondAndAChangeAtOnce) {
    PlayerHouse h;
    int reports = 0;
    // Every report reaches the hub; with the ghost beside the player each is heard.
    auto* ghost = h.tw.Add<Soul>("Ghost", h.hub->GhostWrap.get());
    FlowEvents::Get().ghost = ghost;
    h.hub->GhostWrap->SetActive(true);
    h.Key("S", true);
    h.tw.StepSeconds(0.3f);
    for (int i = 0; i < 120; ++i) {
        ghost->transform()->SetPosition(h.position());
        h.hub->LocalSoundTarget = nullptr;
        h.tw.Step();
        if (h.hub->LocalSoundTarget) ++reports;
    }
    EXPECT_EQ(reports, 4);  // 2 s of walking
    h.Key("Left Shift", true);
    h.hub->LocalSoundTarget = nullptr;
    h.tw.Step();
    EXPECT_TRUE(h.hub->LocalSoundTarget);
    EXPECT_EQ(h.player->_previous_playerEvent, EnumPlayerEvent::Run);
}

TEST(PlayerState, DeathsSpendTheChancesDownToTheTitle) {
    struct Case {
        const char* platform;
        bool offerTaken;
    };
    for (const Case& c : {Case{"desktop", false}, Case{"phone", true}}) {
        SCOPED_TRACE(c.platform);
        PlayerHouse h(c.platform);
        if (!GameConfig::IsPc()) h.tw.Add<GoogleManager>("GoogleManager");
        // On phones each answer waits for its advertisement to load and play.
        const auto& ad = OnlineServices::Get().config().ads;
        const float adSeconds = c.offerTaken ? ad.loadDelay + ad.showDuration : 0.0f;
        ::SceneLoader::SceneLoading = false;
        for (const char* line : {"2 chances left", "1 chance left"}) {
            h.player->PlayerDeadSecene(true);
            EXPECT_TRUE(h.player->isDead);
            h.tw.StepSeconds(12.0f);
            EXPECT_FALSE(h.player->isDead) << "not respawned";
            EXPECT_NE(Line(h).find(line), std::string::npos) << Line(h);
            EXPECT_NEAR((h.position() - h.respawn->position()).magnitude(), 0.0f, 0.15f);
        }
        h.player->PlayerDeadSecene(false);
        h.tw.StepSeconds(1.0f);
        if (c.offerTaken) {
            // Phones offer one last chance: taken, it revives the player with none left.
            LastChanceAds_Mobile* offer = CustomUI::UI::topUI->LastChanceAds_Mobile.get();
            ASSERT_TRUE(offer);
            EXPECT_TRUE(offer->gameObject()->activeSelf());
            offer->btn_Yes->onClick.Invoke();
            EXPECT_FALSE(offer->gameObject()->activeSelf());
            h.tw.StepSeconds(12.0f + adSeconds);
            EXPECT_FALSE(h.player->isDead);
            EXPECT_NE(Line(h).find("last chance"), std::string::npos) << Line(h);
            EXPECT_FALSE(::SceneLoader::SceneLoading);
            h.player->PlayerDeadSecene(true);  // and the next death is the end
        }
        h.tw.StepSeconds(6.0f + adSeconds);
        EXPECT_TRUE(::SceneLoader::SceneLoading);
        EXPECT_EQ(::SceneLoader::SceneName, "titleScene");
        EXPECT_TRUE(h.player->isDead);
        ::SceneLoader::SceneLoading = false;
    }
}

TEST(PlayerState, TheRunReportSaysWhereThePlayerIsAndWhatItHasLeft) {
    PlayerHouse h;
    h.player->camBattery = 42.5f;
    h.player->camPermanentDamage = 15.0f;
    h.gm->CountingChance();
    const std::string report = RunReport::Build("House", 10).ToJson();
    for (const char* key : {"\"player\"", "\"position\"", "\"grounded\": true", "\"battery\": 42.5",
                            "\"permanentDamage\": 15", "\"breath\": 8", "\"chances\": 2"})
        EXPECT_NE(report.find(key), std::string::npos) << key << " in " << report;

    DestroyImmediate(h.playerObject);
    EXPECT_EQ(RunReport::Build("House", 11).ToJson().find("\"player\""), std::string::npos);  // goes with the player
}
