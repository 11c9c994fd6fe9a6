#pragma once
// One registry of types: components (name, factory, base and serialized fields) and plain records
// (engine/records). Template loading, cloning, JSON records and the Lua binding all read the
// fields from here, so each type describes them once.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/value.h"

namespace Engine {

class Component;
// How a record and its fields read and write JSON: defined by engine/records.
struct RecordFieldCodec;
struct RecordTypeOps;

struct FieldInfo {
    std::string name;
    ValueKind kind;
    // Components: the field as a Value.
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&)> set;
    // Records: the field's JSON form.
    std::shared_ptr<const RecordFieldCodec> record;
    // The type scripts' annotations show; empty: the one of `kind`.
    std::string luaType;
};

struct TypeInfo {
    std::string name;       // short name: "Transform"
    std::string fullName;   // with namespace path: "Engine.Transform"
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> factory;  // empty for abstract types
    std::vector<FieldInfo> fields;                        // declared on this type only
    std::shared_ptr<const RecordTypeOps> record;          // set for plain records

    bool IsRecord() const noexcept { return record != nullptr; }
    bool IsA(const TypeInfo& other) const noexcept;
    // Own and inherited fields, bases first.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(std::string_view fieldName) const;
};

class TypeRegistry {
public:
    // Finds by short or full name.
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
    static TypeInfo& Add(std::unique_ptr<TypeInfo> info);
};

namespace detail {
template <typename M> struct FieldTraits;
template <> struct FieldTraits<bool> { static constexpr ValueKind kind = ValueKind::Bool; };
template <> struct FieldTraits<int> { static constexpr ValueKind kind = ValueKind::Int; };
template <> struct FieldTraits<int64_t> { static constexpr ValueKind kind = ValueKind::Int; };
template <> struct FieldTraits<float> { static constexpr ValueKind kind = ValueKind::Float; };
template <> struct FieldTraits<double> { static constexpr ValueKind kind = ValueKind::Float; };
template <> struct FieldTraits<std::string> { static constexpr ValueKind kind = ValueKind::String; };
template <> struct FieldTraits<Vector2> { static constexpr ValueKind kind = ValueKind::Vector2; };
template <> struct FieldTraits<Vector3> { static constexpr ValueKind kind = ValueKind::Vector3; };
template <> struct FieldTraits<Vector4> { static constexpr ValueKind kind = ValueKind::Vector4; };
template <> struct FieldTraits<Quaternion> { static constexpr ValueKind kind = ValueKind::Quaternion; };
template <> struct FieldTraits<Color> { static constexpr ValueKind kind = ValueKind::Color; };

template <typename M> constexpr ValueKind KindOf() {
    if constexpr (std::is_enum_v<M>) return ValueKind::Int;
    else return FieldTraits<M>::kind;
}

template <typename M> Value ToValue(const M& v) {
    if constexpr (std::is_same_v<M, int>) return Value(int64_t{v});
    else if constexpr (std::is_same_v<M, float>) return Value(double{v});
    else if constexpr (std::is_enum_v<M>) return Value(static_cast<int64_t>(v));
    else return Value(v);
}
template <typename M> M FromValue(const Value& v) {
    if constexpr (std::is_same_v<M, bool>) return v.Is<bool>() ? v.As<bool>() : v.AsInteger() != 0;
    else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) return static_cast<M>(v.AsInteger());
    else if constexpr (std::is_floating_point_v<M>) return static_cast<M>(v.AsNumber());
    else return v.As<M>();
}
}  // namespace detail

// Fluent description of a component type:
//   Engine::Describe<Spinner>("Game.Spinner").Field("speed", &Spinner::speed);
template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    template <typename M>
    TypeBuilder& Field(std::string name, M T::*member) {
        constexpr ValueKind kind = detail::KindOf<M>();
        m_info.fields.push_back(FieldInfo{
            std::move(name), kind,
            [member](const Component& c) { return detail::ToValue(static_cast<const T&>(c).*member); },
            [member](Component& c, const Value& v) { static_cast<T&>(c).*member = detail::FromValue<M>(v); },
            nullptr, {}});
        return *this;
    }

    // An object reference field (another object of the same template, or an asset).
    template <typename O>
    TypeBuilder& Field(std::string name, Ref<O> T::*member) {
        m_info.fields.push_back(FieldInfo{
            std::move(name), ValueKind::Object,
            [member](const Component& c) { return Value(Ref<Object>((static_cast<const T&>(c).*member).Get())); },
            [member](Component& c, const Value& v) {
                Object* o = v.Is<Ref<Object>>() ? v.As<Ref<Object>>().Get() : nullptr;
                static_cast<T&>(c).*member = Ref<O>(dynamic_cast<O*>(o));
            },
            nullptr, {}});
        return *this;
    }

    // A field reached through accessors.
    template <typename G, typename S>
    TypeBuilder& Property(std::string name, ValueKind kind, G getter, S setter) {
        m_info.fields.push_back(FieldInfo{
            std::move(name), kind, [getter](const Component& c) { return Value(getter(static_cast<const T&>(c))); },
            [setter](Component& c, const Value& v) { setter(static_cast<T&>(c), v); }, nullptr, {}});
        return *this;
    }

    const TypeInfo& Info() const { return m_info; }

private:
    TypeInfo& m_info;
};

}  // namespace Engine
