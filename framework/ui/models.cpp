/*
 * Runs the client models through their life: Load executes the configured scripts, which register
 * models through LuaModel::Create, then Init, Update and Destory walk the list in registration
 * order. The vector owns the models and m_modelIndex maps a name to a position in it, so the two
 * must change together. A LuaModel forwards each stage to the script function ConnectLua found for
 * it.
 */
#include "framework/ui/models.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/lua/lua.h"
#include "framework/core/guarded_update.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/lua_event_functions.h"
#include "framework/ui/ui_lua.h"
#include "framework/ui/ui_manager.h"

namespace Game::UISystem {

using GameFramework::LuaRuntimeSystem::LuaManager;

// shared_from_this needs a shared_ptr that already owns the model, so this cannot be called from a
// model's constructor.
void BaseModel::RegisterNtfListener(const std::string& ntfName) {
    ModelManager::Instance().RegiterNtfLisener(ntfName, shared_from_this());
}

std::shared_ptr<LuaModel> LuaModel::Create(const std::string& modelName) {
    auto model = std::make_shared<LuaModel>(modelName);
    ModelManager::Instance().RegisterModel(model);
    return model;
}

// The script's "Dismiss" function serves as the Dispose hook. A hook the table lacks is skipped by
// Call.
void LuaModel::ConnectLua(const Engine::LuaTable& peerTable) {
    InitLuaFun = peerTable.GetFunction("Init");
    UpdateLuaFunc = peerTable.GetFunction("Update");
    DisposeLuaFunc = peerTable.GetFunction("Dismiss");
}

void LuaModel::SendEvent(int _event, const Engine::LuaValue& _eventContent) { LuaEventFunctions::Send(_event, _eventContent, false); }

// The table is looked up by name on each call, so a replaced global takes effect at once. nullopt
// means no function was called. Invoke("Foo", {a, b}) runs Foo(model, a, b).
std::optional<std::vector<Engine::LuaValue>> LuaModel::Invoke(const std::string& method, const std::vector<Engine::LuaValue>& args) {
    Engine::LuaTable table = LuaManager::Instance()->GetTable(Name());
    if (!table) return std::nullopt;
    Engine::LuaValue fnValue = table.Get<Engine::LuaValue>(method);
    if (fnValue.Type() != LUA_TFUNCTION) return std::nullopt;
    const auto fn = fnValue.As<Engine::LuaFunction>();
    std::vector<Engine::LuaValue> callArgs;
    callArgs.reserve(args.size() + 1);
    lua_State* L = table.State();
    Engine::Lua::Detail::Convert<LuaModel*>::Push(L, this);
    // The value is taken from the top of the stack before the pop removes it.
    callArgs.emplace_back(L, -1);
    lua_pop(L, 1);
    callArgs.insert(callArgs.end(), args.begin(), args.end());
    return fn.CallArgs(callArgs);
}

ModelManager::ModelManager() { RegisterLuaClasses(); }

void ModelManager::Load() {
    models.clear();
    m_modelIndex.clear();
    // Replaces an earlier map with an empty one before the scripts run, so names from a previous
    // load do not count as duplicates.
    ntfListeningMap.emplace();
    LuaManager* lua = LuaManager::Instance();
    Engine::LuaTable config = lua->GetTable("ModelConfig");
    if (!config) {
        Engine::Debug::LogError("ModelManager: the Lua global \"ModelConfig\" is missing");
        return;
    }
    // Names are gathered first and run afterwards, so no script executes while the config table is
    // being walked. Entries without an integer key or a string value are passed over.
    std::vector<std::string> scripts;
    config.ForEach([&](const Engine::LuaValue& k, const Engine::LuaValue& v) {
        if (k.Type() == LUA_TNUMBER && k.Is<int64_t>() && v.Type() == LUA_TSTRING) scripts.push_back(v.As<std::string>());
    });
    for (const std::string& name : scripts) lua->LoadScript(name);
}

void ModelManager::Init() {
    // Indexing with a fresh size() check allows for a model that registers another during Init:
    // push_back may reallocate, and the newcomer is initialised too.
    for (size_t i = 0; i < models.size(); ++i) models[i]->Init();
    m_isInited = true;
}

void ModelManager::Update() {
    if (!m_isInited) return;
    // A model whose update fails is logged; the models after it still update this frame.
    for (size_t i = 0; i < models.size(); ++i) {
        // The copied pointer keeps the model valid even if its update causes the vector to
        // reallocate or be cleared.
        const std::shared_ptr<IModel> model = models[i];
        GameFramework::GuardedUpdate("model", model->Name(), [&] { model->Update(); });
    }
}

// The models stay in the list after Dispose and GetModel still finds them; Load is what clears
// them.
void ModelManager::Destory() {
    ntfListeningMap.reset();
    for (size_t i = 0; i < models.size(); ++i) models[i]->Dispose();
    m_isInited = false;
}

std::shared_ptr<IModel> ModelManager::GetModel(const std::string& modelName) const {
    auto it = m_modelIndex.find(modelName);
    if (it == m_modelIndex.end())
        throw Engine::KeyNotFoundError("The given key '" + modelName + "' was not present in the dictionary.");
    return models[it->second];
}

void ModelManager::RegiterNtfLisener(const std::string& ntfName, const std::shared_ptr<IModel>& model) {
    // Between Destory and the next Load there is no map: the registration starts a new one.
    if (!ntfListeningMap) ntfListeningMap.emplace();
    if (ntfListeningMap->count(ntfName))
        throw Engine::ArgumentError("An item with the same key has already been added. Key: " + ntfName);
    // Stored as a weak_ptr, so the entry does not keep the model alive.
    ntfListeningMap->emplace(ntfName, model);
}

void ModelManager::RegisterModel(const std::shared_ptr<IModel>& model) {
    if (!model) throw Engine::ArgumentNullError("model");
    if (m_modelIndex.count(model->Name()))
        throw Engine::ArgumentError("An item with the same key has already been added. Key: " + model->Name());
    // The size before push_back is the new model's position: the first gets 0, the next 1.
    // Positions stay right because models are not removed singly.
    m_modelIndex.emplace(model->Name(), models.size());
    models.push_back(model);
}

}  // namespace Game::UISystem
