/*
 * Runs a UI view from a Lua table, whose functions BindHooks caches and the lifecycle overrides
 * call with the view. Asynchronous loads wait in two queues until Update finds them done and
 * passes the results to their callbacks; delayed calls run from Update too. OnClose drops the
 * waiting deliveries at once, while event listeners and delayed calls last until Closed.
 */
#include "framework/ui/lua_ui_view.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/ui/canvas.h"
#include "framework/ui/lua_value_cast.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/ui_manager.h"

namespace Game::UISystem {

using GameFramework::AssetSystem::AssetManager;

void LuaUIView::ConnectLua(const Engine::LuaTable& peerTable) {
    if (GameFramework::LuaRuntimeSystem::LuaManager::IsReloading() && _peerTable) {
        // The reloaded script connects a fresh table: its code goes into the live one.
        GameFramework::LuaRuntimeSystem::LuaManager::Instance()->PatchDuringReload(_peerTable, peerTable);
        // The cached hooks still point at the functions from before the patch, so they are fetched
        // again.
        BindHooks();
        return;
    }
    _peerTable = peerTable;
    BindHooks();
}

void LuaUIView::AfterReload() {
    BindHooks();
    if (viewState() != UIViewState::STATE_OPENED) return;
    // An open view whose table the reload left alone is not refreshed.
    if (!GameFramework::LuaRuntimeSystem::LuaManager::Instance()->PatchedByLastReload(_peerTable)) return;
    // Refresh is looked up at the moment of use, as BindHooks keeps no field for it.
    CallHook(_peerTable.GetFunction("Refresh"));
}

void LuaUIView::BindHooks() {
    const Engine::LuaTable& peerTable = _peerTable;
    OnCreateLuaFunc = peerTable.GetFunction("Create");
    OnOpenLuaFunc = peerTable.GetFunction("Open");
    OnCloseLuaFunc = peerTable.GetFunction("Close");
    OnDismissLuaFunc = peerTable.GetFunction("Dismiss");
    OnUpdateLuaFunc = peerTable.GetFunction("Update");
    OnViewMessageLuaFunc = peerTable.GetFunction("OnViewMessage");
    GetPreloadResourceInfoLuaFunc = peerTable.GetFunction("GetPreloadResourceInfo");
}

void LuaUIView::CallHook(const Engine::LuaFunction& fn) {
    if (HasFunction(fn)) fn.Invoke<void>(this);
}

void LuaUIView::OnCreate() { CallHook(OnCreateLuaFunc); }
void LuaUIView::OnOpen() { CallHook(OnOpenLuaFunc); }
void LuaUIView::OnDismiss() { CallHook(OnDismissLuaFunc); }

void LuaUIView::OnClose() {
    // Loads go on (held sprites stay held); only their deliveries are dropped.
    mSpriteRequestQueue.clear();
    mTemplateRequestQueue.clear();
    // Without a Close function the view finishes closing right here. With one, closing is complete
    // only when Closed is called, which gives the script time for work such as a closing
    // animation.
    if (!HasFunction(OnCloseLuaFunc)) Closed();
    else CallHook(OnCloseLuaFunc);
}

void LuaUIView::Closed() {
    mEvents.Clear(this);
    // Passes true, where CancelDelayCall passes false to let the handles go on counting.
    mDelayCalls.Clear(true);
    BaseUIView::Closed();
}

void LuaUIView::OnViewMsg(const std::any& _msg) {
    if (!HasFunction(OnViewMessageLuaFunc)) return;
    // A message that is not a Lua value still reaches the script, but as nil.
    const auto* lua = std::any_cast<Engine::LuaValue>(&_msg);
    OnViewMessageLuaFunc.Invoke<void>(this, lua ? *lua : Engine::LuaValue());
}

template <typename T, typename Deliver>
void LuaUIView::DeliverRequests(std::deque<ViewResourceRequest<T>>& queue, Deliver&& deliver) {
    // A callback may close the view, which empties the queue: the count alone is not enough.
    for (size_t n = queue.size(); n > 0 && !queue.empty(); --n) {
        ViewResourceRequest<T> request = std::move(queue.front());
        // The request leaves the queue before its callback runs, so a callback that empties the
        // queue cannot destroy the request in use, and one that throws is not called again.
        queue.pop_front();
        if (!request.mVisitor->IsDone()) {
            queue.push_back(std::move(request));
            continue;
        }
        // A finished request without a usable function is dropped silently.
        if (HasFunction(request.mCallBack)) deliver(request);
    }
}

// The script's Update function comes last, so it sees the assets delivered and the delayed calls
// run in the same pass.
void LuaUIView::Update() {
    if (!mSpriteRequestQueue.empty())
        DeliverRequests(mSpriteRequestQueue, [this](ViewResourceRequest<Engine::Sprite>& r) {
            r.mCallBack.Invoke<void>(this, r.mCallbackParam, r.mVisitor->Asset());
        });
    if (!mTemplateRequestQueue.empty())
        DeliverRequests(mTemplateRequestQueue, [this](ViewResourceRequest<Engine::SceneObjectTemplate>& r) {
            // The script receives an instance made from the template, not the template itself,
            // whereas a sprite is handed over as loaded.
            r.mCallBack.Invoke<void>(this, r.mCallbackParam, r.mVisitor->CreateAssetInstance(true));
        });
    mDelayCalls.Run();
    CallHook(OnUpdateLuaFunc);
}

std::shared_ptr<Engine::Sprite> LuaUIView::LoadSprite(const std::string& assetName, const std::string& assetBundleName) {
    auto visitor = CreateAndHoldUIAssetVisitor<Engine::Sprite>(assetName, assetBundleName, true);
    // The asset is read at once, without a queue; a null visitor gives a null sprite.
    return visitor ? visitor->Asset() : nullptr;
}

void LuaUIView::LoadSpriteAsync(const std::string& assetName, const std::string& assetBundleName, const Engine::LuaFunction& luaCallBack,
                                const Engine::LuaValue& cbParam) {
    auto visitor = CreateAndHoldUIAssetVisitor<Engine::Sprite>(assetName, assetBundleName);
    // Nothing is queued without a visitor, so the callback is never called for such a request.
    if (!visitor) return;
    mSpriteRequestQueue.push_back({std::move(visitor), luaCallBack, cbParam});
}

Engine::SceneObject* LuaUIView::LoadSceneObject(const std::string& assetName, const std::string& assetBundleName,
                                                Engine::Transform* parent) {
    // A missing parent is thrown to the caller, unlike a failing load, which is logged and
    // answered with null.
    if (!parent) throw Engine::ArgumentNullError("parent");
    Engine::SceneObject* instance = nullptr;
    try {
        instance = AssetManager::GetInstance().LoadSceneObjectAsset(assetName, assetBundleName, parent);
    } catch (const std::exception& e) {
        detail::LogVisitorFailure(assetName, assetBundleName, e);
        return nullptr;
    }
    if (!instance) return nullptr;
    instance->SetName(assetName);
    // Only a root canvas is given the UI camera; a canvas nested under the parent's canvas is left
    // as it is.
    if (auto* canvas = instance->GetComponent<Engine::Canvas>(); canvas && canvas->IsRootCanvas()) {
        canvas->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(UIManager::Instance().UICamera());
    }
    // Calling an empty std::function throws, so the step is skipped until one is installed.
    if (UIMaterialSeam::OnLoadSceneObjectOnUI) UIMaterialSeam::OnLoadSceneObjectOnUI(parent, instance->GetTransform());
    return instance;
}

void LuaUIView::LoadSceneObjectAsync(const std::string& assetName, const std::string& assetBundleName,
                                     const Engine::LuaFunction& luaCallBack, const Engine::LuaValue& cbParam) {
    std::shared_ptr<GameFramework::AssetSystem::AssetVisitor<Engine::SceneObjectTemplate>> visitor;
    try {
        // Templates are requested from the asset manager directly, not through the helper that
        // holds sprites. A load that fails to start is logged and never reaches the callback.
        visitor = AssetManager::GetInstance().LoadAssetAsync<Engine::SceneObjectTemplate>(assetName, assetBundleName);
    } catch (const std::exception& e) {
        detail::LogVisitorFailure(assetName, assetBundleName, e);
        return;
    }
    mTemplateRequestQueue.push_back({std::move(visitor), luaCallBack, cbParam});
}

int LuaUIView::DelayCall(const Engine::LuaValue& self, float delayTimeSecond, const Engine::LuaFunction& callLuaFunc,
                         const Engine::LuaValue& param) {
    // Captured by value, because the call runs from a later mDelayCalls.Run, after these
    // references are gone. The returned handle is what CancelDelayCall(int) takes.
    return mDelayCalls.Add(delayTimeSecond, [self, callLuaFunc, param] { callLuaFunc.Invoke<void>(self, param); });
}

std::vector<PreloadResourceInfo> LuaUIView::LoadUIPreloadResourceInfo() {
    std::vector<PreloadResourceInfo> out;
    if (!HasFunction(GetPreloadResourceInfoLuaFunc)) return out;
    auto results = GetPreloadResourceInfoLuaFunc.Call(this);
    // A function that returns nothing, or something other than a table, means no preloads.
    if (results.empty() || results[0].Type() != LUA_TTABLE) return out;
    const auto list = results[0].As<Engine::LuaTable>();
    list.ForEach([&](const Engine::LuaValue& key, const Engine::LuaValue& value) {
        // Named keys and entries that are not tables are skipped, so only the list part counts.
        if (!key.Is<int64_t>() || value.Type() != LUA_TTABLE) return;
        const auto entry = value.As<Engine::LuaTable>();
        // Fields are read by position: an entry {1, 2, "icon", "common"} gives type 1, priority 2
        // and the two strings in that order. The numbers are cast without a range check, so
        // scripts must use values the enums define.
        out.emplace_back(static_cast<UIPreloadType>(entry.Get<int64_t>(1)), static_cast<UIPreloadPriority>(entry.Get<int64_t>(2)),
                         entry.Get<std::string>(3), entry.Get<std::string>(4));
    });
    return out;
}

}  // namespace Game::UISystem
