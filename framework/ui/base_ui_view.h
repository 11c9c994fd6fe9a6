/*
 * Splits a view into final transitions, which subclasses cannot change, and pure hooks, which they
 * must supply and which the transitions call. Open, Close and Dismiss lead to OnCreate, OnOpen,
 * OnClose and OnDismiss, and DoPreload asks LoadUIPreloadResourceInfo what to load. Assets are
 * requested through CreateAndHoldUIAssetVisitor, which keeps one visitor per pool key in the
 * holder until Dismiss. A view should be owned by a shared_ptr: state notifications reach it
 * through weak_from_this and are dropped without such an owner.
 */
#pragma once
// The state logic shared by every view: open/close transitions with delayed state
// notifications, preloading, and the holder of the asset visitors the view loaded.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/bundle/scene_description.h"
#include "framework/assets/asset_manager.h"
#include "framework/ui/ui_types.h"

namespace Game::UISystem {

struct PreloadResourceInfo {
    PreloadResourceInfo(UIPreloadType _type, UIPreloadPriority _priority, std::string _assetName, std::string _assetBundleName)
        : mType(_type), mPriority(_priority), assetName(std::move(_assetName)), assetBundleName(std::move(_assetBundleName)) {}
    UIPreloadType mType;
    // Only PRIORITY_STANDARD makes IsPreloadDone wait for the asset.
    UIPreloadPriority mPriority;
    std::string assetName;
    std::string assetBundleName;
};

class BaseUIView : public IUIView, public std::enable_shared_from_this<BaseUIView> {
public:
    using StateListener = std::function<void(int)>;

    explicit BaseUIView(std::string key);
    ~BaseUIView() override;

    const std::string& mKey() const final { return m_key; }
    UIViewState viewState() const final { return m_viewState; }
    Engine::Transform* mViewRootNode() const;
    IUIContext* mContext() const { return m_context; }

    // Has to run before the first Open, as it supplies the node that Open activates; it also hides
    // that node.
    void Init(IUIContext* _uiContext, Engine::Transform* _uiViewRoot) override;
    void Open() final;
    void Opened();
    void Close() final;
    // An override should call this base version, which hides the node and sets the closed state.
    virtual void Closed();
    void Dismiss() final;
    void DoPreload() final;
    bool IsPreloadDone() final;

    // stateUpdate: each listener gets the state that was set, 0.1 s of game time after the change.
    int AddStateUpdate(StateListener listener);
    // A token that is unknown or already removed is ignored.
    void RemoveStateUpdate(int token);

    size_t HeldVisitorCount() const { return viewReourceVisitorHolder.size(); }
    bool IsPreloadResourceInfoLoaded() const { return isPreloadResourceInfoLoaded; }

    // How long after a state change its notification comes.
    static constexpr double kStateNotifyDelay = 0.1;

protected:
    virtual void OnOpen() = 0;
    virtual void OnCreate() = 0;
    virtual void OnClose() = 0;
    virtual void OnDismiss() = 0;
    // Asked once and then remembered; Dismiss makes the next DoPreload ask again.
    virtual std::vector<PreloadResourceInfo> LoadUIPreloadResourceInfo() = 0;

    // The view's held visitor for the asset (made and held on first request); null, with the
    // error logged, when the asset manager cannot make one.
    template <typename T>
    std::shared_ptr<GameFramework::AssetSystem::AssetVisitor<T>> CreateAndHoldUIAssetVisitor(const std::string& assetName,
                                                                                             const std::string& assetBundleName,
                                                                                             bool isSync = false);

private:
    // Notifies on each call, even when the state is unchanged. Open sets two states in a row, so
    // listeners get opening and then opened, while viewState() already says opened at the first.
    void SetState(UIViewState state);
    void SetNodeActive(bool active);

    std::string m_key;
    UIViewState m_viewState = UIViewState::STATE_DISMISSED;
    // Not owned; set by Init and null until then.
    IUIContext* m_context = nullptr;
    struct NodeRef;
    std::unique_ptr<NodeRef> m_node;
    std::vector<std::pair<int, StateListener>> stateUpdate;
    // Only counts up, so a removed listener's token is not given to a later one.
    int m_nextListenerToken = 1;
    std::vector<PreloadResourceInfo> mViewPreloadResourceInfos;
    bool isPreloadResourceInfoLoaded = false;
    std::deque<std::shared_ptr<GameFramework::AssetSystem::AssetVisitorBase>> preloadWaitQueue;
    // Keyed by pool key, so asking twice for one asset gives the same visitor.
    std::map<std::string, std::shared_ptr<GameFramework::AssetSystem::AssetVisitorBase>> viewReourceVisitorHolder;
};

namespace detail {
void LogVisitorFailure(const std::string& assetName, const std::string& assetBundleName, const std::exception& e);
}

template <typename T>
std::shared_ptr<GameFramework::AssetSystem::AssetVisitor<T>> BaseUIView::CreateAndHoldUIAssetVisitor(const std::string& assetName,
                                                                                                     const std::string& assetBundleName,
                                                                                                     bool isSync) {
    using Visitor = GameFramework::AssetSystem::AssetVisitor<T>;
    auto& assets = GameFramework::AssetSystem::AssetManager::GetInstance();
    try {
        const std::string key = Visitor::GetPoolKey(assetName, assetBundleName);
        if (auto it = viewReourceVisitorHolder.find(key); it != viewReourceVisitorHolder.end()) {
            auto held = std::dynamic_pointer_cast<Visitor>(it->second);
            // An earlier asynchronous request may still be loading; a synchronous caller needs the
            // asset on return, so the load is forced to finish.
            if (held && isSync && !held->IsDone()) held->ForceLoadImmediately();
            return held;
        }
        std::shared_ptr<Visitor> visitor;
        if (isSync) {
            // The branch not chosen is not instantiated for T, so each call has to fit only its
            // own kind of asset.
            if constexpr (Visitor::kIsSceneObject) visitor = assets.GetSceneObjectVisitor(assetName, assetBundleName);
            else visitor = assets.template GetObjectVisitor<T>(assetName, assetBundleName);
        } else {
            visitor = assets.template LoadAssetAsync<T>(assetName, assetBundleName);
        }
        // The lookup above finds this entry only if the static GetPoolKey and the visitor's own
        // give the same string.
        viewReourceVisitorHolder[visitor->GetPoolKey()] = visitor;
        return visitor;
    } catch (const std::exception& e) {
        // The failure stops here and the caller sees null; DoPreload skips such an asset and goes
        // on with the rest.
        detail::LogVisitorFailure(assetName, assetBundleName, e);
        return nullptr;
    }
}

}  // namespace Game::UISystem
