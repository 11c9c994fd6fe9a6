#pragma once
// Builds metadata from the JSON form of a configuration's description.
#include <memory>

#include <simdjson.h>

#include "framework/config/cfg_meta.h"

namespace GameFramework::ConfigureSystem {

// Failures are thrown: "The Key Of Dictionary Must String Or Int", "SubMeta Must Not Dictionary",
// and FormatError / ArgumentError for a missing "MemberMetas", a "MetaType" that does not convert
// or a duplicate or missing "Key".
class JsonTableCfgMetaHelper {
public:
    static std::shared_ptr<const DictionaryCfgMeta> GetDictionaryMetaFromJson(simdjson::dom::element metaJObject);
    static std::shared_ptr<const TableCfgMeta> GetTableMetaFromJson(simdjson::dom::element metaJObject);
    static std::shared_ptr<const ObjectCfgMeta> GetObjectMetaFromJson(simdjson::dom::element metaJObject);
    static std::shared_ptr<const ArrayCfgMeta> GetArrayMetaFromJson(simdjson::dom::element metaJObject);
};

}  // namespace GameFramework::ConfigureSystem
