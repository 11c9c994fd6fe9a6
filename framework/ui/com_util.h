#pragma once
// Script-facing helpers around the UI: screen positions of world points for UI elements, the
// platform's name, synchronous asset loads, timers of game time and HTML colours (ComUtil), and
// host objects as Lua tables (LuaSerializationUtil).
#include <memory>
#include <string>

#include "engine/bundle/asset.h"
#include "engine/lua/lua.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/timer/timer.h"

namespace Engine {
class Camera;
class Canvas;
class RectTransform;
class SceneObject;
class Transform;
}  // namespace Engine

namespace Game::Common {

class ComUtil {
public:
    // A position for `uiTransform` relative to its anchors that puts it over the world point on
    // the canvas; (0, 0) when the point lies more than 90 degrees from the camera's view.
    static Engine::Vector2 GetUIScreenPositionByWorldPosition(const Engine::Camera* worldCamera, const Engine::Canvas* uiCanvas,
                                                              const Engine::RectTransform* uiTransform, Engine::Vector3 worldPosition);
    static std::string GetPlatformName() { return "android"; }
    // A new copy of the loaded material for each call (null when it does not load).
    static std::shared_ptr<Engine::Material> LoadMaterialAsset(const std::string& assetName, const std::string& assetBundleName);
    static Engine::SceneObject* LoadSceneObjectAsset(const std::string& assetName, const std::string& assetBundleName,
                                                     Engine::Transform* parent = nullptr);
    static std::shared_ptr<Engine::TextAsset> LoadTextAsset(const std::string& assetName, const std::string& assetBundleName);
    // callback() after `interval` seconds of game time, again every interval when looped.
    static Engine::Timer::Id Schedule(std::function<void()> callback, float interval, bool isLooped);
    static Engine::Timer::Id ScheduleOnce(std::function<void()> callback, float interval) { return Schedule(std::move(callback), interval, false); }
    static Engine::Color GetColorByHtml(const std::string& html);
};

class LuaSerializationUtil {
public:
    // A new table one level deep: a table's sequence as an array and its other entries by key
    // text (keys whose text is empty are left out); a component's registered fields and
    // properties by name; an empty table for anything else.
    static Engine::LuaTable ToLuaTable(const Engine::LuaValue& obj);
};

void BindComUtil();

}  // namespace Game::Common
