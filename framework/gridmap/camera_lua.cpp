/*
 * Makes the camera, player movement, map manager and map object classes available to Lua scripts.
 * RegisterCameraLuaClasses is the way in: its first call binds the engine core and the gesture
 * classes, then the camera, and through BindMovement the rest. Most entries point straight at a
 * C++ member. Lambdas step in where a method has several forms, a reference must be unwrapped or a
 * script function has to become a C++ callback. Such callbacks capture the script function by
 * value, so they can still run after the binding call has returned.
 */
#include "framework/gridmap/camera_lua.h"

#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_input_system.h"
#include "framework/gridmap/object_base.h"
#include "framework/gridmap/object_walk_up.h"
#include "framework/gridmap/player_move_controll.h"
#include "framework/gridmap/top_down_camera.h"
#include "framework/input/gestures_lua.h"

namespace Game::GridMapSystem {

namespace {

void BindMovement() {
    using namespace Engine::Lua;
    using Engine::LuaFunction;
    using Engine::Transform;
    using Engine::Vector3;
    using Engine::Vector3Int;
    using P = PlayerMoveControll;
    using Done = std::function<void()>;
    // A script's finish for a click walk: the walk animation stops, then the script hears it.
    auto clickFinish = [](P& p, LuaFunction finish) -> Done {
        // The walk ends after this call has returned, so the player is kept as a Ref and looked up
        // again then. If Get gives null, the walk state is left alone but the script's finish
        // still runs.
        Engine::Ref<P> self(&p);
        return [self, finish] {
            // Done before the script is called, so a finish that turns the walk state on again,
            // say for a next walk, does not have it switched off straight afterwards.
            if (P* w = self.Get()) w->SetWalkState(false);
            if (finish) finish.Invoke();
        };
    };
    // AStarRun is bound twice, for a world and for a grid end position, and both take false for
    // bGetPartPath by default. ClickScenceMove is bound three times by argument count; the form
    // without arguments installs no callback here, so it does not go through clickFinish. The
    // object and transform properties unwrap their references with Get, so scripts deal in plain
    // pointers. Writing BagOverflowDownSpeedPercent goes through the setter, while reading takes
    // the field directly.
    Class<P>("Game.GridMapSystem.PlayerMoveControll")
        .Base<Engine::Behaviour>()
        .Method("SetMoveState", &P::SetMoveState, Names{"flag"})
        .Method("SetRoleState", &P::SetRoleState, Names{"isRole"})
        .Method("SetPlayerRandomRunState", &P::SetPlayerRandomRunState, Names{"isRandomRun"})
        .Method("SetMoveScreenMidFlag", &P::SetMoveScreenMidFlag, Names{"isMoveScreenMid"})
        .Method("SetBagOverflowDownSpeedPercent", &P::SetBagOverflowDownSpeedPercent, Names{"provider"})
        .Method("GetBagOverflowDownSpeedPercent", &P::GetBagOverflowDownSpeedPercent)
        .Method("GetSpeedPercent", &P::GetSpeedPercent)
        .Method("SetPlayerOperateState", &P::SetPlayerOperateState, Names{"bOnOperate"})
        .Method("AddFinishWalk", &P::AddFinishWalk, Names{"callback"})
        .Method("SetFinishWalk", &P::SetFinishWalk, Names{"callback"})
        .Method("SetMoveOverEvent", &P::SetMoveOverEvent, Names{"callback"})
        .Method("SetEvent", &P::SetEvent, Names{"callback"})
        .Method("SetPlayerBlock", &P::SetPlayerBlock)
        .Method("ClearPlayerBlock", &P::ClearPlayerBlock)
        .Method("AStarRun", [](P& p, Vector3 end, bool part) { p.AStarRun(end, part); }, Defaults(false), Names{"endWorldPos", "bGetPartPath"})
        .Method("AStarRun", [](P& p, Vector3Int end, bool part) { p.AStarRun(end, part); }, Defaults(false), Names{"endGirdPos", "bGetPartPath"})
        .Method("DoMoveEvent", &P::DoMoveEvent, Names{"flag"})
        .Method("StartRun", &P::StartRun, Names{"endV3cPos", "v3cStartPos", "fnTimeOverListen"})
        .Method("ClickScenceMove", [](P& p) { p.ClickScenceMove(); })
        .Method("ClickScenceMove", [clickFinish](P& p, LuaFunction moveStart) {
            // An empty LuaFunction stands for the missing finish: at the end of the walk
            // clickFinish still clears the walk state and then skips the script call. The start
            // callback tests moveStart in the same way before passing on its flag.
            p.ClickScenceMove([moveStart](bool ok) { if (moveStart) moveStart.Invoke(ok); }, clickFinish(p, LuaFunction()));
        }, Names{"moveStart"})
        .Method("ClickScenceMove", [clickFinish](P& p, LuaFunction moveStart, LuaFunction finish) {
            p.ClickScenceMove([moveStart](bool ok) { if (moveStart) moveStart.Invoke(ok); }, clickFinish(p, finish));
        }, Names{"moveStart", "finish"})
        .Method("SetWalkState", &P::SetWalkState, Names{"flag"})
        .Method("StartRandomRun", &P::StartRandomRun)
        .Method("StartOutScreenMoveToMid", &P::StartOutScreenMoveToMid)
        .Method("OutScreenMoveToMid", &P::OutScreenMoveToMid)
        .Method("PlayAttack", &P::PlayAttack, Names{"flag"})
        .Method("PlayPick", &P::PlayPick, Names{"flag"})
        .Field("bStartMove", &P::bStartMove)
        .Field("is2D", &P::is2D)
        .Field("bOperate", &P::bOperate)
        .Field("defaultSpeed", &P::defaultSpeed)
        .Field("bOnMoveScreen", &P::bOnMoveScreen)
        .Property("objPlayer", [](const P& p) { return p.objPlayer.Get(); }, [](P& p, Engine::SceneObject* o) { p.objPlayer = o; })
        .Property("objPlayerTrans", [](const P& p) { return p.objPlayerTrans.Get(); }, [](P& p, Transform* t) { p.objPlayerTrans = t; })
        .Property("rotationTarget", [](const P& p) { return p.rotationTarget.Get(); }, [](P& p, Transform* t) { p.rotationTarget = t; })
        .Property("BagOverflowDownSpeedPercent", [](const P& p) { return p.BagOverflowDownSpeedPercent; }, &P::SetBagOverflowDownSpeedPercent);

    using M = GridMapManager;
    // LookAt is offered with one argument or with four. A member pointer cannot present both
    // forms, so a lambda fixes the argument list of each.
    Class<M>("Game.GridMapSystem.GridMapManager")
        .Method("SetCameraActive", &M::SetCameraActive, Names{"value"})
        .Method("SetGestureEnabled", &M::SetGestureEnabled, Names{"value"})
        .Method("SetLookAtTarget", &M::SetLookAtTarget, Names{"target"})
        .Method("LookAt", [](M& m, Transform* target) { m.LookAt(target); }, Names{"target"})
        .Method("LookAt", [](M& m, Transform* target, Vector3 offset, float speed, Done callback) {
            m.LookAt(target, offset, speed, std::move(callback));
        }, Names{"target", "offset", "speed", "callback"})
        .Method("ZoomTo", &M::ZoomTo, Names{"targetValue", "speed", "callback"})
        .Method("RecoverZoom", &M::RecoverZoom, Names{"speed", "callback"});

    // AStarRun and CheckHaveAstarPathForObj are free functions that take the object as their first
    // argument; the lambdas let scripts call them as methods of the object.
    Class<ObjectBase>("Game.GridMapSystem.ObjectBase")
        .Method("AStarRun", [](ObjectBase& o, Engine::SceneObject* walker, LuaFunction started, LuaFunction finished) {
            // Each script function is tested when its callback fires, so either may be empty.
            // Unlike clickFinish, this wrapper does not touch the walk state.
            AStarRun(o, walker, [started](bool ok) { if (started) started.Invoke(ok); }, [finished] { if (finished) finished.Invoke(); });
        }, Names{"targetOutObj", "fnStarMovetartListen", "OnFinishWalk"})
        .Method("CheckHaveAstarPathForObj", [](const ObjectBase& o, Vector3 p) { return CheckHaveAstarPathForObj(o, p); },
                Names{"endWorldPos"});

    // Only the type and its base are registered, with no members of its own.
    Class<InputSystem>("Game.GridMapSystem.InputSystem").Base<Engine::Behaviour>();
    Class<TopDownCameraSettings>("Game.GridMapSystem.TopDownCameraSettings")
        .Base<Engine::Behaviour>()
        .Method("Reset", &TopDownCameraSettings::Reset, Names{"camera"});
}

}  // namespace

void RegisterCameraLuaClasses() {
    // The static initialiser runs the registration on the first call, and later calls find it done
    // and bind nothing. If it throws, the next call tries again from the start. Nothing called
    // from the lambda may call this function, because re-entering a static's initialiser is
    // undefined behaviour.
    static const bool done = [] {
        using namespace Engine::Lua;
        using Engine::Transform;
        using Engine::Vector2;
        using Engine::Vector3;
        using C = TopDownCamera;
        using Done = std::function<void()>;
        // The core comes first because the entries after it build on engine types such as
        // Behaviour and Transform.
        BindEngineCore();
        AnyInput::RegisterLuaClasses();
        // ScaleGesture and LookAtOffset have no setter, so scripts can only read them. ZoomSpeed
        // is written through SetZoomSpeed; the other writable properties store straight into their
        // fields. The short LookAt takes a target and a speed, unlike the manager's short form,
        // which takes the target alone.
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
        // Called inside the same initialiser, so the movement classes are also registered just
        // once.
        BindMovement();
        // The value only gives the static something to hold; it carries no result.
        return true;
    }();
    (void)done;
}

}  // namespace Game::GridMapSystem
