/*
 * Builds the lookup from type codes to the kind their values are held as, and the sets that sort
 * codes into primitive and complex. Codes 4 to 7 share Int32 with code 0.
 */
#include "framework/config/cfg_type.h"

#include "engine/core/errors.h"

namespace GameFramework::ConfigureSystem {

CfgTypeHelper::CfgTypeHelper()
    : CfgTypeToTypeDic{{CfgType_Int, CfgValueKind::Int32},          {CfgType_Float, CfgValueKind::Float},
                       {CfgType_Bool, CfgValueKind::Bool},          {CfgType_String, CfgValueKind::String},
                       {CfgType_UTC_DateTime, CfgValueKind::Int32}, {CfgType_UTC_Time, CfgValueKind::Int32},
                       {CfgType_TimeSpan, CfgValueKind::Int32},     {CfgType_DayOfWeek, CfgValueKind::Int32},
                       {CfgType_Array, CfgValueKind::Array},        {CfgType_Table, CfgValueKind::Table},
                       {CfgType_Object, CfgValueKind::Object}},
      CfgPrimitiveTypes{0, 1, 2, 3, 4, 5, 6, 7},
      CfgComplexTypes{CfgType_Array, CfgType_Table, CfgType_Object} {}

// KindOfCode in cfg_members.cpp holds the same mapping, with -1 in place of the exception, so a
// new code with a kind belongs in both.
CfgValueKind CfgTypeHelper::KindOf(CfgType cfgType) const {
    auto it = CfgTypeToTypeDic.find(cfgType);
    if (it == CfgTypeToTypeDic.end())
        throw Engine::KeyNotFoundError("CfgType " + std::to_string(static_cast<int32_t>(cfgType)) +
                                       " has no value kind");
    return it->second;
}

}  // namespace GameFramework::ConfigureSystem
