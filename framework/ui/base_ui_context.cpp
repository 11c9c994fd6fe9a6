/*
 * Runs a context through its life: views are registered, opened when the context wakes, updated
 * while it is awake and closed when it sleeps. Awake calls the subclass's OnAwake, which has to
 * end in Awaked, as that sets the awake state and opens the views. Sleep records the views it
 * closes in freezeViews, and the next Awaked reopens these, or the default-open ones when the
 * record is missing or empty. Views live in m_views, and m_viewIndex gives the position of each
 * key there.
 */
#include "framework/ui/base_ui_context.h"

#include "engine/lua/lua.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/base_ui_view.h"

namespace Game::UISystem {

struct BaseUIContext::NodeRef {
    Engine::Ref<Engine::Transform> node;
};

namespace {
bool IsOpenOrOpening(UIViewState s) { return s == UIViewState::STATE_OPENING || s == UIViewState::STATE_OPENED; }
}  // namespace

BaseUIContext::BaseUIContext(std::string _key) : m_key(std::move(_key)), m_node(std::make_unique<NodeRef>()) {}
BaseUIContext::~BaseUIContext() = default;

Engine::Transform* BaseUIContext::mContextNode() const { return m_node->node.Get(); }

void BaseUIContext::Init(Engine::Transform* uiContextRoot) {
    m_node->node = uiContextRoot;
    // Views a script registered before its context had a node join the node now.
    for (auto& v : m_views)
        if (auto* view = dynamic_cast<BaseUIView*>(v.get()); view && view->mViewRootNode() && uiContextRoot)
            view->mViewRootNode()->SetParent(uiContextRoot, false);
    OnInit();
}

void BaseUIContext::Awake() {
    Engine::Debug::Log("Awake UIContext : " + m_key);
    m_state = UIContextState::STATE_AWAKING;
    OnAwake();
}

// A view that is still closing may be reopened; one that is opening or open is left alone, so its
// OnOpen does not run a second time.
void BaseUIContext::OpenUnderRule(IUIView& view) {
    const UIViewState s = view.viewState();
    if (s == UIViewState::STATE_DISMISSED || s == UIViewState::STATE_CLOSED || s == UIViewState::STATE_CLOSING) view.Open();
}

void BaseUIContext::Awaked() {
    m_state = UIContextState::STATE_AWAKED;
    // Copies: opening a view runs scripts that may register views or sleep the context.
    if (freezeViews && !freezeViews->empty()) {
        auto frozen = *freezeViews;
        for (auto& v : frozen) OpenUnderRule(*v);
    } else {
        auto defaults = defaultOpenViews;
        for (auto& v : defaults) OpenUnderRule(*v);
    }
}

void BaseUIContext::Sleep() {
    Engine::Debug::Log("Sleep UIContext : " + m_key);
    auto frozen = std::make_shared<std::vector<std::shared_ptr<IUIView>>>();
    auto views = m_views;
    for (auto& v : views) {
        // A view already closing is neither closed again nor reopened at the next wake.
        if (!IsOpenOrOpening(v->viewState())) continue;
        frozen->push_back(v);
        v->Close();
    }
    // Stored before OnSleep, so the hook can read the record through FrozenViews even when
    // m_sleepWithReset drops it right after.
    freezeViews = std::move(frozen);
    OnSleep();
    m_state = UIContextState::STATE_SLEEPED;
    if (m_sleepWithReset) freezeViews.reset();
    m_delayCalls.Clear(true);
}

void BaseUIContext::Update() {
    OnUpdate();
    if (m_state == UIContextState::STATE_AWAKED) {
        // By index: a view's update may register another view.
        for (size_t i = 0; i < m_views.size(); ++i) {
            // The reference is to the view, not to its slot in the vector, so it stays good if
            // m_views grows during the update.
            IUIView& v = *m_views[i];
            const UIViewState s = v.viewState();
            if (s == UIViewState::STATE_OPENING || s == UIViewState::STATE_OPENED || s == UIViewState::STATE_CLOSING) v.Update();
        }
    }
    // Runs whatever the state, like OnUpdate; only the views' updates need an awake context.
    m_delayCalls.Run();
}

void BaseUIContext::RegisterView(const std::shared_ptr<IUIView>& view, bool defaultOpen) {
    if (!view) throw Engine::ArgumentNullError("view");
    if (m_viewIndex.count(view->mKey()))
        throw Engine::ArgumentError("An item with the same key has already been added. Key: " + view->mKey());
    // The size before push_back is the position the view will take: the third view gets 2.
    // Positions stay right because views are only added at the end.
    m_viewIndex.emplace(view->mKey(), m_views.size());
    m_views.push_back(view);
    // Only noted here: a view registered in an awake context stays unopened until a later wake or
    // an OpenView call.
    if (defaultOpen) defaultOpenViews.push_back(view);
    Engine::SceneObject* node = Engine::SceneObject::Create("viewNode_" + view->mKey(), mContextNode());
    view->Init(this, node->GetTransform());
}

IUIView& BaseUIContext::ViewOf(const std::string& viewKey) const {
    auto it = m_viewIndex.find(viewKey);
    if (it == m_viewIndex.end())
        throw Engine::KeyNotFoundError("The given key '" + viewKey + "' was not present in the dictionary.");
    return *m_views[it->second];
}

void BaseUIContext::OpenView(const std::string& viewKey) {
    IUIView& v = ViewOf(viewKey);
    OpenUnderRule(v);
}

void BaseUIContext::CloseView(const std::string& viewKey) {
    IUIView& v = ViewOf(viewKey);
    if (IsOpenOrOpening(v.viewState())) v.Close();
}

Engine::LuaTable BaseUIContext::ReturnAllOpenView() const {
    Engine::LuaTable table = GameFramework::LuaRuntimeSystem::LuaManager::Instance()->CreateNewTable();
    // Counts only the views listed, so the table has no gaps: with A open, B closed and C opening
    // it is {1: A, 2: C}.
    int64_t n = 0;
    for (auto& v : m_views)
        if (IsOpenOrOpening(v->viewState())) table.Set(++n, v->mKey());
    return table;
}

void BaseUIContext::SendViewMessage(const std::string& viewKey, const std::any& msg) {
    auto it = m_viewIndex.find(viewKey);
    if (it == m_viewIndex.end()) {
        Engine::Debug::LogWarning("no View Named " + viewKey);
        return;
    }
    m_views[it->second]->OnViewMsg(msg);
}

int BaseUIContext::DelayCall(const Engine::LuaValue& self, float delayTimeSecond, const Engine::LuaFunction& callLuaFunc,
                             const Engine::LuaValue& param) {
    // The closure holds its own copies of the Lua values, as the call happens after this method
    // has returned.
    return m_delayCalls.Add(delayTimeSecond, [self, callLuaFunc, param] { callLuaFunc.Invoke<void>(self, param); });
}

}  // namespace Game::UISystem
