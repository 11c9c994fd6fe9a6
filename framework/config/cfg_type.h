#pragma once
// Type codes of configuration metadata and the service that relates them to value kinds.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "framework/core/singleton.h"

namespace GameFramework::ConfigureSystem {

// The numbers are the codes written in the JSON descriptions. A value of this type may hold a code
// that has no name (for example 8); readers accept those where the format allows.
enum CfgType : int32_t {
    CfgType_Int = 0,
    CfgType_Float = 1,
    CfgType_Bool = 2,
    CfgType_String = 3,
    CfgType_UTC_DateTime = 4,
    CfgType_UTC_Time = 5,
    CfgType_TimeSpan = 6,
    CfgType_DayOfWeek = 7,
    CfgType_Array = 21,
    CfgType_Table = 31,
    CfgType_Object = 41,
    CfgType_Dictionary = 51,
};

// What a code's values are held as.
enum class CfgValueKind { Int32, Float, Bool, String, Array, Table, Object };

class ICfgArray;
class ICfgTable;
class ICfgObject;

// Codes 0 and 4 to 7 are all plain 32-bit integers.
constexpr bool IsCfgIntegerCode(int32_t code) { return code == CfgType_Int || (code >= 4 && code <= 7); }

class CfgTypeHelper : public SingletonClass<CfgTypeHelper> {
public:
    CfgTypeHelper();

    // Throws KeyNotFoundError for a code without a value kind (51 and undefined codes).
    CfgValueKind KindOf(CfgType cfgType) const;

    template <typename T>
    bool IsTypeCompatible(CfgType cfgType) const {
        return KindOf(cfgType) == KindFor<T>();
    }
    bool IsCfgPrimitiveType(CfgType cfgType) const { return CfgPrimitiveTypes.count(cfgType) != 0; }
    bool IsCfgComplexType(CfgType cfgType) const { return CfgComplexTypes.count(cfgType) != 0; }

    template <typename T>
    static constexpr bool IsTypeCanUnique() {
        return std::is_same_v<T, int32_t> || std::is_same_v<T, std::string>;
    }

    const std::unordered_map<int32_t, CfgValueKind> CfgTypeToTypeDic;
    const std::set<int32_t> CfgPrimitiveTypes;
    const std::set<int32_t> CfgComplexTypes;

private:
    template <typename T>
    static constexpr CfgValueKind KindFor() {
        if constexpr (std::is_same_v<T, int32_t>) return CfgValueKind::Int32;
        else if constexpr (std::is_same_v<T, float>) return CfgValueKind::Float;
        else if constexpr (std::is_same_v<T, bool>) return CfgValueKind::Bool;
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                           std::is_same_v<T, std::optional<std::string_view>>)
            return CfgValueKind::String;
        else if constexpr (std::is_same_v<T, ICfgArray> || std::is_same_v<T, ICfgArray*>) return CfgValueKind::Array;
        else if constexpr (std::is_same_v<T, ICfgTable> || std::is_same_v<T, ICfgTable*>) return CfgValueKind::Table;
        else if constexpr (std::is_same_v<T, ICfgObject> || std::is_same_v<T, ICfgObject*>) return CfgValueKind::Object;
        else static_assert(sizeof(T) == 0, "no configuration value kind for this type");
    }
};

}  // namespace GameFramework::ConfigureSystem
