// Gestures from Lua: a script makes a tap gesture, listens and registers it; a failing listener
// is logged and the others still run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/lua/lua.h"
#include "framework/input/gestures_lua.h"
#include "tests/framework/input/gesture_fixture.h"

using namespace GestureTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(GestureFrames, ScriptsMakeListenToAndRegisterGestures) {
    AnyInput::RegisterLuaClasses();
    Engine::LuaEnv env;
    std::vector<std::string> errors;
    // The listener refers to the local errors, so it is removed below, before the test returns.
    const int token = Engine::Debug::AddLogListener([&](const std::string& m, const std::string&, Engine::LogType type) {
        if (type == Engine::LogType::Error) errors.push_back(m);
    });
    // seen is a global, so it outlives this chunk and a later one can read it. The second
    // AddGesture is expected to return false and to log an error.
    env.DoString(R"(
        seen = {}
        local G = CS.AnyInput
        tap = G.TapGesture()
        tap.NumberOfTapsRequired = 2
        tap:AddStateUpdated(function(state) error("broken listener") end)
        tap:AddStateUpdated(function(state)
            seen[#seen + 1] = (state == G.GestureState.Ended and "Ended" or tostring(state)) .. " " .. tap.Focus.x
        end)
        assert(G.AnyInputSystem.Instance:AddGesture(tap))
        assert(not G.AnyInputSystem.Instance:AddGesture(tap))
        assert(G.GestureDevice.UnitsToPixels(1) == 200)
    )",
                 "gestures");
    // Press, release and second press are one frame apart, well inside the 0.25 s (4 frames) a
    // double tap allows.
    Play(R"(
{"frame": 1, "kind": "touch-down", "pos": [40, 50]}
{"frame": 2, "kind": "touch-up", "pos": [40, 50]}
{"frame": 3, "kind": "touch-down", "pos": [40, 50]}
{"frame": 4, "kind": "touch-up", "pos": [40, 50]}
)",
         5);
    Engine::Debug::RemoveLogListener(token);
    const auto seen = env.DoString("return table.concat(seen, ', ')", "read");
    // Began, reported at the second press, is printed by tostring as 2; the release gives Ended.
    // Both carry the focus x of 40 as a Lua float.
    EXPECT_EQ(seen.at(0).As<std::string>(), "2 40.0, Ended 40.0");
    // The refused registration, then the broken listener at both changes.
    EXPECT_THAT(errors, ElementsAre(HasSubstr("already exists"), HasSubstr("broken listener"), HasSubstr("broken listener")));
}
