#pragma once
// A fresh environment per test, helpers to run a chunk, and a check that no test leaves values
// on the Lua stack.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "engine/lua/lua.h"

namespace LuaTesting {

class ScriptTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(lua_gettop(env.State()), 0) << "stack leaked"; }

    // The chunk's first result as T (void: ignore results).
    template <typename T = Engine::LuaValue>
    T Eval(const std::string& code) {
        auto r = env.DoString(code);
        if constexpr (std::is_same_v<T, void>) return;
        else return r.empty() ? Engine::LuaValue().As<T>() : r[0].As<T>();
    }
    // The message of the Lua error the chunk raises.
    std::string ErrorOf(const std::string& code) {
        try {
            env.DoString(code);
        } catch (const Engine::LuaError& e) {
            return e.Message();
        }
        return "(no error)";
    }
    Engine::LuaEnv env;
};

}  // namespace LuaTesting
