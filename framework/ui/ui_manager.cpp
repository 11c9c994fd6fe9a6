/*
 * Builds the UI root object, runs the Lua scripts named in "UIConfig" so that they can register
 * their contexts, then updates those contexts each frame and switches between named groups of
 * them. Init has to come before Start: it empties the registry, creates the root and loads the
 * scripts, and Start then hangs one node per registered context under that root. Update does
 * nothing until Start has finished. The loading context is kept apart from the list: Start wakes
 * it, Update runs it first, and a framework switch leaves it alone. A switch is a routine spread
 * over several frames, because the views of a woken context may need time to preload.
 */
#include "framework/ui/ui_manager.h"

#include <algorithm>
#include <map>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/lua/lua.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_types.h"
#include "framework/core/guarded_update.h"
#include "framework/core/routine_host.h"
#include "framework/effects/circle_wipe.h"
#include "framework/events/event_router_collections.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/base_ui_context.h"
#include "framework/ui/loading_ui_context.h"
#include "framework/ui/lua_ui_view.h"
#include "framework/ui/ui_lua.h"

namespace Game::UISystem {

using GameFramework::LuaRuntimeSystem::LuaManager;

namespace {

// The field when it is a table; an empty reference otherwise (the configuration is logged as
// incomplete).
Engine::LuaTable TableField(const Engine::LuaTable& config, const char* name) {
    // Fetched as a plain value so that the type can be tested before the conversion; an absent key
    // fails the test like any wrong type. Callers must test the returned reference before they
    // iterate over it.
    Engine::LuaValue v = config.Get<Engine::LuaValue>(name);
    if (v.Type() == LUA_TTABLE) return v.As<Engine::LuaTable>();
    Engine::Debug::LogError(std::string("UIManager: \"UIConfig\" has no table \"") + name + "\"");
    return Engine::LuaTable();
}
}  // namespace

// Kept behind a pointer so that the header gets by with forward declarations. The router is a raw
// pointer that can't tell whether its target still exists, so read it through mUIEventRouter,
// which tests rootObject first.
struct UIManager::Handles {
    Engine::Ref<Engine::SceneObject> rootObject;
    Engine::Ref<Engine::Camera> camera;
    Engine::Ref<Game::UI::Effects::CircleWipe> circleWipe;
    GameFramework::EventSystem::EventRouter<int>* router = nullptr;
};

UIManager::UIManager() : m_handles(std::make_unique<Handles>()) {
    Engine::RegisterUITypes();
    RegisterLuaClasses();
}
// The listener captures this, so it has to be gone before the manager is. It is unset when Init
// was not called.
UIManager::~UIManager() {
    if (m_reloadListener) LuaManager::RemoveReloadListener(m_reloadListener);
}

// Works on a copy of the list, so a context registered while hooks are being bound can't
// invalidate the loop. The loading context is added by hand because allContexts doesn't hold it.
// Each Lua context binds its own hooks before its views are told of the reload.
void UIManager::RebindAfterReload() {
    std::vector<std::shared_ptr<IUIContext>> contexts = allContexts;
    if (m_loadingContext) contexts.insert(contexts.begin(), m_loadingContext);
    for (const auto& context : contexts) {
        auto lua = std::dynamic_pointer_cast<LuaUIContext>(context);
        if (!lua) continue;
        lua->BindHooks();
        for (const auto& view : lua->allViews())
            if (auto luaView = std::dynamic_pointer_cast<LuaUIView>(view)) luaView->AfterReload();
    }
}

Engine::Transform* UIManager::root() const {
    Engine::SceneObject* o = m_handles->rootObject.Get();
    return o ? o->GetTransform() : nullptr;
}
Engine::Camera* UIManager::UICamera() const { return m_handles->camera.Get(); }
Game::UI::Effects::CircleWipe* UIManager::CircleWipe() const { return m_handles->circleWipe.Get(); }
GameFramework::EventSystem::EventRouter<int>* UIManager::mUIEventRouter() const {
    // The router lives on the root object; once that is gone so is the router.
    return m_handles->rootObject ? m_handles->router : nullptr;
}

void UIManager::Init() {
    // The test keeps a repeated Init from adding a second listener, as the destructor removes just
    // one.
    if (!m_reloadListener) m_reloadListener = LuaManager::AddReloadListener([this](const std::string&) { RebindAfterReload(); });
    // Emptied before the scripts run, because running them is what fills the registry. Old keys
    // left here would make RegisterContext throw when the same scripts register again.
    allUIFrameworks.clear();
    allContexts.clear();
    m_contextIndex.clear();

    Engine::SceneObject* uiRoot = Engine::SceneObject::Create("UIRoot");
    Engine::SceneManager::DontDestroyOnLoad(uiRoot);
    m_handles->rootObject = uiRoot;

    // Without the camera Init logs the error and carries on, so users of UICamera and CircleWipe
    // must expect null.
    if (Engine::SceneObject* cameraObject = Engine::SceneObject::Find("UICamera")) {
        cameraObject->GetTransform()->SetParent(uiRoot->GetTransform(), true);
        m_handles->camera = cameraObject->GetComponent<Engine::Camera>();
    } else {
        Engine::Debug::LogError("UIManager: the scene has no active \"UICamera\" object");
    }

    m_handles->router = GameFramework::EventSystem::EventSystemEx::GetEventRouter<int>(uiRoot);

    // Comes after the root, camera and router are stored, so code run by the scripts can already
    // reach them through the manager.
    InitUISystemFromLua();

    // Cleared first so that an effect found by an earlier Init doesn't stay when there is no
    // camera now.
    m_handles->circleWipe = nullptr;
    if (Engine::Camera* camera = UICamera())
        m_handles->circleWipe = camera->GetSceneObject()->GetComponent<Game::UI::Effects::CircleWipe>();
}

// The context scripts run before the frameworks are read, since a framework is just a list of
// context names and each name is checked against what the scripts registered. Without "UIConfig"
// both registries stay empty, and a later switch fails with a key error.
void UIManager::InitUISystemFromLua() {
    LuaManager* lua = LuaManager::Instance();
    Engine::LuaTable config = lua->GetTable("UIConfig");
    if (!config) {
        Engine::Debug::LogError("UIManager: the Lua global \"UIConfig\" is missing");
        return;
    }
    // The names are gathered before the first script is loaded, so a script that changes the table
    // can't disturb its traversal.
    std::vector<std::string> scripts;
    const Engine::LuaTable contextList = TableField(config, "Contexts");
    if (contextList) contextList.ForEach([&](const Engine::LuaValue& k, const Engine::LuaValue& v) {
        // Takes only string values under integer keys: { "a", 5, x = "b" } yields just "a".
        if (k.Type() == LUA_TNUMBER && k.Is<int64_t>() && v.Type() == LUA_TSTRING) scripts.push_back(v.As<std::string>());
    });
    for (const std::string& name : scripts) {
        Engine::Debug::Log("context fileName : " + name);
        lua->LoadScript(name);
    }
    const Engine::LuaTable frameworks = TableField(config, "Frameworks");
    // By key, not in Lua's traversal order, which changes from run to run with the interpreter's
    // string hash seed: reproducible runs log the same lines.
    std::map<std::string, Engine::LuaTable> byKey;
    // Entries with a key that isn't a string or a value that isn't a table are passed over without
    // a message.
    if (frameworks) frameworks.ForEach([&](const Engine::LuaValue& k, const Engine::LuaValue& v) {
        if (k.Type() == LUA_TSTRING && v.Type() == LUA_TTABLE) byKey.emplace(k.As<std::string>(), v.As<Engine::LuaTable>());
    });
    for (const auto& [key, list] : byKey) {
        std::vector<std::string> contexts;
        list.ForEach([&](const Engine::LuaValue& ik, const Engine::LuaValue& iv) {
            if (ik.Type() == LUA_TNUMBER && ik.Is<int64_t>() && iv.Type() == LUA_TSTRING) contexts.push_back(iv.As<std::string>());
        });
        // A context no script registered would silently never wake.
        for (const std::string& member : contexts)
            if (!m_contextIndex.count(member))
                Engine::Debug::LogError("UIManager: the UI framework '" + key + "' in UIConfig.Frameworks lists the context '" + member +
                                        "', which no script in UIConfig.Contexts registered (LuaUIContext(\"" + member + "\"))");
        // An unregistered name is logged above but stays in the list; it matches no context during
        // a switch, so the rest of the framework still works.
        allUIFrameworks[key] = std::make_unique<StandardUIFramework>(key, std::move(contexts));
        Engine::Debug::Log("frame : " + key);
    }
}

void UIManager::RegisterContext(const std::shared_ptr<IUIContext>& context) {
    if (!context) throw Engine::ArgumentNullError("context");
    // Compares the exact type, so a class derived from LoadingUIContext would join the ordinary
    // list. A second loading context replaces the first, whereas a repeated key in the list
    // throws.
    if (typeid(*context) == typeid(LoadingUIContext)) {
        Engine::Debug::Log("Register LoadingUIContext : " + context->mKey());
        m_loadingContext = std::static_pointer_cast<LoadingUIContext>(context);
        return;
    }
    Engine::Debug::Log("Register Context : " + context->mKey());
    if (m_contextIndex.count(context->mKey()))
        throw Engine::ArgumentError("An item with the same key has already been added. Key: " + context->mKey());
    // The size is read before the push, so it is the position the context is about to take: 0 for
    // the first, 2 for the third. Stored positions stay right because contexts are only appended,
    // and Init clears list and index together.
    m_contextIndex.emplace(context->mKey(), allContexts.size());
    allContexts.push_back(context);
}

void UIManager::Start() {
    if (m_loadingContext) {
        Engine::SceneObject* node = Engine::SceneObject::Create("context_" + m_loadingContext->mKey(), root());
        m_loadingContext->Init(node->GetTransform());
        m_loadingContext->Awake();
    } else {
        Engine::Debug::LogError("UIManager: no loading context was registered");
    }
    // The size is read anew on each pass, so a context registered by another one's Init is still
    // given its node here. These contexts are not woken; that is left to a framework switch.
    for (size_t i = 0; i < allContexts.size(); ++i) {
        std::shared_ptr<IUIContext> context = allContexts[i];
        Engine::SceneObject* node = Engine::SceneObject::Create("context_" + context->mKey());
        Engine::Debug::LogWarning(node->GetName());
        node->GetTransform()->SetParent(root(), true);
        context->Init(node->GetTransform());
    }
    m_isStarted = true;
}

void UIManager::Update() {
    if (!m_isStarted) return;
    // A context whose update fails is logged; the contexts after it still update this frame.
    auto update = [](IUIContext& context) { GameFramework::GuardedUpdate("context", context.mKey(), [&] { context.Update(); }); };
    if (m_loadingContext) update(*m_loadingContext);
    // By index: an update may register another context. The shared pointer keeps it alive meanwhile.
    for (size_t i = 0; i < allContexts.size(); ++i) {
        const std::shared_ptr<IUIContext> context = allContexts[i];
        update(*context);
    }
}

const IUIFramework* UIManager::FindFramework(const std::string& key) const {
    auto it = allUIFrameworks.find(key);
    return it == allUIFrameworks.end() ? nullptr : it->second.get();
}

// The loading context has no entry in the index, so it can't be found here. The manager keeps
// ownership of what is returned.
IUIContext* UIManager::FindContext(const std::string& key) const {
    auto it = m_contextIndex.find(key);
    return it == m_contextIndex.end() ? nullptr : allContexts[it->second].get();
}

void UIManager::ChangeUIFramework(const std::string& key) {
    GameFramework::RoutineHost::Get().StartRoutine(DoChangeActivitedUIFramework(key));
}

// The key is taken by value because the routine outlives the call that started it. With A awake, B
// asleep and C awake, a switch to { B, C } puts A to sleep, wakes and preloads B, and leaves C as
// it is.
Engine::Routine UIManager::DoChangeActivitedUIFramework(std::string key) {
    auto it = allUIFrameworks.find(key);
    if (it == allUIFrameworks.end()) {
        std::string known;
        for (const auto& [name, framework] : allUIFrameworks) known += (known.empty() ? "" : ", ") + name;
        throw Engine::KeyNotFoundError("The given key '" + key + "' was not present in the dictionary. (the UI framework '" + key +
                                       "' is not in UIConfig.Frameworks" + (known.empty() ? ", which is empty" : ", which has " + known) + ")");
    }
    // A copy, since the routine suspends below and the framework could be replaced by another Init
    // meanwhile.
    const std::vector<std::string> members = it->second->mContentContexts();
    for (size_t i = 0; i < allContexts.size(); ++i) {
        std::shared_ptr<IUIContext> context = allContexts[i];
        const bool inFramework = std::find(members.begin(), members.end(), context->mKey()) != members.end();
        if (inFramework) {
            // A member that is already awake goes on undisturbed, without a second preload.
            if (context->mState() != UIContextState::STATE_SLEEPED) continue;
            context->Awake();
            auto* base = dynamic_cast<BaseUIContext*>(context.get());
            if (!base) continue;
            // Copied for the same reason as the members. Views preload one after another: the next
            // starts once the previous one reports done, and one that is done at once costs no
            // frame.
            const auto views = base->allViews();
            for (const auto& view : views) {
                view->DoPreload();
                while (!view->IsPreloadDone()) co_await Engine::NextFrame{};
            }
        } else if (context->mState() != UIContextState::STATE_SLEEPED) {
            context->Sleep();
        }
    }
    // Waited for even when no context changed state, so a routine that awaits the switch resumes
    // two frames later at the earliest.
    co_await Engine::NextFrame{};
    co_await Engine::NextFrame{};
}

void UIManager::ShowLoading(const std::string& loadingDomainName) {
    if (!m_loadingContext) throw Engine::InvalidOperationError("no loading context was registered");
    // The domain is set before the screen is shown, so that showing it already finds the right
    // one; HideLoading clears it with an empty optional.
    m_loadingContext->SetLoadProgressDomain(loadingDomainName);
    m_loadingContext->ShowLoading();
}

void UIManager::HideLoading() {
    if (!m_loadingContext) throw Engine::InvalidOperationError("no loading context was registered");
    m_loadingContext->SetLoadProgressDomain(std::nullopt);
    m_loadingContext->HideLoading();
}

void UIManager::ShowTinyLoading() {
    if (!m_loadingContext) throw Engine::InvalidOperationError("no loading context was registered");
    m_loadingContext->ShowTinyLoading();
}

void UIManager::HideTinyLoading() {
    if (!m_loadingContext) throw Engine::InvalidOperationError("no loading context was registered");
    m_loadingContext->HideTinyLoading();
}

}  // namespace Game::UISystem
