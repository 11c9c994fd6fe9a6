#pragma once
// Scripts as text assets of the Lua bundle, through the bundle and asset managers.
#include "framework/lua/lua_loader.h"

namespace GameFramework::LuaRuntimeSystem {

class AssetScriptSource final : public LuaScriptSource {
public:
    std::shared_ptr<void> KeepBundle(const std::string& bundleName) override;
    std::optional<std::string> ReadText(const std::string& assetName, const std::string& bundleName) override;
};

}  // namespace GameFramework::LuaRuntimeSystem
