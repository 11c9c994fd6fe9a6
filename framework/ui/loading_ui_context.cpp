/*
 * Decides which of two loading views is open from two request counters. The show and hide methods
 * change a counter and write the outcome to two boolean holders, whose callbacks open or close the
 * views through Toggle. Both views therefore have to be registered before the first request.
 * OnUpdate separately sends loading progress to the full view.
 */
#include "framework/ui/loading_ui_context.h"

#include "engine/lua/lua.h"
#include "engine/core/errors.h"
#include "framework/loading/preloading_manager.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/lua_value_cast.h"
#include "framework/ui/ui_manager.h"

namespace Game::UISystem {

// The callbacks capture this, so the object has to stay at its address; Create builds it in place
// with make_shared.
LoadingUIContext::LoadingUIContext(std::string name)
    : LuaUIContext(std::move(name)),
      mIsShowLoading([this] { DoChangeLoadingShow(); }),
      mIsShowTinyLoading([this] { DoChangeTinyLoadingShow(); }) {}

std::shared_ptr<LoadingUIContext> LoadingUIContext::Create(const std::string& name) {
    // A context still live during a reload is returned as it is and not registered a second time.
    if (auto live = std::dynamic_pointer_cast<LoadingUIContext>(LiveDuringReload(name))) return live;
    auto context = std::make_shared<LoadingUIContext>(name);
    UIManager::Instance().RegisterContext(context);
    return context;
}

void LoadingUIContext::RegisterLoadingView(const std::shared_ptr<IUIView>& view) {
    RegisterView(view, false);
    mLoadingUI = view;
}

void LoadingUIContext::RegisterTinyLoadingView(const std::shared_ptr<IUIView>& view) {
    RegisterView(view, false);
    mTinyLoadingUI = view;
}

void LoadingUIContext::ShowLoading() {
    ++mLoadingCount;
    mIsShowLoading.SetValue(true);
    // Only the indicator's visibility changes; its counter stays, so HideLoading can bring it
    // back.
    mIsShowTinyLoading.SetValue(false);
}

void LoadingUIContext::HideLoading() {
    --mLoadingCount;
    mIsShowLoading.SetValue(mLoadingCount > 0);
    // With two full requests and one tiny one, the first hide leaves 1 and the screen stays; the
    // second leaves 0 and the indicator opens.
    mIsShowTinyLoading.SetValue(mLoadingCount == 0 && mTinyLoadingCount > 0);
}

void LoadingUIContext::ShowTinyLoading() {
    ++mTinyLoadingCount;
    mIsShowTinyLoading.SetValue(mLoadingCount == 0);
}

void LoadingUIContext::HideTinyLoading() {
    --mTinyLoadingCount;
    mIsShowTinyLoading.SetValue(mLoadingCount == 0 && mTinyLoadingCount > 0);
}

void LoadingUIContext::Toggle(const std::shared_ptr<IUIView>& view, bool show) {
    if (!view) throw Engine::InvalidOperationError("the loading views must be registered before the first request");
    if (show) view->Open();
    else view->Close();
}

void LoadingUIContext::DoChangeLoadingShow() { Toggle(mLoadingUI, mIsShowLoading.Value()); }
void LoadingUIContext::DoChangeTinyLoadingShow() { Toggle(mTinyLoadingUI, mIsShowTinyLoading.Value()); }

void LoadingUIContext::OnAwake() { Awaked(); }

void LoadingUIContext::OnUpdate() {
    if (mProgressDomain && !mProgressDomain->empty() && mLoadingUI) {
        const UIViewState s = mLoadingUI->viewState();
        if (s == UIViewState::STATE_OPENING || s == UIViewState::STATE_OPENED || s == UIViewState::STATE_CLOSING) {
            const float progress = GameFramework::Loading::PreloadingManager::Instance().GetLoadingProcessing(*mProgressDomain);
            // Sends a message only when the value differs from the last one sent, which spares the
            // script a new table every frame.
            if (progress != mCurProgressValue) {
                mCurProgressValue = progress;
                Engine::LuaTable msg = GameFramework::LuaRuntimeSystem::LuaManager::Instance()->CreateNewTable();
                msg.Set("msg_type", "SetDataCommonLoadingView");
                msg.Set("value", static_cast<double>(progress));
                mLoadingUI->OnViewMsg(std::any(ToLuaValue(msg)));
            }
        }
    }
    LuaUIContext::OnUpdate();
}

}  // namespace Game::UISystem
