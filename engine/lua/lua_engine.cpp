// Bindings of the engine core: objects, scene objects, components, transforms, math values,
// time and logging. Component fields come from the type registry, written once there.
#include "engine/lua/lua_engine.h"

#include <fmt/format.h>

#include "engine/core/application.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/lua/detail/dispatch.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_type.h"
#include "engine/math/math.h"

namespace Engine::Lua {
namespace Detail {

// std::visit hands over whichever alternative the variant holds, and the constexpr chain picks its
// converter at compile time, so exactly one Lua value is pushed. ComponentFieldGet relies on that
// for its single result.
void Convert<Value>::Push(lua_State* L, const Value& v) {
    std::visit(
        [L](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            // The special cases come before the general one. An empty value becomes nil, a Ref is
            // unwrapped to its raw pointer for PushPointer, and a ValueList goes through the
            // vector converter. The remaining alternatives must each have a Convert of their own.
            if constexpr (std::is_same_v<X, std::monostate>) lua_pushnil(L);
            else if constexpr (std::is_same_v<X, Ref<Object>>) PushPointer(L, x.Get());
            else if constexpr (std::is_same_v<X, ValueList>) Convert<std::vector<Value>>::Push(L, x);
            else Convert<X>::Push(L, x);
        },
        v.data);
}

// The Lua type at idx decides which alternative is built. A missing argument and nil both give an
// empty Value. Everything that finds no match leaves the switch and ends in Mismatch, which must
// not return because nothing follows it.
Value Convert<Value>::Get(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return Value();
        case LUA_TBOOLEAN: return Value(static_cast<bool>(lua_toboolean(L, idx)));
        case LUA_TNUMBER:
            // The integer subtype is tested first, so 3 becomes an int64_t and 3.0 a double.
            // KindAccepts lets either one into a numeric field.
            if (lua_isinteger(L, idx)) return Value(static_cast<int64_t>(lua_tointeger(L, idx)));
            return Value(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: return Value(Convert<std::string>::Get(L, idx));
        case LUA_TTABLE: return Value(Convert<std::vector<Value>>::Get(L, idx));
        case LUA_TUSERDATA:
            // Userdata that ToBox does not recognise skips this block and is reported as a
            // mismatch.
            if (Box* box = ToBox(L, idx)) {
                // The type is compared exactly against five math types, whose contents are copied
                // into the Value. Other bound value types, such as Ray or Vector2Int, match none
                // of them.
                const std::type_info& t = *box->cls->type;
                if (t == typeid(Vector2)) return Value(*static_cast<Vector2*>(box->ptr));
                if (t == typeid(Vector3)) return Value(*static_cast<Vector3*>(box->ptr));
                if (t == typeid(Vector4)) return Value(*static_cast<Vector4*>(box->ptr));
                if (t == typeid(Quaternion)) return Value(*static_cast<Quaternion*>(box->ptr));
                if (t == typeid(Color)) return Value(*static_cast<Color*>(box->ptr));
                // The reference is built from the box's handle without reading ptr, so this step
                // makes no check that the object is still alive.
                if (box->kind == BoxKind::Weak) return Value(Ref<Object>(box->handle));
                // Engine objects that scripts share (assets handed to a load callback) are objects too.
                if (box->kind == BoxKind::Shared)
                    if (void* o = box->cls->CastTo(box->ptr, ClassSlot<Object>())) return Value(Ref<Object>(static_cast<Object*>(o)));
            }
            // Also reached when a shared object cannot be cast to Object, so plain shared classes
            // are refused as field values.
            break;
        default: break;
    }
    // Functions, threads and light userdata arrive here through the default case.
    // ComponentFieldSet catches the resulting ArgTypeError and rewords it with the field's name.
    Mismatch(L, idx, "a field value");
}

namespace {

// Decides whether a value of one kind may be written to a field of another. Equal kinds pass, and
// Int and Float pass for each other, so 2 fits a Float field and 2.5 is also let through to an Int
// field's setter. Null is accepted for an Object field, which lets nil clear a reference, but not
// for a number or string field.
bool KindAccepts(ValueKind field, ValueKind given) {
    if (field == given) return true;
    const bool numeric = given == ValueKind::Int || given == ValueKind::Float;
    if ((field == ValueKind::Int || field == ValueKind::Float) && numeric) return true;
    return field == ValueKind::Object && given == ValueKind::Null;
}

// The slot is read on each call and not cached, because it is filled when BindObjects registers
// Component.
const ClassInfo* ComponentClass() { return ClassSlot<Component>(); }

// The liveness test has to come before the cast, since ptr may only be used while the object
// exists. The result can still be null if the cast fails, so both callers check it.
Component* ComponentOf(const Box& box) {
    if (!IsAlive(box)) throw ObjectDisposedError("the " + box.cls->fullName + " has been destroyed");
    return static_cast<Component*>(box.cls->CastTo(box.ptr, ComponentClass()));
}

// Reads a registry field by name for the dynamicGet hook. It returns true with one value pushed,
// or false with the stack untouched when the component's type has no such field.
bool ComponentFieldGet(lua_State* L, const Box& box, const char* key) {
    Component* c = ComponentOf(box);
    const FieldInfo* f = c ? c->GetType().FindField(key) : nullptr;
    if (!f) return false;
    Convert<Value>::Push(L, f->get(*c));
    return true;
}

// Writes a registry field by name for the dynamicSet hook, taking the new value from the top of
// the stack. Conversion and the kind check both come before the setter, so a refused value leaves
// the field as it was. False means the type has no such field.
bool ComponentFieldSet(lua_State* L, const Box& box, const char* key) {
    Component* c = ComponentOf(box);
    const FieldInfo* f = c ? c->GetType().FindField(key) : nullptr;
    if (!f) return false;
    Value v;
    // The conversion knows nothing of the field, so its error is caught and thrown again with the
    // component type, the key and the expected kind.
    try {
        v = Convert<Value>::Get(L, -1);
    } catch (const ArgTypeError& e) {
        throw ArgumentError(fmt::format("{}.{}: value expected {}, got {}", c->GetType().fullName, key,
                                        ValueKindName(f->kind), e.Got()));
    }
    // The second refusal covers values that convert well but do not suit the field. A string given
    // to a Float field becomes a valid Value and is stopped here.
    if (!KindAccepts(f->kind, v.Kind()))
        throw ArgumentError(fmt::format("{}.{}: value expected {}, got {}", c->GetType().fullName, key,
                                        ValueKindName(f->kind), DescribeValue(L, -1)));
    f->set(*c, v);
    // Called after the setter so that the component sees the new value when it reacts. A failed
    // write throws earlier and sends no notice.
    c->OnFieldWritten();
    return true;
}

}  // namespace
}  // namespace Detail

namespace {
// A component type as scripts name it: typeof(CS.X), the class CS.X, or a registry name.
struct TypeArg {
    // Kept as the script passed it. Query resolves it to a type later, inside the bound function.
    LuaValue value;
};
}  // namespace

namespace Detail {
template <>
struct Convert<TypeArg> {
    // Zero means the argument is not acceptable, which is how Get uses it. Any string scores 2
    // without a lookup, so an unknown type name passes here and is reported by Query instead.
    // Other values are judged as a TypeRef would be.
    static int Score(lua_State* L, int idx) {
        return lua_type(L, idx) == LUA_TSTRING ? 2 : Convert<TypeRef>::Score(L, idx);
    }
    static TypeArg Get(lua_State* L, int idx) {
        if (!Score(L, idx)) Mismatch(L, idx, Name());
        return TypeArg{LuaValue(L, idx)};
    }
    static std::string Name() { return "CS.Engine.Lua.Type|table|string"; }
};
}  // namespace Detail

// Tests a held Lua value for null by pushing it, asking IsNullValue and popping it again, so the
// stack ends at its old height.
bool IsNull(const LuaValue& v) {
    lua_State* L = v.State();
    // A LuaValue without a state counts as null, and this must be settled before Push needs the
    // state.
    if (!L) return true;
    v.Push(L);
    const bool null = Detail::IsNullValue(L, -1);
    lua_pop(L, 1);
    return null;
}

void BindTypeRef() {
    // The initialiser of a static local runs once, so repeated calls register the class a single
    // time. BindEngineCore goes through here too, and it does not matter which is called first.
    static const bool done = [] {
        Class<TypeRef>("Engine.Lua.Type")
            .ValueType()
            .Property("Name", &TypeRef::Name)
            .Property("FullName", &TypeRef::FullName)
            .ToString([](const TypeRef& t) { return "CS." + t.FullName(); });
        return true;
    }();
    (void)done;
}

namespace {

// Empty tag types like this one give Class<T> a distinct type to register under when a script
// class has static members alone. No constructor is bound for them.
struct DebugApi {};

// What tostring shows for a value.
std::string ToDisplay(const LuaValue& v) {
    // Strings are returned as they are, without a call into Lua.
    if (v.Type() == LUA_TSTRING) return v.As<std::string>();
    lua_State* L = v.State();
    if (!L) return "nil";
    // The height is saved so that both later returns can drop whatever is left on the stack with
    // one lua_settop.
    const int top = lua_gettop(L);
    // The globals table is taken from the registry and read with a raw get, so a metatable on the
    // globals cannot run code or raise an error during the lookup.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushliteral(L, "tostring");
    lua_rawget(L, -2);
    // Removes the globals table from under the result, leaving just the function, or nil when
    // there is none.
    lua_remove(L, -2);
    // Scripts can clear or replace the global tostring. If it is no longer a function, the value's
    // type name is shown instead.
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, top);
        return v.TypeName();
    }
    v.Push(L);
    Detail::ProtectedCall(L, 1, 1);
    size_t n = 0;
    // The length is taken along so that embedded zero bytes survive. The text is copied before
    // lua_settop because the pointer is only good while the string is on the stack. A result that
    // is neither string nor number gives null, and the type name is used.
    const char* s = lua_tolstring(L, -1, &n);
    std::string out = s ? std::string(s, n) : v.TypeName();
    lua_settop(L, top);
    return out;
}
struct TimeApi {};
struct ApplicationApi {};
struct ScreenApi {};
struct QualitySettingsApi {};

// Component lookup by a script's type: typeof(CS.X), the class itself, or a registry name.
struct TypeQuery {
    // Query leaves at least one of the two pointers set. A lookup by name sets just this one,
    // while a class or typeof sets cls and adds this when the registry knows the same full name.
    const TypeInfo* info = nullptr;         // the registry's description, when there is one
    const Detail::ClassInfo* cls = nullptr; // the bound class, when there is one

    // The registry description is preferred when present. Otherwise typeid gives the component's
    // most derived type, whose bound class is tested against cls, and a component whose own type
    // has no bound class does not match.
    bool Matches(const Component& c) const {
        if (info) return c.GetType().IsA(*info);
        const Detail::ClassInfo* dynamic = Detail::FindClass(typeid(c));
        return dynamic && dynamic->DerivesFrom(cls);
    }
};

// Turns a script's type argument into something components can be tested against, and throws
// ArgumentError for anything that is not a component type. On return, Matches can rely on info or
// cls being set.
TypeQuery Query(const TypeArg& arg) {
    const LuaValue& type = arg.value;
    TypeQuery q;
    // A name is looked up in the type registry alone, so a class that is bound but not in the
    // registry cannot be found by a string.
    if (type.Is<std::string>()) {
        q.info = TypeRegistry::Find(type.As<std::string>());
        if (!q.info) throw ArgumentError("no component type named '" + type.As<std::string>() + "'");
        return q;
    }
    if (!type.Is<TypeRef>()) throw ArgumentError("expected a component type (typeof(CS.Ns.Class), the class or its name), got " + type.TypeName());
    q.cls = type.As<TypeRef>().cls;
    // The bound class and the registry entry are linked by having the same full name.
    q.info = TypeRegistry::Find(q.cls->fullName);
    // Deriving from Component or having a registry entry is enough. Engine.Vector3 has no
    // Component base, so without an entry it is refused here.
    if (!q.cls->DerivesFrom(Detail::ClassSlot<Component>()) && !q.info)
        throw ArgumentError(q.cls->fullName + " is not a component type");
    return q;
}

// Returns the first match in component order, or null when there is none.
Component* FindOn(const SceneObject& o, const TypeQuery& q) {
    for (auto& c : o.Components())
        if (q.Matches(*c)) return c.get();
    return nullptr;
}

// Appends to out without clearing it, which lets GetComponentsInChildren gather a whole tree in
// one vector.
void CollectOn(const SceneObject& o, const TypeQuery& q, std::vector<Component*>& out) {
    for (auto& c : o.Components())
        if (q.Matches(*c)) out.push_back(c.get());
}

// Depth first, this object first; inactive subtrees only when asked.
template <typename Visit>
bool VisitTree(const SceneObject& o, bool includeInactive, Visit&& visit) {
    // True means carry on, so skipping an inactive branch does not stop its siblings from being
    // visited. The starting object is tested as well: called on an inactive object without
    // includeInactive, the walk visits nothing.
    if (!includeInactive && !o.ActiveInHierarchy()) return true;
    // False from the visitor ends the whole walk, because each level passes it up from the loop
    // below.
    if (!visit(o)) return false;
    Transform* t = o.GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i)
        if (!VisitTree(*t->GetChild(i)->GetSceneObject(), includeInactive, visit)) return false;
    return true;
}

// In these chains ValueType() must precede Constructor(), which checks isValue at the time it is
// called. With the order reversed, new objects would be made as shared_ptr instead of being copied
// into the userdata.
void BindMath() {
    // Defaults fill trailing parameters, so a script's Vector2(3) gives x = 3 and y = 0 and prints
    // as (3.00, 0.00).
    Class<Vector2>("Engine.Vector2")
        .ValueType()
        .Constructor<float, float>(Defaults(0.f, 0.f), Names{"x", "y"})
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("Magnitude", &Vector2::Magnitude)
        .Property("SqrMagnitude", &Vector2::SqrMagnitude)
        .Property("Normalized", &Vector2::Normalized)
        .Static("Distance", &Vector2::Distance)
        .Static("Dot", [](Vector2 a, Vector2 b) { return Vector2::Dot(a, b); })
        .Static("Lerp", [](Vector2 a, Vector2 b, float t) { return Vector2::Lerp(a, b, t); })
        .Method("Add", [](const Vector2& a, const Vector2& b) { return a + b; })
        .Method("Sub", [](const Vector2& a, const Vector2& b) { return a - b; })
        .Method("Mul", [](const Vector2& a, float s) { return a * s; })
        .StaticProperty("Zero", [] { return Vector2::Zero(); })
        .StaticProperty("One", [] { return Vector2::One(); })
        .ToString([](const Vector2& v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); });
    Class<Vector3>("Engine.Vector3")
        .ValueType()
        .Constructor<float, float, float>(Defaults(0.f, 0.f, 0.f), Names{"x", "y", "z"})
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("Magnitude", &Vector3::Magnitude)
        .Property("SqrMagnitude", &Vector3::SqrMagnitude)
        .Property("Normalized", &Vector3::Normalized)
        .Static("Distance", &Vector3::Distance)
        .Static("Dot", [](Vector3 a, Vector3 b) { return Vector3::Dot(a, b); })
        .Static("Cross", [](Vector3 a, Vector3 b) { return Vector3::Cross(a, b); })
        .Static("Lerp", [](Vector3 a, Vector3 b, float t) { return Vector3::Lerp(a, b, t); })
        .Static("MoveTowards", &Vector3::MoveTowards)
        .Method("Add", [](const Vector3& a, const Vector3& b) { return a + b; })
        .Method("Sub", [](const Vector3& a, const Vector3& b) { return a - b; })
        .Method("Mul", [](const Vector3& a, float s) { return a * s; })
        .StaticProperty("Zero", [] { return Vector3::Zero(); })
        .StaticProperty("One", [] { return Vector3::One(); })
        .StaticProperty("Up", [] { return Vector3::Up(); })
        .StaticProperty("Forward", [] { return Vector3::Forward(); })
        .StaticProperty("Right", [] { return Vector3::Right(); })
        .ToString([](const Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); });
    Class<Vector4>("Engine.Vector4")
        .ValueType()
        .Constructor<float, float, float, float>(Defaults(0.f, 0.f, 0.f, 0.f), Names{"x", "y", "z", "w"})
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .ToString([](const Vector4& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z, v.w); });
    // Integer vectors are not among the types Convert<Value>::Get accepts, so they can be passed
    // to bound functions but not assigned through ComponentFieldSet.
    Class<Vector2Int>("Engine.Vector2Int")
        .ValueType()
        .Constructor<int32_t, int32_t>(Defaults(0, 0), Names{"x", "y"})
        .Field("x", &Vector2Int::x)
        .Field("y", &Vector2Int::y)
        .ToString([](const Vector2Int& v) { return fmt::format("({}, {})", v.x, v.y); });
    Class<Vector3Int>("Engine.Vector3Int")
        .ValueType()
        .Constructor<int32_t, int32_t, int32_t>(Defaults(0, 0, 0), Names{"x", "y", "z"})
        .Field("x", &Vector3Int::x)
        .Field("y", &Vector3Int::y)
        .Field("z", &Vector3Int::z)
        .ToString([](const Vector3Int& v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); });
    // No defaults are given, so a script has to pass both the origin and the direction.
    Class<Ray>("Engine.Ray")
        .ValueType()
        .Constructor<Vector3, Vector3>(Names{"origin", "direction"})
        .Field("origin", &Ray::origin)
        .Field("direction", &Ray::direction)
        .Method("GetPoint", &Ray::GetPoint, Names{"distance"})
        .ToString([](const Ray& r) {
            return fmt::format("Origin: ({:.2f}, {:.2f}, {:.2f}), Dir: ({:.2f}, {:.2f}, {:.2f})", r.origin.x,
                               r.origin.y, r.origin.z, r.direction.x, r.direction.y, r.direction.z);
        });
    // A factory is used because scripts pass a center and a full size, while the fields held and
    // exposed are center and extents.
    Class<Bounds>("Engine.Bounds")
        .ValueType()
        .Factory([](Vector3 center, Vector3 size) { return Bounds::FromCenterSize(center, size); }, Names{"center", "size"})
        .Field("center", &Bounds::center)
        .Field("extents", &Bounds::extents)
        .Property("Size", &Bounds::Size)
        .Property("Min", &Bounds::Min)
        .Property("Max", &Bounds::Max)
        .Method("Contains", &Bounds::Contains, Names{"point"})
        .Method("Intersects", &Bounds::Intersects, Names{"bounds"})
        .ToString([](const Bounds& b) {
            return fmt::format("Center: ({:.2f}, {:.2f}, {:.2f}), Extents: ({:.2f}, {:.2f}, {:.2f})", b.center.x,
                               b.center.y, b.center.z, b.extents.x, b.extents.y, b.extents.z);
        });
    // The default w of 1 makes a quaternion built without arguments the identity rotation. Mul is
    // bound twice, and the argument decides: another quaternion combines the rotations, a Vector3
    // is rotated and comes back as a vector.
    Class<Quaternion>("Engine.Quaternion")
        .ValueType()
        .Constructor<float, float, float, float>(Defaults(0.f, 0.f, 0.f, 1.f), Names{"x", "y", "z", "w"})
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("Normalized", &Quaternion::Normalized)
        .Property("EulerAngles", &Quaternion::EulerAngles)
        .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); }, Names{"x", "y", "z"})
        .Static("AngleAxis", &Quaternion::AngleAxis, Names{"degrees", "axis"})
        .Static("Inverse", &Quaternion::Inverse)
        .Static("Slerp", &Quaternion::Slerp)
        .Static("Angle", &Quaternion::Angle)
        .Method("Mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
        .Method("Mul", [](const Quaternion& q, const Vector3& v) { return q * v; })
        .StaticProperty("Identity", [] { return Quaternion::Identity(); })
        .ToString([](const Quaternion& q) { return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w); });
    // Alpha defaults to 1, so Color(1, 0.5) is opaque and prints as RGBA(1.000, 0.500, 0.000,
    // 1.000).
    Class<Color>("Engine.Color")
        .ValueType()
        .Constructor<float, float, float, float>(Defaults(0.f, 0.f, 0.f, 1.f), Names{"r", "g", "b", "a"})
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .Static("Lerp", [](Color a, Color b, float t) { return Color::Lerp(a, b, t); })
        .StaticProperty("White", [] { return Color::White(); })
        .StaticProperty("Black", [] { return Color::Black(); })
        .StaticProperty("Clear", [] { return Color::Clear(); })
        .ToString([](const Color& c) { return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", c.r, c.g, c.b, c.a); });
}

// Gives the object whose name counts: the owner for a component attached to a scene object,
// otherwise the object itself. Writing Name on a component therefore renames its scene object, and
// other components there show the new name too.
const Object& NamedObject(const Object& o) {
    if (auto* c = dynamic_cast<const Component*>(&o); c && c->GetSceneObject()) return *c->GetSceneObject();
    return o;
}

// Bases are registered before the classes that derive from them, because Base<B>() looks up the
// base's ClassInfo when it is called. Keep Object, Component, Behaviour and Transform in that
// order.
void BindObjects() {
    // Both destroy functions do nothing when they receive a null object.
    Class<Object>("Engine.Object")
        // A component's name is its scene object's, as scripts expect.
        .Property("Name", [](const Object& o) { return NamedObject(o).GetName(); },
                  [](Object& o, std::string n) { const_cast<Object&>(NamedObject(o)).SetName(std::move(n)); })
        .Method("GetInstanceID", &Object::GetInstanceID)
        .Static("Destroy", [](Object* o) { if (o) Object::Destroy(o); })
        .Static("DestroyImmediate", [](Object* o) { if (o) Object::DestroyImmediate(o); })
        // Lua cannot overload '== nil' for userdata, so the object test is a function.
        .Static("IsNull", [](LuaValue v) { return IsNull(v); }, Names{"object"});

    Class<Component>("Engine.Component")
        .Base<Object>()
        .Property("SceneObject", &Component::GetSceneObject)
        .Property("Transform", &Component::GetTransform)
        .Method("GetComponent", [](const Component& c, TypeArg type) { return FindOn(*c.GetSceneObject(), Query(type)); },
                Names{"type"});
    // The slot holds a const pointer and is filled by the registration just above, so the hooks
    // can be set only after it. They find a field through the object's own GetType(), so they need
    // no knowledge of the derived component types.
    auto& component = *const_cast<Detail::ClassInfo*>(Detail::ClassSlot<Component>());
    component.dynamicGet = &Detail::ComponentFieldGet;
    component.dynamicSet = &Detail::ComponentFieldSet;

    Class<Behaviour>("Engine.Behaviour")
        .Base<Component>()
        .Property("Enabled", &Behaviour::Enabled, &Behaviour::SetEnabled)
        .Property("IsActiveAndEnabled", &Behaviour::IsActiveAndEnabled);

    // A member function pointer carries no default arguments, so SetParent states its true for
    // worldPositionStays again. The Parent setter is a lambda for the same reason: a property
    // setter takes one value, and the call inside can use the C++ default.
    Class<Transform>("Engine.Transform")
        .Base<Component>()
        .Property("Parent", &Transform::Parent, [](Transform& t, Transform* p) { t.SetParent(p); })
        .Method("SetParent", &Transform::SetParent, Defaults(true), Names{"parent", "worldPositionStays"})
        .Property("ChildCount", &Transform::ChildCount)
        .Method("GetChild", [](const Transform& t, int i) {
            // Indices start at 0, unlike Lua's own sequences. With three children, 0 to 2 are
            // valid, and 3 throws with the range 0..2 in the message.
            if (i < 0 || i >= t.ChildCount())
                throw ArgumentOutOfRangeError(fmt::format("child index {} is out of range (0..{})", i, t.ChildCount() - 1));
            return t.GetChild(i);
        }, Names{"index"})
        .Method("Find", &Transform::Find, Names{"path"})
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex, Names{"index"})
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("IsChildOf", &Transform::IsChildOf, Names{"ancestor"})
        .Property("Root", &Transform::Root)
        .Property("LocalPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
        .Property("LocalRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
        .Property("LocalScale", &Transform::LocalScale, &Transform::SetLocalScale)
        .Property("LocalEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("Position", &Transform::Position, &Transform::SetPosition)
        .Property("Rotation", &Transform::Rotation, &Transform::SetRotation)
        .Property("EulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
        .Property("LossyScale", &Transform::LossyScale)
        .Property("Forward", &Transform::Forward)
        .Property("Up", &Transform::Up)
        .Property("Right", &Transform::Right)
        .Method("TransformPoint", &Transform::TransformPoint, Names{"local"})
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint, Names{"world"})
        .Method("TransformDirection", &Transform::TransformDirection, Names{"local"})
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection, Names{"world"})
        .Method("Translate", &Transform::Translate, Names{"delta"});

    Class<Layers>("Engine.Layers")
        .Static("NameToLayer", &Layers::NameToLayer, Names{"name"})
        .Static("LayerToName", &Layers::LayerToName, Names{"layer"})
        .Static("SetLayerName", &Layers::SetLayerName, Names{"layer", "name"})
        .Static("GetMask", &Layers::GetMask, Names{"names"});

    // The factory defaults are given their exact types because Defaults stores what it is handed:
    // a bare literal would be kept as a const char* and a bare nullptr as nullptr_t. Without
    // arguments a script gets an object named New SceneObject with no parent.
    Class<SceneObject>("Engine.SceneObject")
        .Base<Object>()
        .Factory([](std::string name, Transform* parent) { return SceneObject::Create(std::move(name), parent); },
                 Defaults(std::string("New SceneObject"), static_cast<Transform*>(nullptr)), Names{"name", "parent"})
        .Static("Find", &SceneObject::Find, Names{"name"})
        .Static("Instantiate", [](SceneObject& original, Transform* parent) { return SceneObject::Instantiate(original, parent); },
                Defaults(static_cast<Transform*>(nullptr)), Names{"original", "parent"})
        .Property("Transform", &SceneObject::GetTransform)
        .Property("ActiveSelf", &SceneObject::ActiveSelf)
        .Property("ActiveInHierarchy", &SceneObject::ActiveInHierarchy)
        .Property("layer", &SceneObject::Layer, [](SceneObject& o, int layer) {
            // Checked before SetLayer, so an index such as -1 raises a script error and the object
            // keeps its layer.
            if (layer < 0 || layer >= Layers::kCount) throw ArgumentOutOfRangeError("layer " + std::to_string(layer) + " is not from 0 to 31");
            o.SetLayer(layer);
        })
        .Property("SceneName", [](const SceneObject& o) { return o.GetScene() ? o.GetScene()->Name() : std::string(); })
        .Method("SetActive", &SceneObject::SetActive, Names{"active"})
        .Method("AddComponent", [](SceneObject& o, TypeArg type) {
            TypeQuery q = Query(type);
            // Adding needs the registry's factory. A class that is bound but has no registry entry
            // is good enough for a search, yet is refused here.
            if (!q.info || !q.info->factory) throw ArgumentError("cannot add a component of this type: it has no factory");
            return o.AddComponent(*q.info);
        }, Names{"type"})
        .Method("GetComponent", [](const SceneObject& o, TypeArg type) { return FindOn(o, Query(type)); }, Names{"type"})
        .Method("GetComponents", [](const SceneObject& o, TypeArg type) {
            // No match gives an empty list, not an error.
            std::vector<Component*> out;
            CollectOn(o, Query(type), out);
            return out;
        }, Names{"type"})
        .Method("GetComponentInChildren", [](const SceneObject& o, TypeArg type, bool includeInactive) {
            // The type is resolved once before the walk, so a bad type throws even if no object
            // would be visited.
            const TypeQuery q = Query(type);
            Component* found = nullptr;
            // The visitor asks to continue while FindOn returns null. The first match stays in
            // found and stops the walk, so a component on the object itself wins over one on a
            // child.
            VisitTree(o, includeInactive, [&](const SceneObject& x) { return (found = FindOn(x, q)) == nullptr; });
            return found;
        }, Defaults(false), Names{"type", "includeInactive"})
        .Method("GetComponentsInChildren", [](const SceneObject& o, TypeArg type, bool includeInactive) {
            const TypeQuery q = Query(type);
            std::vector<Component*> out;
            // The visitor always returns true, so the walk covers the whole tree and lists an
            // object's components before those of its children.
            VisitTree(o, includeInactive, [&](const SceneObject& x) { CollectOn(x, q, out); return true; });
            return out;
        }, Defaults(false), Names{"type", "includeInactive"})
        .Method("GetComponentInParent", [](const SceneObject& o, TypeArg type) -> Component* {
            const TypeQuery q = Query(type);
            // The search starts at the object itself and climbs until there is no parent. Active
            // state is not considered, unlike in the searches through children.
            for (Transform* t = o.GetTransform(); t; t = t->Parent())
                if (Component* c = FindOn(*t->GetSceneObject(), q)) return c;
            return nullptr;
        }, Names{"type"});
}

}  // namespace

// Registers the engine's own classes, once however often it is called. It has to run before an
// environment uses them, since environments build their tables from the registry on first use.
void BindEngineCore() {
    static const bool done = [] {
        BindTypeRef();
        BindMath();
        BindObjects();
        // TimeScale is the one property here with a setter; the others are read-only for scripts.
        Class<TimeApi>("Engine.Time")
            .StaticProperty("DeltaTime", &Time::DeltaTime)
            .StaticProperty("GameTime", &Time::GameTime)
            .StaticProperty("UnscaledDeltaTime", &Time::UnscaledDeltaTime)
            .StaticProperty("UnscaledTime", &Time::UnscaledTime)
            .StaticProperty("RealtimeSinceStartup", &Time::RealtimeSinceStartup)
            .StaticProperty("FrameCount", &Time::FrameCount)
            .StaticProperty("TimeScale", &Time::TimeScale, &Time::SetTimeScale);
        // targetFrameRate is a plain variable, not a function, so small lambdas read and write it.
        // That way a script sees its current value, where Constant would have copied it at
        // registration.
        Class<ApplicationApi>("Engine.Application")
            .Static("Quit", [] { Runtime::Quit(); })
            .StaticProperty("IsPlaying", &Application::IsPlaying)
            .StaticProperty("Version", [] { return Application::Version(); })
            .StaticProperty("Platform", [] { return Application::PlatformName(); })
            .StaticProperty("Identifier", [] { return Application::Identifier(); })
            .StaticProperty("targetFrameRate", [] { return Application::targetFrameRate; }, [](int v) { Application::targetFrameRate = v; });
        // The drawing surface and the phone's screen settings.
        Class<ScreenApi>("Engine.Screen")
            .StaticProperty("width", [] { return Screen::width; })
            .StaticProperty("height", [] { return Screen::height; })
            .StaticProperty("dpi", [] { return Screen::dpi; })
            .Constant("NeverSleep", Screen::kNeverSleep)
            .StaticProperty("sleepTimeout", [] { return Screen::sleepTimeout; }, [](int v) { Screen::sleepTimeout = v; })
            .StaticProperty("autorotateToPortrait", [] { return Screen::autorotateToPortrait; }, [](bool v) { Screen::autorotateToPortrait = v; })
            .StaticProperty("autorotateToPortraitUpsideDown", [] { return Screen::autorotateToPortraitUpsideDown; },
                            [](bool v) { Screen::autorotateToPortraitUpsideDown = v; })
            .StaticProperty("autorotateToLandscapeLeft", [] { return Screen::autorotateToLandscapeLeft; },
                            [](bool v) { Screen::autorotateToLandscapeLeft = v; })
            .StaticProperty("autorotateToLandscapeRight", [] { return Screen::autorotateToLandscapeRight; },
                            [](bool v) { Screen::autorotateToLandscapeRight = v; });
        Class<QualitySettingsApi>("Engine.QualitySettings")
            .StaticProperty("vSyncCount", [] { return QualitySettings::vSyncCount; }, [](int v) { QualitySettings::vSyncCount = v; });
        // The messages are taken as LuaValue so that scripts can log tables, numbers or nil
        // directly. ToDisplay turns them into text first.
        Class<DebugApi>("Engine.Debug")
            .Static("Log", [](LuaValue m) { Debug::Log(ToDisplay(m)); }, Names{"message"})
            .Static("LogWarning", [](LuaValue m) { Debug::LogWarning(ToDisplay(m)); }, Names{"message"})
            .Static("LogError", [](LuaValue m) { Debug::LogError(ToDisplay(m)); }, Names{"message"});
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
