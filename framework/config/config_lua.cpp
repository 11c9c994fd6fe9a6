/*
 * Bridges Lua scripts to the configuration cache and its elements. A script passes its own table
 * `self` and a set of fill functions; LuaFill wraps them as an ICfgFill, and the C++ side answers
 * a request by calling back into those functions instead of returning a value. Static entry points
 * first work out from a userdata what they were given, while the element methods already know
 * their type. RegisterLuaClasses publishes both routes under the GameFramework.ConfigureSystem
 * names.
 */
#include "framework/config/config_lua.h"

#include "engine/lua/lua.h"
#include "framework/config/lua_cfg_utils.h"

namespace GameFramework::ConfigureSystem {
namespace {

using Engine::LuaFunction;
using Engine::LuaTable;
using Engine::LuaValue;

// The script's four fill functions, bound to its table `self`.
class LuaFill final : public ICfgFill {
public:
    // Functions may be empty: an entry point that hands out records alone fills just the table
    // slot. A missing function is reported when a value needs it, not here.
    LuaFill(LuaTable self, LuaFunction simple, LuaFunction array, LuaFunction table, LuaFunction object)
        : m_self(std::move(self)), m_simple(std::move(simple)), m_array(std::move(array)), m_table(std::move(table)),
          m_object(std::move(object)) {}

    void FillSimpleMember(const CfgKey& key, const CfgScalar& value) override {
        // Unpacks the scalar so that Lua receives a plain value; the empty alternative is turned
        // into an empty LuaValue in CallWithKey.
        std::visit([&](const auto& v) { CallWithKey(m_simple, key, v); }, value);
    }
    void FillArrayMember(const CfgKey& key, std::shared_ptr<ICfgArray> value) override {
        CallWithKey(m_array, key, value);
    }
    void FillTableMember(const CfgKey& key, std::shared_ptr<ICfgElement> value) override {
        // The static pointer type decides which handle class the script gets, so the element is
        // narrowed to ICfgDictionary or ICfgTable before the call. A null value fails both casts
        // and still reaches the fill function, as a null table pointer.
        if (auto dictionary = std::dynamic_pointer_cast<ICfgDictionary>(value)) CallWithKey(m_table, key, dictionary);
        else CallWithKey(m_table, key, std::dynamic_pointer_cast<ICfgTable>(value));
    }
    void FillObjectMember(const CfgKey& key, std::shared_ptr<ICfgObject> value) override {
        CallWithKey(m_object, key, value);
    }
    void MarkDumped() override { m_self.Set("__isDumped", true); }

private:
    // Common path of the four fill members: calls fn(self, key, value) with the key unpacked to
    // the integer, double or text it holds. V is deduced from the caller, so passing a base
    // pointer here would change the type that Invoke sees.
    template <typename V>
    void CallWithKey(const LuaFunction& fn, const CfgKey& key, const V& value) {
        if (!fn) throw Engine::ArgumentNullError("A configuration fill function is missing");
        std::visit(
            [&](const auto& k) {
                if constexpr (std::is_same_v<V, std::monostate>) fn.Invoke(m_self, k, LuaValue());
                else fn.Invoke(m_self, k, value);
            },
            key);
    }

    LuaTable m_self;
    LuaFunction m_simple, m_array, m_table, m_object;
};

// Sorts a script value into the manager, a configuration element or neither. Neither is the empty
// target rather than an error, and the two callers treat it differently: LuaGet throws, LuaDump
// passes it on.
CfgTarget TargetOf(const LuaValue& data) {
    if (data.Type() != LUA_TUSERDATA) return {};
    if (data.Is<ConfigureManager*>()) return data.As<ConfigureManager*>();
    if (data.Is<std::shared_ptr<ICfgElement>>()) return data.As<std::shared_ptr<ICfgElement>>();
    return {};
}

// Keys as the script passed them; text stays alive in `text` for the call.
CfgKey KeyOf(const LuaValue& key, std::string& text) {
    // The choice follows the Lua type, not the content, so the string "12" stays text here; an
    // integer-keyed dictionary parses it later.
    switch (key.Type()) {
    case LUA_TNUMBER:
        if (key.IsInteger()) return key.As<int64_t>();
        return key.As<double>();
    case LUA_TSTRING: text = key.As<std::string>(); return std::string_view(text);
    default: throw Engine::InvalidCastError("A configuration key must be a number or a string, got " + key.TypeName());
    }
}

void LuaGet(const LuaValue& data, LuaTable self, const LuaValue& key, LuaFunction simple, LuaFunction array,
            LuaFunction table, LuaFunction object) {
    LuaFill fill(std::move(self), std::move(simple), std::move(array), std::move(table), std::move(object));
    std::string text;
    const CfgTarget target = TargetOf(data);
    // Tested before KeyOf runs, so an unusable `data` is reported ahead of an unusable key.
    if (std::holds_alternative<std::monostate>(target)) throw Engine::InvalidOperationError("Some Impossible Error");
    LuaCfgUtils::luaGetConfigure(target, KeyOf(key, text), fill);
}

void LuaDump(const LuaValue& data, LuaTable self, LuaFunction simple, LuaFunction array, LuaFunction table,
             LuaFunction object) {
    LuaFill fill(std::move(self), std::move(simple), std::move(array), std::move(table), std::move(object));
    LuaCfgUtils::luaDumpConfigure(TargetOf(data), fill);
}

// One name for each argument the script passes, in parameter order and without the element itself:
// six for ElementGet, five for ElementDump. A parameter added to either template needs its name
// added at the same position.
const Engine::Lua::Names kGetNames{"self", "key", "__fillConfigureSimpleMember", "__fillConfigureArrayMemeber",
                                   "__fillConfigureTableMemeber", "__fillConfigureObjectMemeber"};
const Engine::Lua::Names kDumpNames{"self", "__fillConfigureSimpleMember", "__fillConfigureArrayMemeber",
                                    "__fillConfigureTableMemeber", "__fillConfigureObjectMemeber"};

// The element's own luaGetConfigure(self, key, four fill functions) and luaDumpConfigure(self,
// four fill functions), methods of its handle.
template <typename E>
void ElementGet(E& element, LuaTable self, const LuaValue& key, LuaFunction simple, LuaFunction array,
                LuaFunction table, LuaFunction object) {
    // Same steps as LuaGet without the target lookup, since the handle has already supplied a
    // typed element.
    LuaFill fill(std::move(self), std::move(simple), std::move(array), std::move(table), std::move(object));
    std::string text;
    LuaCfgUtils::ElementGetConfigure(element, KeyOf(key, text), fill);
}

template <typename E>
void ElementDump(E& element, LuaTable self, LuaFunction simple, LuaFunction array, LuaFunction table,
                 LuaFunction object) {
    LuaFill fill(std::move(self), std::move(simple), std::move(array), std::move(table), std::move(object));
    LuaCfgUtils::ElementDumpConfigure(element, fill);
}

// Adds the get and dump pair with all four fill functions and returns the class, so a registration
// can go on chaining properties, as the array's does.
template <typename E>
Engine::Lua::Class<E>& WithElementMethods(Engine::Lua::Class<E>& cls) {
    return cls.Method("luaGetConfigure", &ElementGet<E>, kGetNames).Method("luaDumpConfigure", &ElementDump<E>, kDumpNames);
}

// Dictionaries and the manager hand their records (configurations) to the table fill function only.
template <typename Owner, typename Get>
void WithTableGet(Engine::Lua::Class<Owner>& cls, Get get) {
    // The lambda keeps its own copy of `get`, because the registered method runs long after this
    // function has returned.
    cls.Method("luaGetConfigure",
               [get](Owner& owner, LuaTable self, const LuaValue& key, LuaFunction table) {
                   // Slots are simple, array, table, object. Three stay empty, so a getter that
                   // tried to deliver anything but a table would end in ArgumentNullError.
                   LuaFill fill(std::move(self), {}, {}, std::move(table), {});
                   std::string text;
                   get(owner, KeyOf(key, text), fill);
               },
               Engine::Lua::Names{"self", "key", "__fillConfigureTableMemeber"});
}

}  // namespace

void RegisterLuaClasses() {
    // A function-local static runs the lambda once, even with concurrent first calls, and later
    // calls skip it. If registration throws, the static stays uninitialized and the next call
    // starts over.
    static const bool registered = [] {
        namespace Lua = Engine::Lua;
        // Registered first because the dictionary, table, object and array classes below name it
        // as their Base.
        Lua::Class<ICfgElement>("GameFramework.ConfigureSystem.ICfgElement");
        Lua::Class<ICfgDictionary> dictionary("GameFramework.ConfigureSystem.ICfgDictionary");
        dictionary.Base<ICfgElement>()
            .Property("mKeyType", [](const ICfgDictionary& d) { return static_cast<int32_t>(d.mKeyType()); })
            .Property("Count", [](const ICfgDictionary& d) { return d.Count(); })
            .Method("luaDumpConfigure", &ElementDump<ICfgDictionary>, kDumpNames);
        // The key goes on as the script passed it; the dictionary converts it to its own key kind.
        // Dumping, in contrast, uses the general ElementDump with four functions.
        WithTableGet(dictionary, [](ICfgDictionary& d, const CfgKey& key, ICfgFill& fill) { d.luaGetConfigure(key, fill); });
        Lua::Class<ICfgTable> table("GameFramework.ConfigureSystem.ICfgTable");
        WithElementMethods(table.Base<ICfgElement>());
        Lua::Class<ICfgObject> object("GameFramework.ConfigureSystem.ICfgObject");
        WithElementMethods(object.Base<ICfgElement>());
        Lua::Class<ICfgArray> array("GameFramework.ConfigureSystem.ICfgArray");
        WithElementMethods(array.Base<ICfgElement>()
                               .Property("MemberType", [](const ICfgArray& a) { return static_cast<int32_t>(a.MemberType()); })
                               .Property("Length", [](const ICfgArray& a) { return a.Length(); }));
        Lua::Class<ConfigureManager> manager("GameFramework.ConfigureSystem.ConfigureManager");
        manager.StaticProperty("Instance", [] { return Lua::NotNull(&ConfigureManager::Instance()); }).Method("Init", &ConfigureManager::Init);
        // Configurations are cached under text names, so a key of whatever kind goes through
        // KeyText before the lookup.
        WithTableGet(manager, [](ConfigureManager& m, const CfgKey& key, ICfgFill& fill) {
            m.luaGetConfigure(LuaCfgUtils::KeyText(key), fill);
        });
        // Static forms of the same protocol for scripts that hold a handle as plain data: `_data`
        // comes first, then the arguments in the order the element methods use.
        Lua::Class<LuaCfgUtils>("GameFramework.ConfigureSystem.LuaCfgUtils")
            .Static("configureRoot", [] { return &LuaCfgUtils::configureRoot(); })
            .Static("luaGetConfigure", &LuaGet,
                    Lua::Names{"_data", "self", "key", "__fillConfigureSimpleMember", "__fillConfigureArrayMemeber",
                               "__fillConfigureTableMemeber", "__fillConfigureObjectMemeber"})
            .Static("luaDumpConfigure", &LuaDump,
                    Lua::Names{"_data", "self", "__fillConfigureSimpleMember", "__fillConfigureArrayMemeber",
                               "__fillConfigureTableMemeber", "__fillConfigureObjectMemeber"});
        return true;
    }();
    (void)registered;
}

}  // namespace GameFramework::ConfigureSystem
