/*
 * Owns the Lua environment from its creation to its close and runs the game's scripts in it.
 * DoInit builds the script loader and then the environment, whose loader callback fetches scripts
 * through it and records the module name behind each served name. LoadScript and SafeDoString
 * share one runner that logs a failure instead of throwing it. A live reload uses the record of
 * served names to find the module, runs the new text through ScriptReload and then tells the
 * listeners. A script source has to be set before DoInit.
 */
#include "framework/lua/lua_manager.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/lua/lua.h"
#include "engine/platform/platform.h"

namespace GameFramework::LuaRuntimeSystem {

VELMORA_DEFINE_TYPE(LuaManager, "GameFramework.LuaRuntimeSystem.LuaManager") {}

namespace {

// Clears every module and global that the game added, keeping the standard library and the
// binding layer's own globals, then collects garbage.
constexpr const char* kResetChunk = R"lua(
local keepLoaded = { math = true, io = true, coroutine = true, debug = true, utf8 = true, package = true,
  string = true, os = true, _G = true, table = true }
for key in pairs(package.loaded) do
  if not keepLoaded[key] then package.loaded[key] = nil end
end
local keepGlobals = { rawlen = true, setfenv = true, tostring = true, table = true, type = true, assert = true,
  getmetatable = true, tonumber = true, print = true, require = true, rawset = true, next = true, package = true,
  collectgarbage = true, _VERSION = true, select = true, utf8 = true, _G = true, xpcall = true, error = true,
  debug = true, dofile = true, rawequal = true, string = true, pairs = true, io = true, getfenv = true,
  ipairs = true, rawget = true, os = true, setmetatable = true, loadfile = true, math = true, pcall = true,
  load = true, coroutine = true, CS = true, typeof = true, cast = true, uint64 = true, template = true,
  base = true, realRequire = true, VelmoraLua = true }
local doomed = {}
for key in pairs(_G) do
  if not keepGlobals[key] then doomed[#doomed + 1] = key end
end
for _, key in ipairs(doomed) do _G[key] = nil end
collectgarbage("collect")
)lua";

// Builds one log entry: a failing require('Game') reads "<environment name> : require('Game') >>
// <message>", with the traceback on the next line.
std::string Format(const std::string& message, const std::string& trace, const std::string& chunk) {
    return std::string(Engine::LuaEnv::kName) + " : " + chunk + " >> " + message + "\n " + trace;
}

}  // namespace

void LuaManager::SetScriptSource(std::shared_ptr<LuaScriptSource> source) { s_source = std::move(source); }

void LuaManager::Init() { LuaFileRelativePathDic.clear(); }

// The order matters: InitLuaEnv loads the main script at once, and its loader callback serves
// nothing while mLuaLoader is null.
void LuaManager::DoInit() {
    InitLualoader();
    InitLuaEnv();
}

// Makes a search pattern in the style of Lua's package.path, where ? stands for the module name:
// "C:\game\Lua" becomes "C:/game/Lua/?.lua". An empty path gives "/?.lua".
std::string LuaManager::ToPackagePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.back() != '/') path += '/';
    return path + "?.lua";
}

void LuaManager::InitLualoader() {
    if (!s_source) throw Engine::InvalidOperationError("LuaManager has no script source; call SetScriptSource first");
    mLuaLoader = std::make_unique<LuaLoader>(s_source);
    mLuaLoader->AddSearchPath(ToPackagePath(Engine::Platform::DataPath() + "/AssetResources/LuaScripts"));
    mLuaLoader->ClearBundle();
    mLuaLoader->AddBundle(LuaLoader::kLuaBundle);
}

void LuaManager::InitLuaEnv() {
    // A second call leaves the running environment, its flags and the recorded load failure as
    // they are.
    if (luaEnv) {
        Engine::Debug::LogError("重复初始化Lua环境!");
        return;
    }
    Engine::Debug::Log("初始化Lua环境!");
    try {
        luaEnv = std::make_unique<Engine::LuaEnv>();
    } catch (const std::exception&) {
        luaEnv.reset();
    }
    HasGameStart = false;
    HasHotfix = false;
    if (!luaEnv) {
        Engine::Debug::LogError("InitLuaEnv null!!!");
    } else {
        luaEnv->AddLoader([this](std::string& name) -> std::optional<std::string> {
            if (!mLuaLoader) return std::nullopt;
            // ReadFile rewrites name to the path the script is served under, so the module name
            // has to be copied first.
            const std::string moduleName = name;
            auto bytes = mLuaLoader->ReadFile(name);
            // A name served twice is refused, as two modules with the same last name segment
            // would otherwise silently shadow each other.
            if (!LuaFileRelativePathDic.emplace(name, moduleName).second)
                throw Engine::ArgumentError("An item with the same key has already been added. Key: " + name);
            return bytes;
        });
    }
    // Cleared before the main script loads, so that a failure of this very load is kept. When the
    // environment could not be created, the load still runs and records "the Lua environment does
    // not exist", which is how start-up can see it.
    m_firstScriptLoadFailure.reset();
    LoadScript(LuaMainScriptName);
}

// The name is pasted between single quotes into a Lua chunk, so it must not contain a quote or a
// backslash. Later failures are logged too, but do not replace the first one recorded.
void LuaManager::LoadScript(const std::string& scriptName) {
    std::string error = DoStringLogged("require('" + scriptName + "')");
    if (!error.empty() && !m_firstScriptLoadFailure) m_firstScriptLoadFailure = ScriptLoadFailure{scriptName, std::move(error)};
}

void LuaManager::SafeDoString(const std::string& scriptContent) { DoStringLogged(scriptContent); }

// Returns an empty string on success. The returned message leaves out the chunk text, which goes
// to the log only.
std::string LuaManager::DoStringLogged(const std::string& scriptContent) {
    if (!luaEnv) return "the Lua environment does not exist";
    try {
        luaEnv->DoString(scriptContent, "chunk");
        return {};
    } catch (const Engine::LuaError& e) {
        Engine::Debug::LogError(Format(e.what(), e.Traceback(), scriptContent));
        return e.what();
    } catch (const std::exception& e) {
        Engine::Debug::LogError(Format(e.what(), "", scriptContent));
        return e.what();
    }
}

// Example: for "module 'ui.Shop' not found:" the head matches at 0, the name starts at 8 and the
// tail is found at 15, so 7 characters are cut out: "ui.Shop". The head may stand anywhere in the
// message, so a chunk name and line number in front do no harm.
std::string LuaManager::MissingModuleName(const std::string& message) {
    // require's own wording: "module 'name' not found:" followed by what each searcher tried.
    static constexpr std::string_view kHead = "module '", kTail = "' not found:";
    const auto head = message.find(kHead);
    if (head == std::string::npos) return {};
    const auto from = head + kHead.size();
    const auto tail = message.find(kTail, from);
    if (tail == std::string::npos) return {};
    return message.substr(from, tail - from);
}

void LuaManager::StartGame() {
    if (!luaEnv) return;
    Engine::LuaTable game = luaEnv->GetTable(LuaMainScriptName);
    if (!game) return;
    // Start is invoked without arguments and so gets no self, unlike Game:Stop(), which passes the
    // Game table. An error in it is not caught here but goes to the caller.
    game.GetFunction("Start").Invoke();
}

void LuaManager::StopGameMain() {
    if (luaEnv && HasGameStart) SafeDoString("Game:Stop()");
}

void LuaManager::StartHotfix() {
    if (!luaEnv) return;
    // Set before the load, so StopHotfix calls HotfixMain:Stop() even after a failed start; an
    // error in that call is only logged.
    HasHotfix = true;
    LoadScript(hotfixMainScriptName);
    SafeDoString("HotfixMain:Start()");
}

void LuaManager::StopHotfix() {
    if (luaEnv && HasHotfix) SafeDoString("HotfixMain:Stop()");
}

// Both stop calls need the scripts' globals, so they come before the chunk that clears them. The
// environment and its loader are kept, not built anew.
void LuaManager::Restart() {
    StopHotfix();
    StopGameMain();
    SafeDoString(kResetChunk);
}

void LuaManager::ReimportScript(const std::string& scriptName) {
    if (LuaReimport) LuaReimport(scriptName);
}

// Gives bound classes short global names, except those that the ConstantDefine script already
// assigns. A nested class "Game.Outer+Inner" becomes the line "Inner = CS.Game.Outer.Inner";
// generic classes are left out.
void LuaManager::InitConstantDefine() {
    if (!mLuaLoader || !luaEnv) return;
    // Looked up as "ConstantDefine.lua.bytes". The variable cannot be const, as ReadFile writes
    // the served name into it. This direct read bypasses the environment's loader callback, so it
    // is not recorded in LuaFileRelativePathDic and does not block a later require of the script.
    std::string fileName = "Common/ConstantDefine";
    auto text = mLuaLoader->ReadFile(fileName);
    std::vector<std::string> kept;
    if (text) {
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            // getline splits at the line feed only, so a file with Windows line ends leaves a
            // carriage return on each line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() >= 2 && line.rfind("--", 0) != 0 && line.find('=') != std::string::npos)
                kept.push_back(line);
        }
    }
    std::string buffer;
    for (const auto& bound : Engine::Lua::BoundClasses()) {
        if (bound.generic) continue;
        std::string fullName = bound.fullName;
        std::replace(fullName.begin(), fullName.end(), '+', '.');
        auto it = std::find_if(kept.begin(), kept.end(), [&](const std::string& l) {
            return l.find('=') != std::string::npos && l.find(fullName) != std::string::npos;
        });
        if (it != kept.end()) {
            // A line accounts for one class and is used up by its match.
            kept.erase(it);
            continue;
        }
        auto dot = fullName.rfind('.');
        std::string simple = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
        buffer += simple + " = CS." + fullName + "\n";
    }
    if (!buffer.empty()) {
        Engine::Debug::Log("InitConstantDefine Content:\n" + buffer);
        // Runs without DoStringLogged, so a Lua error here reaches the caller as an exception.
        luaEnv->DoString(buffer, "chunk");
    }
}

LuaManager::ReloadResult LuaManager::ReloadScript(const std::string& assetName, const std::string& sourcePath, std::string text) {
    if (!luaEnv || !mLuaLoader) return ReloadResult::NotLoaded;
    // The name the script was served under (its recorded source path, or its asset name); from
    // now on it is named by the path given.
    const std::string servedAs = mLuaLoader->SourcePathOf(assetName);
    // Has to follow the lookup above, because it replaces the recorded path. The text is copied,
    // not moved, since it is compiled further down.
    mLuaLoader->OverrideScript(assetName, sourcePath, text);
    auto served = LuaFileRelativePathDic.find(servedAs);
    if (served == LuaFileRelativePathDic.end()) return ReloadResult::NotLoaded;
    const std::string moduleName = served->second;
    // The record moves to the new path before the chunk runs, so even after a failed run the next
    // reload finds the module under the name it is then served by.
    LuaFileRelativePathDic.erase(served);
    LuaFileRelativePathDic[sourcePath] = moduleName;
    // ReadFile strips the byte-order mark from what it serves, but this text goes to the compiler
    // directly.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::string error;
    try {
        // In Lua a leading @ marks a chunk name as a file name, so errors read "path:line:"
        // instead of quoting the source text.
        Engine::LuaFunction chunk = luaEnv->LoadString(text, "@" + sourcePath);
        // Made on the first reload and kept afterwards, so that PatchedByLastReload can still ask
        // it about tables.
        if (!m_reload) m_reload = std::make_unique<ScriptReload>(*luaEnv);
        s_reloading = true;
        error = m_reload->Run(chunk, moduleName, sourcePath);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Stands after the try block so that the flag falls on success and failure alike, and before
    // the listeners, which therefore see IsReloading() as false.
    s_reloading = false;
    if (!error.empty()) {
        Engine::Debug::LogError("reloading " + sourcePath + " failed; the old code goes on running: " + error);
        return ReloadResult::Failed;
    }
    Engine::Debug::Log("reloaded " + sourcePath);
    // Walks a copy, because a listener may add or remove listeners, and that would invalidate
    // iterators into the shared vector. One that throws is logged and the rest still run.
    for (const auto& [token, listener] : std::vector(s_reloadListeners)) {
        try {
            listener(sourcePath);
        } catch (const std::exception& e) {
            Engine::Debug::LogError("after reloading " + sourcePath + ": " + e.what());
        }
    }
    return ReloadResult::Reloaded;
}

void LuaManager::PatchDuringReload(const Engine::LuaTable& live, const Engine::LuaTable& fresh) {
    // Does nothing until a first reload has created the helper, or when both handles refer to the
    // same table.
    if (m_reload && live && fresh && !live.RawEquals(fresh)) m_reload->Patch(live, fresh);
}

bool LuaManager::PatchedByLastReload(const Engine::LuaTable& table) const { return m_reload && table && m_reload->Patched(table); }

int LuaManager::AddReloadListener(std::function<void(const std::string&)> listener) {
    // Tokens count up from 1, and the counter does not go back when a listener is removed, so its
    // token is not handed out again.
    s_reloadListeners.emplace_back(++s_nextReloadListener, std::move(listener));
    return s_nextReloadListener;
}

void LuaManager::RemoveReloadListener(int token) {
    std::erase_if(s_reloadListeners, [token](const auto& entry) { return entry.first == token; });
}

// The map is keyed by path, so this searches through its values. If a module stands under several
// paths, the first in sort order is returned; an unknown module gives an empty string.
std::string LuaManager::SourcePathOfModule(const std::string& moduleName) const {
    for (const auto& [path, module] : LuaFileRelativePathDic)
        if (module == moduleName) return path;
    return {};
}

Engine::LuaTable LuaManager::GetTable(const std::string& tableName) const {
    return luaEnv ? luaEnv->GetTable(tableName) : Engine::LuaTable();
}

Engine::LuaTable LuaManager::CreateNewTable() const { return luaEnv ? luaEnv->NewTable() : Engine::LuaTable(); }

void LuaManager::Update() {
    if (luaEnv) luaEnv->Tick();
}

void LuaManager::Dispose() {
    // LuaReimport is static and would otherwise outlive this manager, along with whatever it
    // captured.
    LuaReimport = nullptr;
    // The reload helper holds a Lua table, so it has to go before the environment that table
    // belongs to.
    m_reload.reset();
    if (luaEnv) {
        try {
            luaEnv->Close();
        } catch (const std::exception& e) {
            Engine::Debug::LogError(std::string(Engine::LuaEnv::kName) + " : " + e.what() + "\n ");
        }
    }
    // Reached even when Close has thrown, so a failed close is logged and the environment is still
    // destroyed.
    luaEnv.reset();
}

}  // namespace GameFramework::LuaRuntimeSystem
