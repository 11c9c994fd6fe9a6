// The tween library as scripts use it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_lua.h"
#include "engine/ui/canvas_group.h"

using namespace Engine;

namespace {
// Gives each test a fresh Lua environment with the tween bindings, on a clock that moves 0.1 s per
// frame, so script results can be worked out frame by frame.
class TweenLua : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Runtime::UseSimulatedClock(0.1);
        Lua::BindTween();
        env = std::make_unique<LuaEnv>();
    }
    void TearDown() override {
        // The runtime is reset while the Lua environment still exists, since tweens left running
        // may hold Lua functions that cannot outlive it.
        Runtime::Reset();
        env.reset();
    }
    std::unique_ptr<LuaEnv> env;
};
}  // namespace

TEST_F(TweenLua, ScriptsTweenValuesBuildSequencesAndControlByTarget) {
    auto* obj = SceneObject::Create("panel");
    auto* group = obj->AddComponent<CanvasGroup>();
    // The ease can be given as a plain number too: 1 is Ease.Linear. The sequence moves from 0 to
    // 0.2 s and fades from 0.2 to 0.4 s, with the first callback between them.
    env->DoString(R"(
        local T, Ease = CS.Engine.Tween, CS.Engine.Ease
        state = {value = 0, log = {}}
        local function note(s) table.insert(state.log, s .. "@" .. CS.Engine.Time.FrameCount) end
        T.To(function() return state.value end, function(v) state.value = v end, 10, 1)
            :SetEase(Ease.Linear):SetId("value")
        local panel = CS.Engine.SceneObject.Find("panel")
        local seq = T.Sequence()
        seq:Append(panel.Transform:TweenLocalMove(CS.Engine.Vector3(3, 0, 0), 0.2):SetEase(1))
           :AppendCallback(function() note("moved") end)
           :Append(panel:GetComponent(typeof(CS.Engine.CanvasGroup)):TweenFade(0, 0.2):SetEase(Ease.Linear))
           :OnComplete(function() note("done") end)
           :SetTarget(panel)
        state.seq = seq
    )");
    // At 0.3 s the value is 10 * 0.3 = 3, the move has ended at x = 3, and the fade is halfway
    // from 1 to 0.
    Runtime::RunFrames(3);
    EXPECT_NEAR(env->DoString("return state.value")[0].As<double>(), 3.0, 1e-4);
    EXPECT_NEAR(obj->GetTransform()->LocalPosition().x, 3, 1e-4f);
    EXPECT_NEAR(group->GetAlpha(), 0.5f, 1e-4f);
    env->DoString("assert(CS.Engine.Tweens.Pause('value') == 1)");
    Runtime::RunFrames(2);
    EXPECT_NEAR(env->DoString("return state.value")[0].As<double>(), 3.0, 1e-4);
    EXPECT_EQ(env->DoString("return table.concat(state.log, ' ')")[0].As<std::string>(), "moved@2 done@4");
    // The finished sequence has already been killed, so its target matches nothing. Killing the
    // paused value tween with true first completes it, which writes 10.
    env->DoString(R"(
        assert(not state.seq:IsActive())
        assert(CS.Engine.Tweens.Kill(CS.Engine.SceneObject.Find("panel")) == 0)
        assert(CS.Engine.Tweens.Kill("value", true) == 1)
        assert(state.value == 10)
        local c = CS.Engine.ColorUtility.TryParseHtmlString("#FF000080")
        assert(c.r == 1 and math.abs(c.a - 128 / 255) < 1e-6)
        assert(CS.Engine.ColorUtility.TryParseHtmlString("nope") == nil)
    )");
}

TEST_F(TweenLua, CurvesLoopsAndFailingScriptCallbacks) {
    std::vector<std::string> errors;
    Debug::SetConsoleOutput(false);
    const int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) errors.push_back(m);
    });
    env->DoString(R"(
        local T = CS.Engine.Tween
        v, steps = 0, 0
        T.To(function() return v end, function(x) v = x end, 1, 0.2)
            :SetEase({{0, 0}, {0.5, 0.9}, {1, 1}})
            :SetLoops(2, CS.Engine.LoopType.Yoyo)
            :OnStepComplete(function() steps = steps + 1 end)
            :OnUpdate(function() if steps == 0 then error("boom") end end)
    )");
    // One frame is half of the 0.2 s loop, where the curve has its key at 0.9. The update callback
    // raises an error here, yet the value is still written.
    Runtime::Step();
    EXPECT_NEAR(env->DoString("return v")[0].As<double>(), 0.9, 1e-4);
    // Five frames pass the 0.4 s of both loops; the second yoyo loop runs back, so the value ends
    // at 0.
    Runtime::RunFrames(4);
    EXPECT_EQ(env->DoString("return steps")[0].As<int>(), 2);
    EXPECT_NEAR(env->DoString("return v")[0].As<double>(), 0.0, 1e-4);
    ASSERT_FALSE(errors.empty());
    EXPECT_THAT(errors[0], ::testing::HasSubstr("boom"));
    // The listener writes to the local errors vector, so it must be removed before the test
    // returns.
    Debug::RemoveLogListener(token);
    Debug::SetConsoleOutput(true);
}
