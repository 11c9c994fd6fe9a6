/*
 * Exposes the asset classes to scripts, with Engine.Asset deriving from Object and the other
 * classes from Engine.Asset. The registrations run inside the initialiser of a function-local
 * static, so the first call does the work and later calls find it done. Texture2D, Sprite and
 * SceneObjectTemplate add no properties of their own.
 */
#include "engine/bundle/bundle_lua.h"

#include "engine/bundle/asset.h"
#include "engine/bundle/scene_description.h"
#include "engine/lua/lua.h"

namespace Engine::Lua {

void BindAssets() {
    static const bool done = [] {
        Class<Asset>("Engine.Asset")
            .Base<Object>()
            .Property("TypeName", &Asset::GetTypeName)
            .Property("IsUnloaded", &Asset::IsUnloaded);
        Class<TextAsset>("Engine.TextAsset").Base<Asset>().Property("Text", &TextAsset::Text);
        Class<Material>("Engine.Material")
            .Base<Asset>()
            .Property("ShaderName", [](const Material& m) { return m.ShaderName(); })
            .Property("Keywords", [](const Material& m) { return m.Keywords(); });
        Class<Texture2D>("Engine.Texture2D").Base<Asset>();
        Class<Sprite>("Engine.Sprite").Base<Asset>();
        Class<SceneObjectTemplate>("Engine.SceneObjectTemplate").Base<Asset>();
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
