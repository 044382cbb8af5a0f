/*
 * Keeps an object's pose relative to its parent and answers questions in world space from it. The
 * local values are the stored state; point and vector conversions go through localToWorldMatrix(),
 * directions through the world rotation. Parent and child links are plain pointers that own
 * nothing, and WorldScheduler walks and edits them directly while it wakes and destroys objects.
 * The hierarchy version is shared by all transforms.
 */
#pragma once
// Position, rotation and scale of a scene object, local to its parent.
#include <string_view>
#include <vector>

#include "Component.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"

namespace exposure {

enum class Space { World, Self };

class Transform final : public Component {
public:
    Vector3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion q);
    Vector3 localScale() const { return _localScale; }
    void SetLocalScale(Vector3 s);
    // Recomputed from the quaternion, so angles just set may come back as a different but
    // equivalent triple.
    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }

    const Matrix4x4& localToWorldMatrix() const;
    // Inverts the matrix on each call; keep the result when converting many points.
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    // Rotation only. With position (10,0,0), no rotation, scale 2 and no parent, (1,0,0) becomes
    // (12,0,0) as a point, (1,0,0) as a direction and (2,0,0) as a vector.
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }

    void Translate(Vector3 delta, Space space = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vector3 axis, float angleDeg, Space space = Space::Self);
    void LookAt(Vector3 worldPoint, Vector3 up = Vector3::up());
    // The target is dereferenced at once and must not be null.
    void LookAt(const Transform* target, Vector3 up = Vector3::up()) { LookAt(target->position(), up); }

    Transform* parent() const { return _parent; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local pose.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(_children.size()); }
    // Throws std::out_of_range for a bad index; a negative one turns into a huge size_t and throws
    // too.
    Transform* GetChild(int index) const { return _children.at(static_cast<size_t>(index)); }
    // This is the live list: copy it before running code that may re-parent or destroy children.
    const std::vector<Transform*>& children() const { return _children; }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* parent) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // Bumped whenever this transform's world pose may have changed (own or a parent's edit).
    uint64_t changeCount() const { return _changeCount; }
    // Bumped by every re-parenting anywhere: caches of "which ancestor holds X" compare it.
    static uint64_t hierarchyVersion() { return s_hierarchyVersion; }
    static void BumpHierarchyVersion() { ++s_hierarchyVersion; }

private:
    friend class GameObject;
    friend class WorldScheduler;
    void MarkDirty();
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::one();
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    mutable Matrix4x4 _world;
    // Starts true because _world has not been computed yet; both are mutable so const readers can
    // refresh them.
    mutable bool _worldDirty = true;
    uint64_t _changeCount = 0;
    // Starts at 1, so a cache initialised to 0 counts as out of date.
    static inline uint64_t s_hierarchyVersion = 1;
};

}  // namespace exposure
