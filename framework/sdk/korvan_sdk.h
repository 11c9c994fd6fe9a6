#pragma once
// The bridge to the publisher's SDK: a component on the scene object "KorvanSDK" (which survives
// scene changes) that makes the platform's calls and receives the answers, messages
// "<event code>|<data>" sent to its method "OnMessage".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/android/android_bridge.h"
#include "engine/core/component.h"
#include "framework/sdk/sdk_data.h"

namespace Game::SDK {

// A bridge message split into its event code and data. Returns nullopt for a message shorter
// than 3 characters; FormatError for one without "|" or with a code that is not a decimal integer.
struct BridgeMessage {
    int32_t code = 0;
    std::string data;
};
std::optional<BridgeMessage> ParseBridgeMessage(std::string_view message);

class KorvanSDK : public Engine::Behaviour, public Engine::Android::MessageReceiver {
    VELMORA_TYPE(KorvanSDK, Engine::Behaviour)
public:
    using Callback = std::function<void(const std::string&)>;
    static constexpr const char* kObjectName = "KorvanSDK";

    // The one bridge: on first use creates the scene object "KorvanSDK", keeps it across scene
    // changes and adds the Android bridge to it.
    static KorvanSDK* Instance();

    void Init(Callback onComplete);
    void Login(Callback onComplete);
    void Logout(Callback onComplete);
    void OnEventCallback(KorvanSDKEvents e, Callback callback);
    // The answers from the platform side.
    void OnMessage(const std::string& data);
    void OnEvent(int32_t type, const std::string& data);

    virtual void OnInit() = 0;
    virtual void OnLogin() = 0;
    virtual void OnLogout() = 0;
    // The base ignores reports.
    virtual void EventReport(const std::string& plugName, const std::string& eventKey, const std::string& eventValue);

    bool ReceiveMessage(const std::string& method, const std::string& message) override;
    void OnDestroy() override;

protected:
    std::map<KorvanSDKEvents, Callback> _callbacks;
};

class KorvanSDKAndroid : public KorvanSDK {
    VELMORA_TYPE(KorvanSDKAndroid, KorvanSDK)
public:
    void OnInit() override;
    void OnLogin() override;
    void OnLogout() override;
    void EventReport(const std::string& plugName, const std::string& eventKey, const std::string& eventValue) override;

private:
    void Call(const std::string& methodName, const std::vector<std::string>& params = {});
    std::shared_ptr<Engine::Android::Activity> _ajo;
};

// A placeholder: the calls are not implemented.
class KorvanSDKIOS : public KorvanSDK {
    VELMORA_TYPE(KorvanSDKIOS, KorvanSDK)
public:
    void OnInit() override;
    void OnLogin() override;
    void OnLogout() override;
};

// The desktop stub: answers at once, always successfully.
class KorvanSDKDefault : public KorvanSDK {
    VELMORA_TYPE(KorvanSDKDefault, KorvanSDK)
public:
    void OnInit() override;
    void OnLogin() override;
    void OnLogout() override;
};

}  // namespace Game::SDK
