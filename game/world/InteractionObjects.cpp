#include "world/InteractionObjects.h"

#include "audio/AudioManager.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "flow/EventManager.h"

using namespace exposure;

EXPOSURE_REGISTER(ThrowingObject)

namespace {
constexpr float kQuietAfterLoadSeconds = 1.0f;  // props settling at load make no noise
constexpr float kImpactRepeatSeconds = 0.3f;
constexpr float kZeroForceSqr = 1e-10f;
}  // namespace

void InteractionObjects::Reflect(TypeBuilder<InteractionObjects>& t) {
    t.Field("NAME", &InteractionObjects::NAME)
        .Field("offset", &InteractionObjects::offset)
        .Field("offset_rotation", &InteractionObjects::offset_rotation)
        .Field("Childs", &InteractionObjects::Childs)
        .Field("MyLayer", &InteractionObjects::MyLayer)
        .Field("Parent", &InteractionObjects::Parent);
}

bool InteractionObjects::Func(const std::string&) { return false; }
void InteractionObjects::Func(float) {}

void InteractionObjects::Init() {
    Rigidbody = GetComponent<exposure::Rigidbody>();
    PivotObject = transform()->Find("Pivot");
    ApplyLayer(DataSet::Instance().Layers.GetLayerTypeToLayer(MyLayer));
}

void InteractionObjects::ApplyLayer(int layer) {
    gameObject()->SetLayer(layer);
    for (const Ref<GameObject>& child : Childs)
        if (child) child->SetLayer(layer);
}

bool InteractionObjects::GrabOn(Transform* parent) {
    if (TYPE == InteractionType::Expand || TYPE == InteractionType::None) return false;
    GRAB = true;
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GrabItem", 1.0f, false);
    if (Rigidbody) Rigidbody->SetIsKinematic(true);
    transform()->SetParent(parent, true);
    transform()->SetLocalPosition(-offset);
    transform()->SetLocalEulerAngles(offset_rotation);
    ApplyLayer(DataSet::Instance().Layers.OverlayObject);
    return true;
}

bool InteractionObjects::GrabOff(Vector3 position, Vector3 force) {
    GRAB = false;
    if (Rigidbody) {
        Rigidbody->SetIsKinematic(false);
        Rigidbody->SetVelocity(Vector3::zero());
        if (force.sqrMagnitude() >= kZeroForceSqr) Rigidbody->AddForce(force, ForceMode::Impulse);
    }
    // Without a configured parent the object goes back to the scene's root (the map's default
    // object parent arrives with the map locations).
    transform()->SetParent(Parent.get(), true);
    transform()->SetPosition(position);
    ApplyLayer(DataSet::Instance().Layers.GetLayerTypeToLayer(MyLayer));
    return true;
}

Vector3 InteractionObjects::GetPivotPosition() const {
    return PivotObject ? PivotObject->position() : transform()->position();
}

// --- ExpandObject ---

void ExpandObject::Reflect(TypeBuilder<ExpandObject>& t) {
    t.Base<InteractionObjects>().Field("TargetObjectName", &ExpandObject::TargetObjectName);
}

void ExpandObject::Init() {
    InteractionObjects::Init();
    TYPE = InteractionType::Expand;
}

bool ExpandObject::IsInteract(const std::string& _targetName) const {
    if (TargetObjectName == "Self") return true;
    if (_targetName.empty()) return false;
    return TargetObjectName == _targetName;
}

// --- ThrowingObject ---

void ThrowingObject::Reflect(TypeBuilder<ThrowingObject>& t) {
    t.Base<InteractionObjects>().Field("distance", &ThrowingObject::distance);
}

void ThrowingObject::Init() {
    audioSource = GetComponent<AudioSource>();
    if (audioSource) {
        audioSource->Stop();
        audioSource->volume = DataSet::Instance().SettingValue.Volume;
    }
    timeOut = true;
    Invoke([this] { TimeOut(); }, kQuietAfterLoadSeconds);
    InteractionObjects::Init();
}

void ThrowingObject::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject();
    if (!other || timeOut) return;
    if (other->layer() == LayerMask::NameToLayer("Player")) return;
    if (EventManager* hub = EventManager::instance.get()) hub->EventSound(transform(), distance);
    if (audioSource) audioSource->Play();
    timeOut = true;
    Invoke([this] { TimeOut(); }, kImpactRepeatSeconds);
}
