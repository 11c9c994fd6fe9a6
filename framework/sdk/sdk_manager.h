#pragma once
// The scripts' face of the publisher's SDK: initialisation, log-in and log-out, account and
// analytics reports. Answers arrive on the main thread as bridge messages (korvan_sdk.h).
#include <functional>
#include <optional>
#include <string>

#include "framework/core/singleton.h"
#include "framework/sdk/sdk_data.h"

namespace Game::SDK {

class SDKManager : public GameFramework::SingletonClass<SDKManager> {
public:
    static constexpr const char* kAnalyticsPlugName = "Shushu";
    // success; the answer's userId (none when the manager was not initialised, or it has none).
    using LoginCallback = std::function<void(bool success, const std::optional<std::string>& userId)>;

    void Init(std::function<void(bool)> onComplete);
    void Login(LoginCallback onComplete);
    void Logout();
    // A log-out report for the current user, without the SDK's log-out (the application pausing).
    void LogoutLog();
    void UserCenter() {}
    void EventReportCreateRole(const std::string& roleName);
    void EventReport(const std::string& eventName, const std::string& eventValue);

    // InvalidOperationError before a successful log-in.
    const std::string& UserId() const;
    bool isInitilized() const { return _initialized; }
    const std::optional<UserData>& CurrentUser() const { return _userData; }

private:
    void OnLoginCallback(const std::string& result);
    void OnLogout(const std::string& result);

    bool _initialized = false;
    std::optional<UserData> _userData;
    LoginCallback _loginCallback;
};

}  // namespace Game::SDK
