// Writes tests/replays/GhostDemo.jsonl: the ghost demo played by a driver that steers the player
// along a plan, the way MakeWorldDemoReplay.cpp does for its house (see ReplayDriver.h): it
// takes the spawner's music box to the nearest soul of the ground floor and sets it playing,
// raises the camera and photographs the soul the box bound until it ascends, then lowers it,
// waits for the black ghost and holds the flashlight's beam on it until it retreats.
//
//   build/release/tests/replays/make_ghost_replay tests/replays/GhostDemo.jsonl
#include <cstdio>
#include <limits>

#include "ReplayDriver.h"
#include "ghosts/GhostBlack.h"
#include "ghosts/MusicBox.h"
#include "engine/navigation/NavMeshAgent.h"
#include "ghosts/Soul.h"
#include "player/CameraController.h"

using namespace exposure;

namespace {

using namespace replay_driver;

constexpr const char* kScene = "GhostDemo";
constexpr uint32_t kSeed = 2;
constexpr float kNearSoul = 3.5f;      // m from the soul at which the box is set playing
constexpr float kPictureFrom = 3.0f;   // m: farther than the hand reaches, so the box is not aimed at
constexpr float kSoulBody = 0.8f;      // m above a soul's feet, where the picture aims
constexpr float kBlackBody = 1.2f;     // m above the black ghost's feet

// The wandering soul of the ground floor nearest to the player.
Soul* NearestGroundSoul(const Vector3& from) {
    Soul* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (Soul* s : FindObjectsOfType<Soul>()) {
        const Vector3 p = s->transform()->position();
        if (!s->nav || s->Ascending || p.y > 1.5f) continue;
        const float d = Vector3::Distance(p, from);
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    return best;
}

// Walks toward a moving point until within `within` of it.
void Approach(Driver& d, const std::function<Vector3()>& where, float within, const char* what) {
    d.Until(what, [&](Frame& f) {
        const Vector3 p = d.Feet(), target = where();
        const Vector3 way(target.x - p.x, 0, target.z - p.z);
        if (way.magnitude() < within) return true;
        const Vector3 eye = d.fpc->CameraRoot->position();
        d.LookToward(Vector3(target.x, eye.y, target.z), f.look);
        const float off = WrapDegrees(std::atan2(way.x, way.z) * Mathf::Rad2Deg - d.fpc->GetRotationCameraView().y);
        if (std::fabs(off) < kWalkFacing) f.move = Vector2(0, 1);
        return false;
    });
}

// Keeps the view on a moving point until `done`.
void Watch(Driver& d, const std::function<Vector3()>& where, const char* what, const std::function<bool()>& done) {
    d.Until(what, [&](Frame& f) {
        if (done()) return true;
        d.LookToward(where(), f.look);
        return false;
    });
}

void Play(Driver& d) {
    PlayerEvent* player = PlayerEvent::instance.get();
    CameraController* camera = FindObjectOfType<CameraController>();
    if (!player || !camera) d.Fail("the house", "no player or camera");

    // The ghost wakes two seconds in, and the spawner puts out its first box.
    d.Hold(3.0f);
    d.WalkTo(3.2f, 11.0f, "into the kitchen");
    MusicBox* box = nullptr;
    d.WaitFor("the first music box", [&] { return (box = FindObjectOfType<MusicBox>()) != nullptr; });
    Ref<MusicBox> boxRef(box);
    Use(d, box, &Frame::grab, "pick up the music box", [&] { return d.fpc->heldObject() == box; });

    // To the nearest soul of this floor, and the box set playing there.
    Soul* near = NearestGroundSoul(d.Feet());
    if (!near) d.Fail("a soul", "none wanders on the ground floor");
    Ref<Soul> soul(near);
    Approach(d, [&] { return soul ? soul->transform()->position() : d.Feet(); }, kNearSoul, "to the soul");
    d.Press(&Frame::function);
    d.WaitFor("the box binds a soul", [&] {
        for (Soul* s : FindObjectsOfType<Soul>())
            if (boxRef && s->musicbox.get() == boxRef.get()) {
                soul = Ref<Soul>(s);
                return true;
            }
        return false;
    });

    // Back off a little, the camera up, and pictures until it goes.
    d.Until("step back from the box", [&](Frame& f) {
        if (!boxRef) return true;
        const Vector3 b = boxRef->transform()->position(), p = d.Feet();
        if (Vector3(b.x - p.x, 0, b.z - p.z).magnitude() > kPictureFrom) return true;
        f.move = Vector2(0, -1);
        d.LookToward(b, f.look);
        return false;
    });
    d.Press(&Frame::cameraView);
    d.WaitFor("the camera up", [&] { return player->cameraEquipState; });
    d.Hold(1.0f);
    d.Until("photograph the soul", [&](Frame& f) {
        if (!soul || soul->Ascending) return true;
        const bool aimed = d.LookToward(soul->transform()->position() + Vector3(0, kSoulBody, 0), f.look);
        // One press every second while the soul is in the middle of the view.
        f.grab = aimed && d.frame % 60 == 0;
        return false;
    });
    d.Hold(1.0f);
    d.Press(&Frame::cameraView);
    d.WaitFor("the camera down", [&] { return !player->cameraEquipState; });
    d.Hold(1.0f);

    // The black ghost comes; the light on it until it gives way.
    GhostBlack* black = FindObjectOfType<GhostBlack>(true);
    if (!black) d.Fail("the black ghost", "not in the house");
    Ref<GhostBlack> blackRef(black);
    d.WaitFor("the black ghost appears", [&] { return blackRef && blackRef->state() == GhostBlack::State::Active; });
    if (!camera->flashLightOn()) d.Press(&Frame::flash);
    Watch(d, [&] { return blackRef->transform()->position() + Vector3(0, kBlackBody, 0); }, "drive the black ghost off",
          [&] { return blackRef->state() == GhostBlack::State::Dormant; });
    d.Hold(1.0f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ghost_replay OUTPUT.jsonl\n");
        return 2;
    }
    return RecordReplay("make_ghost_replay", argv[1], kScene, kSeed, Play);
}
