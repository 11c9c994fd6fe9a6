#include "engine/lua/lua_engine.h"

#include "engine/core/log.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_type.h"

namespace Engine::Lua {

void BindTypeRef() {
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
struct DebugApi {};
}  // namespace

void BindEngineCore() {
    static const bool done = [] {
        Class<DebugApi>("Engine.Debug")
            .Static("Log", [](std::string_view m) { Debug::Log(m); }, Names{"message"})
            .Static("LogWarning", [](std::string_view m) { Debug::LogWarning(m); }, Names{"message"})
            .Static("LogError", [](std::string_view m) { Debug::LogError(m); }, Names{"message"});
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
