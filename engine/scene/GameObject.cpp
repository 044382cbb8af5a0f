/*
 * Builds, finds, messages, reparents, destroys and clones scene objects. A GameObject owns its
 * components, with the Transform in slot 0, while a scene owns the object; activation and removal
 * are handed to WorldScheduler. Three flags steer this: _activeSelf is the object's own setting,
 * _activeInHierarchy tells whether it is in effect, and _live holds back activation while a scene
 * is still being built. Cloning leans on the last one: the copy is assembled in a staging scene,
 * its fields are copied once the whole tree exists, and then it goes live.
 */
#include "GameObject.h"

#include <algorithm>

#include "Reflection.h"
#include "Scene.h"
#include "WorldScheduler.h"
#include "engine/core/Log.h"

namespace exposure {

// --- Component ---------------------------------------------------------------------------

Transform* Component::transform() const { return _gameObject->transform(); }
// These forwards need _gameObject, which is set only after a component has been constructed, so a
// component's constructor must not call them.
const std::string& Component::name() const { return _gameObject->name(); }
const std::string& Component::tag() const { return _gameObject->tag(); }
bool Component::CompareTag(std::string_view t) const { return _gameObject->CompareTag(t); }

// --- GameObject --------------------------------------------------------------------------

GameObject::GameObject() {
    // Slot 0 of _components owns the Transform and _transform merely borrows it. The destructor
    // relies on that slot, so nothing may be inserted before it.
    _transform = new Transform();
    _transform->_gameObject = this;
    _transform->_type = &Registry::Info<Transform>();
    _components.emplace_back(_transform);
}

// A component being destroyed can still reach the Transform and the components added before it,
// because those are destroyed later.
GameObject::~GameObject() {
    // Components go first (in reverse order), the Transform last.
    while (_components.size() > 1) _components.pop_back();
    _components.clear();
}

GameObject* GameObject::Create(std::string name) {
    World& w = World::Get();
    auto owned = std::unique_ptr<GameObject>(new GameObject());
    GameObject* go = owned.get();
    go->_name = std::move(name);
    Scene& scene = w.activeScene();
    // Ownership passes to the scene here. go stays valid because the unique_ptr moves, not the
    // object.
    scene.Adopt(std::move(owned));
    // The flags are set directly because a new object has no parent that could hold it inactive.
    // From here on AttachComponent wakes whatever is added.
    go->_live = true;
    go->_activeInHierarchy = true;
    return go;
}

// A layer outside the range is logged and the old one kept. The limit fits the 32 bits of a
// LayerMask, where layer n is bit n.
void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("A game object can only be in one layer. The layer needs to be in the range [0...31] ({})",
                   layer);
        return;
    }
    _layer = layer;
}

GameObject* GameObject::parentObject() const {
    Transform* p = _transform->parent();
    return p ? p->gameObject() : nullptr;
}

void GameObject::SetActive(bool value) {
    if (_activeSelf == value) return;
    _activeSelf = value;
    // The flag is stored before this test, so an object that is not live yet remembers its setting
    // without any activation running.
    if (!_live) return;
    GameObject* p = parentObject();
    // Under an inactive parent the object is inactive either way, so only _activeSelf changes.
    // SetParent reads it again if the object later moves under an active parent.
    if (p && !p->_activeInHierarchy) return;
    if (value) WorldScheduler::Current().ActivateHierarchy(this);
    else WorldScheduler::Current().DeactivateHierarchy(this);
}

// Takes ownership of c. Owner and type are set before the component is woken, since waking may use
// both. On an object that is not live and active, waking is left to a later activation.
void GameObject::AttachComponent(Component* c, const TypeInfo& type) {
    c->_gameObject = this;
    c->_type = &type;
    _components.emplace_back(c);
    if (_live && _activeInHierarchy) WorldScheduler::Current().AwakeNewComponent(c);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::Error("Cannot add component '{}' to '{}': the type cannot be created", type.name, _name);
        return nullptr;
    }
    Component* c = type.create();
    AttachComponent(c, type);
    return c;
}

int GameObject::SendMessage(std::string_view method, const std::any& arg) {
    if (!_activeInHierarchy) return 0;
    int received = 0;
    // Index loop: a receiver may add components.
    for (size_t i = 0; i < _components.size(); ++i) {
        // Holding the component itself rather than a reference to its slot matters: an added
        // component may reallocate the vector, but does not move the component.
        Component* c = _components[i].get();
        if (c->_destroyPending) continue;
        if (const MethodInfo* m = c->type().FindMethod(method)) {
            m->call(c->type().self(c), arg);
            ++received;
        }
    }
    return received;
}

int GameObject::BroadcastMessage(std::string_view method, const std::any& arg) {
    if (!_activeInHierarchy) return 0;
    int n = SendMessage(method, arg);
    // The children are copied first because a receiver may add, remove or reparent objects, which
    // would change children() in mid-loop. Entries that no longer refer to an object are skipped,
    // and inactive children return 0 by themselves.
    std::vector<Ref<GameObject>> kids;
    for (Transform* t : _transform->children()) kids.emplace_back(t->gameObject());
    for (auto& k : kids)
        if (k) n += k->BroadcastMessage(method, arg);
    return n;
}

// A name without a slash is compared directly. With a slash, "Room/Door" matches a Door whose
// parent is Room at any depth, while "/Room/Door" also needs Room to be a root.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    GameObject* found = nullptr;
    bool isPath = nameOrPath.find('/') != std::string_view::npos;
    std::string_view path = nameOrPath;
    bool rootOnly = false;
    if (isPath && path.front() == '/') {
        path.remove_prefix(1);
        rootOnly = true;
    }
    World::Get().ForEachObject([&](GameObject* go) {
        // The visitor cannot stop the walk, so once something is found the remaining objects fall
        // through here and the first match stands.
        if (found || !go->_activeInHierarchy || go->_destroyPending) return;
        if (!isPath) {
            if (go->_name == nameOrPath) found = go;
            return;
        }
        // Match the path against this object's ancestry, ending at this object.
        const Transform* t = go->transform();
        std::string_view rest = path;
        // Names are compared from the end of the path upwards. For "A/B", B is checked against the
        // object, then A against its parent; running out of ancestors or a differing name rejects
        // the object.
        while (true) {
            auto slash = rest.rfind('/');
            std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
            if (!t || t->gameObject()->_name != last) return;
            if (slash == std::string_view::npos) break;
            rest = rest.substr(0, slash);
            t = t->parent();
        }
        // t is now the ancestor that matched the first name of the path, so a leading slash asks
        // that it has no parent.
        if (rootOnly && t->parent()) return;
        found = go;
    });
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    World::Get().ForEachObject([&](GameObject* go) {
        if (!found && go->_activeInHierarchy && !go->_destroyPending && go->_tag == tag) found = go;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    World::Get().ForEachObject([&](GameObject* go) {
        if (go->_activeInHierarchy && !go->_destroyPending && go->_tag == tag) out.push_back(go);
    });
    return out;
}

// --- Transform parenting (needs the world for activation and scene moves) ----------------

namespace {
void MoveToScene(GameObject* go, Scene& from, Scene& to);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("Cannot make '{}' a child of its own descendant '{}'", gameObject()->name(),
                   newParent->gameObject()->name());
        return;
    }
    // The world pose is read before relinking because it depends on the old parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (_parent) {
        auto& s = _parent->_children;
        // Erasing needs a valid iterator, so _parent and the parent's _children must always agree.
        s.erase(std::find(s.begin(), s.end(), this));
    }
    _parent = newParent;
    if (_parent) _parent->_children.push_back(this);
    BumpHierarchyVersion();
    // Without worldPositionStays the local values stay as they are, and the object takes its place
    // relative to the new parent.
    if (worldPositionStays) {
        if (_parent) {
            _localPosition = _parent->InverseTransformPoint(wp);
            _localRotation = (Quaternion::Inverse(_parent->rotation()) * wr).normalized();
            Vector3 ps = _parent->lossyScale();
            // Scale is divided per axis: world scale 6 under a parent scale of 2 gives local 3. An
            // axis where the parent's scale is 0 cannot be divided and takes the world value.
            _localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z};
        } else {
            _localPosition = wp;
            _localRotation = wr;
            _localScale = ws;
        }
    }
    MarkDirty();

    GameObject* go = gameObject();
    // The subtree changes scene before activation is settled below, so whatever activation runs
    // finds the objects in their final scene. Detaching to no parent leaves the scene unchanged.
    if (_parent && _parent->gameObject()->scene() != go->scene() && go->scene())
        MoveToScene(go, *go->scene(), *_parent->gameObject()->scene());
    if (!go->_live) return;
    // An object with _activeSelf set is switched off when moved under an inactive parent and on
    // again when moved out. The scheduler is called only if the effective state differs.
    bool shouldBeActive = go->_activeSelf && (!_parent || _parent->gameObject()->activeInHierarchy());
    if (shouldBeActive && !go->_activeInHierarchy) WorldScheduler::Current().ActivateHierarchy(go);
    else if (!shouldBeActive && go->_activeInHierarchy) WorldScheduler::Current().DeactivateHierarchy(go);
}

namespace {
// Gathers the whole subtree before moving the first object, so the walk does not depend on what
// MoveObject changes. A parent comes before its descendants in the list.
void MoveToScene(GameObject* go, Scene& from, Scene& to) {
    std::vector<GameObject*> all;
    std::vector<Transform*> stack{go->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        all.push_back(t->gameObject());
        for (Transform* c : t->children()) stack.push_back(c);
    }
    for (GameObject* o : all) WorldScheduler::Current().MoveObject(o, from, to);
}
}  // namespace

// --- Destruction and cloning -------------------------------------------------------------

void Destroy(Object* obj, float delay) {
    if (!obj) return;
    WorldScheduler::Current().MarkForDestroy(obj, delay);
}

void DestroyImmediate(Object* obj) {
    if (!obj) return;
    WorldScheduler::Current().DestroyNow(obj);
}

void DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    Transform* root = go->transform()->root();
    if (root != go->transform()) Log::Warning("DontDestroyOnLoad only works for root GameObjects: using the root of '{}'", go->name());
    // The whole tree moves, because moving a child alone would leave it in a different scene from
    // its parent.
    GameObject* r = root->gameObject();
    World& w = World::Get();
    if (r->scene() == &w.persistentScene()) return;
    if (r->scene()) MoveToScene(r, *r->scene(), w.persistentScene());
}

namespace {

// Copies one object and recurses into its children, recording each original and copy in ctx and
// each component pair in pairs. Fields are not copied here, since a reference may point to an
// object that has not been cloned yet.
GameObject* CloneTree(World& w, Scene& staging, const GameObject* src, Transform* parent,
                      std::vector<std::pair<const Component*, Component*>>& pairs, CloneContext& ctx) {
    GameObject* dst = WorldScheduler::Of(w).NewObject(staging, src->name());
    dst->SetTag(src->tag());
    dst->SetLayer(src->layer());
    dst->SetStatic(src->isStatic());
    if (!src->activeSelf()) dst->SetActive(false);
    Transform* t = dst->transform();
    t->SetLocalPosition(src->transform()->localPosition());
    t->SetLocalRotation(src->transform()->localRotation());
    t->SetLocalScale(src->transform()->localScale());
    // Passing false keeps the local pose just set; true would recompute it from the world pose.
    if (parent) t->SetParent(parent, false);
    ctx.Map(src, dst);
    ctx.Map(src->transform(), t);
    for (const auto& c : src->components()) {
        // The copy already has its own Transform from the constructor, and components marked for
        // destruction are not carried over.
        if (c.get() == src->transform() || c->destroyPending()) continue;
        const TypeInfo& type = c->type();
        if (!type.create) {
            Log::Error("Instantiate: component '{}' of '{}' cannot be copied", type.name, src->name());
            continue;
        }
        Component* copy = dst->AddComponent(type);
        if (auto* sb = dynamic_cast<const Behaviour*>(c.get())) {
            if (auto* db = dynamic_cast<Behaviour*>(copy)) db->SetEnabled(sb->enabled());
        }
        pairs.emplace_back(c.get(), copy);
        ctx.Map(c.get(), copy);
    }
    for (Transform* child : src->transform()->children())
        CloneTree(w, staging, child->gameObject(), t, pairs, ctx);
    return dst;
}

}  // namespace

namespace {
GameObject* InstantiateImpl(const GameObject* original, Transform* parent, const Vector3* pos, const Quaternion* rot) {
    if (!original) {
        Log::Error("Instantiate: the object to clone is empty");
        return nullptr;
    }
    World& w = World::Get();
    // The staging scene ends with this function, so GoLive has to take the tree out of it before
    // root is returned.
    Scene staging(w, "<instantiate>", "");
    std::vector<std::pair<const Component*, Component*>> pairs;
    CloneContext ctx;
    // The root is cloned without a parent and the real one goes to GoLive. Cloning an object under
    // itself therefore does not grow the child list being walked.
    GameObject* root = CloneTree(w, staging, original, nullptr, pairs, ctx);
    root->SetName(original->name() + "(Clone)");
    // Every clone is in ctx by now, so a field that refers to something inside the original can be
    // pointed at its copy.
    for (auto& [from, to] : pairs) {
        const TypeInfo& type = from->type();
        for (const FieldInfo& f : type.fields)
            f.copy(type.self(to), type.self(const_cast<Component*>(from)), ctx);
    }
    // The clone keeps the original's local pose under its new parent unless a pose is given.
    Transform* rt = root->transform();
    // A given pose is in world space and is converted for the parent: position (12, 0, 0) under an
    // unrotated, unscaled parent at (10, 0, 0) becomes local (2, 0, 0). Scale stays the original's
    // local scale.
    if (pos) rt->SetLocalPosition(parent ? parent->InverseTransformPoint(*pos) : *pos);
    if (rot) rt->SetLocalRotation(parent ? Quaternion::Inverse(parent->rotation()) * *rot : *rot);
    WorldScheduler::Of(w).GoLive(staging, root, parent);
    return root;
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    return InstantiateImpl(original, parent, nullptr, nullptr);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    return InstantiateImpl(original, parent, &position, &rotation);
}

}  // namespace exposure
