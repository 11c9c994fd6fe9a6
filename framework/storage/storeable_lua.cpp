/*
 * Connects Lua scripts to the save data. FromLua copies a Lua table into a SaveTable tree, and
 * SaveValueToLua builds new Lua values from such a tree. RegisterLuaClasses exposes
 * StoreableManager to scripts with small wrappers that convert the arguments, call the manager and
 * convert the result. Loading also needs a running Lua environment, which RequireEnvironment
 * finds.
 */
#include "framework/storage/storeable_lua.h"

#include <algorithm>
#include <unordered_set>

#include "framework/lua/lua_manager.h"
#include "framework/storage/storeable_manager.h"

namespace GameFramework::StoreableSystem {
namespace {

using Engine::LuaTable;
using Engine::LuaValue;

// Table and Value call each other to copy nested data. One instance serves one conversion, because
// m_open is not cleaned up when an exception leaves Table.
class FromLua {
public:
    std::shared_ptr<SaveTable> Table(const LuaTable& table) {
        // Identity tells tables apart by object, not content. It is removed again at the end, so
        // the same table under two keys is copied twice, and only a table nested in itself is
        // refused.
        if (!m_open.insert(table.Identity()).second) throw Engine::FormatError("A saved table cannot contain itself");
        auto result = SaveTable::New();
        table.ForEach([&](const LuaValue& key, const LuaValue& value) {
            std::optional<SaveKey> saveKey;
            if (key.Type() == LUA_TSTRING) saveKey = key.As<std::string>();
            else if (key.Type() == LUA_TNUMBER && key.IsInteger()) saveKey = key.As<int64_t>();
            if (!saveKey) return;  // float, boolean and table keys are not saved
            // Only a function stored as a table member is dropped silently. One passed directly to
            // Value reaches the default case and throws.
            if (value.Type() == LUA_TFUNCTION) return;
            result->Set(std::move(*saveKey), Value(value));
        });
        result->SetLength(table.Length());  // counts the holes of {1, nil, 3}
        m_open.erase(table.Identity());
        return result;
    }

    SaveValue Value(const LuaValue& value) {
        switch (value.Type()) {
        case LUA_TNIL: return SaveValue();
        case LUA_TBOOLEAN: return value.As<bool>();
        // The integer and float subtypes stay apart, so 1 and 1.0 are saved as different kinds of
        // number.
        case LUA_TNUMBER: return value.IsInteger() ? SaveValue(value.As<int64_t>()) : SaveValue(value.As<double>());
        case LUA_TSTRING: return value.As<std::string>();
        case LUA_TTABLE: return Table(value.As<LuaTable>());
        default: throw Engine::FormatError("A save file cannot hold a value of type " + value.TypeName());
        }
    }

private:
    std::unordered_set<const void*> m_open;
};

// A static inside a function is built on first use, so setting the environment does not depend on
// the initialization order of other files.
std::function<Engine::LuaEnv*()>& Environment() {
    static std::function<Engine::LuaEnv*()> environment;
    return environment;
}

Engine::LuaEnv& RequireEnvironment() {
    Engine::LuaEnv* env = nullptr;
    // A function that was set takes full precedence: if it returns null, the Lua manager is not
    // tried and the call throws.
    if (Environment()) env = Environment()();
    else if (LuaRuntimeSystem::LuaManager::HasInstance()) env = LuaRuntimeSystem::LuaManager::Instance()->GetLuaEnv();
    if (!env) throw Engine::InvalidOperationError("LoadJson needs the Lua environment, which is not running");
    return *env;
}

}  // namespace

std::shared_ptr<SaveTable> SaveTableFromLua(const LuaTable& table) { return FromLua().Table(table); }

LuaValue SaveValueToLua(const SaveValue& value, Engine::LuaEnv& env) {
    return std::visit(
        [&](const auto& v) -> LuaValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return LuaValue();
            } else if constexpr (std::is_same_v<V, std::shared_ptr<SaveTable>>) {
                // Sized up front for the whole sequence and the other keys: no rehash then shrinks
                // the sequence, so # counts its holes as the saved table did.
                const int64_t length = v ? v->Length() : 0;
                // Counts the keys outside 1..length, which belong in the hash part. For {1, nil,
                // 3, name = "x"} the length is 3 and others is 1, so the table is created with
                // room for 3 and 1.
                int64_t others = 0;
                if (v)
                    for (const auto& entry : v->Entries()) {
                        const auto* index = std::get_if<int64_t>(&entry.first);
                        others += !index || *index < 1 || *index > length;
                    }
                constexpr int64_t kMostReserved = 1 << 24;  // a hint; a larger table grows as it fills
                // The limit is applied while the values are still 64-bit, so the casts to int
                // cannot overflow. A null table pointer gives an empty table here, not nil.
                LuaTable table = env.NewTable(static_cast<int>(std::min(length, kMostReserved)),
                                              static_cast<int>(std::min(others, kMostReserved)));
                if (v)
                    for (const auto& [key, item] : v->Entries()) {
                        LuaValue converted = SaveValueToLua(item, env);
                        // The visit passes the key on as an integer or a string, so key 5 and key
                        // "5" remain different keys in Lua.
                        std::visit([&](const auto& k) { table.Set(k, converted); }, key);
                    }
                lua_State* L = env.State();
                table.Push(L);
                // The value must be captured while it is on top of the stack. The pop afterwards
                // leaves the stack as it was, which matters because this function recurses for
                // each nested table.
                LuaValue result(L, -1);
                lua_pop(L, 1);
                return result;
            } else {
                lua_State* L = env.State();
                // Handles boolean, integer, float and string, each pushed by the converter for its
                // exact C++ type.
                Engine::Lua::Detail::Convert<V>::Push(L, v);
                LuaValue result(L, -1);
                lua_pop(L, 1);
                return result;
            }
        },
        value.data);
}

// Passing an empty function brings back the default, the Lua manager's environment.
void SetLuaEnvironment(std::function<Engine::LuaEnv*()> environment) { Environment() = std::move(environment); }

void RegisterLuaClasses() {
    // The initializer of a static local runs once, even with concurrent callers, so later calls
    // register nothing.
    static const bool registered = [] {
        using M = StoreableManager;
        using Key = std::optional<std::string>;
        Engine::Lua::Class<M>("GameFramework.StoreableSystem.StoreableManager")
            .StaticProperty("Instance", [] { return Engine::Lua::NotNull(&M::Instance()); })
            .StaticProperty("saveUserId", [] { return M::saveUserId; }, [](const std::string& id) { M::saveUserId = id; })
            .Method("SaveJson",
                    [](M& m, Key key, const LuaValue& value) {
                        // Tables go to the manager as a tree and everything else as a single
                        // value. A value that cannot be converted throws out of this call.
                        if (value.Type() == LUA_TTABLE) m.SaveJson(key, *SaveTableFromLua(value.As<LuaTable>()));
                        else m.SaveJson(key, FromLua().Value(value));
                    },
                    Engine::Lua::Names{"key", "value"})
            .Method("SaveJsonAsync",
                    [](M& m, Key key, const LuaValue& value) {
                        // The Lua data is copied before the manager takes over, so the manager
                        // works on a tree that later script changes do not touch. A conversion
                        // error is passed to ReportUnhandled and nothing is saved, whereas
                        // SaveJson lets it reach the caller.
                        std::shared_ptr<SaveTable> table;
                        try {
                            if (value.Type() != LUA_TTABLE) {
                                m.SaveJsonAsync(key, FromLua().Value(value));
                                return;
                            }
                            table = SaveTableFromLua(value.As<LuaTable>());
                        } catch (const std::exception& e) {
                            M::ReportUnhandled(e);
                            return;
                        }
                        m.SaveJsonAsync(key, *table);
                    },
                    Engine::Lua::Names{"key", "value"})
            .Method("LoadJson",
                    [](M& m, Key key) -> LuaValue {
                        auto table = m.LoadJson(key);
                        // Missing data returns nil before the environment is requested, so this
                        // case works even when no environment is running.
                        if (!table) return LuaValue();
                        return SaveValueToLua(SaveValue(table), RequireEnvironment());
                    },
                    Engine::Lua::Names{"key"})
            .Method("LoadJson",
                    [](M& m, Key key, const std::string& typeName) -> LuaValue {
                        // This overload, chosen by the extra typeName argument, receives the
                        // record as JSON text. It therefore goes through LuaConverter::Read first,
                        // whose FormatError can reach the caller.
                        auto record = m.LoadRecordJson(key, typeName);
                        if (!record) return LuaValue();
                        return SaveValueToLua(LuaConverter::Read(*record), RequireEnvironment());
                    },
                    Engine::Lua::Names{"key", "typeName"});
        return true;
    }();
    (void)registered;
}

}  // namespace GameFramework::StoreableSystem
