// SceneObjectExtentions as scripts use it: the object test and deferred disposal.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/lua/lua.h"
#include "framework/base/base_lua.h"

namespace {

TEST(BaseLua, ScriptsTestAndDisposeSceneObjects) {
    GameFramework::Base::RegisterLuaClasses();
    Engine::Runtime::Reset();
    Engine::Runtime::UseSimulatedClock(1.0 / 30.0);
    Engine::Runtime::SetPlaying(true);
    {
        // The inner scope destroys the Lua environment, with its references to scene objects,
        // before the final Reset of the runtime.
        Engine::LuaEnv env;
        // obj is a global on purpose: later chunks in this environment look it up again.
        auto r = env.DoString(R"(
            local X = CS.GameFramework.Base.SceneObjectExtentions
            obj = CS.Engine.SceneObject('pooled')
            local before = X.IsNotNull(obj)
            X.Dispose(obj)
            X.Dispose(nil)            -- nothing to do
            return before, X.IsNull(obj), X.IsNull(nil), X.IsNotNull({})
        )");
        EXPECT_TRUE(r[0].As<bool>());
        EXPECT_FALSE(r[1].As<bool>());  // deferred to the end of the frame
        EXPECT_TRUE(r[2].As<bool>());
        // A plain table is no scene object, yet it still counts as not null.
        EXPECT_TRUE(r[3].As<bool>());
        // One step reaches the end of the frame, where the disposal takes effect. The Lua variable
        // keeps its reference, but the object now tests as null.
        Engine::Runtime::Step();
        EXPECT_TRUE(env.DoString("return CS.GameFramework.Base.SceneObjectExtentions.IsNull(obj)")[0].As<bool>());
        env.DoString("CS.GameFramework.Base.SceneObjectExtentions.Dispose(obj)");  // already gone: no error
        try {
            // Nil and disposed objects are tolerated, but a value of another type is an error,
            // which reaches C++ as a LuaError naming the cast failure.
            env.DoString("CS.GameFramework.Base.SceneObjectExtentions.Dispose(CS.Engine.Vector3())");
            FAIL();
        } catch (const Engine::LuaError& e) {
            EXPECT_NE(std::string(e.what()).find("InvalidCastError"), std::string::npos) << e.what();
        }
    }
    Engine::Runtime::Reset();
}

}  // namespace
