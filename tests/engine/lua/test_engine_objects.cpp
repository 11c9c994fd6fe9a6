// Engine objects in Lua: weak handles, the object test, component lookup by type, registry
// fields, transforms, math values, time.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "lua_fixture.h"

using namespace Engine;

namespace LuaTest {

// Reaches Lua by two routes: SetUp binds its base and Spin by hand, while the data fields come
// from the type registry entry below. The fields cover a float, an int, a string, a math value and
// an object reference, so each takes a different conversion.
class Spinner : public Behaviour {
    VELMORA_TYPE(Spinner, Behaviour)
public:
    float speed = 1.5f;
    int turns = 0;
    std::string label = "spin";
    Vector3 axis = Vector3::Up();
    Ref<Transform> target;
    // Returns the running total, not n, so a second lookup that finds the same component continues
    // the count: Spin(2) gives 2, then Spin(1) gives 3.
    int Spin(int n) { return turns += n; }
};

// Described in the type registry but not bound to Lua by hand.
class Marker : public Component {
    VELMORA_TYPE(Marker, Component)
public:
    int weight = 4;
};

// The full name given here is what Lua uses for the type, in CS.LuaTest.Spinner and in error
// messages. A field left out of this list is unknown to the registry.
VELMORA_DEFINE_TYPE(Spinner, "LuaTest.Spinner") {
    type.Field("speed", &Spinner::speed)
        .Field("turns", &Spinner::turns)
        .Field("label", &Spinner::label)
        .Field("axis", &Spinner::axis)
        .Field("target", &Spinner::target);
}
VELMORA_DEFINE_TYPE(Marker, "LuaTest.Marker") { type.Field("weight", &Marker::weight); }
}  // namespace LuaTest

namespace {
using LuaTest::Spinner;

class LuaEngine : public LuaTesting::ScriptTest {
protected:
    void SetUp() override {
        // The static initializer runs the binding once per process, although each test gets its
        // own environment. The fixture's env member is built before SetUp, so in the first test
        // the class is bound after the environment already exists.
        static bool bound = [] {
            Lua::Class<Spinner>("LuaTest.Spinner").Base<Behaviour>().Method("Spin", &Spinner::Spin, Lua::Names{"n"});
            return true;
        }();
        (void)bound;
        // Reset comes first so that no scene or clock state from an earlier test remains. The
        // simulated clock then makes each step last 0.25 seconds, which the time test relies on.
        Runtime::Reset();
        Runtime::UseSimulatedClock(0.25);
    }
    // The order matters: the base check reads the stack of a Lua state that must still be open,
    // and the environment closes before the runtime is reset, so Lua lets go of its handles first.
    void TearDown() override {
        ScriptTest::TearDown();
        env.Close();
        Runtime::Reset();
    }
};

TEST_F(LuaEngine, DestroyedObjectsTestAsNullAndRefuseCalls) {
    SceneObject* o = SceneObject::Create("Hero");
    env.Global().Set("hero", o);
    env.Global().Set("heroTransform", o->GetTransform());
    EXPECT_FALSE(Eval<bool>("return CS.Engine.Object.IsNull(hero)"));
    EXPECT_EQ(Eval<std::string>("return hero.Name"), "Hero");
    EXPECT_EQ(Eval<std::string>("return tostring(hero)"), "Hero (Engine.SceneObject)");
    // The name belongs to the scene object, so setting it through the transform also changes what
    // hero.Name returns.
    EXPECT_EQ(Eval<std::string>("heroTransform.Name = 'Knight' return hero.Name"), "Knight");
    // Destroying the object takes its transform with it. The Lua globals still hold their userdata
    // and are not nil, which is why scripts need IsNull rather than a comparison with nil.
    SceneObject::DestroyImmediate(o);
    EXPECT_TRUE(Eval<bool>("return CS.Engine.Object.IsNull(hero) and VelmoraLua.IsNull(heroTransform)"));
    EXPECT_TRUE(Eval<bool>("return VelmoraLua.IsNull(nil) and not VelmoraLua.IsNull({})"));
    EXPECT_EQ(Eval<std::string>("return tostring(hero)"), "null (destroyed Engine.SceneObject)");
    // The message names the class that declares the member, then the type of the dead object: Name
    // is declared on Engine.Object, but the destroyed object is an Engine.SceneObject. The last
    // case passes the dead object as an argument instead of as self.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"hero:SetActive(false)", "ObjectDisposedError: Engine.SceneObject.SetActive: the Engine.SceneObject has been destroyed"},
        {"return hero.Name", "ObjectDisposedError: Engine.Object.Name: the Engine.SceneObject has been destroyed"},
        {"return heroTransform.Position", "Engine.Transform.Position: the Engine.Transform has been destroyed"},
        {"CS.Engine.SceneObject.Instantiate(hero)", "Engine.SceneObject.Instantiate: the Engine.SceneObject has been destroyed"},
    };
    for (auto& c : cases) EXPECT_NE(ErrorOf(c.code).find(c.expected), std::string::npos) << c.code << ": " << ErrorOf(c.code);
    // A new object at the recycled address is not mistaken for the dead one.
    SceneObject* fresh = SceneObject::Create("Fresh");
    // The allocator may or may not reuse the address; the expectation holds in both cases.
    env.Global().Set("fresh", fresh);
    EXPECT_TRUE(Eval<bool>("return CS.Engine.Object.IsNull(hero) and fresh.Name == 'Fresh'"));
}

TEST_F(LuaEngine, DeferredDestroyTakesEffectAtTheEndOfTheFrame) {
    Runtime::SetPlaying(true);
    env.Global().Set("box", SceneObject::Create("Box"));
    Eval<void>("CS.Engine.Object.Destroy(box)");
    EXPECT_FALSE(Eval<bool>("return CS.Engine.Object.IsNull(box)"));
    // Destroy only marks the box while playing, so the handle stays valid until this step
    // completes the frame.
    Runtime::Step();
    EXPECT_TRUE(Eval<bool>("return CS.Engine.Object.IsNull(box)"));
    Runtime::SetPlaying(false);
}

TEST_F(LuaEngine, ScriptsBuildHierarchiesAndFindComponentsByType) {
    Eval<void>(R"(
        local root = CS.Engine.SceneObject('Root')
        local child = CS.Engine.SceneObject('Child', root.Transform)
        child:AddComponent(typeof(CS.LuaTest.Spinner))
        child:AddComponent('LuaTest.Marker')
        rootObject = root
    )");
    SceneObject* root = SceneObject::Find("Root");
    ASSERT_NE(root, nullptr);
    Transform* child = root->GetTransform()->Find("Child");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->GetSceneObject()->GetComponent<Spinner>(), nullptr);
    EXPECT_EQ(Eval<int>("return rootObject:GetComponentInChildren(typeof(CS.LuaTest.Spinner)):Spin(2)"), 2);
    // The class table itself is accepted in place of typeof(...). The total of 3 shows that this
    // lookup found the component that already had 2 turns.
    EXPECT_EQ(Eval<int>("return rootObject:GetComponentInChildren(CS.LuaTest.Spinner):Spin(1)"), 3);
    // GetComponent looks at the root alone, not at its child, and a miss gives a real nil rather
    // than a null handle.
    EXPECT_TRUE(Eval<bool>("return rootObject:GetComponent(typeof(CS.LuaTest.Spinner)) == nil"));
    // The other two are the child's Spinner and Marker; asking for the base type collects every
    // derived component.
    EXPECT_EQ(Eval<int>("return #rootObject:GetComponentsInChildren(typeof(CS.Engine.Component))"), 4);  // 2 transforms
    EXPECT_EQ(Eval<std::string>(
                  "local s = rootObject.Transform:Find('Child').SceneObject:GetComponent(typeof(CS.Engine.Behaviour))"
                  " return tostring(s)"),
              "Child (LuaTest.Spinner)");
    // The search starts at the object itself, so it yields the child's own transform and not
    // Root's.
    EXPECT_EQ(Eval<std::string>(
                  "local t = rootObject.Transform:GetChild(0)"
                  " return t.SceneObject:GetComponentInParent(typeof(CS.Engine.Transform)).SceneObject.Name"),
              "Child");
    EXPECT_EQ(Eval<std::string>("return CS.Engine.SceneObject.Find('Child').Transform.Parent.SceneObject.Name"), "Root");
    // Marker has no hand-written binding: it shows as a Component with its registry fields.
    EXPECT_EQ(Eval<int>("local m = rootObject:GetComponentInChildren('Marker') m.weight = 9 return m.weight"), 9);
    const std::string e = ErrorOf("rootObject:GetComponent(typeof(CS.Engine.Vector3))");
    EXPECT_NE(e.find("Engine.Vector3 is not a component type"), std::string::npos) << e;
    EXPECT_NE(ErrorOf("rootObject:GetComponent('NoSuchType')").find("no component type named 'NoSuchType'"), std::string::npos);
    // Root has one child, so 0 is the only valid index.
    EXPECT_NE(ErrorOf("rootObject.Transform:GetChild(5)").find("ArgumentOutOfRangeError: child index 5 is out of range"),
              std::string::npos);
}

TEST_F(LuaEngine, ComponentFieldsComeFromTheTypeRegistry) {
    SceneObject* o = SceneObject::Create("S");
    auto* s = o->AddComponent<Spinner>();
    // Handed over as a Component pointer, yet the script below reaches Spinner's fields, so the
    // binding must go by the object's dynamic type.
    env.Global().Set("s", static_cast<Component*>(s));
    env.Global().Set("other", SceneObject::Create("Other")->GetTransform());
    Eval<void>(R"(
        s.speed = 3        -- an integer into a float field
        s.turns = 7
        s.label = 'fast'
        s.axis = CS.Engine.Vector3(1, 0, 0)
        s.target = other
    )");
    EXPECT_FLOAT_EQ(s->speed, 3.f);
    EXPECT_EQ(s->turns, 7);
    EXPECT_EQ(s->label, "fast");
    EXPECT_EQ(s->axis, Vector3(1, 0, 0));
    EXPECT_EQ(s->target.Get(), SceneObject::Find("Other")->GetTransform());
    // The integer 3 written to speed comes back as a Lua float, because the C++ field's type
    // decides the subtype, not the value that was assigned.
    EXPECT_TRUE(Eval<bool>("return math.type(s.turns) == 'integer' and math.type(s.speed) == 'float'"));
    EXPECT_EQ(Eval<std::string>("return s.target.SceneObject.Name"), "Other");
    // Registry fields report the plain type name Vector3, whereas hand-bound properties report
    // CS.Engine.Vector3, as the transform test expects.
    EXPECT_NE(ErrorOf("s.axis = 3").find("LuaTest.Spinner.axis: value expected Vector3, got integer"), std::string::npos)
        << ErrorOf("s.axis = 3");
    EXPECT_NE(ErrorOf("s.label = {}").find("LuaTest.Spinner.label: value expected string, got table"), std::string::npos) << ErrorOf("s.label = {}");
    EXPECT_NE(ErrorOf("return s.nothing").find("LuaTest.Spinner has no member 'nothing'"), std::string::npos);
    // Assigning nil clears the reference instead of raising a type error.
    Eval<void>("s.target = nil");
    EXPECT_FALSE(s->target);
}

TEST_F(LuaEngine, TransformsAndValueTypes) {
    env.Global().Set("t", SceneObject::Create("T")->GetTransform());
    Eval<void>(R"(
        t.LocalPosition = CS.Engine.Vector3(1, 2, 3)
        local p = t.LocalPosition
        p.x = 100                   -- a copy: the transform keeps its position
        t.LocalScale = CS.Engine.Vector3.One:Mul(2)
        t.Rotation = CS.Engine.Quaternion.Euler(0, 90, 0)
    )");
    Transform* t = SceneObject::Find("T")->GetTransform();
    EXPECT_EQ(t->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(t->LocalScale(), Vector3(2, 2, 2));
    // The point (1, 0, 0) is scaled to (2, 0, 0), turned 90 degrees about Y to (0, 0, -2), then
    // moved by (1, 2, 3) to (1, 2, 1), so z is 1.
    EXPECT_NEAR(Eval<double>("return t:TransformPoint(CS.Engine.Vector3(1, 0, 0)).z"), -2.0 + 3.0, 1e-4);
    EXPECT_TRUE(Eval<bool>("return CS.Engine.Vector3(1, 2, 3) == t.LocalPosition"));
    EXPECT_EQ(Eval<std::string>("return tostring(CS.Engine.Vector2(1, 2))"), "(1.00, 2.00)");
    EXPECT_EQ(Eval<std::string>("return tostring(CS.Engine.Color(1, 0, 0))"), "RGBA(1.000, 0.000, 0.000, 1.000)");
    EXPECT_EQ(Eval<int>("return CS.Engine.Vector3Int(4, 5).y"), 5);
    EXPECT_NEAR(Eval<double>("return CS.Engine.Vector3.Distance(CS.Engine.Vector3(), CS.Engine.Vector3(3, 4, 0))"), 5.0, 1e-6);
    EXPECT_NE(ErrorOf("t.LocalPosition = 5").find("Engine.Transform.LocalPosition: value expected CS.Engine.Vector3, got integer"),
              std::string::npos);
}

TEST_F(LuaEngine, TimeFollowsTheFrameClock) {
    Runtime::Step();
    Runtime::Step();
    EXPECT_EQ(Eval<int64_t>("return CS.Engine.Time.FrameCount"), Time::FrameCount());
    EXPECT_FLOAT_EQ(Eval<float>("return CS.Engine.Time.DeltaTime"), 0.25f);
    Eval<void>("CS.Engine.Time.TimeScale = 0.5");
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    // Puts the scale back to normal speed so that the 0.5 set from Lua does not linger.
    Time::SetTimeScale(1);
    EXPECT_NE(ErrorOf("CS.Engine.Time.FrameCount = 1").find("Engine.Time.FrameCount is read-only"), std::string::npos);
}

}  // namespace

namespace {

// Every engine-core member called with every kind of wrong and right argument: the script
// always gets a result or a Lua error, never a crash, and the stack stays balanced.
TEST_F(LuaEngine, EveryMemberSurvivesBadArguments) {
    // Maps a class to a Lua expression that builds an instance. The expression is pasted into each
    // call, so a call that damages its object cannot affect the next one. Classes without an entry
    // have only their static members called.
    const std::map<std::string, std::string> instances = {
        {"Engine.Object", "CS.Engine.SceneObject('o')"},
        {"Engine.SceneObject", "CS.Engine.SceneObject('s')"},
        {"Engine.Component", "CS.Engine.SceneObject('c').Transform"},
        {"Engine.Transform", "CS.Engine.SceneObject('t').Transform"},
        {"Engine.Behaviour", "CS.Engine.SceneObject('b'):AddComponent(CS.LuaTest.Spinner)"},
        {"Engine.Vector2", "CS.Engine.Vector2(1, 2)"},
        {"Engine.Vector3", "CS.Engine.Vector3(1, 2, 3)"},
        {"Engine.Vector4", "CS.Engine.Vector4()"},
        {"Engine.Vector2Int", "CS.Engine.Vector2Int()"},
        {"Engine.Vector3Int", "CS.Engine.Vector3Int()"},
        {"Engine.Quaternion", "CS.Engine.Quaternion()"},
        {"Engine.Color", "CS.Engine.Color()"},
        {"Engine.Lua.Type", "typeof(CS.Engine.Vector3)"},
    };
    // Each entry is pasted as source text between the parentheses or after the equals sign. The
    // empty one means a call without arguments or, for a property, a read. The last two are floats
    // too large for any integer parameter.
    const char* argSets[] = {"", "nil", "1", "-1", "1.5", "'x'", "{}", "print", "CS.Engine.Vector3()", "dead",
                             "typeof(CS.Engine.Transform)", "CS.Engine.SceneObject('arg')", "1, 2", "'a', 'b', 'c'",
                             "nil, nil, nil, nil", "math.huge", "2^63"};
    Eval<void>("dead = CS.Engine.SceneObject('dead') CS.Engine.Object.DestroyImmediate(dead)");
    int calls = 0;
    for (auto& cls : Lua::Detail::AllClasses()) {
        // Finding the prefix at position 0 means "starts with", which leaves out the classes bound
        // by tests.
        if (cls->fullName.rfind("Engine.", 0) != 0 || cls->isEnum) continue;
        auto instance = instances.find(cls->fullName);
        for (auto* list : {&cls->members, &cls->statics}) {
            for (auto& m : *list) {
                if (m->name.find("Destroy") != std::string::npos) continue;  // would remove the fixtures
                const bool isStatic = m->isStatic;
                if (!isStatic && instance == instances.end()) continue;
                // The iterator is used only for instance members, since for a static one it may be
                // the end of the map.
                const std::string target = isStatic ? "CS." + cls->fullName : "(" + instance->second + ")";
                for (const char* args : argSets) {
                    std::string call;
                    if (m->kind == Lua::Detail::MemberKind::Property)
                        call = std::string(args).empty() ? "return " + target + "." + m->name
                                                         : target + "." + m->name + " = " + args;
                    else
                        call = "return " + target + (isStatic ? "." : ":") + m->name + "(" + args + ")";
                    // pcall turns a Lua error into false plus a message, so DoString returns
                    // normally and the loop goes on. A failed call then has to carry a named error
                    // such as ArgumentError; a non-string error value becomes empty text and fails
                    // the check.
                    auto r = env.DoString("return pcall(function() " + call + " end)");
                    ASSERT_FALSE(r.empty()) << call;
                    if (!r[0].As<bool>()) {
                        const std::string e = r[1].Is<std::string>() ? r[1].As<std::string>() : "";
                        EXPECT_NE(e.find("Error"), std::string::npos) << call << " -> " << e;
                    }
                    ++calls;
                }
            }
        }
    }
    // Guards against filters that match nothing, which would let the loops pass without testing.
    // With 17 argument sets per member, at least 59 members must be covered: 58 give 986 calls, 59
    // give 1003.
    EXPECT_GT(calls, 1000);
}

}  // namespace
