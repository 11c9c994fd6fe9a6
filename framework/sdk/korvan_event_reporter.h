#pragma once
// The account event reports, sent through the bridge's EventReport as JSON records.
#include <string>

#include "framework/sdk/sdk_data.h"

namespace Game::SDK {

class KorvanEventReporter {
public:
    static constexpr const char* kPlugName = "EncodeLogMonitor";

    static RegisterEvent Registration(const UserData& user);
    static CreateRoleEvent RoleCreation(const UserData& user, const std::string& roleName);
    static LogInOutEvent LogInOut(const UserData& user, bool login);

    static void ReportRegister(const UserData& user);                              // event key "2"
    static void ReportCreateRole(const UserData& user, const std::string& roleName);  // "3"
    static void ReportLogin(const UserData& user);                                 // "4", loginMode 1
    static void ReportLogout(const UserData& user);                                // "4", loginMode 2
};

}  // namespace Game::SDK
