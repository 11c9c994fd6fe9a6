/*
 * Moves a view between its states and tells listeners about each change a little later through a
 * timer. Open runs straight through opening to opened, while Close only begins the closing, and
 * Closed has to be called to hide the node and finish it. Dismiss drops the held asset visitors
 * and the preload list, so the next Open creates the view afresh. DoPreload starts the loads, and
 * IsPreloadDone is then polled until the awaited ones have finished.
 */
#include "framework/ui/base_ui_view.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/timer/timer.h"

namespace Game::UISystem {

using GameFramework::AssetSystem::AssetVisitorBase;

struct BaseUIView::NodeRef {
    Engine::Ref<Engine::Transform> node;
};

namespace detail {
void LogVisitorFailure(const std::string& assetName, const std::string& assetBundleName, const std::exception& e) {
    Engine::Debug::LogError(std::string(Engine::ErrorTypeName(e)) + " : " + e.what() + " (" + assetBundleName + " / " + assetName + ")");
}
}  // namespace detail

BaseUIView::BaseUIView(std::string key) : m_key(std::move(key)), m_node(std::make_unique<NodeRef>()) {}
// Defined here, where NodeRef is complete, because unique_ptr needs the full type to delete it.
BaseUIView::~BaseUIView() = default;

Engine::Transform* BaseUIView::mViewRootNode() const { return m_node->node.Get(); }

void BaseUIView::Init(IUIContext* _uiContext, Engine::Transform* _uiViewRoot) {
    m_node->node = _uiViewRoot;
    m_context = _uiContext;
    SetNodeActive(false);
}

void BaseUIView::SetNodeActive(bool active) {
    if (Engine::Transform* t = mViewRootNode()) t->GetSceneObject()->SetActive(active);
}

void BaseUIView::SetState(UIViewState state) {
    m_viewState = state;
    // A weak pointer, so a pending notification does not keep the view alive; if the view is gone
    // when the timer fires, nothing is called.
    std::weak_ptr<BaseUIView> self = weak_from_this();
    Engine::Timer::Once(kStateNotifyDelay, [self, state] {
        auto view = self.lock();
        if (!view || view->stateUpdate.empty()) return;
        // Being a copy, the list may be changed by a listener during the loop; one removed in that
        // round is still called.
        auto listeners = view->stateUpdate;  // those attached when it fires
        for (auto& [token, fn] : listeners) fn(static_cast<int>(state));
    });
}

int BaseUIView::AddStateUpdate(StateListener listener) {
    const int token = m_nextListenerToken++;
    stateUpdate.emplace_back(token, std::move(listener));
    return token;
}

void BaseUIView::RemoveStateUpdate(int token) {
    for (auto it = stateUpdate.begin(); it != stateUpdate.end(); ++it)
        if (it->first == token) {
            stateUpdate.erase(it);
            return;
        }
}

void BaseUIView::Open() {
    // Runs on the first Open and on the first one after each Dismiss, not when a closed view
    // reopens.
    if (m_viewState == UIViewState::STATE_DISMISSED) OnCreate();
    SetState(UIViewState::STATE_OPENING);
    SetNodeActive(true);
    OnOpen();
    SetState(UIViewState::STATE_OPENED);
}

void BaseUIView::Opened() { SetState(UIViewState::STATE_OPENED); }

void BaseUIView::Close() {
    // The node stays active until Closed, so OnClose can still work on a visible view.
    SetState(UIViewState::STATE_CLOSING);
    OnClose();
}

void BaseUIView::Closed() {
    SetNodeActive(false);
    SetState(UIViewState::STATE_CLOSED);
}

void BaseUIView::Dismiss() {
    viewReourceVisitorHolder.clear();
    isPreloadResourceInfoLoaded = false;
    OnDismiss();
    SetState(UIViewState::STATE_DISMISSED);
}

void BaseUIView::DoPreload() {
    if (!isPreloadResourceInfoLoaded) {
        mViewPreloadResourceInfos = LoadUIPreloadResourceInfo();
        isPreloadResourceInfoLoaded = true;
    }
    const auto infos = mViewPreloadResourceInfos;
    for (const PreloadResourceInfo& info : infos) {
        std::shared_ptr<AssetVisitorBase> visitor;
        if (info.mType == UIPreloadType::TYPE_TEMPLATE)
            visitor = CreateAndHoldUIAssetVisitor<Engine::SceneObjectTemplate>(info.assetName, info.assetBundleName);
        else if (info.mType == UIPreloadType::TYPE_SPRITE)
            visitor = CreateAndHoldUIAssetVisitor<Engine::Sprite>(info.assetName, info.assetBundleName);
        if (!visitor) continue;
        // Assets of another priority, or already loaded, are held but not waited for.
        if (!visitor->IsLoaded() && info.mPriority == UIPreloadPriority::PRIORITY_STANDARD) preloadWaitQueue.push_back(visitor);
    }
}

bool BaseUIView::IsPreloadDone() {
    while (!preloadWaitQueue.empty()) {
        // Finished visitors leave from the front, and those behind an unfinished one are not
        // looked at yet. An empty queue counts as done, even before DoPreload.
        if (!preloadWaitQueue.front()->IsDone()) return false;
        preloadWaitQueue.pop_front();
    }
    return true;
}

}  // namespace Game::UISystem
