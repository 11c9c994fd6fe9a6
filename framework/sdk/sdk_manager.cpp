/*
 * Tracks the SDK session for the scripts: whether initialisation succeeded and which user logged
 * in last. Init, Login and Logout each hand the bridge a lambda that it runs when the matching
 * event arrives. Login and Logout do nothing with the bridge until Init has succeeded, and the
 * user stored by a successful log-in supplies the data for the account reports.
 */
#include "framework/sdk/sdk_manager.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "framework/sdk/korvan_event_reporter.h"
#include "framework/sdk/korvan_sdk.h"
#include "framework/sdk/token_mask.h"

namespace Game::SDK {

void SDKManager::Init(std::function<void(bool)> onComplete) {
    Engine::Debug::Log("Game SDK initialization start...");
    KorvanSDK::Instance()->Init([this, onComplete = std::move(onComplete)](const std::string& data) {
        // Only the exact text "success" counts; other data is a failure and leaves _initialized as
        // it was.
        const bool success = data == "success";
        if (success) {
            _initialized = true;
            Engine::Debug::Log("Game SDK initialized.");
        } else {
            Engine::Debug::Log("Game SDK init falied.");
        }
        if (onComplete) onComplete(success);
    });
}

void SDKManager::Login(LoginCallback onComplete) {
    if (!_initialized) {
        // The refusal is immediate: the callback runs before Login returns, and the bridge is not
        // touched.
        if (onComplete) onComplete(false, std::nullopt);
        return;
    }
    Engine::Debug::Log("Game SDK login start...");
    // There is a single slot, so a later Login replaces a callback that is still waiting.
    _loginCallback = std::move(onComplete);
    KorvanSDK::Instance()->Login([this](const std::string& result) { OnLoginCallback(result); });
}

void SDKManager::OnLoginCallback(const std::string& result) {
    Engine::Debug::Log("Game SDK login complete: " + MaskSecrets(result));
    // A malformed answer throws here, before the stored user or the preferences change.
    const UserData user = UserData::FromAnswer(result);
    if (user.isSucess()) {
        _userData = user;
        // New to this device, whatever the SDK says: the preference marks a registered user.
        UserData& current = *_userData;
        // The user id itself is the preference key. The first log-in of "u7" finds no key, so
        // isNew becomes true, the key is written and a registration is reported; the next one
        // finds it and reports only the log-in.
        current.isNew = !Engine::Preferences::HasKey(current.userId);
        if (current.isNew) {
            Engine::Preferences::SetString(current.userId, "1");
            Engine::Preferences::Save();
            KorvanEventReporter::ReportRegister(current);
        }
        KorvanEventReporter::ReportLogin(current);
        Engine::Debug::Log("Game SDK login success, userId: " + Engine::Debug::Escape(current.userId) +
                           " isNew: " + (current.isNew ? "True" : "False"));
    } else {
        Engine::Debug::Log("Game SDK login failid.");
    }
    if (_loginCallback) {
        // The callback is moved out and the slot cleared before the call, so a callback that
        // starts another Login does not have its new entry wiped afterwards.
        LoginCallback callback = std::move(_loginCallback);
        _loginCallback = nullptr;
        // An empty id is passed as no id. A failed answer can still carry one.
        callback(user.isSucess(), user.userId.empty() ? std::nullopt : std::optional<std::string>(user.userId));
    }
}

void SDKManager::Logout() {
    if (!_initialized) return;
    Engine::Debug::Log("Game SDK logout start...");
    KorvanSDK::Instance()->Logout([this](const std::string& result) { OnLogout(result); });
}

void SDKManager::OnLogout(const std::string& result) {
    // The report is built from the stored user, so without one the answer is ignored.
    if (!_userData) return;
    Engine::Debug::Log("Game SDK logout complete: " + MaskSecrets(result));
    KorvanEventReporter::ReportLogout(*_userData);
}

void SDKManager::LogoutLog() {
    if (_userData) KorvanEventReporter::ReportLogout(*_userData);
}

void SDKManager::EventReportCreateRole(const std::string& roleName) {
    if (_initialized && _userData) KorvanEventReporter::ReportCreateRole(*_userData, roleName);
}

void SDKManager::EventReport(const std::string& eventName, const std::string& eventValue) {
    // Analytics events need initialisation but no user, unlike the role report above, which takes
    // its account name from the user data.
    if (_initialized) KorvanSDK::Instance()->EventReport(kAnalyticsPlugName, eventName, eventValue);
}

const std::string& SDKManager::UserId() const {
    // The returned reference points into the stored user data, so a later successful log-in
    // changes the string behind it; copy it to keep the old id.
    if (!_userData) throw Engine::InvalidOperationError("SDKManager.UserId: no player has logged in");
    return _userData->userId;
}

}  // namespace Game::SDK
