#pragma once
// The state logic shared by every context: its views, frozen and default-open views, sleeping
// and waking, and delayed calls. Subclasses supply the four hooks.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lua/lua_ref.h"
#include "framework/ui/delay_call_queue.h"
#include "framework/ui/ui_types.h"

namespace Game::UISystem {

class BaseUIView;

class BaseUIContext : public IUIContext, public std::enable_shared_from_this<BaseUIContext> {
public:
    explicit BaseUIContext(std::string _key);
    ~BaseUIContext() override;

    const std::string& mKey() const final { return m_key; }
    UIContextState mState() const final { return m_state; }
    bool mSleepWithReset() const { return m_sleepWithReset; }

    void Init(Engine::Transform* uiContextRoot) final;
    void Reset() final { freezeViews.reset(); }
    void Awake() final;
    void Sleep() final;
    void OpenView(const std::string& viewKey) final;
    void CloseView(const std::string& viewKey) final;
    void DismissAllView() final {}
    void Update() final;

    // Duplicate keys are an ArgumentError and leave the view unregistered.
    void RegisterView(const std::shared_ptr<IUIView>& view, bool defaultOpen = false);
    // Keys of the opening and open views at 1, 2, 3 ... in registration order.
    Engine::LuaTable ReturnAllOpenView() const;
    void SendViewMessage(const std::string& viewKey, const std::any& msg);
    // Calls callLuaFunc(self, param) once delayTimeSecond of game time have passed.
    int DelayCall(const Engine::LuaValue& self, float delayTimeSecond, const Engine::LuaFunction& callLuaFunc,
                  const Engine::LuaValue& param = Engine::LuaValue());
    void CancelDelayCall(int delayCallHandler) { m_delayCalls.Cancel(delayCallHandler); }
    void SetSleepWithReset(bool sleepWithReset) { m_sleepWithReset = sleepWithReset; }
    std::vector<std::shared_ptr<IUIView>> allViews() const { return m_views; }
    Engine::Transform* mContextNode() const;
    // The frozen views (null when none were recorded or after Reset).
    const std::shared_ptr<std::vector<std::shared_ptr<IUIView>>>& FrozenViews() const { return freezeViews; }

protected:
    virtual void OnInit() = 0;
    virtual void OnAwake() = 0;
    virtual void OnSleep() = 0;
    virtual void OnUpdate() = 0;
    // Completes the wake: the subclass calls it at the end of its OnAwake.
    void Awaked();

private:
    IUIView& ViewOf(const std::string& viewKey) const;
    static void OpenUnderRule(IUIView& view);

    std::string m_key;
    UIContextState m_state = UIContextState::STATE_SLEEPED;
    bool m_sleepWithReset = false;
    std::vector<std::shared_ptr<IUIView>> m_views;  // registration order
    std::unordered_map<std::string, size_t> m_viewIndex;
    std::vector<std::shared_ptr<IUIView>> defaultOpenViews;
    std::shared_ptr<std::vector<std::shared_ptr<IUIView>>> freezeViews;
    struct NodeRef;
    std::unique_ptr<NodeRef> m_node;
    DelayCallQueue m_delayCalls;
};

}  // namespace Game::UISystem
