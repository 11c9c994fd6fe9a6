#pragma once
// Plain records: structs whose public fields are described once in the type registry and that
// read and write JSON by member name, in declaration order (docs/engine/records.md).
//
//   struct TransformData {
//       Engine::Vector3 position;
//       Engine::Quaternion rotation;
//       Engine::Vector3 localScale = Engine::Vector3::One();
//       VELMORA_RECORD_TYPE(TransformData)
//   };
//   // in one .cpp, inside the record's namespace:
//   VELMORA_DEFINE_RECORD(TransformData, "Game.GridMapSystem.TransformData") {
//       type.Field("position", &TransformData::position)
//           .Field("rotation", &TransformData::rotation)
//           .Field("localScale", &TransformData::localScale);
//   }
#include <any>
#include <memory>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/type_registry.h"
#include "engine/records/detail/codecs.h"

namespace Engine {

// How a record type is made and reached through std::any (loads by type name).
struct RecordTypeOps {
    std::function<std::any()> create;
    std::function<void*(std::any&)> address;
    std::function<const void*(const std::any&)> constAddress;
};

// Declares the registry entry in the record's body; keeps the struct an aggregate.
#define VELMORA_RECORD_TYPE(Class) static const ::Engine::TypeInfo& StaticType();

// Defines the registry entry; the block after it lists the fields in declaration order.
#define VELMORA_DEFINE_RECORD(Class, FullName)                                                         \
    static void Velmora_DescribeRecord_##Class(::Engine::RecordBuilder<Class>& type);                 \
    const ::Engine::TypeInfo& Class::StaticType() {                                                    \
        static const ::Engine::TypeInfo& info =                                                        \
            ::Engine::detail::MakeRecordType<Class>(FullName, &Velmora_DescribeRecord_##Class);       \
        return info;                                                                                   \
    }                                                                                                  \
    [[maybe_unused]] static const ::Engine::TypeInfo& Velmora_RegisteredRecord_##Class = Class::StaticType(); \
    static void Velmora_DescribeRecord_##Class([[maybe_unused]] ::Engine::RecordBuilder<Class>& type)

template <typename T>
class RecordBuilder {
public:
    explicit RecordBuilder(TypeInfo& info) : m_info(info) {}

    // A field of the record or of a base struct: bool, integers, enums, float, double, string,
    // the float and integer vectors, Quaternion, Color, another record, or a std::vector of any
    // of these.
    template <typename M, typename C>
    RecordBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the record or a base of it");
        using Codec = detail::RecordCodec<M>;
        if (m_info.FindField(name)) throw InvalidOperationError("field " + name + " of " + m_info.fullName + " is declared twice");
        auto codec = std::make_shared<RecordFieldCodec>();
        codec->write = [member](const void* self, RecordJson& out, RecordPath& path) {
            Codec::Write(static_cast<const T*>(self)->*member, out, path);
        };
        codec->read = [member](void* self, const RecordJson& in, RecordPath& path) {
            Codec::Read(in, static_cast<T*>(self)->*member, path);
        };
        m_info.fields.push_back(FieldInfo{std::move(name), Codec::kKind, {}, {}, std::move(codec), Codec::LuaType()});
        return *this;
    }

    const TypeInfo& Info() const { return m_info; }

private:
    TypeInfo& m_info;
};

namespace detail {
template <typename T>
const TypeInfo& MakeRecordType(std::string_view fullName, void (*describe)(RecordBuilder<T>&)) {
    static_assert(std::is_default_constructible_v<T> && std::is_copy_constructible_v<T>,
                  "a record has a default constructor and copies");
    static_assert(!std::is_base_of_v<Component, T>, "components describe their fields with VELMORA_DEFINE_TYPE");
    auto info = std::make_unique<TypeInfo>();
    info->fullName = std::string(fullName);
    const auto dot = fullName.rfind('.');
    info->name = std::string(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
    info->record = std::make_shared<RecordTypeOps>(RecordTypeOps{
        [] { return std::any(T{}); },
        [](std::any& a) -> void* { return std::any_cast<T>(&a); },
        [](const std::any& a) -> const void* { return std::any_cast<T>(&a); },
    });
    TypeInfo& registered = TypeRegistry::Add(std::move(info));
    RecordBuilder<T> builder(registered);
    describe(builder);
    return registered;
}
}  // namespace detail

}  // namespace Engine
