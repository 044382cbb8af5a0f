/*
 * Turns JSON values into typed members of components and records, and copies such members from an
 * object to its clone. A class's Reflect fills a TypeInfo through TypeBuilder, which stores a
 * field as two type-erased functions that take a void* to the object and hand the member to Codec.
 * Codec picks the conversion by type at compile time and recurses into lists and records with the
 * same context. References are queued while reading and written by LoadContext::ResolveReferences,
 * so that call has to follow the last object built. Copying uses CloneContext, whose map has to be
 * filled before references are remapped.
 */
#pragma once
// Configured fields of behaviours and records, read from scene and template files.
//
//   // Door.h
//   class Door : public Behaviour {
//   public:
//       static void Reflect(TypeBuilder<Door>& t);
//       float m_Speed = 1.0f;
//       Ref<Transform> tf_Hinge;
//   };
//   // Door.cpp
//   EXPOSURE_REGISTER(Door)
//   void Door::Reflect(TypeBuilder<Door>& t) {
//       t.Base<InteractionObjects>();          // the base's fields first
//       t.Field("m_Speed", &Door::m_Speed).Field("tf_Hinge", &Door::tf_Hinge);
//       t.Method("OpenDoor", &Door::OpenDoor);  // SendMessage, Invoke by name, animation events
//   }
//
// Value kinds: numbers, booleans, text, vectors, quaternions (Euler degrees), colours,
// enums (EXPOSURE_ENUM, by name or number), layer masks (names or number), std::vector of
// any kind, records (a struct with a static Reflect), references (Ref<GameObject>,
// Ref<Transform>, Ref<AnyComponent>) by object id or path, and assets (std::shared_ptr<T>)
// by resource path through Assets.
#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "GameObject.h"
#include "Layers.h"
#include "TypeInfo.h"
#include "engine/core/Color.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"

namespace exposure {

// A failed scene or template load: names the file, object path and field.
class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read-only view of one JSON value (the loader owns the document).
class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    explicit Value(const void* json) : _j(json) {}
    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInteger() const;
    bool AsBool() const;
    double AsNumber() const;
    int64_t AsInteger() const;
    std::string AsString() const;
    size_t size() const;
    Value operator[](size_t i) const;
    bool Has(std::string_view key) const;
    Value operator[](std::string_view key) const;  // must exist
    std::vector<std::string> Keys() const;
    std::string Dump() const;
    const void* raw() const { return _j; }

private:
    const void* _j;
};

// State of one load: where we are (for messages), ids, and references to resolve once every
// object exists.
class LoadContext {
public:
    explicit LoadContext(std::string file) : _file(std::move(file)) {}
    [[noreturn]] void Fail(const std::string& what) const;
    std::string Where() const;
    const std::string& file() const { return _file; }

    // A push is undone by PopPath once the value has been read. When reading fails, the exception
    // skips the pop, so a context that has failed is not fit for further reading.
    void PushPath(std::string segment) { _path.push_back(std::move(segment)); }
    void PopPath() { _path.pop_back(); }
    std::vector<std::string>& pathStack() { return _path; }

    using Fixup = std::function<void(GameObject* target)>;
    // Queues a reference instead of looking it up now, because its target may come later in the
    // file. Whatever the fixup writes to must stay at the same address until ResolveReferences has
    // run.
    void DeferReference(std::string key, Fixup fixup);
    void RegisterId(const std::string& id, GameObject* go);
    void AddRoot(GameObject* go) { _roots.push_back(go); }
    // Resolves every deferred reference; a dangling one is an error.
    void ResolveReferences();
    GameObject* Resolve(const std::string& key) const;

private:
    struct Pending {
        std::string key;
        // Kept with the reference because the path stack has been unwound by the time it is
        // resolved and can no longer tell where it stood.
        std::string where;
        Fixup fixup;
    };
    std::string _file;
    std::vector<std::string> _path;
    std::vector<Pending> _pending;
    std::unordered_map<std::string, GameObject*> _ids;
    std::vector<GameObject*> _roots;
};

// Maps originals to clones while copying an object tree, so references inside the tree
// point into the clone.
class CloneContext {
public:
    // An original has to be mapped before a field that points at it is copied, or Remap keeps the
    // old pointer. Mapping it again replaces its clone.
    void Map(const Object* from, Object* to) { _map[from] = to; }
    Object* Lookup(const Object* from) const {
        auto it = _map.find(from);
        return it == _map.end() ? nullptr : it->second;
    }
    template <typename T>
    T* Remap(T* original) const {
        // Null stays null, and a pointer to something outside the copied tree is kept, so clone
        // and original share that target. With A mapped to A2, a reference to A becomes A2, while
        // one to an unmapped B is still B.
        if (!original) return nullptr;
        if (Object* o = Lookup(original)) return dynamic_cast<T*>(o);
        return original;
    }

private:
    std::unordered_map<const Object*, Object*> _map;
};

// Assets referred to by resource path ("Audio/Heartbeat"). Each asset kind registers a
// loader in its own module; loaded assets are cached by kind and path.
class Assets {
public:
    template <typename T>
    using Loader = std::function<std::shared_ptr<T>(const std::string& path, std::string& error)>;

    template <typename T>
    static bool RegisterLoader(Loader<T> loader) {
        // The shared_ptr<void> still destroys the asset as its real type. A second loader
        // registered for the same type replaces the first.
        RawLoaders()[typeid(T)] = [loader](const std::string& p, std::string& e) -> std::shared_ptr<void> {
            return loader(p, e);
        };
        return true;
    }
    // nullptr with `error` set when there is no loader or the asset cannot be loaded.
    template <typename T>
    static std::shared_ptr<T> Load(const std::string& path, std::string* error = nullptr) {
        std::string e;
        // The cast back is valid because the loader stored under typeid(T) returns a T. On success
        // `error` is left untouched, so callers have to test the pointer, not the text.
        auto p = std::static_pointer_cast<T>(LoadRaw(typeid(T), path, e));
        if (!p && error) *error = e;
        return p;
    }
    static void ClearCache();

private:
    using RawLoader = std::function<std::shared_ptr<void>(const std::string&, std::string&)>;
    static std::unordered_map<std::type_index, RawLoader>& RawLoaders();
    static std::shared_ptr<void> LoadRaw(std::type_index t, const std::string& path, std::string& error);
};

// Enum names for the loader: EXPOSURE_ENUM(Kind, "A", "B", "C") after `enum class Kind
// { A, B, C };` (values 0, 1, 2 in order), in the enum's namespace.
#define EXPOSURE_ENUM(E, ...)                                              \
    inline const std::vector<std::string_view>& ExposureEnumNames(E*) {   \
        static const std::vector<std::string_view> names{__VA_ARGS__};    \
        return names;                                                      \
    }

// The names function is found through its argument type, a lookup that searches the enum's own
// namespace. EXPOSURE_ENUM used in another namespace would leave the enum unrecognised here.
template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E* e) { ExposureEnumNames(e); };

template <typename T>
concept Record = std::is_class_v<T> && !std::is_base_of_v<Component, T> &&
                 requires { &T::Reflect; };

template <typename T>
class TypeBuilder;

template <typename T>
struct Codec;

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};

namespace detail {
float ReadFloat(const Value& v, LoadContext& ctx);
// A whole number in lo..hi; anything outside is an error, never a wrapped value.
int64_t ReadInt(const Value& v, LoadContext& ctx, int64_t lo = std::numeric_limits<int64_t>::min(),
                int64_t hi = std::numeric_limits<int64_t>::max());
bool ReadBool(const Value& v, LoadContext& ctx);
std::string ReadString(const Value& v, LoadContext& ctx);
Vector2 ReadVector2(const Value& v, LoadContext& ctx);
Vector3 ReadVector3(const Value& v, LoadContext& ctx);
Vector4 ReadVector4(const Value& v, LoadContext& ctx);
Quaternion ReadQuaternion(const Value& v, LoadContext& ctx);
Color ReadColor(const Value& v, LoadContext& ctx);
LayerMask ReadLayerMask(const Value& v, LoadContext& ctx);
int ReadEnum(const Value& v, LoadContext& ctx, const std::vector<std::string_view>& names);
void RequireArray(const Value& v, LoadContext& ctx);
void RequireObject(const Value& v, LoadContext& ctx);
Component* ComponentOf(GameObject* go, const std::function<Component*(GameObject*)>& pick);
}  // namespace detail

// The first matching branch is compiled and the others are discarded, so their order matters: bool
// is also an integral type and would be read as a number if the integral test came first.
template <typename T>
struct Codec {
    static void Read(const Value& v, T& out, LoadContext& ctx) {
        if constexpr (std::is_same_v<T, bool>) {
            out = detail::ReadBool(v, ctx);
        } else if constexpr (std::is_floating_point_v<T>) {
            out = static_cast<T>(detail::ReadFloat(v, ctx));
        } else if constexpr (std::is_integral_v<T>) {
            // The limits of T are widened to int64_t for ReadInt: a uint8_t accepts 0 to 255, so
            // 300 is refused instead of wrapping to 44. The maximum of a 64-bit unsigned type does
            // not fit in int64_t and would turn into -1, so the int64_t maximum is used there.
            constexpr int64_t lo = static_cast<int64_t>(std::numeric_limits<T>::min());
            constexpr int64_t hi = std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)
                                       ? std::numeric_limits<int64_t>::max()
                                       : static_cast<int64_t>(std::numeric_limits<T>::max());
            out = static_cast<T>(detail::ReadInt(v, ctx, lo, hi));
        } else if constexpr (std::is_same_v<T, std::string>) {
            out = detail::ReadString(v, ctx);
        } else if constexpr (std::is_same_v<T, Vector2>) {
            out = detail::ReadVector2(v, ctx);
        } else if constexpr (std::is_same_v<T, Vector3>) {
            out = detail::ReadVector3(v, ctx);
        } else if constexpr (std::is_same_v<T, Vector4>) {
            out = detail::ReadVector4(v, ctx);
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            out = detail::ReadQuaternion(v, ctx);
        } else if constexpr (std::is_same_v<T, Color>) {
            out = detail::ReadColor(v, ctx);
        } else if constexpr (std::is_same_v<T, LayerMask>) {
            out = detail::ReadLayerMask(v, ctx);
        } else if constexpr (NamedEnum<T>) {
            out = static_cast<T>(detail::ReadEnum(v, ctx, ExposureEnumNames(static_cast<T*>(nullptr))));
        } else if constexpr (IsVector<T>::value) {
            detail::RequireArray(v, ctx);
            // Clearing first makes the file's list replace the old one: three entries overridden
            // by a list of one leave one, which starts from its defaults. The full size is set
            // before the loop so that no element moves while later ones are read; queued
            // references hold addresses inside them.
            out.clear();
            out.resize(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                ctx.PushPath("[" + std::to_string(i) + "]");
                Codec<typename IsVector<T>::Element>::Read(v[i], out[i], ctx);
                ctx.PopPath();
            }
        } else if constexpr (IsRef<T>::value) {
            using Target = typename IsRef<T>::Target;
            if (v.isNull()) {
                out = nullptr;
                return;
            }
            std::string key = detail::ReadString(v, ctx);
            // The fixup keeps the address of the field itself, so the object or list that contains
            // it must not move or be destroyed before references are resolved.
            T* slot = &out;
            ctx.DeferReference(key, [slot](GameObject* go) {
                if constexpr (std::is_same_v<Target, GameObject>) {
                    *slot = go;
                } else if constexpr (std::is_same_v<Target, Transform>) {
                    *slot = go->transform();
                } else {
                    // The key names an object, so a component reference takes what GetComponent
                    // finds on it. Finding none ends the load instead of leaving the field null.
                    Target* c = go->GetComponent<Target>();
                    if (!c) throw SceneLoadError("object '" + go->name() + "' has no " + typeid(Target).name());
                    *slot = c;
                }
            });
        } else if constexpr (IsShared<T>::value) {
            using Asset = typename IsShared<T>::Element;
            if (v.isNull()) {
                out.reset();
                return;
            }
            std::string path = detail::ReadString(v, ctx), error;
            out = Assets::Load<Asset>(path, &error);
            if (!out) ctx.Fail("asset '" + path + "': " + error);
        } else if constexpr (Record<T>) {
            ReadRecord(v, out, ctx);
        } else {
            // The condition depends on T, so it fires when this branch is chosen for a field type
            // and not merely because the template was parsed.
            static_assert(sizeof(T) == 0, "this field type cannot be configured");
        }
    }

    // Lists and records are walked down to their members so that references inside them go through
    // Remap. Other kinds are assigned, which means that original and clone share the same loaded
    // asset.
    static void Copy(T& dst, const T& src, CloneContext& ctx) {
        if constexpr (IsRef<T>::value) {
            dst = ctx.Remap(src.get());
        } else if constexpr (IsVector<T>::value) {
            dst.resize(src.size());
            for (size_t i = 0; i < src.size(); ++i) Codec<typename IsVector<T>::Element>::Copy(dst[i], src[i], ctx);
        } else if constexpr (Record<T>) {
            CopyRecord(dst, src, ctx);
        } else {
            dst = src;
        }
    }

    static void ReadRecord(const Value& v, T& out, LoadContext& ctx);
    static void CopyRecord(T& dst, const T& src, CloneContext& ctx);
};

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    template <typename M>
    TypeBuilder& Field(std::string name, M T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        // M is known here but not to the caller, so the conversion is fixed now and hidden behind
        // void*. `self` has to be the address of the T object; that of a base could differ.
        f.read = [member](void* self, const Value& v, LoadContext& ctx) {
            Codec<M>::Read(v, static_cast<T*>(self)->*member, ctx);
        };
        f.copy = [member](void* dst, const void* src, CloneContext& ctx) {
            Codec<M>::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, ctx);
        };
        _info.fields.push_back(std::move(f));
        return *this;
    }

    // Includes the fields and methods of base class B (which has its own Reflect).
    template <typename B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        TypeInfo baseInfo;
        TypeBuilder<B> bb(baseInfo);
        B::Reflect(bb);
        for (auto& f : baseInfo.fields) {
            FieldInfo g;
            g.name = f.name;
            auto read = f.read;
            auto copy = f.copy;
            // Going from void* to T* and then to B* lets the compiler adjust the address when B
            // does not start where T does, as with a second base class. A direct cast from void*
            // to B* would skip that.
            g.read = [read](void* self, const Value& v, LoadContext& ctx) {
                read(static_cast<B*>(static_cast<T*>(self)), v, ctx);
            };
            g.copy = [copy](void* dst, const void* src, CloneContext& ctx) {
                copy(static_cast<B*>(static_cast<T*>(dst)), static_cast<const B*>(static_cast<const T*>(src)), ctx);
            };
            _info.fields.push_back(std::move(g));
        }
        for (auto& [n, m] : baseInfo.methods) {
            MethodInfo mi;
            mi.takesArgument = m.takesArgument;
            auto call = m.call;
            mi.call = [call](void* self, const std::any& a) { call(static_cast<B*>(static_cast<T*>(self)), a); };
            // Methods are keyed by name and the last one written wins. With Base called first, a
            // method T adds under the same name replaces the base's; called afterwards, Base would
            // put the base's back.
            _info.methods[n] = std::move(mi);
        }
        return *this;
    }

    TypeBuilder& Method(std::string name, void (T::*m)()) {
        MethodInfo mi;
        mi.call = [m](void* self, const std::any&) { (static_cast<T*>(self)->*m)(); };
        _info.methods[std::move(name)] = std::move(mi);
        return *this;
    }
    template <typename A>
    TypeBuilder& Method(std::string name, void (T::*m)(A)) {
        using Arg = std::remove_cvref_t<A>;
        MethodInfo mi;
        mi.takesArgument = true;
        mi.call = [m](void* self, const std::any& a) {
            // This form of any_cast gives null unless the stored type is exactly Arg, and the
            // method then runs with a default value. An int 3 sent to a float parameter is not
            // converted: the method gets 0.
            if (const Arg* p = std::any_cast<Arg>(&a)) (static_cast<T*>(self)->*m)(*p);
            else (static_cast<T*>(self)->*m)(Arg{});
        };
        _info.methods[std::move(name)] = std::move(mi);
        return *this;
    }

    TypeInfo& info() { return _info; }

private:
    TypeInfo& _info;
};

template <typename T>
void Codec<T>::ReadRecord(const Value& v, T& out, LoadContext& ctx) {
    // Built on the first read of a T and reused afterwards, so Reflect must not depend on state
    // that changes.
    static const TypeInfo table = [] {
        TypeInfo ti;
        TypeBuilder<T> b(ti);
        T::Reflect(b);
        return ti;
    }();
    detail::RequireObject(v, ctx);
    // Walks the keys in the file, not the fields of T, so a field the file leaves out keeps its
    // current value. The key is pushed before the check so that the path already contains it when
    // an unknown field is reported.
    for (const std::string& key : v.Keys()) {
        const FieldInfo* f = table.FindField(key);
        ctx.PushPath(key);
        if (!f) ctx.Fail("unknown field");
        f->read(&out, v[key], ctx);
        ctx.PopPath();
    }
}

template <typename T>
void Codec<T>::CopyRecord(T& dst, const T& src, CloneContext& ctx) {
    // The assignment brings over members that Reflect does not mention, and the pass below then
    // points the described references into the clone. In the other order, the assignment would
    // overwrite the remapped references.
    dst = src;
    static const TypeInfo table = [] {
        TypeInfo ti;
        TypeBuilder<T> b(ti);
        T::Reflect(b);
        return ti;
    }();
    for (const auto& f : table.fields) f.copy(&dst, &src, ctx);
}

namespace detail {
template <typename T>
bool RegisterComponentType(std::string_view qualifiedName) {
    TypeInfo& info = Registry::Info<T>();
    // Cuts after the last "::", so exposure::Door is registered as "Door", the text a scene file
    // gives as "type". A name without a namespace is kept whole.
    auto pos = qualifiedName.rfind("::");
    info.name = std::string(pos == std::string_view::npos ? qualifiedName : qualifiedName.substr(pos + 2));
    if constexpr (requires { &T::Reflect; }) {
        TypeBuilder<T> b(info);
        T::Reflect(b);
    }
    Registry::Add(info);
    return true;
}
}  // namespace detail

// Two steps are needed because ## pastes its operands before macros in them are expanded. Through
// the outer macro, __LINE__ becomes a number first, giving exposureRegistered_12, so registrations
// on different lines of a source file get different names.
#define EXPOSURE_DETAIL_CAT2(a, b) a##b
#define EXPOSURE_DETAIL_CAT(a, b) EXPOSURE_DETAIL_CAT2(a, b)
// Registers a component type by its class name (namespaces dropped) for scene files.
#define EXPOSURE_REGISTER(T)                                              \
    [[maybe_unused]] static const bool EXPOSURE_DETAIL_CAT(exposureRegistered_, __LINE__) = \
        ::exposure::detail::RegisterComponentType<T>(#T);

}  // namespace exposure
