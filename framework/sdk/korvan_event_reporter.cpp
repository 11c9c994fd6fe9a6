/*
 * Turns a user's data into registration, role-creation and log-in or log-out records and sends
 * them as JSON through the bridge. The builder methods only fill records; the Report methods pair
 * a record with its event key and pass both to Send.
 */
#include "framework/sdk/korvan_event_reporter.h"

#include "engine/core/application.h"
#include "engine/records/record_json.h"
#include "framework/sdk/korvan_sdk.h"

namespace Game::SDK {
namespace {

constexpr const char* kServerName = "测试服";

// The two parts are joined without a separator: channelNo "12" and userId "345" give "12345".
std::string AccountName(const UserData& user) { return user.channelNo + user.userId; }

template <typename Record>
void Send(const char* eventKey, const Record& record) {
    KorvanSDK::Instance()->EventReport(KorvanEventReporter::kPlugName, eventKey, Engine::Records::ToJson(record));
}

}  // namespace

RegisterEvent KorvanEventReporter::Registration(const UserData& user) {
    return RegisterEvent{AccountName(user), Engine::Application::Version()};
}

CreateRoleEvent KorvanEventReporter::RoleCreation(const UserData& user, const std::string& roleName) {
    // The values are positional and must follow the member order of CreateRoleEvent; as they are
    // all strings, a swap would still compile.
    return CreateRoleEvent{AccountName(user), roleName, "1", kServerName, "1", Engine::Application::Version()};
}

LogInOutEvent KorvanEventReporter::LogInOut(const UserData& user, bool login) {
    LogInOutEvent e;
    e.accountName = AccountName(user);
    e.loginMode = login ? 1 : 2;
    e.loginType = 1;
    // This flag and the next are opposites: a new user gives 1 and 2, a known one 2 and 1.
    e.newAccount = user.isNew ? 1 : 2;
    e.creditAccount = user.isNew ? 2 : 1;
    e.roleLevel = 1;
    e.serverName = kServerName;
    e.serverId = "1";
    e.clientVer = Engine::Application::Version();
    return e;
}

void KorvanEventReporter::ReportRegister(const UserData& user) { Send("2", Registration(user)); }
void KorvanEventReporter::ReportCreateRole(const UserData& user, const std::string& roleName) { Send("3", RoleCreation(user, roleName)); }
void KorvanEventReporter::ReportLogin(const UserData& user) { Send("4", LogInOut(user, true)); }
void KorvanEventReporter::ReportLogout(const UserData& user) { Send("4", LogInOut(user, false)); }

}  // namespace Game::SDK
