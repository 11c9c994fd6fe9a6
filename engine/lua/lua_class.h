#pragma once
// Declarative class bindings. One short registration per class, for example
//
//   Lua::Class<Counter>("Game.Demo.Counter")
//       .Constructor<int>()
//       .Method("Add", &Counter::Add, Lua::Names{"a", "b"})
//       .Method("Add", &Counter::AddOne)                      // an overload
//       .Method("Step", &Counter::Step, Lua::Defaults(1))     // trailing defaults
//       .Static("Zero", &Counter::Zero)
//       .Property("Value", &Counter::Value, &Counter::SetValue)
//       .ReadOnly("id", &Counter::id);
//
// Scripts then reach it as CS.Game.Demo.Counter. Register before creating the environments
// that use a class; each environment builds its tables from the registry on first use.
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/lua/detail/invoke.h"

namespace Engine::Lua {

// A bound object that is never nil: as a result (a singleton's Instance) it is annotated without
// "?"; as a parameter nil is refused with the usual argument error.
//   .StaticProperty("Instance", [] { return Lua::NotNull(&UIManager::Instance()); })
//   .Method("Init", [](CellHandler& c, Lua::NotNullPtr<GridLayout> grid) { c.Init(grid); })
template <typename T>
using NotNullPtr = Detail::NotNullPtr<T>;
template <typename T>
NotNullPtr<T> NotNull(T* p) {
    return NotNullPtr<T>(p);
}

// Parameter names for annotations and error messages.
struct Names {
    std::vector<std::string> names;
    Names(std::initializer_list<std::string> n) : names(n) {}
};

// Values of the trailing parameters a script may leave out (or pass as nil).
template <typename... V>
struct DefaultValues {
    std::tuple<V...> values;
};
template <typename... V>
DefaultValues<std::decay_t<V>...> Defaults(V&&... v) {
    return {std::tuple<std::decay_t<V>...>(std::forward<V>(v)...)};
}

namespace Detail {
template <typename O>
auto DefaultsOf(const O& o) {
    if constexpr (requires { o.values; }) return o.values;
    else return std::tuple<>();
}
template <typename... O>
auto FindDefaults(const O&... opts) {
    return std::tuple_cat(DefaultsOf(opts)...);
}
template <typename... O>
std::vector<std::string> FindNames(const O&... opts) {
    std::vector<std::string> out;
    [[maybe_unused]] auto one = [&](const auto& o) {
        if constexpr (requires { o.names; }) out = o.names;
    };
    (one(opts), ...);
    return out;
}

ClassInfo& BeginClass(const std::type_info& type, const std::string& fullName, const ClassInfo*& slot);
void AddBase(ClassInfo& cls, const ClassInfo* base, void* (*upcast)(void*));
void AddOverload(ClassInfo& cls, const std::string& name, std::unique_ptr<Callable> c, bool isStatic);
void AddConstructor(ClassInfo& cls, std::unique_ptr<Callable> c);
void AddProperty(ClassInfo& cls, const std::string& name, std::unique_ptr<Callable> getter,
                 std::unique_ptr<Callable> setter, bool isStatic);
void AddEnumerator(ClassInfo& cls, const std::string& name, int64_t value);
}  // namespace Detail

template <typename T>
class Class {
public:
    explicit Class(const std::string& fullName) : cls_(Detail::BeginClass(typeid(T), fullName, Detail::ClassSlot<T>())) {
        if constexpr (requires(const T& t) { t.GetSceneObject()->GetName(); }) {
            cls_.objectName = [](const void* p) -> std::string {
                auto* owner = static_cast<const T*>(p)->GetSceneObject();
                return owner ? owner->GetName() : std::string();
            };
        } else if constexpr (Detail::EngineObject<T>) {
            cls_.objectName = [](const void* p) -> std::string { return static_cast<const T*>(p)->GetName(); };
        }
    }

    // A class whose objects are copied into the userdata (vectors, colours).
    Class& ValueType() {
        static_assert(std::is_copy_constructible_v<T>);
        cls_.isValue = true;
        cls_.valueSize = sizeof(T);
        cls_.destroyValue = [](void* p) { static_cast<T*>(p)->~T(); };
        if constexpr (std::equality_comparable<T>)
            cls_.equalValues = [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); };
        return *this;
    }

    Class& Generic(bool generic = true) {
        cls_.generic = generic;
        return *this;
    }

    // tostring(obj) for value types and plain classes.
    template <typename F>
    Class& ToString(F fn) {
        static F f = fn;
        cls_.toString = [](const void* p) -> std::string { return f(*static_cast<const T*>(p)); };
        return *this;
    }

    template <typename B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T>);
        Detail::AddBase(cls_, Detail::ClassOf<B>(), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    // new T(args...) shared with Lua (value types: copied into the userdata).
    // Value types need a copyable T (ValueType() says so); other classes only a constructor.
    template <typename... A, typename... O>
    Class& Constructor(const O&... opts) {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (cls_.isValue) {
                auto value = [](A... a) { return T(std::forward<A>(a)...); };
                Detail::AddConstructor(cls_, Detail::MakeStatic(value, Detail::FindDefaults(opts...), Detail::FindNames(opts...)));
                return *this;
            }
        }
        auto make = [](A... a) { return std::make_shared<T>(std::forward<A>(a)...); };
        Detail::AddConstructor(cls_, Detail::MakeStatic(make, Detail::FindDefaults(opts...), Detail::FindNames(opts...)));
        return *this;
    }

    // A factory: any callable returning the new object (pointer, shared_ptr or value).
    template <typename F, typename... O>
    Class& Factory(F fn, const O&... opts) {
        Detail::AddConstructor(cls_, Detail::MakeStatic(std::move(fn), Detail::FindDefaults(opts...), Detail::FindNames(opts...)));
        return *this;
    }

    // A member function, or a callable whose first parameter is T&, const T& or T*.
    // Binding the same name again adds an overload.
    template <typename F, typename... O>
    Class& Method(const std::string& name, F fn, const O&... opts) {
        Detail::AddOverload(cls_, name, Detail::MakeMethod<T>(std::move(fn), Detail::FindDefaults(opts...), Detail::FindNames(opts...)), false);
        return *this;
    }

    // A function called as CS.Ns.Class.Name(...).
    template <typename F, typename... O>
    Class& Static(const std::string& name, F fn, const O&... opts) {
        Detail::AddOverload(cls_, name, Detail::MakeStatic(std::move(fn), Detail::FindDefaults(opts...), Detail::FindNames(opts...)), true);
        return *this;
    }

    // A property read (and written, with a setter) through member functions or callables
    // taking the object first.
    template <typename G>
    Class& Property(const std::string& name, G getter) {
        Detail::AddProperty(cls_, name, Detail::MakeMethod<T>(std::move(getter), std::tuple<>(), {}), nullptr, false);
        return *this;
    }
    template <typename G, typename S>
    Class& Property(const std::string& name, G getter, S setter) {
        Detail::AddProperty(cls_, name, Detail::MakeMethod<T>(std::move(getter), std::tuple<>(), {}),
                            Detail::MakeMethod<T>(std::move(setter), std::tuple<>(), {}), false);
        return *this;
    }

    // A data member, read-write or read-only.
    template <typename V, typename C>
    Class& Field(const std::string& name, V C::*field) {
        Detail::AddProperty(cls_, name, FieldGetter(field),
                            Detail::MakeMethod<T>([field](T& self, const V& v) { self.*field = v; }, std::tuple<>(), {}), false);
        return *this;
    }
    template <typename V, typename C>
    Class& ReadOnly(const std::string& name, V C::*field) {
        Detail::AddProperty(cls_, name, FieldGetter(field), nullptr, false);
        return *this;
    }

    // A property of the class itself (CS.Ns.Class.Name), through plain callables.
    template <typename G>
    Class& StaticProperty(const std::string& name, G getter) {
        Detail::AddProperty(cls_, name, Detail::MakeStatic(std::move(getter), std::tuple<>(), {}), nullptr, true);
        return *this;
    }
    template <typename G, typename S>
    Class& StaticProperty(const std::string& name, G getter, S setter) {
        Detail::AddProperty(cls_, name, Detail::MakeStatic(std::move(getter), std::tuple<>(), {}),
                            Detail::MakeStatic(std::move(setter), std::tuple<>(), {}), true);
        return *this;
    }

    // A read-only value of the class itself (CS.Ns.Class.Name).
    template <typename V>
    Class& Constant(const std::string& name, V value) {
        if constexpr (std::is_convertible_v<V, std::string_view> && !std::is_same_v<V, std::string>)
            return StaticProperty(name, [v = std::string(std::string_view(value))] { return v; });
        else
            return StaticProperty(name, [value] { return value; });
    }

    Detail::ClassInfo& Info() { return cls_; }

private:
    template <typename V, typename C>
    static std::unique_ptr<Detail::Callable> FieldGetter(V C::*field) {
        if constexpr (Detail::BoundClassType<V> || std::is_class_v<V>)
            return Detail::MakeMethod<T>([field](T& self) -> const V& { return self.*field; }, std::tuple<>(), {});
        else
            return Detail::MakeMethod<T>([field](const T& self) -> V { return self.*field; }, std::tuple<>(), {});
    }

    Detail::ClassInfo& cls_;
};

// Enumerations: CS.Ns.Enum.NAME is the integer value; parameters take the integer or the name.
template <typename E>
class Enum {
public:
    explicit Enum(const std::string& fullName) : cls_(Detail::BeginClass(typeid(E), fullName, Detail::ClassSlot<E>())) {
        cls_.isEnum = true;
    }
    Enum& Value(const std::string& name, E value) {
        Detail::AddEnumerator(cls_, name, static_cast<int64_t>(value));
        return *this;
    }

private:
    Detail::ClassInfo& cls_;
};

}  // namespace Engine::Lua
