#pragma once
// The game scene's hub between the player, the world and the monsters: what the ghost hears,
// which souls can be photographed, the monster switches and three broadcasts.
#include <string>
#include <vector>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

// A global sound source (a playing music box): its identity and where it is.
struct ObjectInfo {
    static void Reflect(exposure::TypeBuilder<ObjectInfo>& t);
    std::string Name;
    exposure::Ref<exposure::Transform> Trans;
};

// The first hub keeps the job; destroying any one clears the registration (and destroys the
// registered one). The hub reaches the ghost, the camera shake and the music-box spawner
// through its broadcasts (flow/FlowEvents.h), never by their headers.
class EventManager : public SingletonBehaviour<EventManager, DuplicatePolicy::KeepFirst, ReleasePolicy::DestroyRegistered> {
public:
    static void Reflect(exposure::TypeBuilder<EventManager>& t);
    static inline exposure::Ref<EventManager>& instance = _instance;

    exposure::Ref<exposure::Transform> GlobalSoundTarget;
    exposure::Ref<exposure::Transform> LocalSoundTarget;
    std::vector<ObjectInfo> objInfo;
    // Required: the wrappers the flow switches on and off.
    exposure::Ref<exposure::GameObject> GhostWrap;
    exposure::Ref<exposure::GameObject> SoulWrap;
    exposure::Ref<exposure::GameObject> go_GhostBlack;  // optional: easy games have none
    exposure::Action<bool> Action_CameraEquip;   // true: the camera is raised
    exposure::Action<float> Action_AroundMonster;  // monster proximity, 0 for none
    exposure::Action<> Action_CameraFlash;
    // Bound souls, ready to ascend (each registers itself).
    std::vector<exposure::Ref<exposure::Behaviour>> list_Soul;
    exposure::Coroutine EventSoundTimeout;

    void Start() override;
    void OnDestroy() override;

    // Sound.
    bool EventSound(exposure::Transform* _target, float _distance);
    exposure::Vector3 GetLocalSoundTarget();
    void CancleLocalSoundDelay();
    void ActiveTheHightestPrioritySound(const ObjectInfo& obj);
    void DeActiveTheHightestPrioritySound(const ObjectInfo& obj);
    bool FindObject(const std::string& Name) const;
    exposure::Vector3 GetMonsterPosition() const;

    // Souls and monsters.
    void SaveAscentionSoul(exposure::Behaviour* _soul);
    void DeleteAscentionSoul(exposure::Behaviour* _soul);
    // The nearest registered soul in the camera's view, as the caller's soul type.
    template <typename TSoul = exposure::Behaviour>
    TSoul* GetSoul(exposure::Vector3 currentPosition) {
        return static_cast<TSoul*>(NearestSoulInView(currentPosition));
    }
    void DeactiveSouls();
    void ActiveSouls(exposure::Vector3 ghostPosition);
    int GetActivationSouls();
    void ActiveGhostBlack();
    void DeActiveGhost();
    void AscendedSoul();

    // Broadcast to the systems that act on them (flow/FlowEvents.h).
    void CameraShake(float t, float force);
    void MusicBoxDestroy();
    void DestroyMusicboxSpawner();

private:
    exposure::Behaviour* NearestSoulInView(exposure::Vector3 currentPosition);
    exposure::Sequence EventSoundTimeoutCroutine();
    void StopSoundTimeout();
};
