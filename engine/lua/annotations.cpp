#include "engine/lua/lua_registry.h"
namespace Engine::Lua { std::vector<std::filesystem::path> WriteAnnotations(const std::filesystem::path&) { return {}; } std::string AnnotationsFor(const std::string&) { return {}; } }
