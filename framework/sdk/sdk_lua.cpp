/*
 * Publishes the SDK manager, the bridge classes and the event codes to Lua scripts. Scripts call
 * the manager, which in turn calls the bridge; the bridge's OnMessage and OnEvent are bound as
 * well, so a script can feed in an answer itself. Log-in is wrapped by hand because its optional
 * user id reaches the script as a varying number of arguments.
 */
#include "framework/sdk/sdk_lua.h"

#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "framework/sdk/korvan_sdk.h"
#include "framework/sdk/sdk_manager.h"

namespace Game::SDK {

void RegisterLuaClasses() {
    // The static's initialiser runs a single time, which makes later calls harmless repeats.
    static const bool done = [] {
        using namespace Engine::Lua;
        using M = SDKManager;
        // The engine's own types are bound first, since KorvanSDK below names Engine::Behaviour as
        // its base.
        BindEngineCore();
        Enum<KorvanSDKEvents>("Game.SDK.KorvanSDKEvents")
            .Value("Initialized", KorvanSDKEvents::Initialized)
            .Value("Login", KorvanSDKEvents::Login)
            .Value("Logout", KorvanSDKEvents::Logout)
            .Value("CallBack", KorvanSDKEvents::CallBack);
        Class<M>("Game.SDK.SDKManager")
            .StaticProperty("Instance", [] { return &M::Instance(); })
            .Method("Init", [](M& m, std::function<void(bool)> onComplete) { m.Init(std::move(onComplete)); }, Names{"onComplete"})
            .Method("Login",
                    [](M& m, Engine::LuaFunction onComplete) {
                        // The inner lambda keeps its own copy of the script function because the
                        // answer can arrive after this call has returned.
                        m.Login([onComplete](bool success, const std::optional<std::string>& userId) {
                            // A missing script function is skipped. Otherwise an id is passed
                            // along with either result, success without an id passes true and an
                            // empty value, and failure without an id passes false alone.
                            if (!onComplete) return;
                            // Without initialisation the script gets the one argument false.
                            if (userId) onComplete.Invoke(success, *userId);
                            else if (success) onComplete.Invoke(success, Engine::LuaValue());
                            else onComplete.Invoke(success);
                        });
                    },
                    Names{"onComplete"})
            .Method("Logout", &M::Logout)
            .Method("LogoutLog", &M::LogoutLog)
            .Method("UserCenter", &M::UserCenter)
            .Method("EventReportCreateRole", &M::EventReportCreateRole, Names{"roleName"})
            .Method("EventReport", &M::EventReport, Names{"eventName", "eventValue"})
            .Property("UserId", [](const M& m) { return m.UserId(); })
            .Property("isInitilized", &M::isInitilized);
        // The class is abstract, so scripts get the existing bridge from Instance.
        Class<KorvanSDK>("Game.SDK.KorvanSDK")
            .Base<Engine::Behaviour>()
            .StaticProperty("Instance", [] { return KorvanSDK::Instance(); })
            .Method("OnMessage", &KorvanSDK::OnMessage, Names{"data"})
            .Method("OnEvent", &KorvanSDK::OnEvent, Names{"type", "data"});
        // The three concrete bridges bind no members of their own and rely on the base for
        // OnMessage and OnEvent.
        Class<KorvanSDKAndroid>("Game.SDK.KorvanSDKAndroid").Base<KorvanSDK>();
        Class<KorvanSDKIOS>("Game.SDK.KorvanSDKIOS").Base<KorvanSDK>();
        Class<KorvanSDKDefault>("Game.SDK.KorvanSDKDefault").Base<KorvanSDK>();
        return true;
    }();
    (void)done;
}

}  // namespace Game::SDK
