/*
 * Implements the message bridge between the game and the platform SDK, in an Android, an iOS and a
 * desktop form. Init, Login and Logout store a callback under their event code and then call the
 * platform hook. Text answers enter through ReceiveMessage and OnMessage, are split by
 * ParseBridgeMessage, and go through OnEvent to the callback stored for that code. A callback
 * stays registered after it has run, until another one for the same event replaces it.
 */
#include "framework/sdk/korvan_sdk.h"

#include <charconv>

#include "engine/android/sdk_emulator.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "framework/sdk/token_mask.h"

namespace Game::SDK {

VELMORA_DEFINE_TYPE(KorvanSDK, "Game.SDK.KorvanSDK") {}
VELMORA_DEFINE_TYPE(KorvanSDKAndroid, "Game.SDK.KorvanSDKAndroid") {}
VELMORA_DEFINE_TYPE(KorvanSDKIOS, "Game.SDK.KorvanSDKIOS") {}
VELMORA_DEFINE_TYPE(KorvanSDKDefault, "Game.SDK.KorvanSDKDefault") {}

namespace {
// Instance reads this reference through Get and builds a new bridge when the result is null.
Engine::Ref<KorvanSDK> g_instance;
}

// Splits at the first bar, so the data may contain more of them: "1|a|b" gives code 1 and data
// "a|b".
std::optional<BridgeMessage> ParseBridgeMessage(std::string_view message) {
    // Even "0|", which has a bar and a valid code, is too short and gives nullopt instead of an
    // error.
    if (message.size() < 3) return std::nullopt;
    const std::size_t bar = message.find('|');
    if (bar == std::string_view::npos) throw Engine::FormatError("SDK message without \"|\": " + MaskSecrets(message));
    std::string_view code = message.substr(0, bar);
    while (!code.empty() && (code.front() == ' ' || code.front() == '\t')) code.remove_prefix(1);
    while (!code.empty() && (code.back() == ' ' || code.back() == '\t')) code.remove_suffix(1);
    // from_chars accepts a minus sign but no plus, so a leading plus is removed first: " +2 |x"
    // gives code 2.
    if (!code.empty() && code.front() == '+') code.remove_prefix(1);
    BridgeMessage out;
    const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), out.code);
    // from_chars stops at the first character it cannot use, so the end position has to be
    // compared too; otherwise "1a" would pass as 1. A number that does not fit int32_t is refused
    // through ec.
    if (code.empty() || ec != std::errc() || end != code.data() + code.size())
        throw Engine::FormatError("SDK message with an event code that is not a number: " + MaskSecrets(message.substr(0, bar)));
    out.data = std::string(message.substr(bar + 1));
    return out;
}

KorvanSDK* KorvanSDK::Instance() {
    if (KorvanSDK* existing = g_instance.Get()) return existing;
    Engine::SceneObject* object = Engine::SceneObject::Create(kObjectName);
    Engine::SceneManager::DontDestroyOnLoad(object);
    KorvanSDK* bridge = object->AddComponent<KorvanSDKAndroid>();
    g_instance = bridge;
    return bridge;
}

void KorvanSDK::OnDestroy() {
    // Only the bridge that is currently registered clears the reference; destroying a different
    // one leaves it alone.
    if (g_instance.Get() == this) g_instance = nullptr;
}

void KorvanSDK::Init(Callback onComplete) {
    // The callback is stored before the platform call because KorvanSDKDefault answers inside
    // OnInit itself and would otherwise find nothing to call. Login and Logout keep the same
    // order.
    OnEventCallback(KorvanSDKEvents::Initialized, std::move(onComplete));
    OnInit();
}

void KorvanSDK::Login(Callback onComplete) {
    OnEventCallback(KorvanSDKEvents::Login, std::move(onComplete));
    OnLogin();
}

void KorvanSDK::Logout(Callback onComplete) {
    OnEventCallback(KorvanSDKEvents::Logout, std::move(onComplete));
    OnLogout();
}

void KorvanSDK::OnEventCallback(KorvanSDKEvents e, Callback callback) { _callbacks[e] = std::move(callback); }

void KorvanSDK::EventReport(const std::string&, const std::string&, const std::string&) {}

bool KorvanSDK::ReceiveMessage(const std::string& method, const std::string& message) {
    if (method != "OnMessage") return false;
    OnMessage(message);
    return true;
}

void KorvanSDK::OnMessage(const std::string& data) {
    // A log-in answer carries the token, so the text is masked before it is logged.
    Engine::Debug::Log("Game SDK event data: " + MaskSecrets(data));
    const auto message = ParseBridgeMessage(data);
    if (!message) {
        Engine::Debug::LogError("error sdk message.");
        return;
    }
    OnEvent(message->code, message->data);
}

void KorvanSDK::OnEvent(int32_t type, const std::string& data) {
    const auto it = _callbacks.find(static_cast<KorvanSDKEvents>(type));
    // An entry that holds an empty function counts as missing too. The log shows the event's name,
    // or the bare number for a code without one, such as 7.
    if (it == _callbacks.end() || !it->second) {
        const std::string_view name = EventName(type);
        Engine::Debug::LogError("SDK event callback function not found. event type: " +
                                (name.empty() ? std::to_string(type) : std::string(name)));
        return;
    }
    const Callback callback = it->second;  // it may register another for its own event
    callback(data);
}

void KorvanSDKAndroid::OnInit() {
    _ajo = Engine::Android::Player::CurrentActivity();
    Call("initSDK");
}

void KorvanSDKAndroid::OnLogin() { Call("login"); }
void KorvanSDKAndroid::OnLogout() { Call("logout"); }

void KorvanSDKAndroid::EventReport(const std::string& plugName, const std::string& eventKey, const std::string& eventValue) {
    Call("eventReport", {plugName, eventKey, eventValue});
}

// Hands the call to the activity's UI thread. Nothing is returned to the caller; the SDK's answer
// comes back later as a bridge message. Standard exceptions raised here end in the log and do not
// reach the caller.
void KorvanSDKAndroid::Call(const std::string& methodName, const std::vector<std::string>& params) {
    Engine::Debug::Log("Call android method: " + methodName);
    try {
        // A call made before initialisation reaches the activity all the same.
        if (!_ajo) _ajo = Engine::Android::Player::CurrentActivity();
        std::shared_ptr<Engine::Android::Activity> activity = _ajo;
        // The lambda owns copies of the activity pointer, the name and the parameters, so it does
        // not depend on this bridge or the caller's arguments still existing when it runs.
        activity->RunOnUiThread([activity, methodName, params] { activity->Call(methodName, params); });
    } catch (const std::exception& e) {
        Engine::Debug::Log(e.what());
    }
}

void KorvanSDKIOS::OnInit() { throw Engine::NotImplementedError("KorvanSDKIOS.OnInit"); }
void KorvanSDKIOS::OnLogin() { throw Engine::NotImplementedError("KorvanSDKIOS.OnLogin"); }
void KorvanSDKIOS::OnLogout() { throw Engine::NotImplementedError("KorvanSDKIOS.OnLogout"); }

// Goes straight to OnEvent without the "code|data" text form, so the callback has already run when
// Init returns.
void KorvanSDKDefault::OnInit() { OnEvent(static_cast<int32_t>(KorvanSDKEvents::Initialized), "success"); }

void KorvanSDKDefault::OnLogin() {
    OnEvent(static_cast<int32_t>(KorvanSDKEvents::Login),
            Engine::Android::SdkEmulator::LoginAnswerJson(Engine::Android::SdkEmulator::DefaultAccount()));
}

void KorvanSDKDefault::OnLogout() { OnEvent(static_cast<int32_t>(KorvanSDKEvents::Logout), "Logout complete..."); }

}  // namespace Game::SDK
