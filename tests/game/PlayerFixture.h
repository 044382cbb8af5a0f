/*
 * Gives the player tests a ready scene and pointers to its parts. The PlayerHouse constructor
 * resets the shared settings, lays the static boxes, creates the hub and managers, then builds the
 * player and the crate and runs the world briefly so that all is at rest. Tests act through the
 * small input helpers or the input reference and step the world to see the effect. The destructor
 * restores the shared values, so one test's settings do not leak into the next.
 */
#pragma once
// A small house built in code with the whole player rig on it, driven through the input
// system as a person would: a wooden floor with a carpet strip, a wall, a crawl space under a
// low "Ceiling", a crate to carry, the hub with a soul wrapper, the flow manager, the audio
// manager and the HUD from their templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerInput.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneLoader.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "player/CameraController.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "player/PlayerEventSound.h"
#include "player/VantorInputs.h"
#include "puzzles/DeadScene.h"
#include "tests/support/TestWorld.h"
#include "ui/ActivityUI.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"
#include "world/InteractionObjects.h"
#include "world/ItemPoint.h"

namespace player_test {

using namespace exposure;

constexpr int kPlayerLayer = 2;  // "Ignore Raycast": neither ground nor aim sees the player

// Builds the camera animator's controller by hand. It carries the parameters and a single state,
// because tests read parameters such as Idle and not the motion itself.
inline std::shared_ptr<AnimatorController> BobbingController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "CameraMove";
    auto param = [](const char* name, AnimatorParameterType type) {
        AnimatorParameter p;
        p.name = name;
        // Name and hash have to agree, so the hash is computed from the same string.
        p.hash = Animator::StringToHash(name);
        p.type = type;
        return p;
    };
    using T = AnimatorParameterType;
    c->parameters = {param("Idle", T::Bool),   param("Walking", T::Bool), param("Run", T::Bool),
                     param("Speed", T::Float), param("Spawn", T::Trigger), param("Paint", T::Trigger)};
    AnimatorState idle;
    idle.name = "Idle";
    idle.hash = Animator::StringToHash("Idle");
    c->states = {idle};
    return c;
}

// Makes an immovable box. The position is its centre and the size its full extent: the floor,
// centred at y -0.5 and 1 m high, has its top at 0. As a trigger it reports overlaps without
// blocking.
inline GameObject* StaticBox(TestWorld& tw, const std::string& name, Vector3 center, Vector3 size, const std::string& tag = "Untagged",
                             bool trigger = false) {
    GameObject* go = tw.Create(name);
    go->transform()->SetPosition(center);
    go->SetTag(tag);
    go->SetStatic(true);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return go;
}

struct PlayerHouse {
    // Must stay declared before input, which is bound to a subsystem of this world; members are
    // initialised in order of declaration.
    TestWorld tw;
    InputSystem& input;
    GameObject* playerObject = nullptr;
    FirstPersonController* fpc = nullptr;
    PlayerEvent* player = nullptr;
    VantorInputs* inputs = nullptr;
    CharacterController* capsule = nullptr;
    PlayerEventSound* steps = nullptr;
    PlayerCollsion* head = nullptr;
    CameraController* kit = nullptr;
    ItemPoint* hand = nullptr;
    Animator* bobbing = nullptr;
    Transform* pitch = nullptr;
    Transform* respawn = nullptr;
    ThrowingObject* crate = nullptr;
    EventManager* hub = nullptr;
    GameManager* gm = nullptr;
    AudioManager* audio = nullptr;
    GameObject* soulWrap = nullptr;

    // Static because the constructor calls it to configure tw before the house itself exists.
    static TestWorld::Config Platform(const char* platform) {
        TestWorld::Config c;
        c.platform = platform;
        return c;
    }

    explicit PlayerHouse(const char* platform = "desktop", int souls = 3, GameDifficulty difficulty = {})
        : tw(Platform(platform)), input(tw.world().GetSubsystem<InputSystem>()) {
        // These settings are shared by the whole process, so they are set before any component is
        // created that might read them.
        DataSet::Instance().SettingValue = SettingValue{};
        DataSet::Instance().GameDifficulty = difficulty;
        // The house: 40 m of wooden floor, a carpet strip at z 10..14, a wall at z = 20 and a
        // crawl space at x 8..12 whose ceiling hangs at 1.3 m.
        StaticBox(tw, "Floor", Vector3(0, -0.5f, 0), Vector3(40, 1, 40), "Wood");
        // Its top lies at 0.01, one centimetre above the wood, so a check downwards meets the
        // carpet first.
        StaticBox(tw, "Carpet", Vector3(0, -0.49f, 12), Vector3(40, 1, 4), "Carpet");
        StaticBox(tw, "Wall", Vector3(0, 2, 20), Vector3(40, 4, 1));
        // The underside is at 1.45 - 0.15 = 1.3 m and the box covers z -13 to -7; the crawl tests
        // depend on both numbers.
        StaticBox(tw, "LowCeiling", Vector3(10, 1.45f, -10), Vector3(4, 0.3f, 6), "Ceiling");
        GameObject* respawnPoint = tw.Create("Respawn");
        respawnPoint->transform()->SetPosition(Vector3(-5, 0.1f, -5));
        respawn = respawnPoint->transform();

        // The flow and the hub, with souls to count.
        soulWrap = tw.Create("SoulWrap");
        // Plain objects without a Soul component, which give the wrapper its number of children. A
        // test that needs a soul to photograph adds a real one.
        for (int i = 0; i < souls; ++i) tw.Create("Soul", soulWrap);
        GameObject* ghostWrap = tw.Create("GhostWrap");
        hub = tw.Add<EventManager>("EventManager");
        // Both wrappers are handed over before the world is first stepped, so the hub has them
        // when it begins to update.
        hub->GhostWrap = ghostWrap;
        hub->SoulWrap = soulWrap;
        gm = tw.Add<GameManager>("GameManager");
        if (auto t = Resources::Load("Prefabs/AudioManager")) Instantiate(*t);
        audio = AudioManager::instance.get();
        if (auto t = Resources::Load("Prefabs/HUD")) Instantiate(*t);
        tw.Add<DeadScene>("DeadScene");

        BuildPlayer();
        // Starts 5 cm above its resting height of 0.25 m and drops onto the floor during the step
        // below.
        BuildCrate(Vector3(0, 0.3f, 2.5f));
        tw.StepSeconds(0.2f);  // everything has started, the player stands on the floor, a jump is allowed
    }
    // A test may leave the difficulty changed or time slowed; these values outlive the house, so
    // they go back to their defaults here.
    ~PlayerHouse() {
        DataSet::Instance().SettingValue = SettingValue{};
        DataSet::Instance().GameDifficulty = GameDifficulty{};
        Time::timeScale = 1.0f;
    }

    // Builds the rig from the body outwards: the body turns sideways, the PitchTarget below it
    // tilts up and down, and the grab point and hand hang from that, so they follow the view. The
    // controller comes last because its fields point at parts made earlier.
    void BuildPlayer() {
        playerObject = tw.Create("Player");
        playerObject->SetTag("Player");
        playerObject->SetLayer(kPlayerLayer);
        playerObject->transform()->SetPosition(Vector3(0, 0.1f, 0));
        capsule = playerObject->AddComponent<CharacterController>();
        capsule->SetRadius(0.3f);
        playerObject->AddComponent<PlayerInput>();
        inputs = playerObject->AddComponent<VantorInputs>();
        playerObject->AddComponent<AudioSource>()->playOnAwake = false;
        player = playerObject->AddComponent<PlayerEvent>();
        // The static boxes are left on Default, so one standing between the player and a soul can
        // block a picture.
        player->FlashDisturbeObject = LayerMask::GetMask({"Default"});

        GameObject* rig = tw.Create("CameraRig", playerObject);
        rig->transform()->SetLocalPosition(Vector3(0, 1.6f, 0));
        rig->SetLayer(kPlayerLayer);
        GameObject* pitchObject = tw.Create("PitchTarget", rig);
        pitch = pitchObject->transform();
        pitchObject->SetTag("MainCamera");
        pitchObject->AddComponent<Camera>();
        GameObject* grab = tw.Create("GrabPoint", pitchObject);
        // Slightly below and ahead of the eye, so a carried prop stays in front of the view.
        grab->transform()->SetLocalPosition(Vector3(0, -0.3f, 0.8f));
        GameObject* motion = tw.Create("CameraMotion", pitchObject);
        bobbing = motion->AddComponent<Animator>();
        bobbing->controller = BobbingController();
        kit = pitchObject->AddComponent<CameraController>();
        hand = tw.Add<ItemPoint>("Hand", pitchObject);
        GameObject* feet = tw.Create("Feet", playerObject);
        feet->transform()->SetLocalPosition(Vector3(0, 0.5f, 0));
        steps = feet->AddComponent<PlayerEventSound>();
        steps->layer = LayerMask::GetMask({"Default"});
        feet->AddComponent<AudioSource>()->playOnAwake = false;
        GameObject* headObject = tw.Create("Head", playerObject);
        headObject->SetLayer(kPlayerLayer);
        headObject->transform()->SetLocalPosition(Vector3(0, 2.0f, 0));
        // A kinematic body with a trigger box moves with the player and notices ceilings without
        // falling or pushing anything.
        headObject->AddComponent<Rigidbody>()->SetIsKinematic(true);
        auto* headBox = headObject->AddComponent<BoxCollider>();
        headBox->SetSize(Vector3(0.4f, 0.6f, 0.4f));
        headBox->SetIsTrigger(true);
        head = headObject->AddComponent<PlayerCollsion>();

        fpc = playerObject->AddComponent<FirstPersonController>();
        fpc->GroundLayers = LayerMask::GetMask({"Default"});
        fpc->GrabLayer = LayerMask::GetMask({"Default", "Object"});
        // Controller references are filled in before the next step; a part added to the rig that
        // the controller uses must be assigned here too.
        fpc->PitchTarget = pitchObject;
        fpc->CameraRoot = pitch;
        fpc->GrabPoint = grab->transform();
        fpc->CameraWrap = rig->transform();
        fpc->AnimatorCameramove = bobbing;
        fpc->CS_FootStep = steps;
        fpc->playerCollsion = head;
        fpc->RespawnPosition = respawn;
        auto* push = playerObject->AddComponent<BasicRigidBodyPush>();
        push->canPush = true;
        // Loose props are on Object, so walking into the static walls and floor pushes nothing.
        push->pushLayers = LayerMask::GetMask({"Object"});
    }

    // The given point is the centre. A cube of 0.5 m rests with its centre at 0.25 m, a height the
    // aiming angle of 29 degrees in the tests depends on.
    void BuildCrate(Vector3 at) {
        GameObject* go = tw.Create("Crate");
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f, 0.5f, 0.5f));
        // The throw test divides the throwing force by this mass to get the expected speed; change
        // both together.
        go->AddComponent<Rigidbody>()->SetMass(2.0f);
        crate = go->AddComponent<ThrowingObject>();
        crate->NAME = "Crate";
    }

    // A person's hands on the keyboard and mouse.
    void Key(const char* key, bool down) {
        // The key stays down over any number of steps until this is called again with false.
        if (down) input.KeyDown(key);
        else input.KeyUp(key);
    }
    // Steps once with the key down and once after its release, so both changes get a frame of
    // their own. A tap therefore takes two frames, which counts in tests of cool-downs.
    void Tap(const char* key) {
        input.KeyDown(key);
        tw.Step();
        input.KeyUp(key);
        tw.Step();
    }
    // Takes two frames, like Tap; a test that must look at the frame right after the press sets
    // the button itself.
    void Click(MouseButton b) {
        input.SetMouseButton(b, true);
        tw.Step();
        input.SetMouseButton(b, false);
        tw.Step();
    }
    // This is the rig's origin at the feet, so y is close to 0 when standing on the floor, not at
    // eye height.
    Vector3 position() const { return playerObject->transform()->position(); }
    // Looks straight down at the floor (nothing to aim at) or level again.
    void Aim(float pitchDegrees) { fpc->SetCameraView(Vector2(pitchDegrees, playerObject->transform()->eulerAngles().y)); }

    // Finds an effect's source by name. The sound and source lists share their indices, so the
    // matching entry's position selects the source; the first match wins and an unknown name gives
    // null. The audio manager must exist.
    AudioSource* Effect(const std::string& name) const {
        for (size_t i = 0; i < audio->effectiveSound.size(); ++i)
            if (audio->effectiveSound[i].name == name) return audio->effectiveSource[i].get();
        return nullptr;
    }
};

}  // namespace player_test
