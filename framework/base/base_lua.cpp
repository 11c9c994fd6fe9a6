/*
 * Exposes disposal and null tests for scene objects to Lua scripts, using one engine null check
 * for all three functions.
 */
#include "framework/base/base_lua.h"

#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "framework/base/scene_object_extentions.h"

namespace GameFramework::Base {

void RegisterLuaClasses() {
    // The static's initialiser runs once, so repeated calls do not register the class again.
    static const bool registered = [] {
        using Engine::LuaValue;
        Engine::Lua::Class<SceneObjectExtentions>("GameFramework.Base.SceneObjectExtentions")
            // Scripts pass whatever they hold: nil and destroyed objects are left alone.
            .Static("Dispose", [](LuaValue obj) {
                // The null test comes first so that the conversion to a scene object is not
                // attempted on nil.
                if (Engine::Lua::IsNull(obj)) return;
                SceneObjectExtentions::Dispose(obj.As<Engine::SceneObject*>());
            }, Engine::Lua::Names{"obj"})
            .Static("IsNull", [](LuaValue obj) { return Engine::Lua::IsNull(obj); }, Engine::Lua::Names{"obj"})
            .Static("IsNotNull", [](LuaValue obj) { return !Engine::Lua::IsNull(obj); }, Engine::Lua::Names{"obj"});
        return true;
    }();
    (void)registered;
}

}  // namespace GameFramework::Base
