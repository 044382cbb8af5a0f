/*
 * Carries the shared handling of interactive objects: picking up, releasing, layers and impact
 * noises. Start calls the virtual Init, and the four family classes run the base Init first and
 * then set TYPE, which GrabOn reads to refuse fixtures. A held object sits on the overlay layer
 * and returns to the layer of MyLayer on release. ThrowingObject and ObjectCollsion report impacts
 * to EventManager, then mute themselves with a flag that a delayed call resets.
 */
#include "world/InteractionObjects.h"

#include "audio/AudioManager.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "flow/EventManager.h"
#include "world/ProgressObject.h"

using namespace exposure;

EXPOSURE_REGISTER(ThrowingObject)
EXPOSURE_REGISTER(ActiveToGrab)
EXPOSURE_REGISTER(ObjectCollsion)

namespace {
constexpr float kQuietAfterLoadSeconds = 1.0f;  // props settling at load make no noise
constexpr float kImpactRepeatSeconds = 0.3f;
// Compared with a squared length, so a force shorter than 0.00001 counts as none.
constexpr float kZeroForceSqr = 1e-10f;
constexpr float kCollisionQuietAfterLoadSeconds = 1.5f;
constexpr float kCollisionRepeatSeconds = 0.3f;
constexpr float kCollisionMinDistance = 0.5f;  // m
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
    // Refuses before anything is changed, so a fixture keeps its parent, layer and physics state.
    if (TYPE == InteractionType::Expand || TYPE == InteractionType::None) return false;
    GRAB = true;
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("GrabItem", 1.0f, false);
    // Made kinematic before it is attached, so that gravity and collisions do not pull it away
    // from the hand.
    if (Rigidbody) Rigidbody->SetIsKinematic(true);
    transform()->SetParent(parent, true);
    // These are local values, so they must follow SetParent. An offset of (0, 0.1, 0) puts the
    // object 0.1 below the hold point.
    transform()->SetLocalPosition(-offset);
    transform()->SetLocalEulerAngles(offset_rotation);
    ApplyLayer(DataSet::Instance().Layers.OverlayObject);
    return true;
}

bool InteractionObjects::GrabOff(Vector3 position, Vector3 force) {
    GRAB = false;
    if (Rigidbody) {
        // The body must be dynamic again before the impulse, since a kinematic one does not
        // respond to forces. The velocity is cleared so that the throw depends on the given force
        // alone: an impulse of 2 on a mass of 0.5 gives a speed of 4.
        Rigidbody->SetIsKinematic(false);
        Rigidbody->SetVelocity(Vector3::zero());
        if (force.sqrMagnitude() >= kZeroForceSqr) Rigidbody->AddForce(force, ForceMode::Impulse);
    }
    // Without a configured parent the object goes back to the scene's root (the map's default
    // object parent arrives with the map locations).
    transform()->SetParent(Parent.get(), true);
    // The release point is a world position, set after the change of parent so that it holds
    // whatever the new parent is.
    transform()->SetPosition(position);
    ApplyLayer(DataSet::Instance().Layers.GetLayerTypeToLayer(MyLayer));
    return true;
}

Vector3 InteractionObjects::GetPivotPosition() const {
    // Objects without a child named Pivot use their own origin.
    return PivotObject ? PivotObject->position() : transform()->position();
}

void InteractionObjects::SetProgress(ProgressObject* _po) { _progressObject = _po; }

// --- GlobalSound ---

void GlobalSound::Reflect(TypeBuilder<GlobalSound>& t) { t.Base<InteractionObjects>(); }

void GlobalSound::Init() {
    InteractionObjects::Init();
    TYPE = InteractionType::Self;
    _source = GetComponent<AudioSource>();
    Rigidbody = GetComponent<exposure::Rigidbody>();
    // With NUMBERING at 3, a NAME of Box becomes Box3 and the next object gets 4. Init must run
    // once per object, or a second number would be appended.
    NAME += std::to_string(NUMBERING);
    ++NUMBERING;
}

ObjectInfo GlobalSound::GetObjectInfo() const {
    ObjectInfo info;
    info.Name = NAME;
    info.Trans = transform();
    return info;
}

// --- EquipAutoObject ---

void EquipAutoObject::Reflect(TypeBuilder<EquipAutoObject>& t) {
    t.Base<InteractionObjects>().Field("duration", &EquipAutoObject::duration);
}

void EquipAutoObject::Init() {
    InteractionObjects::Init();
    TYPE = InteractionType::EquipAuto;
    Rigidbody = GetComponent<exposure::Rigidbody>();
    // The budget starts full; duration itself stays unchanged as the configured amount.
    applyDuration = duration;
    gameObject()->SetActive(false);  // its slot shows it
}

// --- GetObject ---

void GetObject::Reflect(TypeBuilder<GetObject>& t) { t.Base<InteractionObjects>(); }

void GetObject::Init() {
    InteractionObjects::Init();
    TYPE = InteractionType::Get;
    Rigidbody = GetComponent<exposure::Rigidbody>();
}

// --- ActiveToGrab ---

void ActiveToGrab::Reflect(TypeBuilder<ActiveToGrab>& t) {
    t.Base<InteractionObjects>()
        .Field("go_willActive", &ActiveToGrab::go_willActive)
        .Field("itemShowText", &ActiveToGrab::itemShowText);
}

void ActiveToGrab::Init() {
    InteractionObjects::Init();
    ChildsActive(false);
}

void ActiveToGrab::ChildsActive(bool _bool) {
    for (const Ref<GameObject>& go : go_willActive)
        if (go) go->SetActive(_bool);
}

// The text and the extra parts appear before the base class answers. This relies on TYPE keeping
// its default, Throwing, which the base accepts; with Expand or None the parts would show on an
// object that was not picked up.
bool ActiveToGrab::GrabOn(Transform* parent) {
    itemShowText.ShowText();
    ChildsActive(true);
    return InteractionObjects::GrabOn(parent);
}

bool ActiveToGrab::GrabOff(Vector3 position, Vector3 force) {
    ChildsActive(false);
    return InteractionObjects::GrabOff(position, force);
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
    // Self is tested first, so such a fixture works with an empty hand as well as with any item.
    if (TargetObjectName == "Self") return true;
    // An empty name means no item, and it must not match even a fixture whose TargetObjectName is
    // empty.
    if (_targetName.empty()) return false;
    return TargetObjectName == _targetName;
}

// --- ThrowingObject ---

void ThrowingObject::Reflect(TypeBuilder<ThrowingObject>& t) {
    t.Base<InteractionObjects>()
        .Field("distance", &ThrowingObject::distance)
        .Field("itemShowText", &ThrowingObject::itemShowText);
}

bool ThrowingObject::GrabOn(Transform* parent) {
    itemShowText.ShowText();
    return InteractionObjects::GrabOn(parent);
}

void ThrowingObject::Init() {
    audioSource = GetComponent<AudioSource>();
    if (audioSource) {
        audioSource->Stop();
        // Set once at load, unlike ObjectCollsion, which reads the setting again for each sound.
        audioSource->volume = DataSet::Instance().SettingValue.Volume;
    }
    // True means muted here, the opposite sense of CanPlay in ObjectCollsion. It must be set
    // before the first collision arrives, and the delayed call lifts it.
    timeOut = true;
    Invoke([this] { TimeOut(); }, kQuietAfterLoadSeconds);
    InteractionObjects::Init();
}

void ThrowingObject::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject();
    if (!other || timeOut) return;
    // The player's body never counts: by its layer where the project has one, else by its tag.
    if (other->layer() == LayerMask::NameToLayer("Player") || other->CompareTag("Player")) return;
    if (EventManager* hub = EventManager::instance.get()) hub->EventSound(transform(), distance);
    if (audioSource) audioSource->Play();
    // A landing at 2.0 s mutes the prop until about 2.3 s, so a bounce at 2.1 s makes neither
    // sound nor noise.
    timeOut = true;
    Invoke([this] { TimeOut(); }, kImpactRepeatSeconds);
}

// --- ObjectCollsion ---

void ObjectCollsion::Reflect(TypeBuilder<ObjectCollsion>& t) {
    t.Field("Distance", &ObjectCollsion::Distance)
        .Field("clip", &ObjectCollsion::clip)
        .Field("SoundDelay", &ObjectCollsion::SoundDelay)
        .Field("CanPlay", &ObjectCollsion::CanPlay);
}

void ObjectCollsion::Start() {
    _source = GetComponent<AudioSource>();
    // A source already on the object keeps its own volume until the first PlaySound; only a newly
    // added one gets the setting here.
    if (!_source) {
        _source = gameObject()->AddComponent<AudioSource>();
        _source->playOnAwake = false;
        _source->volume = DataSet::Instance().SettingValue.Volume;
    }
    _source->minDistance = kCollisionMinDistance;
    // Ties the audible range to the reach reported to EventManager, replacing the range configured
    // on the source.
    _source->maxDistance = Distance;
    // Without SoundDelay, CanPlay keeps its configured value. Its default is false, which makes
    // PlaySound refuse, so such a prop needs CanPlay set in the scene.
    if (SoundDelay) {
        CanPlay = false;
        Invoke([this] { SoundTimeOut(); }, kCollisionQuietAfterLoadSeconds);
    }
}

void ObjectCollsion::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject();
    // Only a hit on this one layer is ignored; a collision without an object still sounds.
    if (other && other->layer() == DataSet::Instance().Layers.ObjectNonCollsion) return;
    PlaySound();
}

void ObjectCollsion::PlaySound() {
    if (!CanPlay) return;
    CanPlay = false;
    // The noise is reported whether or not there is a source to play.
    if (EventManager* hub = EventManager::instance.get()) hub->EventSound(transform(), Distance);
    if (_source) {
        _source->volume = DataSet::Instance().SettingValue.Volume;
        if (clip) _source->PlayOneShot(clip);
        else _source->Play();
    }
    // Refused calls return before this line and do not prolong the silence, so a prop that keeps
    // bumping sounds about every 0.3 s.
    Invoke([this] { SoundTimeOut(); }, kCollisionRepeatSeconds);
}
