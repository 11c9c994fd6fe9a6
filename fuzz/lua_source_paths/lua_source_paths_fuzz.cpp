// The Lua bundle's record of source paths (a text asset a patch server can replace): whatever it
// holds, the loader names scripts by it or by their asset names, and never fails on it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "framework/lua/lua_loader.h"
#include "framework/lua/script_source_paths.h"

namespace {

class RecordSource final : public GameFramework::LuaRuntimeSystem::LuaScriptSource {
public:
    explicit RecordSource(std::string record) : m_record(std::move(record)) {}
    std::shared_ptr<void> KeepBundle(const std::string&) override { return std::make_shared<int>(0); }
    std::optional<std::string> ReadText(const std::string& asset, const std::string&) override {
        if (asset == GameFramework::LuaRuntimeSystem::kLuaSourcePathsAsset) return m_record;
        if (asset == "Game.lua.bytes") return std::string("return 1");
        return std::nullopt;
    }

private:
    std::string m_record;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Engine::Debug::SetConsoleOutput(false);
        return true;
    }();
    (void)quiet;
    GameFramework::LuaRuntimeSystem::LuaLoader loader(std::make_shared<RecordSource>(std::string(reinterpret_cast<const char*>(data), size)));
    std::string name = "Game";
    if (!loader.ReadFile(name) || name.empty()) __builtin_trap();
    std::string missing = "Other";
    if (loader.ReadFile(missing)) __builtin_trap();
    return 0;
}
