/*
 * Exposes the updater's constants and two static functions to scripts by registering one class
 * with the Lua binding layer.
 */
#include "framework/hotfix/hotfix_lua.h"

#include <string>

#include "engine/lua/lua.h"
#include "framework/hotfix/asset_updater_config.h"

namespace Game::Hotfix {

void RegisterLuaClasses() {
    // The static's initializer runs the registration on the first call only; later calls find it
    // done.
    static const bool registered = [] {
        using C = AssetUpdaterConfig;
        // The getter captures a view, not the text, so the constant's characters must outlive the
        // registration. Each read builds a new std::string for the script.
        auto constant = [](std::string_view value) { return [value] { return std::string(value); }; };
        Engine::Lua::Class<C>("Game.Hotfix.AssetUpdaterConfig")
            .StaticProperty("ResVersion", constant(C::ResVersion))
            .StaticProperty("ManifestFileName", constant(C::ManifestFileName))
            .StaticProperty("DonwloadFileSaveDir", constant(C::DonwloadFileSaveDir))
            .StaticProperty("VersionListFileName", constant(C::VersionListFileName))
            .StaticProperty("VersionFileName", constant(C::VersionFileName))
            .StaticProperty("ResVersionFileName", constant(C::ResVersionFileName))
            .StaticProperty("BundleSuffix", constant(C::BundleSuffix))
            .Static("GetResVersion", &C::GetResVersion)
            .Static("ReadVersionData", &C::ReadVersionData, Engine::Lua::Names{"path"});
        return true;
    }();
    (void)registered;
}

}  // namespace Game::Hotfix
