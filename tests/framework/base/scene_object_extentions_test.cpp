/*
 * Checks that Dispose waits for the frame to finish in play mode and acts at once outside it. The
 * runtime's playing flag and clock are shared by the whole program, so the fixture sets the clock
 * before a test and restores the state afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "framework/base/scene_object_extentions.h"

using GameFramework::Base::SceneObjectExtentions;

namespace {
struct SceneObjectExtentionsTest : ::testing::Test {
    void SetUp() override { Engine::Runtime::UseSimulatedClock(1.0 / 30.0); }
    void TearDown() override {
        // The second test turns playing off, and the flag would otherwise carry over into later
        // tests.
        Engine::Runtime::SetPlaying(true);
        Engine::Runtime::Reset();
    }
};
}  // namespace

TEST_F(SceneObjectExtentionsTest, DisposeIsDeferredWhilePlaying) {
    Engine::Runtime::SetPlaying(true);
    Engine::Ref<Engine::SceneObject> obj = Engine::SceneObject::Create("pooled");
    EXPECT_TRUE(SceneObjectExtentions::IsNotNull(obj));
    SceneObjectExtentions::Dispose(obj);
    EXPECT_FALSE(SceneObjectExtentions::IsNull(obj));  // still there until the end of the frame
    Engine::Runtime::Step();
    EXPECT_TRUE(SceneObjectExtentions::IsNull(obj));
    EXPECT_FALSE(SceneObjectExtentions::IsNotNull(obj));
    // An empty reference that never pointed at an object counts as null as well.
    EXPECT_TRUE(SceneObjectExtentions::IsNull(Engine::Ref<Engine::SceneObject>()));
}

TEST_F(SceneObjectExtentionsTest, DisposeIsImmediateWhenNotPlaying) {
    Engine::Runtime::SetPlaying(false);
    Engine::Ref<Engine::SceneObject> obj = Engine::SceneObject::Create("tool object");
    SceneObjectExtentions::Dispose(obj.Get());
    EXPECT_TRUE(SceneObjectExtentions::IsNull(obj));
    SceneObjectExtentions::Dispose(nullptr);  // nothing to do
}
