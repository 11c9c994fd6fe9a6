#pragma once
// The publisher's side on the desktop: an activity that answers the SDK bridge's calls
// ("initSDK", "login", "logout", "eventReport") the way the Android application does, with
// messages "<event code>|<data>" to the scene object "KorvanSDK", method "OnMessage".
//
// By default it answers like the desktop stub: "0|success", a fixed successful log-in, and
// "2|Logout complete...". A settings file (the runner's --sdk FILE, docs/sdk-emulator.md) gives the
// accounts and, per method, a list of answers used in turn (the last one repeats): answer texts,
// failed log-ins, raw messages, silence, failing calls and delays.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/android/android_bridge.h"

namespace Engine::Android {

// One account of the log-in answer; every member is a string, as the publisher sends it.
struct EmulatedAccount {
    std::string userId, userName, nickName, channelNo, token, registTime, age, adult, auth, bind, isGuest;
};

struct EmulatedAnswer {
    double delay = 0;                    // seconds of unscaled time before the answer arrives
    std::optional<std::string> answer;   // the event data ("success", the log-out text, a log-in JSON)
    std::optional<std::string> message;  // the whole message instead, sent as it is
    std::optional<std::string> account;  // log-in: the account's userId or userName (default: the first)
    std::optional<std::string> status, statusCode, memo;  // log-in answer members
    bool silent = false;                 // no answer at all
    std::optional<std::string> error;    // the call itself fails on the Android side
};

struct SdkEmulatorSettings {
    std::vector<EmulatedAccount> accounts;  // never empty: the default account when none is given
    std::vector<EmulatedAnswer> initSDK, login, logout, eventReport;

    // Reads a settings file's text; FormatError names the member that is wrong.
    static SdkEmulatorSettings Parse(std::string_view json);
    static SdkEmulatorSettings Load(const std::string& path);
};

class SdkEmulator : public Activity {
public:
    static constexpr const char* kReceiver = "KorvanSDK";
    static constexpr const char* kMethod = "OnMessage";

    SdkEmulator();
    explicit SdkEmulator(SdkEmulatorSettings settings);

    void Call(const std::string& method, const std::vector<std::string>& args) override;

    // What the Android side was asked, in order ("eventReport" with its three arguments).
    struct Received {
        std::string method;
        std::vector<std::string> args;
    };
    std::vector<Received> Calls() const;

    // The desktop stub's account and its log-in answer JSON (members in the publisher's order).
    static const EmulatedAccount& DefaultAccount();
    static std::string LoginAnswerJson(const EmulatedAccount& account, const std::string& status = "1",
                                       const std::string& statusCode = "0", const std::string& memo = "登录成功");

private:
    const EmulatedAnswer& Next(const std::vector<EmulatedAnswer>& answers, std::size_t& used);
    std::string LoginData(const EmulatedAnswer& answer) const;

    SdkEmulatorSettings m_settings;
    mutable std::mutex m_mutex;
    std::vector<Received> m_calls;
    std::size_t m_usedInit = 0, m_usedLogin = 0, m_usedLogout = 0, m_usedReport = 0;
};

}  // namespace Engine::Android
