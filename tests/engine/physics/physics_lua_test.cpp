/*
 * Runs physics queries from a Lua script and checks the values it returns on the C++ side. The
 * scene and the bindings are set up in C++, the script finds the object by name, changes its
 * collider and casts against it, and the results come back in the order of its return statement.
 * The trigger flag is set after the other queries, so only the last cast is affected by it.
 */
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_lua.h"

namespace {

using namespace Engine;

class PhysicsLua : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Reset(); }
    void TearDown() override { Runtime::Reset(); }
};

TEST_F(PhysicsLua, ScriptsCastAndOverlap) {
    Lua::BindPhysics();
    LuaEnv env;
    SceneObject* crate = SceneObject::Create("crate");
    crate->AddComponent<BoxCollider>();
    // The box is 4 by 2 by 4 around the origin, so its top is at y = 1 and a ray from y = 10
    // travels 9. The ray at x = 9 passes it by. The near sphere reaches down to x = 1.9, just past
    // the face at 2, while the far box starts at x = 8.
    auto results = env.DoString(R"(
        local P = CS.Engine.Physics
        local crate = CS.Engine.SceneObject.Find("crate")
        local box = crate:GetComponent(typeof(CS.Engine.BoxCollider))
        box.size = CS.Engine.Vector3(4, 2, 4)          -- a registry field
        local hit = P.Raycast(CS.Engine.Ray(CS.Engine.Vector3(0, 10, 0), CS.Engine.Vector3(0, -1, 0)), 100)
        local miss = P.Raycast(CS.Engine.Ray(CS.Engine.Vector3(9, 10, 0), CS.Engine.Vector3(0, -1, 0)))
        local all = P.RaycastAll(CS.Engine.Ray(CS.Engine.Vector3(0, 10, 0), CS.Engine.Vector3(0, -1, 0)))
        local near = P.OverlapSphere(CS.Engine.Vector3(2.5, 0, 0), 0.6)
        local far = P.OverlapBox(CS.Engine.Vector3(9, 0, 0), CS.Engine.Vector3(1, 1, 1))
        box.isTrigger = true
        local ignored = P.Raycast(CS.Engine.Ray(CS.Engine.Vector3(0, 10, 0), CS.Engine.Vector3(0, -1, 0)), 100,
                                  P.AllLayers, CS.Engine.QueryTriggerInteraction.Ignore)
        return hit.distance, hit.Collider == box, hit.Transform.SceneObject.Name, hit.point.y, hit.normal.y, miss == nil,
               #all, #near, near[1] == box, #far, ignored == nil, box.Bounds.Size.x
    )");
    // Stops here on a wrong count, since the checks below index the results by position.
    ASSERT_EQ(results.size(), 12u);
    EXPECT_EQ(results[0].As<double>(), 9);
    EXPECT_TRUE(results[1].As<bool>());
    EXPECT_EQ(results[2].As<std::string>(), "crate");
    EXPECT_EQ(results[3].As<double>(), 1);
    EXPECT_EQ(results[4].As<double>(), 1);
    EXPECT_TRUE(results[5].As<bool>());
    EXPECT_EQ(results[6].As<int64_t>(), 1);
    EXPECT_EQ(results[7].As<int64_t>(), 1);
    EXPECT_TRUE(results[8].As<bool>());
    EXPECT_EQ(results[9].As<int64_t>(), 0);
    // The same downward ray that hit before now returns nil, as the box is a trigger and the cast
    // ignores triggers.
    EXPECT_TRUE(results[10].As<bool>());
    // Shows that the size written by the script reached the collider's bounds.
    EXPECT_EQ(results[11].As<double>(), 4);
}

}  // namespace
