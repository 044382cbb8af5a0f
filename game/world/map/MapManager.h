#pragma once
// The house's named areas: random target points for the wanderers (the ghost's "Inside" and
// "Outside", the souls' places), the area the player stands in, the parent for dropped
// objects and the sun's switch. The areas come from the house description's `Areas` object
// (one trigger box per room of each named area) and from locations configured here, which
// come first: the player's area is the first location holding them, so list the rooms
// before a location that joins them ("Inside") when the room is what you want to know.
#include <string>
#include <vector>

#include "core/SingletonBehaviour.h"
#include "engine/render/Light.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "world/map/Location.h"

// The newest manager wins. The one it replaced is destroyed a moment later and must not take
// the newcomer with it, so only the registered manager's end clears the registration.
class MapManager : public SingletonBehaviour<MapManager, DuplicatePolicy::ReplaceOld, ReleasePolicy::ClearOwn> {
public:
    static void Reflect(exposure::TypeBuilder<MapManager>& t);
    static inline exposure::Ref<MapManager>& instance = _instance;

    std::vector<Location> locations;
    std::string playerLocationName = "default";
    float searchTime = 0.07f;
    float searchTimeOut = 0.1f;
    exposure::Ref<exposure::Light> sunLight;
    exposure::Ref<exposure::Transform> DefaultObjectParent;
    // The house builder's "Areas" object; its children become (or feed) locations.
    exposure::Ref<exposure::GameObject> areas;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    exposure::Vector3 GetLocationByName(const std::string& _Name) const;
    exposure::Vector3 GetLocationAroundPlayer() const;
    void SetDirectional(exposure::Vector3 rotate, bool active);
    // The first location of that name, or null.
    const Location* Find(const std::string& name) const;

private:
    void SearchPlayerLocation();
    void TakeHouseAreas();
};
