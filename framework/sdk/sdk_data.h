#pragma once
// The SDK's records: the log-in answer as the client reads it, and the account event reports
// (written as JSON with their members in declaration order).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/records/record.h"

namespace Game::SDK {

// The event codes of bridge messages.
enum class KorvanSDKEvents : int32_t { Initialized = 0, Login = 1, Logout = 2, CallBack = 3 };
// "Initialized", ... or empty for a code without a name.
std::string_view EventName(int32_t code);

struct IData {
    std::string status;
    bool isSucess() const { return status == "1"; }
};

struct UserData : IData {
    bool isNew = false;
    std::string token;  // never logged unmasked, never stored
    std::string userId;
    std::string channelNo;
    std::string userName;
    std::string isGuest;
    std::string age;
    std::string adult;
    VELMORA_RECORD_TYPE(UserData)

    // The members of a log-in answer by name (missing ones keep their defaults, others are
    // ignored). FormatError when it is not such a JSON object; the message never quotes it.
    static UserData FromAnswer(std::string_view json);
};

struct RegisterEvent {
    std::string accountName;
    std::string clientVer;
    VELMORA_RECORD_TYPE(RegisterEvent)
};

struct CreateRoleEvent {
    std::string accountName;
    std::string roleName;
    std::string roleId;
    std::string serverName;
    std::string serverId;
    std::string clientVer;
    VELMORA_RECORD_TYPE(CreateRoleEvent)
};

struct LogInOutEvent {
    std::string accountName;
    int32_t loginMode = 0;
    int32_t loginType = 0;
    int32_t newAccount = 0;
    int32_t creditAccount = 0;
    std::string roleName;
    std::string roleId;
    int32_t roleLevel = 0;
    std::string serverName;
    std::string serverId;
    std::string clientVer;
    VELMORA_RECORD_TYPE(LogInOutEvent)
};

}  // namespace Game::SDK
