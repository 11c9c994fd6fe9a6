// Class bindings: constructors, members, bases, enums, overloads, defaults, callbacks, errors
// and the lifetimes of plain objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "engine/lua/lua.h"
#include "lua_fixture.h"

using namespace Engine;

namespace TestGame {

enum class Kind { KIND_NONE = 0, KIND_BUILDING = 1, KIND_BLOCK = -1 };

struct Tracker {
    static inline int alive = 0;
    static inline int destructorsRun = 0;
};

class Shape {
public:
    virtual ~Shape() = default;
    virtual std::string Describe() const { return "shape"; }
    int Sides() const { return sides; }
    int sides = 0;
};

class Counter : public Shape {
public:
    explicit Counter(int start = 0) : value_(start) { ++Tracker::alive; }
    ~Counter() override { --Tracker::alive; }
    double Add(double a, double b) { return a + b + value_; }
    int Add(int a) { return value_ += a; }
    std::string Add(const std::string& s) { return s + "!"; }
    int Step(int by, int times) { return value_ += by * times; }
    int Value() const { return value_; }
    void SetValue(int v) { value_ = v; }
    Kind GetKind() const { return kind_; }
    void SetKind(Kind k) { kind_ = k; }
    std::string Describe() const override { return "counter"; }
    void Fail(const std::string& why) {
        struct Guard {
            ~Guard() { ++Tracker::destructorsRun; }
        } guard;
        throw InvalidOperationError(why);
    }
    // Calls back into Lua: self value, a function and a parameter, like the pointer callbacks.
    void SetOnClick(LuaValue self, LuaFunction fn, LuaValue param) {
        clickSelf_ = self;
        clickFn_ = fn;
        clickParam_ = param;
    }
    int Click(int x, int y) { return clickFn_.Invoke<int>(clickSelf_, clickParam_, x, y); }
    void OnDone(std::function<void(int)> done) { done_ = std::move(done); }
    void Finish(int code) {
        if (done_) done_(code);
    }
    std::vector<int> Range(int n) const {
        std::vector<int> out;
        for (int i = 1; i <= n; ++i) out.push_back(i);
        return out;
    }
    int Sum(const std::vector<int>& v) const {
        int s = 0;
        for (int x : v) s += x;
        return s;
    }
    std::shared_ptr<Counter> Clone() const { return std::make_shared<Counter>(value_); }
    const int id = 77;
    std::string label = "none";

private:
    int value_;
    Kind kind_ = Kind::KIND_NONE;
    LuaValue clickSelf_, clickParam_;
    LuaFunction clickFn_;
    std::function<void(int)> done_;
};

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
    Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
};

class Registry {
public:
    static Registry& Instance() {
        static Registry r;
        return r;
    }
    std::shared_ptr<Counter> kept;
    int Keep(std::shared_ptr<Counter> c) {
        kept = std::move(c);
        return kept ? kept->Value() : -1;
    }
};

void Bind() {
    static bool done = false;
    if (done) return;
    done = true;
    Lua::Enum<Kind>("TestGame.Kind")
        .Value("KIND_NONE", Kind::KIND_NONE)
        .Value("KIND_BUILDING", Kind::KIND_BUILDING)
        .Value("KIND_BLOCK", Kind::KIND_BLOCK);
    Lua::Class<Shape>("TestGame.Shapes.Shape")
        .Method("Describe", &Shape::Describe)
        .Property("Sides", &Shape::Sides);
    Lua::Class<Counter>("TestGame.Counter")
        .Base<Shape>()
        .Constructor<int>(Lua::Defaults(0), Lua::Names{"start"})
        .Method("Add", static_cast<double (Counter::*)(double, double)>(&Counter::Add), Lua::Names{"a", "b"})
        .Method("Add", static_cast<int (Counter::*)(int)>(&Counter::Add), Lua::Names{"n"})
        .Method("Add", static_cast<std::string (Counter::*)(const std::string&)>(&Counter::Add))
        .Method("Step", &Counter::Step, Lua::Defaults(1), Lua::Names{"by", "times"})
        .Method("Fail", &Counter::Fail)
        .Method("SetOnClick", &Counter::SetOnClick, Lua::Defaults(LuaValue()))
        .Method("Click", &Counter::Click)
        .Method("OnDone", &Counter::OnDone)
        .Method("Finish", &Counter::Finish)
        .Method("Range", &Counter::Range)
        .Method("Sum", &Counter::Sum)
        .Method("Clone", &Counter::Clone)
        .Method("Twice", [](Counter& c) { return c.Value() * 2; })
        .Property("Value", &Counter::Value, &Counter::SetValue)
        .Property("Kind", &Counter::GetKind, &Counter::SetKind)
        .ReadOnly("id", &Counter::id)
        .Field("label", &Counter::label)
        .Static("Make", [](int v) { return std::make_shared<Counter>(v); })
        .StaticProperty("Alive", [] { return Tracker::alive; })
        .Constant("Version", "1.2")
        .Constant("Limit", 64);
    Lua::Class<Vec2>("TestGame.Vec2")
        .ValueType()
        .Constructor<float, float>(Lua::Defaults(0.f, 0.f))
        .Field("x", &Vec2::x)
        .Field("y", &Vec2::y)
        .Method("Plus", [](const Vec2& a, const Vec2& b) { return a + b; })
        .ToString([](const Vec2& v) {
            std::string s = "(";
            s += std::to_string(v.x);
            s += ", ";
            s += std::to_string(v.y);
            return s + ")";
        });
    Lua::Class<Registry>("TestGame.Registry")
        .StaticProperty("Instance", [] { return &Registry::Instance(); })
        .Method("Keep", &Registry::Keep);
}

}  // namespace TestGame

namespace {
using namespace TestGame;

class LuaClasses : public LuaTesting::ScriptTest {
protected:
    void SetUp() override {
        Bind();
        Registry::Instance().kept.reset();
    }
};

TEST_F(LuaClasses, ConstructorsMethodsAndProperties) {
    EXPECT_EQ(Eval<double>("local c = CS.TestGame.Counter(10) return c:Add(1, 2)"), 13.0);
    EXPECT_EQ(Eval<int>("local c = CS.TestGame.Counter() c.Value = 4 return c.Value + c:Twice()"), 12);
    EXPECT_EQ(Eval<int>("return CS.TestGame.Counter(3).id"), 77);
    EXPECT_EQ(Eval<std::string>("local c = CS.TestGame.Counter() c.label = 'x' return c.label"), "x");
    EXPECT_EQ(Eval<int>("return CS.TestGame.Counter.Make(5).Value"), 5);
    EXPECT_EQ(Eval<int>("return CS.TestGame.Counter(2):Clone().Value"), 2);
    EXPECT_EQ(Eval<int>("return CS.TestGame.Counter():Sum({1, 2, 3})"), 6);
    EXPECT_EQ(Eval<int>("return #CS.TestGame.Counter():Range(4)"), 4);
    EXPECT_EQ(Eval<int>("return CS.TestGame.Registry.Instance:Keep(CS.TestGame.Counter(9))"), 9);
    EXPECT_EQ(Eval<std::string>("return tostring(CS.TestGame.Counter)"), "CS.TestGame.Counter");
}

TEST_F(LuaClasses, DerivedObjectsAnswerTheirBasesAndVirtualsDispatch) {
    EXPECT_EQ(Eval<std::string>("return CS.TestGame.Counter():Describe()"), "counter");
    EXPECT_EQ(Eval<int>("local c = CS.TestGame.Counter() return c.Sides"), 0);
    // A Counter handed out as a Shape pointer still shows as a Counter.
    env.Global().Set("asShape", static_cast<Shape*>(new Counter(1)));  // borrowed below, freed by hand
    EXPECT_EQ(Eval<std::string>("return tostring(asShape):match('^[%w.]+')"), "TestGame.Counter");
    delete Eval<Counter*>("return asShape");
}

TEST_F(LuaClasses, EnumsAreIntegersTakenByValueOrName) {
    EXPECT_EQ(Eval<int>("return CS.TestGame.Kind.KIND_BLOCK"), -1);
    EXPECT_EQ(Eval<int>("local c = CS.TestGame.Counter() c.Kind = CS.TestGame.Kind.KIND_BUILDING return c.Kind"), 1);
    EXPECT_EQ(Eval<int>("local c = CS.TestGame.Counter() c.Kind = 1 return c.Kind"), 1);
    EXPECT_EQ(Eval<int>("local c = CS.TestGame.Counter() c.Kind = 'KIND_BLOCK' return c.Kind"), -1);
    EXPECT_NE(ErrorOf("CS.TestGame.Counter().Kind = 'KIND_NOPE'").find("unknown enumerator 'KIND_NOPE'"), std::string::npos);
}

TEST_F(LuaClasses, OverloadsAreChosenByCountAndTypes) {
    EXPECT_EQ(Eval<double>("return CS.TestGame.Counter(1):Add(1.5, 2)"), 4.5);
    EXPECT_EQ(Eval<int>("return CS.TestGame.Counter(1):Add(5)"), 6);
    EXPECT_EQ(Eval<std::string>("return CS.TestGame.Counter():Add('hi')"), "hi!");
    const std::string e = ErrorOf("CS.TestGame.Counter():Add(true)");
    EXPECT_NE(e.find("ArgumentError: TestGame.Counter.Add: no overload takes (boolean)"), std::string::npos) << e;
    EXPECT_NE(e.find("Add(a: number, b: number): number | Add(n: integer): integer"), std::string::npos) << e;
}

TEST_F(LuaClasses, DefaultArgumentsFillTrailingParameters) {
    EXPECT_EQ(Eval<int>("local c = CS.TestGame.Counter() return c:Step(3)"), 3);
    EXPECT_EQ(Eval<int>("local c = CS.TestGame.Counter() return c:Step(3, 2)"), 6);
    EXPECT_EQ(Eval<int>("local c = CS.TestGame.Counter() return c:Step(3, nil)"), 3);
    EXPECT_EQ(Eval<float>("return CS.TestGame.Vec2(2).x"), 2.f);
}

TEST_F(LuaClasses, BadCallsNameClassMemberAndSignature) {
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"CS.TestGame.Counter():Step('x')",
         "ArgumentError: TestGame.Counter.Step: argument #1 expected integer, got string; expected Step(by: integer, times?: integer): integer"},
        {"CS.TestGame.Counter():Step()", "TestGame.Counter.Step: expected 1 to 2 arguments, got 0"},
        {"CS.TestGame.Counter():Step(1, 2, 3)", "expected 1 to 2 arguments, got 3"},
        {"CS.TestGame.Counter():Step(1.5)", "argument #1 expected integer, got number"},
        {"CS.TestGame.Counter().Step(1)", "TestGame.Counter.Step: self expected CS.TestGame.Counter, got integer (call methods with ':')"},
        {"return CS.TestGame.Counter().Nope", "TestGame.Counter has no member 'Nope'"},
        {"return CS.TestGame.Registry.Instance.Nope", "TestGame.Registry has no member 'Nope'"},  // methods only
        {"CS.TestGame.Counter().Nope = 1", "TestGame.Counter has no member 'Nope'"},
        {"CS.TestGame.Counter().id = 1", "InvalidOperationError: TestGame.Counter.id is read-only"},
        {"CS.TestGame.Counter().Value = 'x'", "TestGame.Counter.Value: value expected integer, got string"},
        {"return CS.TestGame.Counter.Nope", "TestGame.Counter has no static member 'Nope'"},
        {"CS.TestGame.Counter.Alive = 3", "TestGame.Counter.Alive is read-only"},
        {"CS.TestGame.Counter('x')", "TestGame.Counter: argument #1 expected integer, got string; expected Counter(start?: integer)"},
        {"CS.TestGame.Registry()", "InvalidOperationError: TestGame.Registry has no constructor"},
        {"CS.TestGame.Counter():Sum({1, 'x'})", "argument #1 expected integer[], got table with element 2 of type string"},
        {"typeof(42)", "typeof expects a class (CS.Namespace.Class), got number"},
        {"CS.TestGame.Counter():Add(2^40)", "argument #1 expected integer in range of int"},
    };
    for (auto& c : cases) {
        const std::string e = ErrorOf(c.code);
        EXPECT_NE(e.find(c.expected), std::string::npos) << c.code << "\n  got: " << e;
        EXPECT_NE(e.find("[string \"chunk\"]:1:"), std::string::npos) << "no position: " << e;
    }
}

TEST_F(LuaClasses, CppExceptionsBecomeLuaErrorsAfterDestructorsRan) {
    const int before = Tracker::destructorsRun;
    auto r = env.DoString("return pcall(function() CS.TestGame.Counter():Fail('bad state') end)");
    EXPECT_FALSE(r[0].As<bool>());
    EXPECT_NE(r[1].As<std::string>().find("InvalidOperationError: bad state"), std::string::npos) << r[1].As<std::string>();
    EXPECT_EQ(Tracker::destructorsRun, before + 1);
}

TEST_F(LuaClasses, CallbacksCallLuaWithSelfAndParameter) {
    EXPECT_EQ(Eval<int>(R"(
        local owner = { base = 100 }
        local c = CS.TestGame.Counter()
        c:SetOnClick(owner, function(self, param, x, y) return self.base + param + x * y end, 5)
        return c:Click(3, 4)
    )"), 117);
    // Callback errors reach the C++ caller as LuaError...
    Eval<void>("counter = CS.TestGame.Counter() counter:SetOnClick(nil, function() error('in callback') end)");
    Counter* c = Eval<Counter*>("return counter");
    try {
        c->Click(1, 2);
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(e.Message().find("in callback"), std::string::npos);
    }
    // ...and, when the call came from Lua, a Lua error again.
    EXPECT_NE(ErrorOf("counter:Click(1, 2)").find("in callback"), std::string::npos);
    // std::function parameters wrap the Lua function.
    EXPECT_EQ(Eval<int>("local got; local c = CS.TestGame.Counter() c:OnDone(function(code) got = code end) c:Finish(7) return got"), 7);
}

TEST_F(LuaClasses, ConstantsAndValuesMadeFromCpp) {
    EXPECT_EQ(Eval<std::string>("return CS.TestGame.Counter.Version"), "1.2");
    EXPECT_EQ(Eval<int>("return CS.TestGame.Counter.Limit"), 64);
    EXPECT_NE(ErrorOf("CS.TestGame.Counter.Limit = 1").find("read-only"), std::string::npos);
    auto model = std::make_shared<Counter>(4);
    LuaFunction f = Eval<LuaFunction>("return function(self, a, b) return self.Value + a + b end");
    std::vector<LuaValue> args{env.MakeValue(model), env.MakeValue(10), env.MakeValue(0.5)};
    EXPECT_EQ(f.CallArgs(args)[0].As<double>(), 14.5);
}

TEST_F(LuaClasses, ValueTypesAreCopies) {
    EXPECT_EQ(Eval<float>("local a = CS.TestGame.Vec2(1, 2) local b = a b.x = 5 return a.x"), 5.f);  // same userdata
    EXPECT_EQ(Eval<float>("local a = CS.TestGame.Vec2(1, 2) local b = a:Plus(CS.TestGame.Vec2(1, 1)) b.x = 9 return a.x"), 1.f);
    EXPECT_TRUE(Eval<bool>("return CS.TestGame.Vec2(1, 2) == CS.TestGame.Vec2(1, 2)"));
    EXPECT_EQ(Eval<std::string>("return tostring(CS.TestGame.Vec2(1, 2))"), "(1.000000, 2.000000)");
    Vec2 v = Eval<Vec2>("return CS.TestGame.Vec2(3, 4)");
    EXPECT_EQ(v, (Vec2{3, 4}));
}

TEST_F(LuaClasses, PlainObjectsAreFreedWhenBothSidesLetGo) {
    const int before = Tracker::alive;
    Eval<void>("local c = CS.TestGame.Counter() c = nil collectgarbage('collect')");
    EXPECT_EQ(Tracker::alive, before);
    Eval<void>("CS.TestGame.Registry.Instance:Keep(CS.TestGame.Counter(1)) collectgarbage('collect')");
    EXPECT_EQ(Tracker::alive, before + 1);  // C++ still holds it
    std::shared_ptr<Counter> held = Registry::Instance().kept;
    Registry::Instance().kept.reset();
    env.Global().Set("again", held);
    EXPECT_TRUE(Eval<bool>("return again == again"));
    held.reset();
    EXPECT_EQ(Tracker::alive, before + 1);  // Lua holds it now
    Eval<void>("again = nil collectgarbage('collect')");
    EXPECT_EQ(Tracker::alive, before);
}

TEST_F(LuaClasses, TheSameObjectKeepsOneIdentity) {
    auto c = std::make_shared<Counter>();
    env.Global().Set("a", c);
    env.Global().Set("b", c);
    EXPECT_TRUE(Eval<bool>("return rawequal(a, b)"));
    EXPECT_TRUE(Eval<bool>("local t = {} t[a] = 1 return t[b] == 1"));
    env.Global().Set("raw", c.get());  // the same object by raw pointer: the shared userdata again
    EXPECT_TRUE(Eval<bool>("return rawequal(a, raw)"));
}

TEST_F(LuaClasses, BindingTwiceChangesNothing) {
    Lua::Class<Counter>("TestGame.Counter")
        .Constructor<int>(Lua::Defaults(0), Lua::Names{"start"})
        .Method("Add", static_cast<int (Counter::*)(int)>(&Counter::Add), Lua::Names{"n"});
    EXPECT_EQ(Eval<int>("return CS.TestGame.Counter(1):Add(5)"), 6);
    EXPECT_NE(ErrorOf("CS.TestGame.Counter():Add(true)").find("Add(a: number, b: number): number | Add(n: integer): integer | "
                                                             "Add(a1: string): string"),
              std::string::npos);
    EXPECT_THROW(Lua::Class<Shape>("TestGame.Other"), InvalidOperationError);   // one name per type
    EXPECT_THROW(Lua::Class<Vec2>("TestGame.Counter"), InvalidOperationError);  // one type per name
}

TEST_F(LuaClasses, TypeofAndTheClassList) {
    EXPECT_EQ(Eval<std::string>("return typeof(CS.TestGame.Counter).FullName"), "TestGame.Counter");
    EXPECT_TRUE(Eval<bool>("return typeof(CS.TestGame.Counter) == typeof(CS.TestGame.Counter)"));
    Lua::TypeRef t = Eval<Lua::TypeRef>("return typeof(CS.TestGame.Shapes.Shape)");
    EXPECT_EQ(t.CppType(), &typeid(Shape));
    EXPECT_TRUE(Eval<bool>("return CS.TestGame.Missing == nil and CS.Nope == nil"));
    EXPECT_EQ(Eval<LuaValue>("return CS.TestGame.Shapes").Type(), LUA_TTABLE);
    bool found = false;
    for (auto& c : Lua::BoundClasses())
        if (c.fullName == "TestGame.Counter") found = !c.generic && !c.isEnum;
    EXPECT_TRUE(found);
}

TEST_F(LuaClasses, ForeignUserdataIsRefused) {
    EXPECT_NE(ErrorOf("CS.TestGame.Registry.Instance:Keep(io.stdout)").find("expected CS.TestGame.Counter, got userdata"),
              std::string::npos);
    EXPECT_NE(ErrorOf("CS.TestGame.Counter():Sum(CS.TestGame.Vec2())").find("got CS.TestGame.Vec2"), std::string::npos);
}

TEST(LuaAnnotations, OneFilePerClassThatALuaParserAccepts) {
    Bind();
    LuaEnv env;  // binds the engine core
    const auto folder = std::filesystem::temp_directory_path() / ("velmora-annotations-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto files = Lua::WriteAnnotations(folder / "api");
    auto read = [&](const std::string& name) {
        std::ifstream f(folder / "api" / name);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    EXPECT_GE(files.size(), Lua::BoundClasses().size() + 1);
    const std::string counter = read("TestGame.Counter.lua");
    for (const char* line : {
             "---@class CS.TestGame.Counter : CS.TestGame.Shapes.Shape\n",
             "---@field Value integer\n",
             "---@field id integer # read-only\n",
             "---@field Alive integer # static, read-only\n",
             "---@overload fun(start?: integer): CS.TestGame.Counter\n",
             "---@param a number\n---@param b number\n---@return number\n"
             "---@overload fun(self: CS.TestGame.Counter, n: integer): integer\n"
             "---@overload fun(self: CS.TestGame.Counter, a1: string): string\n"
             "function Counter:Add(a, b) end\n",
             "---@param by integer\n---@param times? integer\n",
             "---@param a1 fun(a1: integer)\nfunction Counter:OnDone(a1) end\n",
             "function Counter.Make(a1) end\n",
             "CS.TestGame.Counter = Counter\n",
         })
        EXPECT_NE(counter.find(line), std::string::npos) << line << "\n--- in ---\n" << counter;
    EXPECT_NE(read("TestGame.Kind.lua").find("---@enum CS.TestGame.Kind\nlocal Kind = {\n    KIND_NONE = 0,"), std::string::npos);
    const std::string globals = read("CS.lua");
    EXPECT_NE(globals.find("CS.TestGame = {}\nCS.TestGame.Shapes = {}\n"), std::string::npos) << globals;
    EXPECT_NE(globals.find("function typeof(class) end"), std::string::npos);
    // Engine core: keywords never become parameter names; registry fields are listed.
    const std::string transform = read("Engine.Transform.lua");
    EXPECT_NE(transform.find("function Transform:TransformPoint(local_) end"), std::string::npos) << transform;
    EXPECT_NE(transform.find("---@field LocalPosition CS.Engine.Vector3\n"), std::string::npos);
    EXPECT_NE(read("Engine.SceneObject.lua").find("---@overload fun(name?: string, parent?: CS.Engine.Transform?): CS.Engine.SceneObject\n"),
              std::string::npos);
    // Every file is valid Lua.
    for (auto& f : files) {
        const std::string cmd = "luac5.4 -p '" + f.string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << f;
    }
    EXPECT_THROW(Lua::AnnotationsFor("No.Such.Class"), KeyNotFoundError);

    // Written again (after an update of the framework): a class that is gone loses its file, a
    // file of the game's own stays.
    std::ofstream(folder / "api" / "Old.Gone.lua") << "---@meta\n-- Generated from the Lua binding registry; do not edit.\n";
    std::ofstream(folder / "api" / "Mine.lua") << "---@meta\n-- my own notes\n";
    Lua::WriteAnnotations(folder / "api");
    EXPECT_FALSE(std::filesystem::exists(folder / "api" / "Old.Gone.lua"));
    EXPECT_TRUE(std::filesystem::exists(folder / "api" / "Mine.lua"));
    EXPECT_TRUE(std::filesystem::exists(folder / "api" / "TestGame.Counter.lua"));
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {
using namespace TestGame;

TEST(LuaCoroutines, BoundCallsAndCallbacksWorkInsideCoroutines) {
    Bind();
    LuaEnv env;
    auto r = env.DoString(R"(
        local c = CS.TestGame.Counter(1)
        local co = coroutine.create(function(step)
            c:SetOnClick(nil, function(_, _, x, y) return x + y end)
            step = coroutine.yield(c:Add(step))
            return c:Click(step, 10), CS.TestGame.Registry.Instance:Keep(c)
        end)
        local _, first = coroutine.resume(co, 2)
        local ok, second, kept = coroutine.resume(co, 5)
        -- a callback that yields cannot cross the C++ frame: a clean error, not a crash
        local bad = coroutine.create(function()
            c:SetOnClick(nil, function() coroutine.yield() end)
            return c:Click(1, 1)
        end)
        local badOk, badErr = coroutine.resume(bad)
        return first, second, kept, badOk, badErr
    )");
    EXPECT_EQ(r[0].As<int>(), 3);
    EXPECT_EQ(r[1].As<int>(), 15);
    EXPECT_EQ(r[2].As<int>(), 3);
    EXPECT_FALSE(r[3].As<bool>());
    EXPECT_NE(r[4].As<std::string>().find("attempt to yield"), std::string::npos) << r[4].As<std::string>();
    Registry::Instance().kept.reset();
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

}  // namespace
