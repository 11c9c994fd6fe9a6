/*
 * Plays the Android side on the desktop: settings text is checked and turned into accounts and
 * per-method answer lists, and a call then takes the next answer of its method, builds the message
 * text and passes it to SendMessage. Parse rejects bad settings up front, so a call can use the
 * lists without checking them again. The call log and the positions in the lists share one mutex,
 * because calls come from the UI thread while another thread may read the log. That mutex is
 * released before the message is sent.
 */
#include "engine/android/sdk_emulator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/files/file_io.h"

namespace Engine::Android {
namespace {

using Json = nlohmann::ordered_json;

// Event codes of the bridge messages.
constexpr int kInitialized = 0, kLogin = 1, kLogout = 2;

// A missing member gives the fallback, but one that is present with another type, null included,
// throws. `where` is the path put in the error: "accounts[0]" and "age" give "accounts[0].age:
// expected a string".
std::string Str(const Json& object, const char* member, const std::string& where, std::string fallback = {}) {
    const auto it = object.find(member);
    if (it == object.end()) return fallback;
    if (!it->is_string()) throw FormatError(where + "." + member + ": expected a string");
    return it->get<std::string>();
}

// Keeps an absent member apart from an empty string: with "memo": "" the log-in answer carries an
// empty memo, while without the member LoginData fills in its own text.
std::optional<std::string> OptStr(const Json& object, const char* member, const std::string& where) {
    if (!object.contains(member)) return std::nullopt;
    return Str(object, member, where);
}

// Only userId is required. nickName falls back to this account's own userName, so userName has to
// be read before it; the members after it fall back to the default account.
EmulatedAccount ReadAccount(const Json& j, const std::string& where) {
    if (!j.is_object()) throw FormatError(where + ": expected an object");
    const EmulatedAccount& d = SdkEmulator::DefaultAccount();
    EmulatedAccount a;
    a.userId = Str(j, "userId", where);
    // Catches a missing userId as well, since Str returns an empty string for it.
    if (a.userId.empty()) throw FormatError(where + ".userId: expected the account's user id");
    a.userName = Str(j, "userName", where);
    a.nickName = Str(j, "nickName", where, a.userName);
    a.channelNo = Str(j, "channelNo", where, d.channelNo);
    a.token = Str(j, "token", where, d.token);
    a.registTime = Str(j, "registTime", where, d.registTime);
    a.age = Str(j, "age", where, d.age);
    a.adult = Str(j, "adult", where, d.adult);
    a.auth = Str(j, "auth", where, d.auth);
    a.bind = Str(j, "bind", where, d.bind);
    a.isGuest = Str(j, "isGuest", where, d.isGuest);
    return a;
}

EmulatedAnswer ReadAnswer(const Json& j, const std::string& where) {
    if (!j.is_object()) throw FormatError(where + ": expected an object");
    // Keep this list in step with the reads below: a member read there but not listed here is
    // refused as unknown before it is reached.
    static const char* const kMembers[] = {"delay", "answer", "message", "account", "status", "statusCode", "memo", "silent", "error"};
    for (const auto& [key, value] : j.items()) {
        if (std::find(std::begin(kMembers), std::end(kMembers), key) == std::end(kMembers))
            throw FormatError(where + "." + key + ": unknown member");
    }
    EmulatedAnswer a;
    if (j.contains("delay")) {
        const Json& d = j["delay"];
        // The type test has to come first, as get<double>() on a non-number throws the JSON
        // library's own error, which names no member. Both 0 and 3600 are accepted.
        if (!d.is_number() || !std::isfinite(d.get<double>()) || d.get<double>() < 0 || d.get<double>() > 3600)
            throw FormatError(where + ".delay: expected seconds from 0 to 3600");
        a.delay = d.get<double>();
    }
    a.answer = OptStr(j, "answer", where);
    a.message = OptStr(j, "message", where);
    a.account = OptStr(j, "account", where);
    a.status = OptStr(j, "status", where);
    a.statusCode = OptStr(j, "statusCode", where);
    a.memo = OptStr(j, "memo", where);
    a.error = OptStr(j, "error", where);
    if (j.contains("silent")) {
        if (!j["silent"].is_boolean()) throw FormatError(where + ".silent: expected true or false");
        a.silent = j["silent"].get<bool>();
    }
    return a;
}

// A single object counts as a list of one. A missing member and an empty list both give an empty
// result, which Next answers with the default. In a list the error path carries the index, as in
// "login[1].delay".
std::vector<EmulatedAnswer> ReadAnswers(const Json& root, const char* method) {
    std::vector<EmulatedAnswer> out;
    const auto it = root.find(method);
    if (it == root.end()) return out;
    const std::string where = method;
    if (it->is_object()) {
        out.push_back(ReadAnswer(*it, where));
    } else if (it->is_array()) {
        for (std::size_t i = 0; i < it->size(); ++i) out.push_back(ReadAnswer((*it)[i], where + "[" + std::to_string(i) + "]"));
    } else {
        throw FormatError(where + ": expected an answer object or a list of them");
    }
    return out;
}

// Next returns a reference to this, so it must outlive the calls. Its optionals are empty, which
// leaves the texts to the value_or defaults of Call and LoginData.
const EmulatedAnswer kDefaultAnswer{};

}  // namespace

const EmulatedAccount& SdkEmulator::DefaultAccount() {
    // The strings are matched to the members of EmulatedAccount by position. They share one type,
    // so reordering that struct would shift the values without a compile error.
    static const EmulatedAccount account{"10000001", "player", "Player", "1001", "5f2b8c1e9a7d4036b1e8c2f9a0d3e7b4",
                                         "1700000000", "18", "1", "1", "0", "0"};
    return account;
}

std::string SdkEmulator::LoginAnswerJson(const EmulatedAccount& a, const std::string& status, const std::string& statusCode,
                                         const std::string& memo) {
    // The ordered JSON type writes members as they were inserted, so the order of these
    // assignments is the order in the message.
    Json j;
    j["status"] = status;
    j["statusCode"] = statusCode;
    j["memo"] = memo;
    j["userId"] = a.userId;
    j["userName"] = a.userName;
    j["nickName"] = a.nickName;
    j["channelNo"] = a.channelNo;
    j["game"] = "zorvkin";
    j["token"] = a.token;
    j["registTime"] = a.registTime;
    j["age"] = a.age;
    j["adult"] = a.adult;
    j["auth"] = a.auth;
    j["bind"] = a.bind;
    j["isGuest"] = a.isGuest;
    // One compact line; non-ASCII text such as the memo stays UTF-8 instead of being escaped, and
    // invalid UTF-8 is replaced where the default handler would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

SdkEmulatorSettings SdkEmulatorSettings::Parse(std::string_view text) {
    // Parsing without exceptions turns a syntax error into a discarded value, reported as a
    // FormatError like the other mistakes, so Load can prefix the path to it.
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) throw FormatError("the SDK emulator settings are not JSON");
    if (!root.is_object()) throw FormatError("the SDK emulator settings: expected an object");
    for (const auto& [key, value] : root.items()) {
        if (key != "accounts" && key != "initSDK" && key != "login" && key != "logout" && key != "eventReport")
            throw FormatError(key + ": unknown member");
    }
    SdkEmulatorSettings s;
    if (root.contains("accounts")) {
        const Json& accounts = root["accounts"];
        if (!accounts.is_array()) throw FormatError("accounts: expected a list of accounts");
        for (std::size_t i = 0; i < accounts.size(); ++i) s.accounts.push_back(ReadAccount(accounts[i], "accounts[" + std::to_string(i) + "]"));
    }
    // Done before the log-in check below, so a login answer may name the default account even when
    // the settings list none.
    if (s.accounts.empty()) s.accounts.push_back(SdkEmulator::DefaultAccount());
    s.initSDK = ReadAnswers(root, "initSDK");
    s.login = ReadAnswers(root, "login");
    s.logout = ReadAnswers(root, "logout");
    s.eventReport = ReadAnswers(root, "eventReport");
    // Needs both the accounts and the log-in answers. Without this check a misspelled name would
    // go unnoticed, as LoginData then stays with the first account.
    for (std::size_t i = 0; i < s.login.size(); ++i) {
        const auto& name = s.login[i].account;
        if (!name) continue;
        const bool known = std::any_of(s.accounts.begin(), s.accounts.end(),
                                       [&](const EmulatedAccount& a) { return a.userId == *name || a.userName == *name; });
        if (!known) throw FormatError("login[" + std::to_string(i) + "].account: no account \"" + *name + "\"");
    }
    return s;
}

SdkEmulatorSettings SdkEmulatorSettings::Load(const std::string& path) {
    std::string text;
    try {
        text = Files::ReadAllText(path);
    } catch (const std::exception& e) {
        throw IOError("cannot read the SDK emulator settings " + path + ": " + e.what());
    }
    try {
        return Parse(text);
    } catch (const FormatError& e) {
        throw FormatError(path + ": " + e.what());
    }
}

SdkEmulator::SdkEmulator() : SdkEmulator(SdkEmulatorSettings{{DefaultAccount()}, {}, {}, {}, {}}) {}

// Settings can also be built in code without Parse, and LoginData takes accounts.front(), so the
// list must not be empty here either.
SdkEmulator::SdkEmulator(SdkEmulatorSettings settings) : m_settings(std::move(settings)) {
    if (m_settings.accounts.empty()) m_settings.accounts.push_back(DefaultAccount());
}

std::vector<SdkEmulator::Received> SdkEmulator::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

// With two answers, successive calls take indexes 0, 1, 1 and so on, as min(used, 1) holds at the
// last. The caller must hold the mutex, since `used` is one of the shared counters. The reference
// stays valid because m_settings is not changed after construction.
const EmulatedAnswer& SdkEmulator::Next(const std::vector<EmulatedAnswer>& answers, std::size_t& used) {
    if (answers.empty()) return kDefaultAnswer;
    const EmulatedAnswer& a = answers[std::min(used, answers.size() - 1)];
    ++used;
    return a;
}

// A given answer text wins over the other members. Otherwise the status picks the defaults: "1"
// gives statusCode "0" and the success memo, any other status gives "1" and the failure memo.
std::string SdkEmulator::LoginData(const EmulatedAnswer& answer) const {
    if (answer.answer) return *answer.answer;
    const EmulatedAccount* account = &m_settings.accounts.front();
    if (answer.account) {
        for (const auto& a : m_settings.accounts)
            if (a.userId == *answer.account || a.userName == *answer.account) account = &a;
    }
    const std::string status = answer.status.value_or("1");
    return LoginAnswerJson(*account, status, answer.statusCode.value_or(status == "1" ? "0" : "1"),
                           answer.memo.value_or(status == "1" ? "登录成功" : "登录失败"));
}

// The argument count is part of the match: "login" with one argument throws like an unknown
// method. Exceptions leave through the caller; under RunOnUiThread they end up in the log.
void SdkEmulator::Call(const std::string& method, const std::vector<std::string>& args) {
    int code = -1;
    std::string data;
    double delay = 0;
    {
        std::lock_guard lock(m_mutex);
        const EmulatedAnswer* answer = nullptr;
        if (method == "initSDK" && args.empty()) {
            answer = &Next(m_settings.initSDK, m_usedInit);
            code = kInitialized;
            data = answer->answer.value_or("success");
        } else if (method == "login" && args.empty()) {
            answer = &Next(m_settings.login, m_usedLogin);
            code = kLogin;
            data = LoginData(*answer);
        } else if (method == "logout" && args.empty()) {
            answer = &Next(m_settings.logout, m_usedLogout);
            code = kLogout;
            data = answer->answer.value_or("Logout complete...");
        } else if (method == "eventReport" && args.size() == 3) {
            answer = &Next(m_settings.eventReport, m_usedReport);
        } else {
            throw NotSupportedError("the activity has no method " + method + " taking " + std::to_string(args.size()) + " arguments");
        }
        // The answer has already been used up here, so the next call moves on to the following
        // one. A failing call is not recorded in m_calls, a silent one is.
        if (answer->error) throw InvalidOperationError(*answer->error);
        m_calls.push_back({method, args});
        // Reports are not answered; a message given for one is sent all the same.
        if (answer->silent || (code < 0 && !answer->message)) return;
        // A raw message goes out without the event code; otherwise code 0 and "success" become
        // "0|success".
        if (answer->message) data = *answer->message;
        else data = std::to_string(code) + "|" + data;
        delay = answer->delay;
    }
    // Sent after the lock is gone, from copies of the text and the delay, as the answer pointer
    // ended with the block.
    SendMessage(kReceiver, kMethod, data, delay);
}

}  // namespace Engine::Android
