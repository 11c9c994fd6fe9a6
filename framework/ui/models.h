#pragma once
// Client-side data models: the model interface, the script-driven model and the manager that
// runs the "ModelConfig" scripts, initialises, updates and disposes of the models.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lua/lua.h"
#include "framework/core/singleton.h"

namespace Game::UISystem {

class IModel {
public:
    virtual ~IModel() = default;
    virtual const std::string& Name() const = 0;
    virtual void Init() = 0;
    virtual void Update() = 0;
    virtual void Dispose() = 0;
};

class BaseModel : public IModel, public std::enable_shared_from_this<BaseModel> {
public:
    const std::string& Name() const final { return m_name; }
    // Records this model in the manager's notification map under ntfName.
    void RegisterNtfListener(const std::string& ntfName);

protected:
    explicit BaseModel(std::string name) : m_name(std::move(name)) {}

private:
    std::string m_name;
};

class LuaModel : public BaseModel {
public:
    explicit LuaModel(std::string modelName) : BaseModel(std::move(modelName)) {}
    // Constructs and registers with the model manager (what a script's constructor call does).
    static std::shared_ptr<LuaModel> Create(const std::string& modelName);

    virtual void ConnectLua(const Engine::LuaTable& peerTable);
    void Init() override { Call(InitLuaFun); }
    void Update() override { Call(UpdateLuaFunc); }
    void Dispose() override { Call(DisposeLuaFunc); }
    // Deferred standard event on the UI router.
    void SendEvent(int _event, const Engine::LuaValue& _eventContent = Engine::LuaValue());
    // Calls <global table named like the model>.<method>(model, args...); nothing when either
    // is missing.
    std::optional<std::vector<Engine::LuaValue>> Invoke(const std::string& method, const std::vector<Engine::LuaValue>& args);
    bool HasUpdate() const { return UpdateLuaFunc.State() != nullptr; }

protected:
    Engine::LuaFunction InitLuaFun, UpdateLuaFunc, DisposeLuaFunc;

private:
    // An absent hook holds no reference (State() is null): no registry read per frame.
    void Call(const Engine::LuaFunction& fn) {
        if (fn.State()) fn.Invoke<void>(this);
    }
};

class ModelManager : public GameFramework::SingletonClass<ModelManager> {
public:
    ModelManager();

    void Load();
    void Init();
    void Update();
    void Destory();
    // KeyNotFoundError for a name that is not registered.
    std::shared_ptr<IModel> GetModel(const std::string& modelName) const;
    // Names may be registered once (ArgumentError otherwise).
    void RegiterNtfLisener(const std::string& ntfName, const std::shared_ptr<IModel>& model);
    void RegisterModel(const std::shared_ptr<IModel>& model);
    bool IsInited() const { return m_isInited; }
    std::vector<std::shared_ptr<IModel>> AllModels() const { return models; }
    // Null between Destory and the next Load.
    const std::unordered_map<std::string, std::weak_ptr<IModel>>* NotificationMap() const {
        return ntfListeningMap ? &*ntfListeningMap : nullptr;
    }

private:
    std::vector<std::shared_ptr<IModel>> models;  // registration order
    std::unordered_map<std::string, size_t> m_modelIndex;
    std::optional<std::unordered_map<std::string, std::weak_ptr<IModel>>> ntfListeningMap;
    bool m_isInited = false;
};

}  // namespace Game::UISystem
