#pragma once
// The player's test house with the monster side awake: a stand-in for the ghost that tests
// move by hand, souls on the floor (walking on the navmesh or standing still), music boxes
// built as the template builds them, a spawner and the named effects.
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "flow/FlowEvents.h"
#include "ghosts/MusicBox.h"
#include "ghosts/MusicboxSpawn.h"
#include "ghosts/Soul.h"
#include "tests/game/PlayerFixture.h"
#include "world/EffectManager.h"

namespace soul_test {

using namespace exposure;
using namespace player_test;

// Where the hub hears the ghost from; nothing else.
class GhostStandIn : public Behaviour {};

inline GameDifficulty Difficulty(bool soulRun) {
    GameDifficulty d;
    d.SoulRun = soulRun;
    return d;
}

struct SoulHouse : PlayerHouse {
    GhostStandIn* ghost = nullptr;
    EffectManager* effects = nullptr;
    GameObject* upStar = nullptr;
    MusicboxSpawn* spawner = nullptr;
    int soulLayer = LayerMask::NameToLayer("Soul");
    const int hiddenLayer = DataSet::Instance().Layers.NonDraw;
    const int shownLayer = DataSet::Instance().Layers.GetLayerTypeToLayer(LayerType::Soul);

    explicit SoulHouse(bool soulRun = false) : PlayerHouse("desktop", 3, Difficulty(soulRun)) {
        Destroy(crate->gameObject());
        // The ghost is about, far away until a test brings it near.
        hub->GhostWrap->SetActive(true);
        ghost = tw.Add<GhostStandIn>("Ghost", hub->GhostWrap.get());
        ghost->transform()->SetPosition(Vector3(-18, 0, -18));
        FlowEvents::Get().ghost = ghost;

        GameObject* fx = tw.Create("EffectManager");
        fx->SetActive(false);
        upStar = tw.Create("UpStar", fx);
        effects = fx->AddComponent<EffectManager>();
        ParticleObject entry;
        entry.Name = "UpStar";
        entry.TheGo = upStar;
        entry.Timeout = 2.0f;
        effects->particleObj.push_back(entry);
        fx->SetActive(true);

        // A spawner whose point is taken, so it only keeps the count.
        GameObject* point = tw.Create("SpawnPoint");
        tw.Create("Taken", point);
        GameObject* sp = tw.Create("MusicboxSpawn");
        sp->SetActive(false);
        spawner = sp->AddComponent<MusicboxSpawn>();
        spawner->spawnPoint = point->transform();
        sp->SetActive(true);

        NavMesh::BuildFromScene();
        tw.Step();
    }

    void PutGhost(Vector3 at) { ghost->transform()->SetPosition(at); }

    // A soul as the template builds it: a trigger on the soul layer, its glowing visual and,
    // when it moves, an agent on the navmesh.
    Soul* MakeSoul(Vector3 at, bool moves = false) {
        GameObject* go = tw.Create("Soul");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        go->SetLayer(soulLayer);
        auto* body = go->AddComponent<SphereCollider>();
        body->SetIsTrigger(true);
        body->SetRadius(0.3f);
        body->SetCenter(Vector3(0, 0.8f, 0));
        if (moves) {
            auto* agent = go->AddComponent<NavMeshAgent>();
            agent->radius = 0.3f;
        }
        GameObject* visual = tw.Create("Visual", go);
        tw.Create("Glow", visual);
        auto* soul = go->AddComponent<Soul>();
        soul->DontMove = !moves;
        soul->chaseDelayTime = {2.0f, 0.0f, 1.0f};
        soul->defaultSpeed = 1.5f;
        soul->runSpeed = 4.0f;
        soul->particle_Soul = visual;
        soul->layer_Default = LayerType::NonDraw;  // unbound, its glow is not drawn
        soul->layer_ViewSoul = LayerType::Soul;
        go->SetActive(true);
        return soul;
    }

    MusicBox* MakeBox(Vector3 at, bool playOnStart = false) {
        GameObject* go = tw.Create("MusicBox");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        go->AddComponent<AudioSource>()->playOnAwake = false;
        auto* box = go->AddComponent<MusicBox>();
        box->NAME = "MusicBox";
        box->searchLayer = LayerMask::GetMask({"Soul"});
        box->go_root = tw.Create("Root", go);
        box->go_cover = tw.Create("Cover", box->go_root.get());
        box->go_deco = tw.Create("Deco", box->go_root.get());
        box->go_hadle = tw.Create("Handle", box->go_root.get());
        box->fx_explosion = tw.Create("Explosion", go);
        box->fx_explosion->SetActive(false);
        box->playOnStart = playOnStart;
        go->SetActive(true);
        tw.Step();  // started: named and aimable
        return box;
    }

    bool Registered(const Soul* soul) const {
        for (const Ref<Behaviour>& r : hub->list_Soul)
            if (r.get() == soul) return true;
        return false;
    }
};

}  // namespace soul_test
