/*
 * Builds the list of named areas once on waking, then keeps track of which one holds the player.
 * House areas first feed the configured locations that have no boxes, then are appended as
 * locations of their own, and only after that are the bounds worked out. From then on Update tests
 * the player's position against those bounds at intervals and stores the name, which
 * GetLocationAroundPlayer looks up to give a random point of that area.
 */
#include "world/map/MapManager.h"

#include <algorithm>

#include "player/PlayerEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(MapManager)

void MapManager::Reflect(TypeBuilder<MapManager>& t) {
    t.Field("locations", &MapManager::locations)
        .Field("playerLocationName", &MapManager::playerLocationName)
        .Field("searchTime", &MapManager::searchTime)
        .Field("sunLight", &MapManager::sunLight)
        .Field("DefaultObjectParent", &MapManager::DefaultObjectParent)
        .Field("areas", &MapManager::areas);
}

void MapManager::Awake() {
    SingletonBehaviour::Awake();
    // Must come before Init, which computes one bounds row per box present at that moment: a box
    // added later would never hold the player.
    TakeHouseAreas();
    for (Location& l : locations) l.Init();
}

void MapManager::OnDestroy() { SingletonBehaviour::OnDestroy(); }

namespace {
std::vector<Ref<BoxCollider>> AreaBoxes(GameObject* area) {
    std::vector<Ref<BoxCollider>> out;
    for (BoxCollider* b : area->GetComponents<BoxCollider>()) out.emplace_back(b);
    return out;
}
}  // namespace

void MapManager::TakeHouseAreas() {
    if (!areas) return;
    std::vector<GameObject*> houseAreas;
    for (Transform* child : areas->transform()->children()) houseAreas.push_back(child->gameObject());
    auto byName = [&](const std::string& name) -> GameObject* {
        for (GameObject* a : houseAreas)
            if (a->name() == name) return a;
        return nullptr;
    };
    std::vector<std::string> used;
    for (Location& l : locations) {
        if (!l.Bounding.empty()) continue;
        const std::vector<std::string> names = l.Areas.empty() ? std::vector<std::string>{l.Name} : l.Areas;
        for (const std::string& n : names) {
            GameObject* a = byName(n);
            if (!a) {
                Log::Warning("MapManager :: 집 설명에 없는 구역입니다. {}", n);
                continue;
            }
            for (auto& b : AreaBoxes(a)) l.Bounding.push_back(b);
            // Only an area taken under the location's own name is marked used. A location "Inside"
            // that joins several rooms therefore leaves each room to become a location as well.
            if (n == l.Name) used.push_back(n);
        }
    }
    // Every area of the house is also a location of its own, after the configured ones (a
    // configured location of the same name stands for it).
    for (GameObject* a : houseAreas) {
        if (std::find(used.begin(), used.end(), a->name()) != used.end()) continue;
        Location l;
        l.Name = a->name();
        l.Bounding = AreaBoxes(a);
        locations.push_back(std::move(l));
    }
    // Locations without target points walk to the floor centres of their boxes.
    for (Location& l : locations) {
        if (!l.LocalLocation.empty() || !l.boxPoints.empty()) continue;
        for (auto& b : l.Bounding) {
            if (!b) continue;
            const Vector3 c = b->transform()->position() + b->center();
            // The box centre lowered by half its height: a centre at y 1.5 with height 3 gives a
            // point at y 0.
            l.boxPoints.push_back(Vector3(c.x, c.y - b->size().y * 0.5f, c.z));
        }
    }
}

void MapManager::Update() { SearchPlayerLocation(); }

void MapManager::SearchPlayerLocation() {
    // With searchTime 0.07 and frames of 0.02 s, four frames count down to -0.01 and the fifth
    // searches.
    if (searchTimeOut > 0) {
        searchTimeOut -= Time::deltaTime;
        return;
    }
    if (PlayerEvent* player = PlayerEvent::instance.get()) {
        const Vector3 p = player->transform()->position();
        // When no location holds the player, the name keeps its last value, so a player between
        // areas still counts as being in the one last found.
        for (const Location& l : locations) {
            if (l.PlayerInBoundary(p)) {
                playerLocationName = l.Name;
                break;
            }
        }
    }
    searchTimeOut = searchTime;
}

const Location* MapManager::Find(const std::string& name) const {
    for (const Location& l : locations)
        if (l.Name == name) return &l;
    return nullptr;
}

// An unknown name gives the zero vector, the same answer as a location without points; only the
// log tells them apart.
Vector3 MapManager::GetLocationByName(const std::string& _Name) const {
    if (const Location* l = Find(_Name)) return l->GetRandomLocation();
    Log::Error("MapManager :: 지정한 이름의 위치 정보가 없습니다. {}", _Name);
    return Vector3();
}

Vector3 MapManager::GetLocationAroundPlayer() const {
    if (const Location* l = Find(playerLocationName)) return l->GetRandomLocation();
    return Vector3();
}

void MapManager::SetDirectional(Vector3 rotate, bool active) {
    if (!sunLight) return;
    GameObject* go = sunLight->gameObject();
    if (go->activeSelf() != active) go->SetActive(active);
    // Switching the sun off leaves its rotation as it was; the rotate argument counts only when
    // active is true.
    if (active) sunLight->transform()->SetEulerAngles(rotate);
}
