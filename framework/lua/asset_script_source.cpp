/*
 * Serves Lua scripts out of asset bundles: one call loads a bundle and hands back its visitor as
 * an untyped holder, the other fetches a text asset and returns its text, or nothing when the
 * asset is null.
 */
#include "framework/lua/asset_script_source.h"

#include "engine/bundle/asset.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"

namespace GameFramework::LuaRuntimeSystem {

using namespace GameFramework::AssetSystem;

std::shared_ptr<void> AssetScriptSource::KeepBundle(const std::string& bundleName) {
    return AssetBundleManager::GetInstance().LoadAssetBundle(bundleName);
}

std::optional<std::string> AssetScriptSource::ReadText(const std::string& assetName, const std::string& bundleName) {
    auto text = AssetManager::GetInstance().LoadTextAsset(assetName, bundleName);
    if (!text) return std::nullopt;
    return text->Text();
}

}  // namespace GameFramework::LuaRuntimeSystem
