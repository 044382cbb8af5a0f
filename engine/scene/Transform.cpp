/*
 * Keeps an object's place in the hierarchy as local position, rotation and scale, and derives
 * world values from them on demand. Setters for world values convert into the parent's space and
 * end in the local setters, which mark the whole subtree dirty. The world matrix is rebuilt only
 * when next read, while rotation and scale are composed by walking up the parents.
 */
#include "Transform.h"

#include <algorithm>

#include "GameObject.h"

namespace exposure {

void Transform::MarkDirty() {
    _worldDirty = true;
    ++_changeCount;
    // Descendants' cached matrices include this one, so they go stale with it.
    for (Transform* c : _children) c->MarkDirty();
}

void Transform::SetLocalPosition(Vector3 p) {
    _localPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
    // Normalizing here keeps rounding errors from building up over repeated Rotate calls.
    _localRotation = q.normalized();
    MarkDirty();
}

void Transform::SetLocalScale(Vector3 s) {
    _localScale = s;
    MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (_worldDirty) {
        Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
        // The parent's call refreshes any dirty ancestors first, so a clean matrix never rests on
        // a stale one.
        _world = _parent ? _parent->localToWorldMatrix() * local : local;
        _worldDirty = false;
    }
    return _world;
}

Vector3 Transform::position() const {
    if (!_parent) return _localPosition;
    return localToWorldMatrix().GetPosition();
}

void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    Quaternion q = _localRotation;
    // Ancestors multiply on the left, nearest first, giving root * ... * parent * local.
    for (const Transform* t = _parent; t; t = t->_parent) q = t->_localRotation * q;
    return q;
}

void Transform::SetRotation(Quaternion q) {
    // Removes the parent's world rotation: under a parent turned 30 degrees about Y, a requested
    // 90 about Y is stored as 60.
    SetLocalRotation(_parent ? Quaternion::Inverse(_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetRotation(q);
    SetPosition(p);
}

// Multiplies scales per axis and ignores rotation, so it is only approximate when a rotated object
// sits under a non-uniformly scaled ancestor.
Vector3 Transform::lossyScale() const {
    Vector3 s = _localScale;
    for (const Transform* t = _parent; t; t = t->_parent) s = Vector3::Scale(s, t->_localScale);
    return s;
}

void Transform::Translate(Vector3 delta, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 euler, Space space) {
    Quaternion q = Quaternion::Euler(euler);
    // Multiplying on the right turns about the object's own axes; on the left, about the world's.
    if (space == Space::Self) SetLocalRotation(_localRotation * q);
    else SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float angle, Space space) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    if (space == Space::Self) SetLocalRotation(_localRotation * q);
    else SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 p, Vector3 up) {
    Vector3 d = p - position();
    // The limit is on squared length, so a target within about 1e-6 units leaves the rotation
    // unchanged, as it gives no usable direction.
    if (d.sqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(d, up));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->_parent) t = t->_parent;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* p) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == p) return true;
    return false;
}

// Takes one name per level: "Hall/Door" looks for a child Hall, then for Door among its children.
// The first match at a level is final, so a second Hall is not tried. An empty path gives nullptr.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->_children)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!_parent) return 0;
    auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& s = _parent->_children;
    s.erase(std::find(s.begin(), s.end(), this));
    // Clamped after the erase, so the index counts the remaining siblings: in [A, B, C], moving A
    // to 1 gives [B, A, C], and moving it to 5 clamps to 2 and gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

// Any index past the end is clamped to the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

}  // namespace exposure
