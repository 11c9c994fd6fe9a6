#pragma once
// A component through which a script binds the standard controls' events to Lua functions:
// button clicks, toggle and slider changes, the end of an input field's edit and drop-down
// changes. Each Add... subscribes `luafunc` to the control on `go`; the function is called with
// the owner value first, the control's object, the event's value and the extra parameters. The
// subscription lives as long as the control. A Lua error in the function goes into the
// control's event dispatch, which logs it and calls the other listeners.
#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/lua/lua.h"

namespace GameFramework::LuaRuntimeSystem {

class LuaBehaviour : public Engine::Behaviour {
    VELMORA_TYPE(LuaBehaviour, Engine::Behaviour)
public:
    // Nothing happens when go or luafunc is missing; a missing control is a NullReferenceError.
    void AddClick(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj);
    void AddClick(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj, const Engine::LuaValue& param1);
    void AddClick(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj, const Engine::LuaValue& param1,
                  const Engine::LuaValue& param2);
    void AddToggleValueChange(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj);
    void AddToggleValueChange(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj,
                              const Engine::LuaValue& param1);
    void AddToggleValueChange(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj,
                              const Engine::LuaValue& param1, const Engine::LuaValue& param2);
    void AddSliderValueChange(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj);
    void AddSliderValueChange(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj,
                              const Engine::LuaValue& param1);
    void AddInputFiledEndEdit(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj);
    void AddDropDownValueChange(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj);
    void AddDropDownValueChange(Engine::SceneObject* go, const Engine::LuaFunction& luafunc, const Engine::LuaValue& obj,
                                const Engine::LuaValue& param1);
    // Every click listener of the button on go, this component's and any other's.
    void RemoveClick(Engine::SceneObject* go);
    void ClearClick() { callbacks.clear(); }
    // Not supported: raises NotSupportedError.
    void AddDropDownOptions(Engine::SceneObject* go, const Engine::LuaValue& options);

    std::map<std::string, Engine::LuaFunction> callbacks;

    void OnDestroy() override { callbacks.clear(); }
};

// Registers the class for Lua (CS.GameFramework.LuaRuntimeSystem.LuaBehaviour) once.
void BindLuaBehaviour();

}  // namespace GameFramework::LuaRuntimeSystem
