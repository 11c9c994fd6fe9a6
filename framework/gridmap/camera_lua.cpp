#include "framework/gridmap/camera_lua.h"

#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "framework/gridmap/top_down_camera.h"
#include "framework/input/gestures_lua.h"

namespace Game::GridMapSystem {

void RegisterCameraLuaClasses() {
    static const bool done = [] {
        using namespace Engine::Lua;
        using Engine::Transform;
        using Engine::Vector2;
        using Engine::Vector3;
        using C = TopDownCamera;
        using Done = std::function<void()>;
        BindEngineCore();
        AnyInput::RegisterLuaClasses();
        Class<C>("Game.GridMapSystem.TopDownCamera")
            .Base<Engine::Behaviour>()
            .Constant("LookAtOffset", C::LookAtOffset)
            .Method("SetGestureEnabled", &C::SetGestureEnabled, Names{"value"})
            .Method("AddCameraMoveEvent", &C::AddCameraMoveEvent, Names{"callback"})
            .Method("SetLookAtTarget", &C::SetLookAtTarget, Names{"target"})
            .Method("LookAt", [](C& c, Transform* target, Vector3 offset, float speed, Done callback) {
                c.LookAt(target, offset, speed, std::move(callback));
            }, Names{"target", "offset", "speed", "callback"})
            .Method("LookAt", [](C& c, Transform* target, float speed) { c.LookAt(target, speed); }, Names{"target", "speed"})
            .Method("ZoomTo", &C::ZoomTo, Names{"targetValue", "speed", "callback"})
            .Method("RecoverZoom", &C::RecoverZoom, Names{"speed", "callback"})
            .Method("ChechCameraOnAnim", &C::ChechCameraOnAnim)
            .Property("ScaleGesture", [](const C& c) { return c.ScaleGesture(); })
            .Property("activated", [](const C& c) { return c.activated; }, [](C& c, bool v) { c.activated = v; })
            .Property("PanDampening", [](const C& c) { return c.PanDampening; }, [](C& c, float v) { c.PanDampening = v; })
            .Property("PanLimitBoundary", [](const C& c) { return c.PanLimitBoundary; }, [](C& c, bool v) { c.PanLimitBoundary = v; })
            .Property("PanLimitBoxMin", [](const C& c) { return c.PanLimitBoxMin; }, [](C& c, Vector2 v) { c.PanLimitBoxMin = v; })
            .Property("PanLimitBoxMax", [](const C& c) { return c.PanLimitBoxMax; }, [](C& c, Vector2 v) { c.PanLimitBoxMax = v; })
            .Property("ZoomSpeed", [](const C& c) { return c.ZoomSpeed; }, &C::SetZoomSpeed)
            .Property("ZoomMinSize", [](const C& c) { return c.ZoomMinSize; }, [](C& c, float v) { c.ZoomMinSize = v; })
            .Property("ZoomMaxSize", [](const C& c) { return c.ZoomMaxSize; }, [](C& c, float v) { c.ZoomMaxSize = v; })
            .Property("ZoomExpand", [](const C& c) { return c.ZoomExpand; }, [](C& c, float v) { c.ZoomExpand = v; });
        return true;
    }();
    (void)done;
}

}  // namespace Game::GridMapSystem
