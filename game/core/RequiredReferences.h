#pragma once
// A behaviour checks the references it cannot work without when it wakes, with one call:
//
//   RequireReferences(this, {{"notice_text", notice_text}, {"notice_group", notice_group}});
//
// Each missing one is one error naming the object path, the behaviour and the field; the
// scene still plays. References a behaviour can do without are marked "optional" where they
// are declared; only those keep a guard at their call sites.
#include <functional>
#include <initializer_list>
#include <string>

namespace exposure {
class Component;
}

struct RequiredReference {
    template <typename R>
    RequiredReference(const char* name, const R& reference) : field(name), present(static_cast<bool>(reference)) {}
    const char* field;
    bool present;
};

// True when every reference is set.
bool RequireReferences(const exposure::Component* owner, std::initializer_list<RequiredReference> references);

// "Root/Child/Object": where a behaviour sits, for messages.
std::string ObjectPath(const exposure::Component* component);

// Hears of every missing required reference while it lives, besides the log: the scene
// validator collects them this way instead of reading log lines. The newest one hears; the
// one it replaced hears again once it is gone.
class MissingReferenceListener {
public:
    // The object path, the behaviour's type name and the field.
    using Callback = std::function<void(const std::string& path, const std::string& type, const std::string& field)>;
    explicit MissingReferenceListener(Callback callback);
    ~MissingReferenceListener();
    MissingReferenceListener(const MissingReferenceListener&) = delete;
    MissingReferenceListener& operator=(const MissingReferenceListener&) = delete;

private:
    friend bool RequireReferences(const exposure::Component*, std::initializer_list<RequiredReference>);
    Callback _callback;
    MissingReferenceListener* _previous;
};
