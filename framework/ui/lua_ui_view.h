#pragma once
// A view driven by a Lua peer table ("Create", "Open", "Close", "Dismiss", "Update",
// "OnViewMessage", "GetPreloadResourceInfo"), with loads bound to the view, delayed calls and
// events on the UI router.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/lua/lua_ref.h"
#include "framework/ui/base_ui_view.h"
#include "framework/ui/delay_call_queue.h"
#include "framework/ui/lua_event_functions.h"

namespace Engine {
class SceneObject;
}

namespace Game::UISystem {

template <typename T>
struct ViewResourceRequest {
    std::shared_ptr<GameFramework::AssetSystem::AssetVisitor<T>> mVisitor;
    Engine::LuaFunction mCallBack;
    Engine::LuaValue mCallbackParam;
};

// Where a synchronously loaded UI subtree is handed to the material helper of the group it
// joins (the helper found on the parent or its nearest ancestor). Empty until the UI materials
// are built; they install the step here.
struct UIMaterialSeam {
    static inline std::function<void(Engine::Transform* parent, Engine::Transform* instance)> OnLoadSceneObjectOnUI;
};

class LuaUIView : public BaseUIView, public UIEventListener {
public:
    explicit LuaUIView(std::string key) : BaseUIView(std::move(key)) {}

    virtual void ConnectLua(const Engine::LuaTable& peerTable);
    // After a script reload: takes the hooks again from the (patched) peer table and, when the
    // view is open and its table was patched, calls its "Refresh" hook.
    void AfterReload();
    const Engine::LuaTable& PeerTable() const { return _peerTable; }

    void Init(IUIContext* _uiContext, Engine::Transform* _uiViewRoot) override { BaseUIView::Init(_uiContext, _uiViewRoot); }
    void Update() override;
    void OnViewMsg(const std::any& _msg) override;
    void Closed() override;

    std::shared_ptr<Engine::Sprite> LoadSprite(const std::string& assetName, const std::string& assetBundleName);
    void LoadSpriteAsync(const std::string& assetName, const std::string& assetBundleName, const Engine::LuaFunction& luaCallBack,
                         const Engine::LuaValue& cbParam = Engine::LuaValue());
    Engine::SceneObject* LoadSceneObject(const std::string& assetName, const std::string& assetBundleName, Engine::Transform* parent);
    void LoadSceneObjectAsync(const std::string& assetName, const std::string& assetBundleName, const Engine::LuaFunction& luaCallBack,
                              const Engine::LuaValue& cbParam = Engine::LuaValue());

    int DelayCall(const Engine::LuaValue& self, float delayTimeSecond, const Engine::LuaFunction& callLuaFunc,
                  const Engine::LuaValue& param = Engine::LuaValue());
    void CancelDelayCall(int delayCallHandler) { mDelayCalls.Cancel(delayCallHandler); }
    // Drops every pending delayed call (handles go on counting).
    void CancelDelayCall() { mDelayCalls.Clear(false); }

    void RegisterEventListenerFunc(int _event, const Engine::LuaFunction& luaFunc) { mEvents.Register(this, _event, luaFunc); }
    void UnRegisterEventListenerFunc(int _event) { mEvents.Unregister(this, _event); }
    void SendEvent(int _event, const Engine::LuaValue& _eventContent = Engine::LuaValue(), bool isSync = false) {
        LuaEventFunctions::Send(_event, _eventContent, isSync);
    }
    void onRecvEvent(const UIEventMessagePtr& msg) override { mEvents.Deliver(this, msg); }

    size_t PendingRequestCount() const { return mSpriteRequestQueue.size() + mTemplateRequestQueue.size(); }

protected:
    void OnOpen() override;
    void OnCreate() override;
    void OnClose() override;
    void OnDismiss() override;
    std::vector<PreloadResourceInfo> LoadUIPreloadResourceInfo() override;
    void CallHook(const Engine::LuaFunction& fn);
    void BindHooks();

    Engine::LuaTable _peerTable;
    Engine::LuaFunction OnCreateLuaFunc, OnOpenLuaFunc, OnCloseLuaFunc, OnDismissLuaFunc, OnUpdateLuaFunc, OnViewMessageLuaFunc,
        GetPreloadResourceInfoLuaFunc;

private:
    template <typename T, typename Deliver>
    void DeliverRequests(std::deque<ViewResourceRequest<T>>& queue, Deliver&& deliver);

    std::deque<ViewResourceRequest<Engine::Sprite>> mSpriteRequestQueue;
    std::deque<ViewResourceRequest<Engine::SceneObjectTemplate>> mTemplateRequestQueue;
    DelayCallQueue mDelayCalls;
    LuaEventFunctions mEvents;
};

}  // namespace Game::UISystem
