#pragma once
// The script entry to configuration: hands values to the Lua game's fill functions. The binding
// turns the script's arguments into a CfgTarget, a CfgKey and an ICfgFill over its functions.
#include <memory>
#include <variant>

#include "framework/config/cfg_interfaces.h"
#include "framework/config/configure_manager.h"

namespace GameFramework::ConfigureSystem {

// What a script passed as `_data`: the manager, a configuration element, or anything else
// (monostate), which fails with "Some Impossible Error".
using CfgTarget = std::variant<std::monostate, ConfigureManager*, std::shared_ptr<ICfgElement>>;

class LuaCfgUtils {
public:
    static ConfigureManager& configureRoot();
    static void luaGetConfigure(const CfgTarget& _data, const CfgKey& key, ICfgFill& fill);
    // The manager fails with "ConfigureManager not support Dump!". A successful dump ends with
    // fill.MarkDumped().
    static void luaDumpConfigure(const CfgTarget& _data, ICfgFill& fill);
    // What a configuration element's own luaGetConfigure / luaDumpConfigure do, the methods on
    // its Lua handle: the key converted as above, no "__isDumped" mark. "Some Impossible Error"
    // for an element of another kind.
    static void ElementGetConfigure(ICfgElement& element, const CfgKey& key, ICfgFill& fill);
    static void ElementDumpConfigure(ICfgElement& element, ICfgFill& fill);
    // A key as a table member name: text as it is, numbers as Lua writes them (7, 7.5, 7.0).
    static std::string KeyText(const CfgKey& key);
};

}  // namespace GameFramework::ConfigureSystem
