// The map world as scripts see it: CS.Game.GridMapSystem.GridMapManager, MapBase, MapUtil,
// ObjectBase, ObjectHandler, ObjectType, Fog, BindFog, GridDrawer.
#include "framework/gridmap/map_lua.h"

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/tilemap/tile_layer_lua.h"
#include "engine/ui/ui_events_lua.h"
#include "framework/core/routine_host.h"
#include "framework/gridmap/bind_fog.h"
#include "framework/gridmap/fog.h"
#include "framework/gridmap/grid_drawer.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_base.h"
#include "framework/gridmap/map_util.h"
#include "framework/gridmap/object_base.h"
#include "framework/gridmap/object_handler.h"

namespace Game::GridMapSystem {

using Engine::LuaFunction;
using Engine::LuaValue;
using Engine::Ref;
using Engine::SceneObject;
using Engine::Transform;
namespace Lua = Engine::Lua;

namespace {

// A script callback never breaks the pointer state machine or the frame: its error is logged.
template <typename... A>
void CallLua(const char* what, const LuaFunction& fn, const A&... args) {
    // The catch takes what derives from std::exception, and the caller then carries on as if the
    // script had returned. No result is read from the script, so a failed call and a good one look
    // alike to the handler.
    try {
        fn.Invoke<void>(args...);
    } catch (const std::exception& e) {
        // The slot name leads the message: an error text "x is nil" raised in a click callback is
        // logged as "ObjectHandler.onClick: x is nil".
        Engine::Debug::LogError(std::string("ObjectHandler.") + what + ": " + e.what());
    }
}

// Lets scripts pass whatever they hold. Nil becomes a null pointer, a scene object is returned as
// it is, and a component, a transform included, gives the object it sits on. Any other value, such
// as a number, throws with its type name, so a wrong argument fails at the call and is not
// mistaken for nil.
SceneObject* ObjectOf(const LuaValue& v) {
    if (v.IsNil()) return nullptr;
    if (v.Is<SceneObject*>()) return v.As<SceneObject*>();
    if (v.Is<Engine::Component*>()) {
        auto* c = v.As<Engine::Component*>();
        return c ? c->GetSceneObject() : nullptr;
    }
    throw Engine::ArgumentError("expected a scene object, a transform or a component, got " + v.TypeName());
}

// Every SetOn... binding wraps a script function in a closure for one slot of the handler. The
// closure keeps copies of the owner, the function and the param, and calls the function with
// owner, the handler's transform, param and then the slot's own arguments. Setting a slot by
// assignment replaces what was there, and the matching RemoveOn... binding assigns null. Scripts
// rely on this argument order, so a new slot argument belongs at the end.
void BindObjectHandler() {
    using H = ObjectHandler;
    // Turns the handler into a reference to its transform. The closures resolve it with Get() at
    // the moment of the call, so they don't keep a raw pointer from the time of registration that
    // could outlive the transform.
    auto self = [](H& h) { return Ref<Transform>(h.GetTransform()); };
    Lua::BindPointerClickHandlerState("Game.GridMapSystem.PointerClickHandlerState");
    // Lua::Defaults fills trailing arguments the script leaves out: SetOnClick(owner, fn) arrives
    // with a nil param. Names such as RevemoClick and SetOnTouchOutSide are the script interface,
    // so changing a string here breaks the scripts that call it. Get and SetBindTarget go through
    // ObjectOf and so take an object, a transform or any other component.
    Lua::Class<H>("Game.GridMapSystem.ObjectHandler")
        .Base<Engine::Behaviour>()
        .Static("Get", [](const LuaValue& target) { return H::Get(ObjectOf(target)); }, Lua::Names{"target"})
        .Property("mState", &H::State)
        .Property("interactable", &H::Interactable)
        .Method("SetBindTarget", [](H& h, const LuaValue& target) { h.SetBindTarget(ObjectOf(target)); }, Lua::Names{"target"})
        .Method("SetOnClick",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn, const LuaValue& param) {
                    // A click at (120, 80) calls fn(owner, transform, param, 120, 80). The param
                    // keeps its place even when it was omitted and is nil, so x is the fourth
                    // argument either way.
                    h.onClick = [t = self(h), owner, fn, param](float x, float y) { CallLua("onClick", fn, owner, t.Get(), param, x, y); };
                },
                Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
        .Method("AddClick", &H::AddClick, Lua::Names{"self", "luafunc"})
        .Method("RevemoClick", &H::RevemoClick, Lua::Names{"self"})
        .Method("SetOnMultiClick",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn, const LuaValue& param) {
                    // The click count comes before the coordinates: n = 2 at (120, 80) calls
                    // fn(owner, transform, param, 2, 120, 80). A function written for onClick
                    // would read the count as x.
                    h.onMultiClick = [t = self(h), owner, fn, param](int n, float x, float y) {
                        CallLua("onMultiClick", fn, owner, t.Get(), param, n, x, y);
                    };
                },
                Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
        .Method("RemoveOnClick", [](H& h) { h.onClick = nullptr; })
        .Method("SetOnLongPress",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn, float longPressTime, const LuaValue& param,
                       float repeatTime) {
                    // Goes through the handler's SetOnLongPress and not a plain assignment,
                    // because the two times have to arrive together with the callback. In the
                    // script's call longPressTime stands before param and repeatTime after it:
                    // with param and repeatTime left out, the handler gets a nil param and a
                    // repeat time of 0.
                    h.SetOnLongPress([t = self(h), owner, fn, param](float x, float y) { CallLua("onLongPress", fn, owner, t.Get(), param, x, y); },
                                     longPressTime, repeatTime);
                },
                Lua::Defaults(LuaValue(), 0.0f), Lua::Names{"self", "luafunc", "longPressTime", "param", "repeatTime"})
        .Method("RemoveOnLongPress", &H::RemoveOnLongPress)
        .Method("SetOnTouchDown",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn, const LuaValue& param) {
                    h.onTouchDown = [t = self(h), owner, fn, param](float x, float y) { CallLua("onTouchDown", fn, owner, t.Get(), param, x, y); };
                },
                Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
        .Method("SetOnTouchMove",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn, const LuaValue& param) {
                    h.onTouchMove = [t = self(h), owner, fn, param](float x, float y) { CallLua("onTouchMove", fn, owner, t.Get(), param, x, y); };
                },
                Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
        .Method("SetOnTouchUp",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn, const LuaValue& param) {
                    // Two flags follow the coordinates, outside first and then dragging, so the
                    // script function takes seven arguments. Both are booleans, and swapping them
                    // here would go unnoticed by the compiler.
                    h.onTouchUp = [t = self(h), owner, fn, param](float x, float y, bool outside, bool dragging) {
                        CallLua("onTouchUp", fn, owner, t.Get(), param, x, y, outside, dragging);
                    };
                },
                Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
        .Method("SetOnTouchOutSide",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn, const LuaValue& param) {
                    // This slot and onTouchInSide carry no coordinates: the script function gets
                    // owner, transform and param, and nothing after them.
                    h.onTouchOutSide = [t = self(h), owner, fn, param] { CallLua("onTouchOutSide", fn, owner, t.Get(), param); };
                },
                Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
        .Method("SetOnTouchInSide",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn, const LuaValue& param) {
                    h.onTouchInSide = [t = self(h), owner, fn, param] { CallLua("onTouchInSide", fn, owner, t.Get(), param); };
                },
                Lua::Defaults(LuaValue()), Lua::Names{"self", "luafunc", "param"})
        .Method("SetOnDisable",
                [self](H& h, const LuaValue& owner, const LuaFunction& fn) {
                    // The one setter without a param: the function gets just the owner and the
                    // transform. The transform is resolved when the handler is being disabled, so
                    // a script should be ready for nil there.
                    h.onDisable = [t = self(h), owner, fn] { CallLua("onDisable", fn, owner, t.Get()); };
                },
                Lua::Names{"self", "luafunc"})
        .Method("RemoveOnTouchDown", [](H& h) { h.onTouchDown = nullptr; })
        .Method("RemoveOnTouchUp", [](H& h) { h.onTouchUp = nullptr; })
        .Method("RemoveOnTouchMove", [](H& h) { h.onTouchMove = nullptr; })
        .Method("RemoveOnTouchOutSide", [](H& h) { h.onTouchOutSide = nullptr; })
        .Method("RemoveOnTouchInSide", [](H& h) { h.onTouchInSide = nullptr; })
        .Method("ClearAll", &H::ClearAll)
        .Method("Disable", &H::Disable)
        .Method("Enable", &H::Enable);
}

// Registers the object types, the two value records and the components that stand on map objects.
// SetPosition and Move are each bound twice under one name with different argument lists, so
// scripts choose the form by what they pass: Move(delta) takes a grid vector, Move(dx, dy) two
// integers. The lambdas around them pick the C++ overload and let its default arguments apply.
void BindObjects() {
    // The strings equal those ObjectTypeName returns, "SecendOrderBuilding" included, so a type in
    // the log can be looked up under the same name in a script. A new enumerator needs an entry in
    // both places.
    Lua::Enum<ObjectType>("Game.GridMapSystem.ObjectType")
        .Value("Block", ObjectType::Block)
        .Value("None", ObjectType::None)
        .Value("Building", ObjectType::Building)
        .Value("Decoration", ObjectType::Decoration)
        .Value("Bomb", ObjectType::Bomb)
        .Value("StaminaBuilding", ObjectType::StaminaBuilding)
        .Value("Farmland", ObjectType::Farmland)
        .Value("Pasture", ObjectType::Pasture)
        .Value("OrderBuilding", ObjectType::OrderBuilding)
        .Value("Resource", ObjectType::Resource)
        .Value("Monster", ObjectType::Monster)
        .Value("SecendOrderBuilding", ObjectType::SecendOrderBuilding)
        .Value("School", ObjectType::School)
        .Value("Dispatch", ObjectType::Dispatch);
    // The field names are the same as in the record registration for map files, so scripts and
    // saved data use one set of names for a transform.
    Lua::Class<TransformData>("Game.GridMapSystem.TransformData")
        .ValueType()
        .Field("position", &TransformData::position)
        .Field("rotation", &TransformData::rotation)
        .Field("localScale", &TransformData::localScale);
    Lua::Class<OverrideData>("Game.GridMapSystem.OverrideData")
        .ValueType()
        .Field("path", &OverrideData::path)
        .Field("transformData", &OverrideData::transformData);
    // uid, assetName, assetBundleName, mark, id, type and layerIndex are registry fields.
    Lua::Class<ObjectBase>("Game.GridMapSystem.ObjectBase")
        .Base<Engine::Behaviour>()
        .Property("LayerIndex", &ObjectBase::LayerIndex)
        .Property("locatePos", [](const ObjectBase& o) { return o.locatePos(); })
        .Property("gridGroupData", &ObjectBase::RootGroup)
        .Property("overrideDatas", [](const ObjectBase& o) { return o.overrideDatas; })
        .Method("Init", &ObjectBase::Init, Lua::Names{"isDynamic"})
        .Method("SetLayer", &ObjectBase::SetLayer, Lua::Names{"layer"})
        .Method("GetLayerFogIndex", &ObjectBase::GetLayerFogIndex)
        .Method("SetPosition", [](ObjectBase& o, const Engine::Vector3Int& p) { o.SetPosition(p); }, Lua::Names{"pos"})
        .Method("SetPosition", [](ObjectBase& o, const Engine::Vector3Int& p, bool reset) { o.SetPosition(p, reset); },
                Lua::Names{"pos", "bRestPos"})
        .Method("GetPosition", &ObjectBase::GetPosition)
        .Method("Move", [](ObjectBase& o, const Engine::Vector3Int& d) { o.Move(d); }, Lua::Names{"delta"})
        .Method("Move", [](ObjectBase& o, int dx, int dy) { o.Move(dx, dy); }, Lua::Names{"deltaX", "deltaY"})
        .Method("SetBlock", &ObjectBase::SetBlock, Lua::Names{"flag"})
        .Method("IsBlocked", &ObjectBase::IsBlocked)
        .Method("SetBlockByLayerIndex", &ObjectBase::SetBlockByLayerIndex, Lua::Names{"flag", "layerIndex"})
        .Method("GetCurrentGridGroupDataByLayerIndex", &ObjectBase::GetCurrentGridGroupDataByLayerIndex)
        .Method("GetCurrentGridGroupData", &ObjectBase::GetCurrentGridGroupData)
        .Method("SetLocate", &ObjectBase::SetLocate, Lua::Names{"flag"})
        .Method("RegisterEventListenerFunc", &ObjectBase::RegisterEventListenerFunc, Lua::Names{"_event", "caller", "luaFunc"})
        .Method("UnRegisterEventListenerFunc", &ObjectBase::UnRegisterEventListenerFunc, Lua::Names{"_event"});
    // Declares nothing beyond the base class: fogIndex is a registry field of BindFog, as uid and
    // id are of ObjectBase.
    Lua::Class<BindFog>("Game.GridMapSystem.BindFog").Base<Engine::Behaviour>();
    // FadeOut is the action and IsFading the state to poll; no completion callback is bound.
    Lua::Class<Fog>("Game.GridMapSystem.Fog").Base<Engine::Behaviour>().Method("FadeOut", &Fog::FadeOut).Property("IsFading", &Fog::IsFading);
    Lua::Class<GridDrawer>("Game.GridMapSystem.GridDrawer").Base<Engine::Behaviour>();
}

// Registers the map, the ray helpers and the manager. Many operations exist on both MapBase and
// GridMapManager under the same name, such as CreateObject, AddObject, RemoveObject and RemoveFog,
// so a script can hold a map or go through the manager. Loading is a routine in both: the binding
// starts it and returns, and the map can't be used as loaded on the script's next line.
void BindMap() {
    // Init gives the script no result, so the outcome has to be read from the properties:
    // IsLoaded, LoadFailed and LoadedFromSave. The trailing arguments of SaveToJson, CreateObject
    // and GetNearObjOnMidScreen may be left out and then mean false, false and an empty mark.
    Lua::Class<MapBase>("Game.GridMapSystem.MapBase")
        .Base<Engine::Behaviour>()
        .Property("key", &MapBase::key)
        .Property("IsLoaded", &MapBase::IsLoaded)
        .Property("LoadFailed", &MapBase::LoadFailed)
        .Property("LoadedFromSave", &MapBase::LoadedFromSave)
        .Property("mapCamera", &MapBase::mapCamera)
        // Starts the resumable load on the map itself; scripts watch IsLoaded.
        .Method("Init", [](MapBase& m, const std::string& fileName) { m.StartRoutine(m.Init(fileName)); }, Lua::Names{"fileName"})
        .Method("Dispose", &MapBase::Dispose)
        .Method("SaveToJson", &MapBase::SaveToJson, Lua::Defaults(false), Lua::Names{"isAsync"})
        .Method("CreateObject", &MapBase::CreateObject, Lua::Defaults(false), Lua::Names{"assetName", "assetBundleName", "isSetScreenCenter"})
        .Method("AddObject", &MapBase::AddObject, Lua::Names{"obj"})
        .Method("AddObjectToDic", &MapBase::AddObjectToDic, Lua::Names{"obj"})
        .Method("RemoveObject", &MapBase::RemoveObject, Lua::Names{"obj"})
        .Method("RemoveObjectForDic", &MapBase::RemoveObjectForDic, Lua::Names{"obj"})
        .Method("GetObjects", &MapBase::GetObjects)
        .Method("GetFogs", &MapBase::GetFogs)
        .Method("RemoveFog", &MapBase::RemoveFog, Lua::Names{"index"})
        .Method("GetObjectDistanceKey",
                [](const MapBase& m, ObjectBase* obj) {
                    // The C++ method returns the key and writes x and y through references, which
                    // a script can't receive. The lambda gathers all three into one list, always
                    // in the order key, x, y.
                    int x = 0, y = 0;
                    const int k = m.GetObjectDistanceKey(obj, x, y);
                    return std::vector<int>{k, x, y};
                },
                Lua::Names{"obj"})
        .Method("GetSuitPosToConfirmObj", &MapBase::GetSuitPosToConfirmObj, Lua::Names{"obj"})
        .Method("GetNearObjOnMidScreen", &MapBase::GetNearObjOnMidScreen, Lua::Defaults(std::string()),
                Lua::Names{"taTargetList", "mark"});

    // Static functions, called without an instance. RayCast tells two cases apart: no hit returns
    // null, while a missing main camera raises an error.
    Lua::Class<MapUtil>("Game.GridMapSystem.MapUtil")
        .Static("GetIntersectWithLineAndPlane", &MapUtil::GetIntersectWithLineAndPlane,
                Lua::Names{"point", "direction", "planeUp", "planePoint"})
        .Static("RayCast", &MapUtil::RayCast, Lua::Names{"screenPos"})
        .Static("OverlapSphere", &MapUtil::OverlapSphere, Lua::Names{"transform"});

    using M = GridMapManager;
    // Instance and GetInstance give the same manager, once as a property and once as a function;
    // the pointer comes from a reference, which is why it is marked as not null. SendEvent puts
    // the script value into the std::any as a LuaValue, the type ObjectBase::onRecvEvent looks
    // for, so even a Lua string travels as a LuaValue and not as a std::string. SendEvent(7) alone
    // sends nil content with isSync false.
    Lua::Class<M>("Game.GridMapSystem.GridMapManager")
        .StaticProperty("Instance", [] { return Lua::NotNull(&M::Instance()); })
        .Static("GetInstance", [] { return Lua::NotNull(&M::Instance()); })
        .Property("IsPreview", &M::IsPreview)
        .Property("PreviewTarget", &M::PreviewTarget)
        .Property("root", &M::root)
        .Method("SetOutline", [](M& m, SceneObject* target, bool active) { m.SetOutline(target, active); }, Lua::Names{"target", "active"})
        .Method("SetOutline", [](M& m, SceneObject* target, bool active, const Engine::Color& c) { m.SetOutline(target, active, c); },
                Lua::Names{"target", "active", "color"})
        .Method("SetObjectHandlerEnabled", &M::SetObjectHandlerEnabled, Lua::Names{"value"})
        // Starts on the application root; onDone(map) runs when the map has loaded.
        .Method("CreateMap",
                [](M& m, const std::string& sceneName, const std::optional<LuaFunction>& onDone) {
                    // The name and the callback are taken by value because they must live in the
                    // coroutine's frame: the binding's own references end when it returns, while
                    // the load is still running. The lambda captures nothing for the same reason,
                    // since captures would sit in the local closure object and be gone after the
                    // first suspension.
                    auto run = [](M& mgr, std::string name, std::optional<LuaFunction> done) -> Engine::Routine {
                        // The routine rests here until the manager's CreateMap has finished.
                        // GetCurMap is read after that and not before, so the callback is given
                        // the map as the load left it.
                        co_await mgr.CreateMap(name);
                        if (done) done->Invoke<void>(mgr.GetCurMap());
                    };
                    // The binding ends right after this call. The routine belongs to the
                    // application's host, not to a map, as the map it is to create may not exist
                    // yet.
                    GameFramework::RoutineHost::Get().StartRoutine(run(m, sceneName, onDone));
                },
                Lua::Defaults(std::optional<LuaFunction>()), Lua::Names{"sceneName", "onDone"})
        .Method("GetCurMap", &M::GetCurMap)
        .Method("DisposeMap", &M::DisposeMap)
        .Method("SaveMap", &M::SaveMap, Lua::Defaults(false), Lua::Names{"isAsync"})
        .Method("GetObjects", &M::GetObjects)
        .Method("GetNearObjOnMidScreen", &M::GetNearObjOnMidScreen, Lua::Defaults(std::string()), Lua::Names{"taTargetList", "mark"})
        .Method("CreateObject", &M::CreateObject, Lua::Defaults(false), Lua::Names{"assetName", "assetBundleName", "isSetScreenCenter"})
        .Method("AddObject", &M::AddObject, Lua::Names{"obj"})
        .Method("RemoveObject", &M::RemoveObject, Lua::Names{"obj"})
        .Method("RemoveFog", &M::RemoveFog, Lua::Names{"index"})
        .Method("SetPreviewModel", &M::SetPreviewModel, Lua::Defaults(false), Lua::Names{"flag", "objectBase", "ignoreCollder"})
        .Method("CreateGridItem", &M::CreateGridItem, Lua::Names{"type"})
        .Method("RecoverGridItem", &M::RecoverGridItem, Lua::Names{"item"})
        .Method("SendEvent", [](M& m, int id, const LuaValue& content, bool isSync) { m.SendEvent(id, std::any(content), isSync); },
                Lua::Defaults(LuaValue(), false), Lua::Names{"_event", "_eventContent", "isSync"});
}

}  // namespace

// The static's initialiser runs the registration on the first call and later calls do nothing, so
// more than one start-up path may call this. If a binding throws, the static stays uninitialised
// and the next call starts again from the first binding.
void RegisterMapLuaClasses() {
    static const bool registered = [] {
        Engine::Lua::BindTileLayer();
        BindObjectHandler();
        BindObjects();
        BindMap();
        return true;
    }();
    (void)registered;
}

}  // namespace Game::GridMapSystem
