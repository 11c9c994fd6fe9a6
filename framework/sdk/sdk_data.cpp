/*
 * Names the bridge's event codes and describes how the SDK's records map to JSON. Each record
 * definition ties member names to struct fields; FromAnswer relies on the one for UserData to read
 * a log-in answer, and the event definitions serve the outgoing reports. A field added to a struct
 * must also be listed in its definition here.
 */
#include "framework/sdk/sdk_data.h"

#include "engine/records/record_json.h"

namespace Game::SDK {

std::string_view EventName(int32_t code) {
    // Casting an unlisted code is well defined because the enum has a fixed underlying type. Code
    // 9, for example, matches no case and reaches the empty result below.
    switch (static_cast<KorvanSDKEvents>(code)) {
        case KorvanSDKEvents::Initialized: return "Initialized";
        case KorvanSDKEvents::Login: return "Login";
        case KorvanSDKEvents::Logout: return "Logout";
        case KorvanSDKEvents::CallBack: return "CallBack";
    }
    return {};
}

// status is inherited from IData but is listed with the rest, since isSucess depends on it being
// read.
VELMORA_DEFINE_RECORD(UserData, "Game.SDK.UserData") {
    type.Field("status", &UserData::status)
        .Field("isNew", &UserData::isNew)
        .Field("token", &UserData::token)
        .Field("userId", &UserData::userId)
        .Field("channelNo", &UserData::channelNo)
        .Field("userName", &UserData::userName)
        .Field("isGuest", &UserData::isGuest)
        .Field("age", &UserData::age)
        .Field("adult", &UserData::adult);
}

// A parse failure is replaced by a new error of the same type, so callers still catch FormatError
// but get a fixed text.
UserData UserData::FromAnswer(std::string_view json) {
    try {
        return Engine::Records::FromJson<UserData>(json);
    } catch (const Engine::FormatError&) {
        // The parser's message quotes the text it read, which may be the token.
        throw Engine::FormatError("the log-in answer is not a JSON object of the expected members");
    }
}

VELMORA_DEFINE_RECORD(RegisterEvent, "Game.SDK.RegisterEvent") {
    type.Field("accountName", &RegisterEvent::accountName).Field("clientVer", &RegisterEvent::clientVer);
}

VELMORA_DEFINE_RECORD(CreateRoleEvent, "Game.SDK.CreateRoleEvent") {
    type.Field("accountName", &CreateRoleEvent::accountName)
        .Field("roleName", &CreateRoleEvent::roleName)
        .Field("roleId", &CreateRoleEvent::roleId)
        .Field("serverName", &CreateRoleEvent::serverName)
        .Field("serverId", &CreateRoleEvent::serverId)
        .Field("clientVer", &CreateRoleEvent::clientVer);
}

// The mode, type, flag and level members are integers, while roleId and serverId are text even
// when they hold digits such as "1".
VELMORA_DEFINE_RECORD(LogInOutEvent, "Game.SDK.LogInOutEvent") {
    type.Field("accountName", &LogInOutEvent::accountName)
        .Field("loginMode", &LogInOutEvent::loginMode)
        .Field("loginType", &LogInOutEvent::loginType)
        .Field("newAccount", &LogInOutEvent::newAccount)
        .Field("creditAccount", &LogInOutEvent::creditAccount)
        .Field("roleName", &LogInOutEvent::roleName)
        .Field("roleId", &LogInOutEvent::roleId)
        .Field("roleLevel", &LogInOutEvent::roleLevel)
        .Field("serverName", &LogInOutEvent::serverName)
        .Field("serverId", &LogInOutEvent::serverId)
        .Field("clientVer", &LogInOutEvent::clientVer);
}

}  // namespace Game::SDK
