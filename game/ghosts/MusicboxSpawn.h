#pragma once
// Keeps music boxes coming at its spawn point: a new one a little after the last was taken
// away, never more than maxCreate alive at once. The event hub lowers the count when a box is
// gone, and the outro destroys the spawner.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/SceneLoader.h"

class MusicboxSpawn : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<MusicboxSpawn>& t);
    exposure::Ref<exposure::Transform> spawnPoint;  // required
    int16_t maxCreate = 3;
    float createTime = 2.0f;  // s of real time between two tries
    float applyCretaTime = 0.0f;
    std::string musicBox = "Prefabs/MusicBox";  // the box's template, by resource path
    int16_t CreatedMusicBox = 0;  // boxes made and not yet destroyed

    void Awake() override;
    void Start() override;
    void Update() override;
    void MusicBoxDestroy();

private:
    std::shared_ptr<exposure::Template> _template;
};
