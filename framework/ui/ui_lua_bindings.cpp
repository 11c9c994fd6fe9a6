// The UI system as scripts see it: CS.Game.UISystem.*.
#include "engine/bundle/asset.h"
#include "engine/bundle/bundle_lua.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/ui/ui_lua.h"
#include "engine/render/camera.h"
#include "engine/tween/tween_lua.h"
#include "framework/effects/circle_wipe.h"
#include "framework/effects/effects_lua.h"
#include "framework/ui/loading_ui_context.h"
#include "framework/ui/lua_ui_view.h"
#include "framework/ui/lua_value_cast.h"
#include "framework/ui/models.h"
#include "framework/ui/com_util.h"
#include "framework/ui/lua_behaviour.h"
#include "framework/ui/ui_helpers.h"
#include "framework/ui/ui_lua.h"
#include "framework/ui/ui_materials_lua.h"
#include "framework/ui/ui_manager.h"

namespace Game::UISystem {

using Engine::LuaFunction;
using Engine::LuaTable;
using Engine::LuaValue;
namespace Lua = Engine::Lua;

namespace {

// Publishes the UI enums under their C++ enumerator names. Each value is listed by hand, so a new
// enumerator stays unknown to scripts by name until it gets a row here.
void BindEnums() {
    Lua::Enum<UIContextState>("Game.UISystem.UIContextState")
        .Value("STATE_SLEEPED", UIContextState::STATE_SLEEPED)
        .Value("STATE_AWAKING", UIContextState::STATE_AWAKING)
        .Value("STATE_AWAKED", UIContextState::STATE_AWAKED);
    // State listeners on a view receive the state as a plain int, so renumbering this enum also
    // changes what those script callbacks are given.
    Lua::Enum<UIViewState>("Game.UISystem.UIViewState")
        .Value("STATE_DISMISSED", UIViewState::STATE_DISMISSED)
        .Value("STATE_CLOSED", UIViewState::STATE_CLOSED)
        .Value("STATE_OPENING", UIViewState::STATE_OPENING)
        .Value("STATE_OPENED", UIViewState::STATE_OPENED)
        .Value("STATE_CLOSING", UIViewState::STATE_CLOSING);
    // These two enums name the values for the type and priority of the entries that a view's
    // GetPreloadResourceInfo hook returns.
    Lua::Enum<UIPreloadType>("Game.UISystem.UIPreloadType")
        .Value("TYPE_TEMPLATE", UIPreloadType::TYPE_TEMPLATE)
        .Value("TYPE_SPRITE", UIPreloadType::TYPE_SPRITE);
    Lua::Enum<UIPreloadPriority>("Game.UISystem.UIPreloadPriority")
        .Value("PRIORITY_STANDARD", UIPreloadPriority::PRIORITY_STANDARD)
        .Value("PRIORITY_LOW", UIPreloadPriority::PRIORITY_LOW);
}

// Registers the context classes from the base down: IUIContext, BaseUIContext, LuaUIContext,
// LoadingUIContext. Each names its parent through Base, so a member is listed at the level that
// introduces it. Only the last two have a Factory, so scripts construct those and meet the first
// two as base types.
void BindContexts() {
    // mKey is a C++ method, wrapped in a lambda so that scripts read it as a field, without call
    // brackets. It has no setter here.
    Lua::Class<IUIContext>("Game.UISystem.IUIContext")
        .Property("mKey", [](const IUIContext& c) { return c.mKey(); })
        .Property("mState", &IUIContext::mState)
        .Method("Init", &IUIContext::Init, Lua::Names{"uiRoot"})
        .Method("Reset", &IUIContext::Reset)
        .Method("Awake", &IUIContext::Awake)
        .Method("Sleep", &IUIContext::Sleep)
        .Method("OpenView", &IUIContext::OpenView, Lua::Names{"viewKey"})
        .Method("CloseView", &IUIContext::CloseView, Lua::Names{"viewKey"})
        .Method("DismissAllView", &IUIContext::DismissAllView)
        .Method("Update", &IUIContext::Update);
    // SendViewMessage packs the script value into a std::any holding exactly a LuaValue, and C++
    // code that unpacks the message must cast to that same type. The defaults fill arguments from
    // the right: context:DelayCall(owner, 2, fn) passes an empty LuaValue as param, and
    // RegisterView(view) registers with defaultOpen false. The self of DelayCall is an ordinary
    // first argument, passed in addition to the context before the colon.
    Lua::Class<BaseUIContext>("Game.UISystem.BaseUIContext")
        .Base<IUIContext>()
        .Property("mSleepWithReset", &BaseUIContext::mSleepWithReset)
        .Property("allViews", &BaseUIContext::allViews)
        .Property("mContextNode", &BaseUIContext::mContextNode)
        .Method("RegisterView", &BaseUIContext::RegisterView, Lua::Defaults(false), Lua::Names{"view", "defaultOpen"})
        .Method("ReturnAllOpenView", &BaseUIContext::ReturnAllOpenView)
        .Method("SendViewMessage",
                [](BaseUIContext& c, const std::string& viewKey, const LuaValue& msg) { c.SendViewMessage(viewKey, std::any(msg)); },
                Lua::Names{"viewKey", "msg"})
        .Method("DelayCall", &BaseUIContext::DelayCall, Lua::Defaults(LuaValue()),
                Lua::Names{"self", "delayTimeSecond", "callLuaFunc", "param"})
        .Method("CancelDelayCall", &BaseUIContext::CancelDelayCall, Lua::Names{"delayCallHandler"})
        .Method("SetSleepWithReset", &BaseUIContext::SetSleepWithReset, Lua::Names{"sleepWithReset"});
    // Construction goes through Create, so scripts receive whatever that function sets up.
    // SendEvent has two defaults: SendEvent("x") equals SendEvent("x", nil, false). The text after
    // the colon in the peerTable name is a type for the annotations, and it must match the class
    // name declared in kHookAnnotations.
    Lua::Class<LuaUIContext>("Game.UISystem.LuaUIContext")
        .Base<BaseUIContext>()
        .Factory([](const std::string& name) { return LuaUIContext::Create(name); }, Lua::Names{"name"})
        .Method("ConnectLua", &LuaUIContext::ConnectLua, Lua::Names{"peerTable: CS.Game.UISystem.LuaUIContextHooks"})
        .Method("RegisterEventListenerFunc", &LuaUIContext::RegisterEventListenerFunc, Lua::Names{"_event", "luaFunc"})
        .Method("UnRegisterEventListenerFunc", &LuaUIContext::UnRegisterEventListenerFunc, Lua::Names{"_event"})
        .Method("SendEvent", &LuaUIContext::SendEvent, Lua::Defaults(LuaValue(), false), Lua::Names{"_event", "_eventContent", "isSync"});
    // Derives from LuaUIContext, so ConnectLua and the event methods work on it too.
    // SetLoadProgressDomain takes an optional string, which keeps having no domain distinct from
    // having an empty one.
    Lua::Class<LoadingUIContext>("Game.UISystem.LoadingUIContext")
        .Base<LuaUIContext>()
        .Factory([](const std::string& name) { return LoadingUIContext::Create(name); }, Lua::Names{"name"})
        .Method("RegisterLoadingView", &LoadingUIContext::RegisterLoadingView, Lua::Names{"view"})
        .Method("RegisterTinyLoadingView", &LoadingUIContext::RegisterTinyLoadingView, Lua::Names{"view"})
        .Method("ShowLoading", &LoadingUIContext::ShowLoading)
        .Method("HideLoading", &LoadingUIContext::HideLoading)
        .Method("ShowTinyLoading", &LoadingUIContext::ShowTinyLoading)
        .Method("HideTinyLoading", &LoadingUIContext::HideTinyLoading)
        .Method("SetLoadProgressDomain",
                [](LoadingUIContext& c, std::optional<std::string> domain) { c.SetLoadProgressDomain(std::move(domain)); },
                Lua::Names{"domain"});
}

// Registers the view classes base first, as BindContexts does for contexts. LuaUIView alone has a
// Factory, so it is the one kind of view a script can create.
void BindViews() {
    // OnViewMsg wraps its argument in a std::any just as SendViewMessage does, so a view sees the
    // same payload type whether a script calls it directly or goes through the context.
    Lua::Class<IUIView>("Game.UISystem.IUIView")
        .Property("mKey", [](const IUIView& v) { return v.mKey(); })
        .Property("viewState", &IUIView::viewState)
        .Method("Open", &IUIView::Open)
        .Method("Update", &IUIView::Update)
        .Method("Close", &IUIView::Close)
        .Method("Dismiss", &IUIView::Dismiss)
        .Method("DoPreload", &IUIView::DoPreload)
        .Method("IsPreloadDone", &IUIView::IsPreloadDone)
        .Method("OnViewMsg", [](IUIView& v, const LuaValue& msg) { v.OnViewMsg(std::any(msg)); }, Lua::Names{"_msg"});
    Lua::Class<BaseUIView>("Game.UISystem.BaseUIView")
        .Base<IUIView>()
        .Property("mViewRootNode", &BaseUIView::mViewRootNode)
        .Property("mContext", [](const BaseUIView& v) -> std::shared_ptr<IUIContext> {
            // The cast gives null both when the view has no context and when its context is not a
            // BaseUIContext, so scripts get nil in either case.
            auto* base = dynamic_cast<BaseUIContext*>(v.mContext());
            // The aliasing constructor shares the ownership of the context while pointing at its
            // IUIContext part, so a script holding the result keeps the context alive. The context
            // must already be owned by a shared_ptr, otherwise shared_from_this throws.
            return base ? std::shared_ptr<IUIContext>(base->shared_from_this(), base) : nullptr;
        })
        .Method("Opened", &BaseUIView::Opened)
        .Method("Closed", &BaseUIView::Closed)
        // stateUpdate: fn(view, state) 0.1 s after each state change; returns a token for removal.
        .Method("AddStateUpdateListener",
                [](BaseUIView& v, const LuaFunction& fn) {
                    // The listener holds the view weakly. A strong pointer inside a callback that
                    // the view itself stores would form a cycle, and the view would never be
                    // freed.
                    std::weak_ptr<BaseUIView> weak = v.weak_from_this();
                    // The lambda copies fn, so the script function stays referenced for as long as
                    // the listener is registered. The token returned is what
                    // RemoveStateUpdateListener takes, so a script that wants to stop listening
                    // must keep it.
                    return v.AddStateUpdate([weak, fn](int state) {
                        // The call comes after the state change, so the view may be gone by then
                        // and the script is not called. While the script runs, the locked pointer
                        // keeps the view alive even if the callback drops the last other
                        // reference.
                        if (auto view = weak.lock()) fn.Invoke<void>(view.get(), state);
                    });
                },
                Lua::Names{"fn"})
        .Method("RemoveStateUpdateListener", &BaseUIView::RemoveStateUpdate, Lua::Names{"token"});
    // The factory uses make_shared because AddStateUpdateListener relies on weak_from_this: a view
    // not owned by a shared_ptr would give an empty weak pointer, and its listeners would never
    // fire. CancelDelayCall has two overloads, and the static_casts choose between them since the
    // bare name would be ambiguous. A call with a handler reaches the first, a call without
    // arguments the second.
    Lua::Class<LuaUIView>("Game.UISystem.LuaUIView")
        .Base<BaseUIView>()
        .Factory([](const std::string& key) { return std::make_shared<LuaUIView>(key); }, Lua::Names{"key"})
        .Method("ConnectLua", &LuaUIView::ConnectLua, Lua::Names{"peerTable: CS.Game.UISystem.LuaUIViewHooks"})
        .Method("LoadSprite", &LuaUIView::LoadSprite, Lua::Names{"assetName", "assetBundleName"})
        .Method("LoadSpriteAsync", &LuaUIView::LoadSpriteAsync, Lua::Defaults(LuaFunction(), LuaValue()),
                Lua::Names{"assetName", "assetBundleName", "luaCallBack", "cbParam"})
        // The parent is required (nil is refused): a view's templates go under view.mViewRootNode.
        .Method("LoadSceneObject",
                [](LuaUIView& v, const std::string& asset, const std::string& bundle, Lua::NotNullPtr<Engine::Transform> parent) {
                    // The wrapper exists for its parameter type, which puts the nil check on
                    // parent. LoadSceneObjectAsync takes no parent and is therefore bound
                    // directly.
                    return v.LoadSceneObject(asset, bundle, parent);
                },
                Lua::Names{"assetName", "assetBundleName", "parent"})
        .Method("LoadSceneObjectAsync", &LuaUIView::LoadSceneObjectAsync, Lua::Defaults(LuaFunction(), LuaValue()),
                Lua::Names{"assetName", "assetBundleName", "luaCallBack", "cbParam"})
        .Method("DelayCall", &LuaUIView::DelayCall, Lua::Defaults(LuaValue()),
                Lua::Names{"self", "delayTimeSecond", "callLuaFunc", "param"})
        .Method("CancelDelayCall", static_cast<void (LuaUIView::*)(int)>(&LuaUIView::CancelDelayCall), Lua::Names{"delayCallHandler"})
        .Method("CancelDelayCall", static_cast<void (LuaUIView::*)()>(&LuaUIView::CancelDelayCall))
        .Method("RegisterEventListenerFunc", &LuaUIView::RegisterEventListenerFunc, Lua::Names{"_event", "luaFunc"})
        .Method("UnRegisterEventListenerFunc", &LuaUIView::UnRegisterEventListenerFunc, Lua::Names{"_event"})
        .Method("SendEvent", &LuaUIView::SendEvent, Lua::Defaults(LuaValue(), false), Lua::Names{"_event", "_eventContent", "isSync"})
        .Method("Closed", &LuaUIView::Closed);
}

// Registers the two managers and, between them, the model classes from IModel down to LuaModel.
// The managers have no Factory: scripts reach the single objects through the static Instance
// property. Among the models, only LuaModel can be constructed from a script.
void BindManagers() {
    // Instance takes the address of a reference, which cannot be null, so it is marked NotNull.
    // UICamera is handed out as a plain Component, so its declared type for scripts is the base
    // type and not the camera type.
    Lua::Class<UIManager>("Game.UISystem.UIManager")
        .StaticProperty("Instance", [] { return Lua::NotNull(&UIManager::Instance()); })
        .Method("Init", &UIManager::Init)
        .Method("Start", &UIManager::Start)
        .Method("Update", &UIManager::Update)
        .Method("ChangeUIFramework", &UIManager::ChangeUIFramework, Lua::Names{"key"})
        .Method("ShowLoading", &UIManager::ShowLoading, Lua::Names{"loadingDomainName"})
        .Method("HideLoading", &UIManager::HideLoading)
        .Method("ShowTinyLoading", &UIManager::ShowTinyLoading)
        .Method("HideTinyLoading", &UIManager::HideTinyLoading)
        .Property("AllContexts", &UIManager::AllContexts)
        .Property("isStarted", &UIManager::isStarted)
        .Property("UICamera", [](const UIManager& m) -> Engine::Component* { return m.UICamera(); })
        .Property("CircleWipe", &UIManager::CircleWipe);
    Lua::Class<IModel>("Game.UISystem.IModel")
        .Property("Name", [](const IModel& m) { return m.Name(); })
        .Method("Init", &IModel::Init)
        .Method("Update", &IModel::Update)
        .Method("Dispose", &IModel::Dispose);
    Lua::Class<BaseModel>("Game.UISystem.BaseModel")
        .Base<IModel>()
        .Method("RegisterNtfListener", &BaseModel::RegisterNtfListener, Lua::Names{"ntfName"});
    // SendEvent here has no isSync argument, unlike the ones on contexts and views. Invoke
    // defaults to an empty argument list, so model:Invoke("Refresh") passes no arguments to the
    // method.
    Lua::Class<LuaModel>("Game.UISystem.LuaModel")
        .Base<BaseModel>()
        .Factory([](const std::string& modelName) { return LuaModel::Create(modelName); }, Lua::Names{"modelName"})
        .Method("ConnectLua", &LuaModel::ConnectLua, Lua::Names{"peerTable: CS.Game.UISystem.LuaModelHooks"})
        .Method("SendEvent", &LuaModel::SendEvent, Lua::Defaults(LuaValue()), Lua::Names{"_event", "_eventContent"})
        .Method("Invoke", &LuaModel::Invoke, Lua::Defaults(std::vector<LuaValue>()), Lua::Names{"method", "args"});
    // RegiterNtfLisener takes the model as an argument, while BaseModel's RegisterNtfListener is
    // called on the model and needs only ntfName.
    Lua::Class<ModelManager>("Game.UISystem.ModelManager")
        .StaticProperty("Instance", [] { return Lua::NotNull(&ModelManager::Instance()); })
        .Method("Load", &ModelManager::Load)
        .Method("Init", &ModelManager::Init)
        .Method("Update", &ModelManager::Update)
        .Method("Destory", &ModelManager::Destory)
        .Method("GetModel", &ModelManager::GetModel, Lua::Names{"modelName"})
        .Method("RegiterNtfLisener", &ModelManager::RegiterNtfLisener, Lua::Names{"ntfName", "model"})
        .Method("RegisterModel", &ModelManager::RegisterModel, Lua::Names{"model"})
        .Property("IsInited", &ModelManager::IsInited);
}

// The peer tables scripts hand to ConnectLua: every hook is optional and called with the object.
constexpr const char* kHookAnnotations = R"lua(---The hooks of a UI context's peer table (LuaUIContext:ConnectLua).
---@class CS.Game.UISystem.LuaUIContextHooks
---@field Init? fun(context: CS.Game.UISystem.LuaUIContext) once, when the UI manager starts: register the views
---@field Awake? fun(context: CS.Game.UISystem.LuaUIContext) when a framework that holds it wakes it
---@field Sleep? fun(context: CS.Game.UISystem.LuaUIContext) when it goes to sleep (its event registrations end)
---@field Update? fun(context: CS.Game.UISystem.LuaUIContext) every frame while awake

---The hooks of a UI view's peer table (LuaUIView:ConnectLua). The table keeps the view's own
---fields; a live reload swaps its functions in place and then calls Refresh.
---@class CS.Game.UISystem.LuaUIViewHooks
---@field Create? fun(view: CS.Game.UISystem.LuaUIView)
---@field Open? fun(view: CS.Game.UISystem.LuaUIView) load templates under view.mViewRootNode here
---@field Close? fun(view: CS.Game.UISystem.LuaUIView) call view:Closed() when the closing is done (without this hook it closes at once)
---@field Dismiss? fun(view: CS.Game.UISystem.LuaUIView)
---@field Update? fun(view: CS.Game.UISystem.LuaUIView) every frame while open
---@field OnViewMessage? fun(view: CS.Game.UISystem.LuaUIView, msg: any)
---@field GetPreloadResourceInfo? fun(view: CS.Game.UISystem.LuaUIView): table[] {type, priority, asset, bundle} entries
---@field Refresh? fun(view: CS.Game.UISystem.LuaUIView) after a live reload of its script, while open

---The hooks of a model's peer table (LuaModel:ConnectLua).
---@class CS.Game.UISystem.LuaModelHooks
---@field Init? fun(model: CS.Game.UISystem.LuaModel)
---@field Update? fun(model: CS.Game.UISystem.LuaModel)
---@field Dismiss? fun(model: CS.Game.UISystem.LuaModel)
)lua";

}  // namespace

// The work sits in the initialiser of a function-local static, so it runs on the first call, and a
// thread calling meanwhile waits for it to finish. If a step throws, the static stays
// uninitialised and the next call starts again from BindEnums. No step may call back into this
// function, because re-entering the initialiser is undefined behaviour.
void RegisterLuaClasses() {
    static const bool done = [] {
        BindEnums();
        BindContexts();
        BindViews();
        BindManagers();
        // The hook classes exist only as annotation text. Nothing binds them, so a script passes
        // an ordinary Lua table to ConnectLua. A change to the hooks must be copied into that text
        // by hand.
        Lua::AddAnnotationText("Game.UISystem.Hooks.lua", kHookAnnotations);
        Lua::BindEngineCore();
        Lua::BindAssets();  // sprites reach load callbacks
        Lua::BindUIGraphics();  // the UI camera, materials and graphics; views take screenshots
        BindUIMaterials();
        // The namespace has to be spelled out: an unqualified RegisterLuaClasses would name the
        // enclosing function and re-enter it during its own initialisation.
        Game::UI::Effects::RegisterLuaClasses();  // the UI manager's CircleWipe
        BindPointerClasses();
        GameFramework::LuaRuntimeSystem::BindLuaBehaviour();  // with the widgets, layout and masks
        BindUIHelpers();
        Game::Common::BindComUtil();
        BindScrollViewClasses();
        Lua::BindTween();   // the tweens TweenUtils returns
        BindTweenUtils();
        BindTextEffects();  // after TweenUtils, which binds the text element
        // The value itself carries no information. It gives the static something to hold, and the
        // void cast below keeps the compiler from warning that it is unused.
        return true;
    }();
    (void)done;
}

}  // namespace Game::UISystem
