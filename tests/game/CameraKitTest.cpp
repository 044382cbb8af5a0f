// The camera kit on the real player rig: raising and lowering through the camera model's
// animation, the culling switch, the lens that narrows near the ghost, the flashlight and its
// beam, the help videos and the view shake.
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneLoader.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/CameraController.h"
#include "player/CameraShaking.h"
#include "player/FlashLight.h"
#include "player/PlayerEvent.h"
#include "player/VideoController.h"
#include "tests/support/TestWorld.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "engine/video/VideoClip.h"
#include "world/GetItemUse.h"

using namespace exposure;

namespace {

// A floor with the game systems, the audio manager, the HUD and the player rig from their
// templates, as a house places them.
struct KitHouse {
    // The raw pointers below belong to objects living in this world. They are null when a template
    // does not load, so a test should assert the ones it relies on before using them.
    TestWorld tw;
    PlayerEvent* player = nullptr;
    CameraController* kit = nullptr;
    GameManager* gm = nullptr;
    EventManager* hub = nullptr;
    AudioManager* audio = nullptr;
    // Counts calls of Action_CameraEquip whatever their argument, so a raise and a lowering each
    // add one.
    int equipBroadcasts = 0;

    KitHouse() {
        // The data set is a singleton that outlives a test. The difficulty is reset here before
        // anything is instantiated, and again in the destructor, so no setting leaks between
        // tests.
        DataSet::Instance().GameDifficulty = GameDifficulty{};
        GameObject* floor = tw.Create("Floor");
        // A box one unit high centred at -0.5 has its top at y = 0, and the rig starts 0.1 above
        // that.
        floor->transform()->SetPosition(Vector3(0, -0.5f, 0));
        floor->SetStatic(true);
        floor->AddComponent<BoxCollider>()->SetSize(Vector3(40, 1, 40));
        GameObject* respawn = tw.Create("Respawn");
        respawn->SetTag("Respawn");
        for (const char* path : {"Prefabs/GameSystems", "Prefabs/AudioManager", "Prefabs/HUD"})
            if (auto t = Resources::Load(path)) Instantiate(*t);
        auto rig = Resources::Load("Prefabs/Player");
        GameObject* p = rig ? Instantiate(*rig) : nullptr;
        if (p) p->transform()->SetPosition(Vector3(0, 0.1f, 0));
        // The objects get one frame to start before their instances are looked up.
        tw.Step();
        player = PlayerEvent::instance.get();
        kit = FindObjectOfType<CameraController>();
        gm = GameManager::Instance.get();
        hub = EventManager::instance.get();
        audio = AudioManager::instance.get();
        // The listener captures this, so the fixture must stay where it was constructed.
        // Broadcasts made before this point are not counted.
        if (hub) hub->Action_CameraEquip.Add([this](bool) { ++equipBroadcasts; });
        tw.StepSeconds(0.2f);
    }
    // Puts back the process-wide values. The world is a member, so it is still alive while this
    // body runs and is torn down afterwards.
    ~KitHouse() {
        DataSet::Instance().GameDifficulty = GameDifficulty{};
        Time::timeScale = 1.0f;
    }
    // effectiveSound and effectiveSource are parallel arrays, so the index of the name picks the
    // source. The first matching name decides, and an unknown name gives false just as a silent
    // sound does.
    bool Playing(const std::string& name) const {
        for (size_t i = 0; i < audio->effectiveSound.size(); ++i)
            if (audio->effectiveSound[i].name == name) return audio->effectiveSource[i]->isPlaying();
        return false;
    }
    // Silences every effect, so that a later Playing reports only sounds started after this call.
    void StopEffects() {
        for (auto& s : audio->effectiveSource) s->Stop();
    }
    Camera* view() const { return kit->m_Cam.get(); }
};

// Stands in for the black ghost: counts what the beam tells it.
class BurningGhost : public Behaviour, public LightSensitive {
public:
    static void Reflect(TypeBuilder<BurningGhost>&) {}
    // Plain call counts: a ghost that stays in the beam must show one hit, not one for each frame.
    int hits = 0, escapes = 0;
    void HitTheLight() override { ++hits; }
    void EscapeTheLight() override { ++escapes; }
};
EXPOSURE_REGISTER(BurningGhost)

}  // namespace

// Brackets the end of the raise between two checkpoints. At 0.3 s the state, the culling mask and
// the broadcast count must be untouched; at 0.55 s all three must have changed together.
TEST(CameraKit, RaisingWaitsForTheAnimationThenSwitchesTheViewAndASecondPressIsRefused) {
    KitHouse h;
    ASSERT_TRUE(h.player && h.kit && h.view());
    ASSERT_TRUE(h.kit->_anim) << "the camera model's animator is found below the view";
    EXPECT_EQ(h.view()->cullingMask.value, h.kit->layer_UnEquipCam.value);
    // If both masks were equal, the mask checks below would pass without the view ever switching.
    ASSERT_NE(h.kit->layer_EquipCam.value, h.kit->layer_UnEquipCam.value);

    EXPECT_TRUE(h.kit->EquipCamera());
    EXPECT_TRUE(h.Playing("CameraEquip"));
    EXPECT_FALSE(h.kit->EquipCamera()) << "refused while the raise runs";
    h.tw.StepSeconds(0.3f);
    // Nothing shows before the raise has played through.
    EXPECT_FALSE(h.player->cameraEquipState);
    EXPECT_EQ(h.view()->cullingMask.value, h.kit->layer_UnEquipCam.value);
    EXPECT_EQ(h.equipBroadcasts, 0);
    // Brings the total to 0.55 s, by which time the raise animation has to be over.
    h.tw.StepSeconds(0.25f);
    EXPECT_TRUE(h.player->cameraEquipState);
    EXPECT_EQ(h.view()->cullingMask.value, h.kit->layer_EquipCam.value);
    EXPECT_EQ(h.equipBroadcasts, 1);

    // Lowering shows at the next check.
    h.StopEffects();
    // The same call toggles: with the camera up it lowers it.
    EXPECT_TRUE(h.kit->EquipCamera());
    EXPECT_TRUE(h.Playing("CameraUnequip"));
    // Two frames are enough here, because a lowering does not wait for an animation as the raise
    // does.
    h.tw.Step(2);
    EXPECT_FALSE(h.player->cameraEquipState);
    EXPECT_EQ(h.view()->cullingMask.value, h.kit->layer_UnEquipCam.value);
    EXPECT_EQ(h.equipBroadcasts, 2);
}

// Fires the reset in three situations within one house: with the camera up, with the light and a
// video on, and in the middle of a raise. The broadcast count near the end sums over all three.
TEST(CameraKit, TheFaintResetLowersTheCameraPutsTheLightOutSilentlyAndClosesTheVideo) {
    KitHouse h;
    h.kit->EquipCamera();
    h.tw.StepSeconds(0.6f);
    ASSERT_TRUE(h.player->cameraEquipState);
    h.player->isDead = true;  // out of play: the lowered camera does not bring the light back
    PlayerEvent::Action_Init.Invoke();
    h.tw.Step(2);
    EXPECT_FALSE(h.player->cameraEquipState);
    EXPECT_EQ(h.view()->cullingMask.value, h.kit->layer_UnEquipCam.value);

    h.player->isDead = false;
    h.player->FlashLightEquip(true);
    h.player->ShowVideo(VideoType::METER);
    ASSERT_TRUE(h.kit->flashLightOn() && h.player->showVideo);
    // Switching the light on may have left its sound playing, which would be mistaken for the
    // sound of switching off.
    h.StopEffects();
    PlayerEvent::Action_Init.Invoke();
    // Checked without a step in between: the light and the video must be off by the time Invoke
    // returns, while the lowered camera above is given two frames.
    EXPECT_FALSE(h.kit->flashLightOn());
    EXPECT_FALSE(h.Playing("LightOnOff")) << "switched off without a sound";
    EXPECT_FALSE(h.player->showVideo);
    EXPECT_FALSE(h.kit->m_Player->playing());
    // Caught while the camera comes up: it does not finish coming up.
    h.tw.StepSeconds(0.2f);
    ASSERT_TRUE(h.kit->EquipCamera());
    // 0.2 s is well inside the raise, which is still hidden at 0.3 s in the test above.
    h.tw.StepSeconds(0.2f);
    PlayerEvent::Action_Init.Invoke();
    // Longer than a full raise, so one that had survived the reset would have shown by now.
    h.tw.StepSeconds(0.6f);
    EXPECT_FALSE(h.player->cameraEquipState);
    EXPECT_EQ(h.view()->cullingMask.value, h.kit->layer_UnEquipCam.value);
    EXPECT_EQ(h.equipBroadcasts, 3) << "one raise, one lower before; now only the lower";
    EXPECT_TRUE(h.kit->EquipCamera()) << "and it can be raised again";
}

// A raise in progress blocks further presses. If that block outlived an interrupted raise, the
// camera could never be used again, so both ways of losing the animation are tried: the rig going
// inactive and the animator being disabled.
TEST(CameraKit, ARaiseCutShortByTheRigGoingInactiveLeavesTheCameraUsable) {
    KitHouse h;
    GameObject* rig = h.kit->gameObject();
    ASSERT_TRUE(h.kit->EquipCamera());
    // Only 0.1 s in, so the raise is certainly unfinished when the rig goes inactive.
    h.tw.StepSeconds(0.1f);
    rig->SetActive(false);
    EXPECT_FALSE(h.kit->EquipCamera()) << "an inactive rig cannot raise the camera";
    rig->SetActive(true);
    h.tw.Step();
    EXPECT_FALSE(h.player->cameraEquipState) << "the cut raise never showed";
    ASSERT_TRUE(h.kit->EquipCamera()) << "the next press is taken";
    h.tw.StepSeconds(0.6f);
    EXPECT_TRUE(h.player->cameraEquipState);

    // A camera model whose animator is switched off cannot hold the raise back for ever.
    h.kit->EquipCamera();
    h.tw.Step(2);
    ASSERT_FALSE(h.player->cameraEquipState);
    h.kit->_anim->SetEnabled(false);
    ASSERT_TRUE(h.kit->EquipCamera());
    // With no animator running there is nothing to wait for, so the raise completes within two
    // frames instead of about half a second.
    h.tw.Step(2);
    EXPECT_TRUE(h.player->cameraEquipState);
}

// The field of view falls linearly from 50 to 35 degrees, that is 50 - 15 × closeness: 0.5 gives
// 50 - 7.5 = 42.5. The last case returns to 0 to show that the lens widens again and that nothing
// accumulates.
TEST(CameraKit, TheLensNarrowsWithTheGhostsCloseness) {
    KitHouse h;
    ASSERT_TRUE(h.kit->virtualCamera) << "the rig's own lens";
    struct Case {
        float closeness, fov;
    };
    for (Case c : {Case{0.0f, 50.0f}, Case{0.5f, 42.5f}, Case{1.0f, 35.0f}, Case{0.0f, 50.0f}}) {
        SCOPED_TRACE(c.closeness);
        h.hub->Action_AroundMonster.Invoke(c.closeness);
        // The rig's lens changes during the broadcast itself, but the view takes the value over
        // only in the next frame.
        EXPECT_FLOAT_EQ(h.kit->virtualCamera->fieldOfView, c.fov);
        h.tw.Step();
        EXPECT_FLOAT_EQ(h.view()->fieldOfView, c.fov) << "the lens drives the view";
    }
}

TEST(CameraKit, TheFlashlightGoesOutWhileRaisedAndComesBackUnlessThePlayerIsOutOfPlay) {
    for (bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "out of play" : "in play");
        // A fresh house for each round, so neither the dead flag nor the state of the light
        // carries over.
        KitHouse h;
        h.player->FlashLightEquip(true);
        ASSERT_TRUE(h.kit->flashLightOn());
        ASSERT_TRUE(h.kit->go_FlashLight->activeSelf());
        h.kit->EquipCamera();
        h.tw.StepSeconds(0.6f);
        EXPECT_FALSE(h.kit->flashLightOn());
        EXPECT_FALSE(h.player->FlashLightEquip(true)) << "no light while raised";
        // Must be set before the lowering, since that is when it is decided whether the light
        // comes back.
        h.player->isDead = dead;
        h.kit->EquipCamera();
        h.tw.Step(2);
        EXPECT_EQ(h.kit->flashLightOn(), !dead);
    }
    // Switched off by the flow, requests are ignored.
    KitHouse h;
    h.gm->DontUseFlashLight = true;
    h.player->FlashLightEquip(true);
    EXPECT_FALSE(h.kit->flashLightOn());
    EXPECT_FALSE(h.Playing("LightOnOff"));
}

TEST(CameraKit, TheBeamTellsTheBlackGhostItBurnsAndSwitchingOffFreesIt) {
    KitHouse h;
    h.player->FlashLightEquip(true);
    auto* beam = h.kit->go_FlashLight->GetComponentInChildren<FlashLight>();
    ASSERT_NE(beam, nullptr);
    GameObject* ghost = h.tw.Create("GhostBlack");
    ghost->SetTag("GhostBlack");
    ghost->transform()->SetPosition(Vector3(0, 1.5f, -6));  // behind the player
    // Kinematic, so gravity does not pull the ghost away from where the test puts it.
    ghost->AddComponent<Rigidbody>()->SetIsKinematic(true);
    ghost->AddComponent<BoxCollider>()->SetSize(Vector3(0.6f, 1.8f, 0.6f));
    auto* body = ghost->AddComponent<BurningGhost>();
    h.tw.StepSeconds(0.1f);
    EXPECT_EQ(body->hits, 0);

    // Taken from the kit's own position and direction, so the ghost lands in the beam whichever
    // way the rig faces.
    const Vector3 ahead = h.kit->transform()->position() + h.kit->transform()->forward() * 5.0f;
    ghost->transform()->SetPosition(ahead);
    h.tw.StepSeconds(0.1f);
    // 0.1 s covers several frames, yet the ghost is told once, on entering the beam.
    EXPECT_EQ(body->hits, 1);
    EXPECT_EQ(beam->cs_GhostBlack.get(), body);

    // The ghost does not move, so the escape counted below can come only from the light going off.
    h.player->FlashLightEquip(false);
    h.tw.Step();
    EXPECT_EQ(body->escapes, 1) << "the light went off with the ghost in it";
}

TEST(CameraKit, AHelpVideoLowersTheCameraAndTheSameRequestClosesIt) {
    KitHouse h;
    VideoController* screen = h.kit->m_Player.get();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->go_Screen) << "the camera's own screen, not the item description";
    ASSERT_TRUE(screen->player);
    EXPECT_TRUE(screen->player->transform()->IsChildOf(screen->go_Screen->transform())) << "it plays on the screen it shows";
    h.kit->EquipCamera();
    h.tw.StepSeconds(0.6f);
    ASSERT_TRUE(h.player->cameraEquipState);

    // The raise above played CameraEquip too. Without this the check for the video's sound could
    // pass on the old one.
    h.StopEffects();
    h.player->ShowVideo(VideoType::BALL);
    EXPECT_TRUE(h.player->showVideo);
    EXPECT_TRUE(h.Playing("CameraUnequip")) << "the raised camera comes down";
    EXPECT_TRUE(h.Playing("CameraEquip")) << "and the video comes up";
    EXPECT_EQ(screen->clip(), "Video/CrystalBall");
    EXPECT_TRUE(h.tw.log().Contains("아이템을 장착 BALL")) << "the kind by name";
    ASSERT_TRUE(h.kit->video_text) << "the caption of the camera's screen";
    EXPECT_EQ(h.kit->video_text->text, VideoController::Caption(VideoType::BALL));
    EXPECT_FALSE(h.kit->video_text->text.empty());
    EXPECT_TRUE(screen->go_Screen->activeSelf());
    // The video shows at once, but the lowering of the camera needs its usual two frames to take
    // effect.
    h.tw.Step(2);
    EXPECT_FALSE(h.player->cameraEquipState);

    // A different kind is requested on purpose: it closes the ball video and does not switch to
    // the meter one.
    h.player->ShowVideo(VideoType::METER);  // any request closes the one on screen
    EXPECT_FALSE(h.player->showVideo);
    EXPECT_FALSE(screen->playing());
    EXPECT_FALSE(screen->go_Screen->activeSelf());

    h.player->ShowVideo(VideoType::None);
    EXPECT_TRUE(h.tw.log().Contains("비디오 없음"));
    EXPECT_FALSE(h.player->showVideo);

    // Raising the camera hides a video on screen, also one opened while it comes up.
    h.player->ShowVideo(VideoType::MUSICBOX);
    ASSERT_TRUE(h.player->showVideo);
    // The video goes as soon as the raise begins, before any frame has passed.
    h.kit->EquipCamera();
    EXPECT_FALSE(h.player->showVideo);
    // A video may still be opened during the raise, so the end of the raise has to hide it a
    // second time.
    h.player->ShowVideo(VideoType::METER);
    ASSERT_TRUE(h.player->showVideo);
    h.tw.StepSeconds(0.6f);
    EXPECT_TRUE(h.player->cameraEquipState);
    EXPECT_FALSE(h.player->showVideo);
    EXPECT_FALSE(screen->go_Screen->activeSelf());
}

TEST(CameraKit, AVideoKindWithoutAClipIsAnError) {
    TestWorld tw;
    auto* videos = tw.Add<VideoController>("Videos");
    std::string error;
    // Only METER has an entry, so the request for BALL finds no clip: it is logged and nothing
    // starts.
    videos->videos = {{VideoType::METER, VideoClip::Load("Video/GhostMeter", error)}};
    tw.Step();
    videos->Play(VideoType::BALL);
    EXPECT_TRUE(tw.log().Contains("비디오를 찾을 수 없습니다."));
    EXPECT_FALSE(videos->playing());
}

// A second shake with more time than is left replaces both values. A shorter one keeps the time
// and takes the smaller force: 0.5 s at 0.5 leaves 1 s at 0.2, and 0.5 s at 0.1 leaves 1 s at 0.1.
TEST(CameraShaking, ALongerShakeTakesOverAndAShorterOneCanOnlyCalmIt) {
    struct Case {
        float t, force;
        float remaining, forceAfter;
    };
    // The running shake: 1 s at force 0.2.
    const Case cases[] = {{2.0f, 0.5f, 2.0f, 0.5f}, {0.5f, 0.5f, 1.0f, 0.2f}, {0.5f, 0.1f, 1.0f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " s at " << c.force);
        TestWorld tw;
        auto* shake = tw.Add<CameraShaking>("Shake");
        shake->Shake(1.0f, 0.2f);
        // No frame passes between the two calls, so the first shake still has its full second
        // left.
        shake->Shake(c.t, c.force);
        EXPECT_FLOAT_EQ(shake->remaining(), c.remaining);
        EXPECT_FLOAT_EQ(shake->force(), c.forceAfter);
        tw.Step();
        const Vector3 p = shake->transform()->localPosition();
        // The force is the largest offset on each axis, so x and y are bounded separately.
        EXPECT_LE(std::abs(p.x), c.forceAfter + 1e-6f);
        EXPECT_LE(std::abs(p.y), c.forceAfter + 1e-6f);
        // Runs a little past the end, so that the frame which puts the view back is included.
        tw.StepSeconds(c.remaining + 0.1f);
        EXPECT_FALSE(shake->shaking());
        EXPECT_EQ(shake->transform()->localPosition(), Vector3::zero()) << "back in place";
    }
}

TEST(CameraShaking, AShakeCutShortByTheViewGoingInactiveLeavesItInPlace) {
    TestWorld tw;
    auto* shake = tw.Add<CameraShaking>("Shake");
    shake->Shake(1.0f, 0.2f);
    tw.Step(3);
    // Makes sure the view really is displaced, as otherwise the check after the deactivation would
    // prove nothing.
    ASSERT_NE(shake->transform()->localPosition(), Vector3::zero());
    shake->gameObject()->SetActive(false);
    // No step follows the deactivation, so the view must be put back by the deactivation itself.
    EXPECT_EQ(shake->transform()->localPosition(), Vector3::zero());
}

// Starts with all four pieces locked and gives the pickup exactly one flag. Comparing every lock
// with the current piece proves both that the right one opens and that the other three stay shut.
TEST(EquipmentPickups, EachPickupUnlocksOnlyItsPieceOfTheKit) {
    enum Piece { kCamera, kFlash, kMeter, kCrystal };
    for (Piece piece : {kCamera, kFlash, kMeter, kCrystal}) {
        SCOPED_TRACE(piece);
        KitHouse h;
        h.gm->DontUseCamera = h.gm->DontUseFlashLight = h.gm->DontUseGhostMeter = h.gm->DontUseGhostBall = true;
        auto* pickup = h.tw.Add<GetItemUse>("Pickup");
        pickup->gameObject()->AddComponent<BoxCollider>();
        pickup->mCamera = piece == kCamera;
        pickup->mFlash = piece == kFlash;
        pickup->mMeter = piece == kMeter;
        pickup->mCrystal = piece == kCrystal;
        h.tw.Step();
        EXPECT_FALSE(h.player->CameraEquip()) << "nothing before the pick-up";
        EXPECT_TRUE(pickup->Func(""));
        EXPECT_FALSE(pickup->gameObject()->activeSelf()) << "taken out of the world";
        EXPECT_EQ(!h.gm->DontUseCamera, piece == kCamera);
        EXPECT_EQ(!h.gm->DontUseFlashLight, piece == kFlash);
        EXPECT_EQ(!h.gm->DontUseGhostMeter, piece == kMeter);
        EXPECT_EQ(!h.gm->DontUseGhostBall, piece == kCrystal);
        // What the kit does with it.
        EXPECT_EQ(h.kit->flashLightOn(), piece == kFlash) << "the flashlight comes on when found";
        // Comes last because CameraEquip is an action as well as a query: with the camera unlocked
        // it starts a raise, and a raised camera puts the flashlight out.
        EXPECT_EQ(h.player->CameraEquip(), piece == kCamera);
    }
}

// The same rules in a real scene instead of the fixture: the camera is refused while locked, and
// once all four pickups have been used it raises normally.
TEST(CameraDemoHouse, ThePiecesLieLockedOnTheFloorAndWorkOnceFound) {
    TestWorld tw;
    tw.LoadScene("CameraDemo");
    tw.Step(10);
    GameManager* gm = GameManager::Instance.get();
    PlayerEvent* player = PlayerEvent::instance.get();
    ASSERT_TRUE(gm && player);
    EXPECT_TRUE(gm->DontUseCamera && gm->DontUseFlashLight && gm->DontUseGhostMeter && gm->DontUseGhostBall);
    EXPECT_FALSE(player->CameraEquip());
    const std::vector<GetItemUse*> pickups = FindObjectsOfType<GetItemUse>();
    ASSERT_EQ(pickups.size(), 4u);
    for (GetItemUse* p : pickups) EXPECT_TRUE(p->Func(""));
    EXPECT_FALSE(gm->DontUseCamera || gm->DontUseFlashLight || gm->DontUseGhostMeter || gm->DontUseGhostBall);
    EXPECT_TRUE(player->CameraEquip());
    tw.StepSeconds(0.6f);
    EXPECT_TRUE(player->cameraEquipState);
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 2) << "only the two status lines the managers log at start";
}
