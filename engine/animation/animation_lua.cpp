/*
 * Registers Animator with the Lua binding layer, so scripts can set parameters, start states, load
 * a controller from JSON text and read the playback state. The lambdas are thin adapters that
 * forward to the C++ methods, so warnings and failure results are those of Animator itself.
 */
#include "engine/animation/animation_lua.h"

#include "engine/animation/animator.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"

namespace Engine::Lua {

void BindAnimation() {
    // The static's initialiser runs once, even with several threads calling, so repeated calls do
    // not register the class again. It returns a value only because the static needs one.
    static const bool done = [] {
        BindEngineCore();
        using A = Animator;
        // Names gives the parameter names, and Defaults(0.0f) lets a script call Play with just a
        // state name to start at its beginning. HasController hands out a bool, so a script can
        // test for a controller without getting hold of the object.
        Class<A>("Engine.Animator")
            .Base<Behaviour>()
            .Method("SetBool", [](A& a, const std::string& n, bool v) { a.SetBool(n, v); }, Names{"name", "value"})
            .Method("GetBool", [](const A& a, const std::string& n) { return a.GetBool(n); }, Names{"name"})
            .Method("SetInteger", [](A& a, const std::string& n, int v) { a.SetInteger(n, v); }, Names{"name", "value"})
            .Method("GetInteger", [](const A& a, const std::string& n) { return a.GetInteger(n); }, Names{"name"})
            .Method("SetFloat", [](A& a, const std::string& n, float v) { a.SetFloat(n, v); }, Names{"name", "value"})
            .Method("GetFloat", [](const A& a, const std::string& n) { return a.GetFloat(n); }, Names{"name"})
            .Method("SetTrigger", [](A& a, const std::string& n) { a.SetTrigger(n); }, Names{"name"})
            .Method("ResetTrigger", [](A& a, const std::string& n) { a.ResetTrigger(n); }, Names{"name"})
            .Method("Play", [](A& a, const std::string& s, float t) { a.Play(s, t); }, Defaults(0.0f), Names{"stateName", "normalizedTime"})
            .Method("LoadController", [](A& a, const std::string& json, const std::string& name) { return a.LoadController(json, name); },
                    Names{"json", "assetName"})
            .Method("IsName", [](const A& a, const std::string& s) { return a.IsName(s); }, Names{"stateName"})
            .Property("CurrentStateName", &A::CurrentStateName)
            .Property("NextStateName", &A::NextStateName)
            .Property("NormalizedTime", &A::NormalizedTime)
            .Property("IsInTransition", &A::IsInTransition)
            .Property("HasController", [](const A& a) { return a.Controller() != nullptr; });
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
