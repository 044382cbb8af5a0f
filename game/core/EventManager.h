#pragma once
// The game scene's hub between the player, the world and the monsters: what the ghost hears,
// which souls can be photographed, the monster switches and three broadcasts.
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class Ghost;
class Soul;
class CameraShaking;
class MusicboxSpawn;

// A global sound source (a playing music box): its identity and where it is.
struct ObjectInfo {
    static void Reflect(exposure::TypeBuilder<ObjectInfo>& t);
    std::string Name;
    exposure::Ref<exposure::Transform> Trans;
};

class EventManager : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<EventManager>& t);
    static inline exposure::Ref<EventManager> instance;

    exposure::Ref<exposure::Transform> GlobalSoundTarget;
    exposure::Ref<exposure::Transform> LocalSoundTarget;
    std::vector<ObjectInfo> objInfo;
    exposure::Ref<Ghost> cs_Ghost;
    exposure::Ref<exposure::GameObject> GhostWrap;
    exposure::Ref<exposure::GameObject> SoulWrap;
    exposure::Ref<exposure::GameObject> go_GhostBlack;
    exposure::Action<bool> Action_CameraEquip;   // true: the camera is raised
    exposure::Action<float> Action_AroundMonster;  // monster proximity, 0 for none
    exposure::Ref<CameraShaking> cameraShaking;
    exposure::Action<> Action_CameraFlash;
    std::vector<exposure::Ref<Soul>> list_Soul;
    exposure::Ref<MusicboxSpawn> musicboxSpawn;
    exposure::Coroutine EventSoundTimeout;

    void Awake() override;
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
    void SaveAscentionSoul(Soul* _soul);
    void DeleteAscentionSoul(Soul* _soul);
    Soul* GetSoul(exposure::Vector3 currentPosition);
    void DeactiveSouls();
    void ActiveSouls(exposure::Vector3 ghostPosition);
    int GetActivationSouls();
    void ActiveGhostBlack();
    void DeActiveGhost();
    void AscendedSoul();

    // Forwarding.
    void CameraShake(float t, float force);
    void MusicBoxDestroy();
    void DestroyMusicboxSpawner();

private:
    exposure::Sequence EventSoundTimeoutCroutine();
    void StopSoundTimeout();
};
