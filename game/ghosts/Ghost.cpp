#include "ghosts/Ghost.h"

#include "flow/FlowEvents.h"
#include "audio/AudioManager.h"
#include "flow/EventManager.h"
#include "engine/navigation/NavMeshAgent.h"

using namespace exposure;

EXPOSURE_REGISTER(Ghost)

void Ghost::Reflect(TypeBuilder<Ghost>&) {}

namespace {
constexpr float kScreamShakeSeconds = 2.0f;
constexpr float kScreamShakeForce = 0.25f;
constexpr float kSpeedUpPerAscension = 1.15f;
constexpr float kAppearScreamVolume = 1.1f;
constexpr float kAscensionScreamVolume = 0.7f;
}  // namespace

void Ghost::Awake() {
    _agent = GetComponent<NavMeshAgent>();
    FlowEvents& events = FlowEvents::Get();
    events.ghost = this;
    events.Action_GhostActivation.Add(this, &Ghost::Activation);
    events.Action_SoulAscended.Add(this, &Ghost::AscensededSoul);
}

void Ghost::Activation(Vector3 position) {
    // The agent is off while we teleport, or it would re-plan from the old spot.
    if (_agent) _agent->SetEnabled(false);
    transform()->SetPosition(position);
    if (auto* em = EventManager::instance.get()) em->CameraShake(kScreamShakeSeconds, kScreamShakeForce);
    if (auto* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GhostScream", kAppearScreamVolume, true);
    if (_agent) _agent->SetEnabled(true);
}

void Ghost::AscensededSoul() {
    Log::Info("영혼이 승천을 하여 속도가 빨라집니다.");
    // Compounds: every ascension that keeps the game going makes it 15% faster.
    if (_agent) _agent->speed *= kSpeedUpPerAscension;
    if (auto* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GhostScream", kAscensionScreamVolume, true);
}
