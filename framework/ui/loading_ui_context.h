#pragma once
// The loading context: always awake, updated first, owning the full loading screen and the tiny
// busy indicator. Show and hide requests are counted; the full screen wins over the indicator.
// While the full screen is up it feeds the progress of its preloading domain to the screen's
// script as a "SetDataCommonLoadingView" message.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/base/value_holders.h"
#include "framework/ui/lua_ui_context.h"

namespace Game::UISystem {

class LoadingUIContext final : public LuaUIContext {
public:
    explicit LoadingUIContext(std::string name);
    static std::shared_ptr<LoadingUIContext> Create(const std::string& name);

    void RegisterLoadingView(const std::shared_ptr<IUIView>& view);
    void RegisterTinyLoadingView(const std::shared_ptr<IUIView>& view);
    void ShowLoading();
    void HideLoading();
    void ShowTinyLoading();
    void HideTinyLoading();
    void SetLoadProgressDomain(std::optional<std::string> domain) { mProgressDomain = std::move(domain); }

    int LoadingCount() const { return mLoadingCount; }
    int TinyLoadingCount() const { return mTinyLoadingCount; }
    bool IsShowLoading() const { return mIsShowLoading.Value(); }
    bool IsShowTinyLoading() const { return mIsShowTinyLoading.Value(); }
    const std::optional<std::string>& ProgressDomain() const { return mProgressDomain; }

protected:
    void OnAwake() override;
    void OnUpdate() override;

private:
    void DoChangeLoadingShow();
    void DoChangeTinyLoadingShow();
    static void Toggle(const std::shared_ptr<IUIView>& view, bool show);

    int32_t mLoadingCount = 0;
    int32_t mTinyLoadingCount = 0;
    GameFramework::Base::SensitiveValue<bool> mIsShowLoading;
    GameFramework::Base::SensitiveValue<bool> mIsShowTinyLoading;
    std::shared_ptr<IUIView> mLoadingUI;
    std::shared_ptr<IUIView> mTinyLoadingUI;
    std::optional<std::string> mProgressDomain;
    float mCurProgressValue = 0;
};

}  // namespace Game::UISystem
