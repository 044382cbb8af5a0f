/*
 * Two hand-held detectors that search a sphere for colliders while they are held. Both pass the
 * same gate on being taken in hand: a hint at the first use, then a check of the remaining budget
 * that can refuse the grab. The meter swings a needle and sends the bearings of what it finds to
 * the HUD once per full swing. The crystal ball searches on a timer, keeps the find with the
 * shortest walking path and shows its nearness as rings, colour and hum. GRAB gates both updates
 * and is set only once a grab has been accepted.
 */
#include "ghosts/GhostMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/AudioManager.h"
#include "core/Calculator.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "engine/audio/Audio.h"
#include "engine/core/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "ghosts/Soul.h"
#include "player/PlayerEvent.h"
#include "ui/DeviceHints.h"
#include "ui/Semi_StaticUI.h"
#include "ui/TopUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(GhostMeter)
EXPOSURE_REGISTER(GhostCrystalBall)

namespace {
constexpr float kHintSeconds = 5.0f;
constexpr float kSweepFrom = -38.0f;
constexpr float kSweepTo = 38.0f;
constexpr float kRingStep = 0.333f;
constexpr float kHumShare = 0.2f;

void PlayEffect(const char* name) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound(name, 1.0f);
}

void LightOn(const Ref<Light>& light, bool on) {
    if (light) light->SetEnabled(on);
}
}  // namespace

// ---- shared --------------------------------------------------------------------------

void GhostDetector::FirstUseHint(bool meter) {
    if (ActivationCount > 0) return;
    ++ActivationCount;
    if (GameConfig::IsPc()) {
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
            top->ShowNotice(DeviceHints::LocalText("Tip", "TapIsTip", "LeftMouse"), false, kHintSeconds);
    } else if (CustomUI::Semi_StaticUI* hud = CustomUI::UI::semiStaticUI.get()) {
        hud->ShowVideo(meter ? VideoType::METER : VideoType::BALL);
    }
}

// At least half of the full duration must be left: with a duration of 10, a device at 5 works and
// one at 4.9 only beeps.
bool GhostDetector::BudgetAllows() {
    if (applyDuration >= duration * 0.5f) return true;
    PlayEffect("Beep");
    return false;
}

// ---- the ghost meter -------------------------------------------------------------------

void GhostMeter::Reflect(TypeBuilder<GhostMeter>& t) {
    t.Base<EquipAutoObject>()
        .Field("Needle", &GhostMeter::Needle)
        .Field("_light", &GhostMeter::_light)
        .Field("layerMask", &GhostMeter::layerMask)
        .Field("time_needle", &GhostMeter::time_needle)
        .Field("radius", &GhostMeter::radius);
}

void GhostMeter::Init() {
    EquipAutoObject::Init();
    RestartSweep();
    LightOn(_light, false);
}

// Puts the needle at the start of an outward sweep. An even needleCount means outward and an odd
// one means returning, so it must be reset together with the two ends.
void GhostMeter::RestartSweep() {
    to = kSweepTo;
    time = 0.0f;
    from = kSweepFrom;
    needleCount = 0;
}

bool GhostMeter::GrabOn(Transform*) {
    FirstUseHint(true);
    const bool works = BudgetAllows();
    if (!works) return false;
    RestartSweep();
    // Put away mid-sweep, the last search may still count as made: search on this equip too.
    searched = false;
    LightOn(_light, true);
    if (CustomUI::Semi_StaticUI* hud = CustomUI::UI::semiStaticUI.get()) hud->GhostMeterEquip(true);
    GRAB = true;
    return works;
}

bool GhostMeter::GrabOff(Vector3, Vector3) {
    LightOn(_light, false);
    if (CustomUI::Semi_StaticUI* hud = CustomUI::UI::semiStaticUI.get()) hud->GhostMeterEquip(false);
    GRAB = false;
    return true;
}

// Swings the needle and searches once per there-and-back. After equipping, the count is 0 and the
// first frame searches; the end of the outward sweep makes it 1, which blocks the way back; the
// end of that sweep lets the next search through and sets it to 0 again.
void GhostMeter::Update() {
    if (!GRAB) return;
    time += Time::deltaTime;
    const float angle = from + (to - from) * Mathf::Clamp(time / time_needle, 0.0f, 1.0f);
    if (Needle) Needle->transform()->SetLocalEulerAngles(Vector3(0, 0, angle));
    // The exact comparison holds because the clamp yields exactly 1 at the end and both ends are
    // whole numbers: -38 + 76 * 1 is 38, and 38 - 76 * 1 is -38.
    if (angle == to) {
        // A sweep is over; the search comes at the start of every outward one.
        time = 0.0f;
        searched = false;
        std::swap(from, to);
        const int16_t before = needleCount++;
        if (before % 2 == 0) return;
    } else if (needleCount % 2 == 1) {
        return;
    }
    if (searched) return;
    searched = true;
    // Back to an even count, which marks the outward sweep and keeps the small integer from
    // growing.
    needleCount = 0;
    Search();
    if (CustomUI::Semi_StaticUI* hud = CustomUI::UI::semiStaticUI.get()) hud->GhostMeterDirection(direction);
    PlayEffect("Detector");
}

// Bearing of the target from the player's facing on the ground plane, in degrees from 0 up to but
// not including 360; height is ignored. Facing +z, a target at +x gives 90 and one at -x gives
// -90, returned as 270.
float GhostMeter::Bearing(Vector3 player, Vector3 forward, Vector3 target) {
    Vector3 f(forward.x, 0, forward.z);
    Vector3 d(target.x - player.x, 0, target.z - player.z);
    f = f.normalized();
    d = d.normalized();
    // Signed angle about the up axis, clockwise from above (+x is right of +z).
    const float sine = f.z * d.x - f.x * d.z;
    const float cosine = f.x * d.x + f.z * d.z;
    if (sine == 0.0f && cosine == 0.0f) return 0.0f;  // on top of the player, or no forward
    float deg = std::atan2(sine, cosine) * Mathf::Rad2Deg;
    if (deg < 0.0f) deg += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which is the same direction as 0.
    return deg >= 360.0f ? 0.0f : deg;
}

// The sphere is centred on the meter, but bearings are taken from the player's place and facing,
// falling back to the meter's own without a player. Each collider found gives one entry; finding
// none leaves the list empty, and the HUD gets it that way.
void GhostMeter::Search() {
    direction.clear();
    const PlayerEvent* player = PlayerEvent::instance.get();
    const Vector3 at = player ? player->GetPosition() : transform()->position();
    const Vector3 forward = player ? player->transform()->forward() : transform()->forward();
    Physics::OverlapSphereNonAlloc(transform()->position(), radius, _found, layerMask);
    for (Collider* c : _found)
        direction.push_back(Bearing(at, forward, c->transform()->position()));
}

// ---- the crystal ball ------------------------------------------------------------------

void GhostCrystalBall::Reflect(TypeBuilder<GhostCrystalBall>& t) {
    t.Base<EquipAutoObject>()
        .Field("ParticlesStep", &GhostCrystalBall::ParticlesStep)
        .Field("ParticleLight", &GhostCrystalBall::ParticleLight)
        .Field("layer", &GhostCrystalBall::layer)
        .Field("searchTimeout", &GhostCrystalBall::searchTimeout);
}

void GhostCrystalBall::Init() {
    EquipAutoObject::Init();
    source = GetComponent<AudioSource>();
    LightOn(ParticleLight, false);
    range = DataSet::Instance().GameDifficulty.CrystalBallRange;
    if (ParticlesStep.empty()) Log::Error("{}: GhostCrystalBall.ParticlesStep holds no ring", gameObject()->name());
}

// Searches and shows at once, so the ball answers on being taken in hand; the timer is set
// afterwards and spaces the later searches.
bool GhostCrystalBall::GrabOn(Transform*) {
    FirstUseHint(false);
    if (!BudgetAllows()) return false;
    applySearchTimeout = 0.0f;
    LightOn(ParticleLight, true);
    data.Init();
    Search();
    Show();
    GRAB = true;
    applySearchTimeout = searchTimeout;
    return true;
}

// The hum is not stopped here: Update does that on its next run, when it finds GRAB false.
bool GhostCrystalBall::GrabOff(Vector3, Vector3) {
    for (const Ref<ParticleSystem>& ring : ParticlesStep)
        if (ring) ring->Stop();
    LightOn(ParticleLight, false);
    data.Init();
    GRAB = false;
    return true;
}

void GhostCrystalBall::Update() {
    const float dt = Time::deltaTime;
    if (!GRAB) {
        if (source && source->isPlaying()) source->Stop();
        // The budget refills in real time while the ball is put away, which in time lets
        // BudgetAllows accept it again.
        if (applyDuration < duration) applyDuration += dt;
        return;
    }
    if (source && !source->isPlaying()) {
        // Starts silent, since the loudness belongs to Show, which sets it from the last search.
        source->volume = 0.0f;
        source->Play();
    }
    applySearchTimeout -= dt;
    if (applySearchTimeout > 0.0f) return;
    Search();
    Show();
    applySearchTimeout = searchTimeout;
}

// Picks the collider with the shortest walking path, so a soul behind a wall counts by the way
// round to it. The comparison is strict: a path as long as the range or longer is left out, and of
// two equal ones the first stays.
Collider* GhostCrystalBall::NearestByPath(const std::vector<Collider*>& colliders, Vector3 from, float range,
                                          float& walked) {
    Collider* kept = nullptr;
    float best = range;
    for (Collider* c : colliders) {
        const float d = Calculator::GetPathDistance(c->transform()->position(), from);
        if (d < best) {
            best = d;
            kept = c;
        }
    }
    walked = kept ? best : 0.0f;
    return kept;
}

void GhostCrystalBall::Search() {
    data.Init();
    const Vector3 at = transform()->position();
    if (Physics::OverlapSphereNonAlloc(at, range, _found, layer) == 0) return;
    Log::Info("주위 고스트를 탐색했습니다. {0}", _found.size());
    Collider* kept = NearestByPath(_found, at, range, MinDistance);
    // Grey stays for a find that carries no Soul component.
    Color colour(0.5f, 0.5f, 0.5f);
    if (kept)
        if (const Soul* soul = kept->gameObject()->GetComponent<Soul>()) colour = soul->SoulColor;
    // Nearness as a share of the range: with a range of 12 and a path of 3 it is 0.75.
    data.Set((range - MinDistance) / range, colour);
}

// Gives the index of the highest ring to light, not a count: a share of 0.75 gives 2, so Show
// lights rings 0, 1 and 2. The step lies just under a third so that a full share reaches 3.
int GhostCrystalBall::LitRings() const {
    if (data.Neutral()) return 0;
    return static_cast<int>(std::floor(data.DistanceA / kRingStep));
}

// Brings hum, rings and light in line with the last search. The hum grows with nearness: a share
// of 0.75 gives 0.15 of the volume setting.
void GhostCrystalBall::Show() {
    const bool neutral = data.Neutral();
    if (source) source->volume = neutral ? 0.0f : DataSet::Instance().SettingValue.Volume * data.DistanceA * kHumShare;
    // Never past the last ring the ball has.
    const int n = std::min(LitRings(), static_cast<int>(ParticlesStep.size()) - 1);
    for (int i = 0; i < static_cast<int>(ParticlesStep.size()); ++i) {
        ParticleSystem* ring = ParticlesStep[static_cast<size_t>(i)].get();
        if (!ring) continue;
        if (i <= n) {
            ring->startColor = data.Color;
            if (ParticleLight) ParticleLight->color = data.Color;
            // A ring put out a moment ago still has particles in the air: it counts as out.
            if (!ring->isEmitting()) ring->Play();
        } else if (ring->isEmitting()) {
            ring->Stop();
        }
    }
}
