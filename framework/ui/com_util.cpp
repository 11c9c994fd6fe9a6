/*
 * Offers scripts a set of static helpers: placing UI over a world point, loading assets, timers,
 * colors and copying values into Lua tables. The helpers keep no state of their own and pass the
 * work on to the asset manager, the timer and the camera. BindComUtil makes them reachable from
 * Lua and wraps the timer functions, whose callbacks and ids need converting on the way. Missing
 * arguments are raised as ArgumentNullError where a helper checks for them.
 */
#include "framework/ui/com_util.h"

#include <lua.hpp>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_engine.h"
#include "engine/math/html_color.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "framework/assets/asset_manager.h"
#include "framework/core/game_api.h"

namespace Game::Common {

using namespace Engine;

Vector2 ComUtil::GetUIScreenPositionByWorldPosition(const Camera* worldCamera, const Canvas* uiCanvas, const RectTransform* uiTransform,
                                                    Vector3 worldPosition) {
    // Names the first missing argument in parameter order.
    if (!worldCamera || !uiCanvas || !uiTransform) throw ArgumentNullError(!worldCamera ? "worldCamera" : !uiCanvas ? "uiCanvas" : "uiTransform");
    const Transform* ct = worldCamera->GetTransform();
    // A negative dot product means the point lies behind the camera, where a projection would be
    // misleading. The {0, 0} returned cannot be told from a real position at the anchor.
    if (Vector3::Dot((worldPosition - ct->Position()).Normalized(), ct->Forward()) < 0) return {0, 0};
    const RectTransform* canvasRect = RectTransform::Of(*uiCanvas->GetSceneObject());
    const Vector2 s = canvasRect ? canvasRect->Size() : Vector2{};
    const Rect pixels = worldCamera->PixelRect(Screen::width, Screen::height);
    const Vector3 p = worldCamera->WorldToScreenPoint(worldPosition);
    // Scales from camera pixels to canvas units: at x = 500 in a view 2000 pixels wide, a canvas
    // 1000 wide gives 250. An empty view gives 0 instead of dividing by zero.
    const float e = pixels.width > 0 ? s.x / pixels.width * p.x : 0, f = pixels.height > 0 ? s.y / pixels.height * p.y : 0;
    // Makes the position relative to the middle of the anchors. Continuing the example, anchors at
    // 0.5 and 0.5 give 250 - 1000 * 1 / 2 = -250.
    return {e - s.x * (uiTransform->anchorMin.x + uiTransform->anchorMax.x) / 2, f - s.y * (uiTransform->anchorMin.y + uiTransform->anchorMax.y) / 2};
}

std::shared_ptr<Material> ComUtil::LoadMaterialAsset(const std::string& assetName, const std::string& assetBundleName) {
    auto material = GameFramework::GameAPI::LoadAsset<Material>(assetName, assetBundleName);
    // Hands out a clone under the same name, not the loaded material itself; a failed load that
    // yields null stays null.
    return material ? material->Clone(material->GetName()) : nullptr;
}

SceneObject* ComUtil::LoadSceneObjectAsset(const std::string& assetName, const std::string& assetBundleName, Transform* parent) {
    auto& assets = GameFramework::AssetSystem::AssetManager::GetInstance();
    return parent ? assets.LoadSceneObjectAsset(assetName, assetBundleName, parent) : assets.LoadSceneObjectAsset(assetName, assetBundleName);
}

std::shared_ptr<TextAsset> ComUtil::LoadTextAsset(const std::string& assetName, const std::string& assetBundleName) {
    return GameFramework::AssetSystem::AssetManager::GetInstance().LoadTextAsset(assetName, assetBundleName);
}

Timer::Id ComUtil::Schedule(std::function<void()> callback, float interval, bool isLooped) {
    // The interval is the period of a looped timer and the delay of a single one. The returned id
    // is what Timer::Cancel takes.
    return isLooped ? Timer::Repeat(interval, std::move(callback)) : Timer::Once(interval, std::move(callback));
}

Color ComUtil::GetColorByHtml(const std::string& html) { return ParseHtmlColor(html); }

LuaTable LuaSerializationUtil::ToLuaTable(const LuaValue& obj) {
    lua_State* L = obj.State();
    if (!L) throw ArgumentNullError("obj");
    lua_newtable(L);
    // The LuaTable keeps its own hold on the new table, so the stack slot can be popped at once.
    LuaTable out(L, -1);
    lua_pop(L, 1);
    if (obj.Is<LuaTable>()) {
        const LuaTable in = obj.As<LuaTable>();
        const int64_t n = in.Length();
        in.ForEach([&](const LuaValue& k, const LuaValue& v) {
            // With a length of 2, keys 1 and 2 stay integers, while 7 becomes the string "7".
            // Values are set as they are, so nested tables are shared with the input, not copied.
            if (k.Is<int64_t>() && k.As<int64_t>() >= 1 && k.As<int64_t>() <= n) {
                out.Set(k.As<int64_t>(), v);  // the sequence stays an array
                return;
            }
            // Other keys by their text; an empty text is left out.
            Lua::Detail::StackRestore restore(L);
            k.Push(L);
            size_t len = 0;
            // Pushes the text as a new value, using the key's __tostring if it has one, and leaves
            // the key itself unconverted. The pointer is good only while that value is on the
            // stack, so the std::string copy is made before the stack is restored.
            const char* text = luaL_tolstring(L, -1, &len);
            if (len > 0) out.Set(std::string(text, len), v);
        });
    } else if (obj.Is<Component*>()) {
        // Each reflected field goes in under its name. A null component, like a value that is
        // neither table nor component, gives an empty table.
        if (const Component* c = obj.As<Component*>())
            for (const FieldInfo* f : c->GetType().AllFields()) out.Set(f->name, f->get(*c));
    }
    return out;
}

void BindComUtil() {
    // The static's initializer runs once, so calling this function again registers nothing twice.
    // If registration throws, the next call tries again.
    static const bool done = [] {
        namespace Lua = Engine::Lua;
        Lua::Class<ComUtil>("Game.Common.ComUtil")
            .Static("GetUIScreenPositionByWorldPosition", &ComUtil::GetUIScreenPositionByWorldPosition,
                    Lua::Names{"worldCamera", "uiCanvas", "uiTransform", "worldPosition"})
            .Static("GetPlatformName", &ComUtil::GetPlatformName)
            .Static("LoadMaterialAsset", &ComUtil::LoadMaterialAsset, Lua::Names{"assetName", "assetBundleName"})
            .Static("LoadSceneObjectAsset", &ComUtil::LoadSceneObjectAsset, Lua::Defaults(static_cast<Transform*>(nullptr)),
                    Lua::Names{"assetName", "assetBundleName", "parent"})
            .Static("LoadTextAsset", &ComUtil::LoadTextAsset, Lua::Names{"assetName", "assetBundleName"})
            .Static("Schedule", [](const LuaFunction& callback, float interval, bool isLooped) {
                // Refused while the script is still calling, not later when the timer fires.
                if (callback.IsNil()) throw ArgumentNullError("callback");
                // The id crosses to Lua as a double, exact for whole numbers up to 2^53, and
                // Unschedule casts it back.
                return static_cast<double>(ComUtil::Schedule([callback] {
                    if (callback.State()) callback.Invoke<void>();
                }, interval, isLooped));
            }, Lua::Names{"callback", "interval", "isLooped"})
            .Static("ScheduleOnce", [](const LuaFunction& callback, float interval) {
                if (callback.IsNil()) throw ArgumentNullError("callback");
                return static_cast<double>(ComUtil::ScheduleOnce([callback] {
                    // Checked when the timer fires: a callback that has no Lua state by then is
                    // skipped.
                    if (callback.State()) callback.Invoke<void>();
                }, interval));
            }, Lua::Names{"callback", "interval"})
            .Static("Unschedule", [](double id) { return Timer::Cancel(static_cast<Timer::Id>(id)); }, Lua::Names{"timer"})
            .Static("GetColorByHtml", &ComUtil::GetColorByHtml, Lua::Names{"html"});
        Lua::Class<LuaSerializationUtil>("Game.Common.LuaSerializationUtil").Static("ToLuaTable", &LuaSerializationUtil::ToLuaTable, Lua::Names{"obj"});
        return true;
    }();
    (void)done;
}

}  // namespace Game::Common
