#pragma once
// The keys and the safe: the strong room's and the attic's keys carried to their locks, then the
// safe's code counted by looking round the house, as a player finds it.
#include <vector>

#include "autoplay/RouteKit.h"
#include "core/Calculator.h"
#include "core/DataSet.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "puzzles/ActiveRandomObjects.h"
#include "world/Door.h"

namespace autoplay {

// Both keys to their locks, the doors opened; the counting objects counted and the safe opened
// with the count.
void KeysAndSafe(Game& g);

// What a player knows of the safe's two groups of counting objects: the places where a member
// may stand (a map of the house would tell them), which of them have been in view, and which
// members were standing there when they were. A member is counted only once it has been seen:
// in the camera's view with a clear line from the eye, neither a wall nor a closed door between.
class SafeTally {
public:
    static constexpr float kSightRange = 14.0f;  // m: a candle further off is not made out

    SafeTally() = default;
    explicit SafeTally(const ActiveRandomObjects& groups) {
        for (size_t gi = 0; gi < groups.activeObjects.size() && gi < 2; ++gi)
            for (const exposure::Ref<exposure::GameObject>& member : groups.activeObjects[gi].Objects)
                if (member) _places.push_back({member, member->transform()->position(), static_cast<int>(gi)});
    }

    struct Place {
        exposure::Ref<exposure::GameObject> member;
        exposure::Vector3 at;  // where it stands (it never moves)
        int group = 0;
        bool looked = false;  // the place has been in view
        bool shown = false;   // and the member stood there
    };

    // A look from `eye` through the main camera: every place in view with a clear line is noted.
    void Look(exposure::Vector3 eye) {
        for (Place& p : _places) {
            if (p.looked) continue;
            const exposure::Vector3 point = p.at + exposure::Vector3(0, kLift, 0);
            if (!InSight(eye, point)) continue;
            p.looked = true;
            p.shown = p.member && p.member->activeInHierarchy();
        }
    }

    // The members of `group` seen standing at their places.
    int Count(int group) const {
        int n = 0;
        for (const Place& p : _places) n += p.group == group && p.shown ? 1 : 0;
        return n;
    }

    std::vector<Place>& places() { return _places; }
    const std::vector<Place>& places() const { return _places; }
    bool Complete() const {
        for (const Place& p : _places)
            if (!p.looked) return false;
        return !_places.empty();
    }

    // A clear line from `eye` to `point` within the view and in range.
    static bool InSight(exposure::Vector3 eye, exposure::Vector3 point) {
        const float distance = (point - eye).magnitude();
        if (distance > kSightRange || distance < 0.05f) return false;
        return Calculator::ObjectInViewport(point) && ClearLine(eye, point);
    }

    // Neither a wall nor, unless `doors` is false, a closed door between `eye` and `point`.
    static bool ClearLine(exposure::Vector3 eye, exposure::Vector3 point, bool doors = true) {
        using namespace exposure;
        const Vector3 to = point - eye;
        const float distance = to.magnitude();
        if (distance < kShort) return true;
        // Short of the point: the shelf or floor it stands on is not in the way.
        const Vector3 end = eye + to * ((distance - kShort) / distance);
        const int walls = 1 << DataSet::Instance().Layers.Default;
        if (Physics::Linecast(eye, end, walls, QueryTriggerInteraction::Ignore)) return false;
        if (!doors) return true;
        // Doors are on the object layer with the things a hand takes: a closed leaf hides, and so
        // does a piece of furniture there (a barrel, a crate); small things (a candle, a book)
        // do not.
        const int objects = 1 << DataSet::Instance().Layers.Object;
        for (const RaycastHit& hit : Physics::RaycastAll(eye, to / distance, distance - kShort, objects, QueryTriggerInteraction::Ignore)) {
            if (!hit.collider) continue;
            if (Door* door = hit.collider->GetComponentInParent<Door>()) {
                if (door->IsClosed()) return false;
                continue;
            }
            const Vector3 size = hit.collider->bounds().size();
            if (size.x * size.y * size.z > kFurnitureVolume) return false;
        }
        return true;
    }

private:
    static constexpr float kLift = 0.08f;   // m: the middle of a candle or a skull
    static constexpr float kShort = 0.12f;  // m
    static constexpr float kFurnitureVolume = 0.08f;  // m³: a thing this big hides what is behind it
    std::vector<Place> _places;
};

}  // namespace autoplay
