/*
 * Checks the references a behaviour needs and reports each missing one to the log and to the
 * newest live listener, with a path built by walking up the transforms. Listeners form a stack:
 * the file-wide pointer holds the top, and each listener remembers the one before it. They must
 * therefore end in reverse order of creation, or the pointer is set back to a listener that is
 * already gone.
 */
#include "core/RequiredReferences.h"

#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeInfo.h"

using namespace exposure;

namespace {
MissingReferenceListener* g_listener = nullptr;
}  // namespace

MissingReferenceListener::MissingReferenceListener(Callback callback) : _callback(std::move(callback)), _previous(g_listener) {
    g_listener = this;
}

MissingReferenceListener::~MissingReferenceListener() { g_listener = _previous; }

std::string ObjectPath(const Component* component) {
    std::vector<const Transform*> chain;
    for (const Transform* t = component->transform(); t; t = t->parent()) chain.push_back(t);
    std::string path;
    // The chain was gathered from the object up to its root, so it is read backwards to put the
    // root first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->gameObject()->name();
    }
    return path;
}

bool RequireReferences(const Component* owner, std::initializer_list<RequiredReference> references) {
    bool all = true;
    for (const RequiredReference& r : references) {
        if (r.present) continue;
        all = false;
        const std::string path = ObjectPath(owner);
        Log::Error("{0} ({1}): the required reference '{2}' is not set", path, owner->type().name, r.field);
        if (g_listener && g_listener->_callback) g_listener->_callback(path, owner->type().name, r.field);
    }
    return all;
}
