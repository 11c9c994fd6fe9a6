// Initialisation, log-in, log-out and the reports, through the emulated publisher side with its
// real UI thread; the answers arrive on the main thread.
#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "tests/framework/sdk/sdk_fixture.h"

namespace VelmoraTest {

VELMORA_DEFINE_TYPE(MessageSink, "Test.MessageSink") {}

namespace {

// The call count tells "not called yet" from "called with false", which the flag alone could not.
struct LoginResult {
    int calls = 0;
    bool success = false;
    std::optional<std::string> userId;
    bool mainThread = false;
};

// The callback keeps a reference to the result, so the result must outlive the frames in which an
// answer can still arrive.
Game::SDK::SDKManager::LoginCallback Keep(LoginResult& r) {
    return [&r](bool success, const std::optional<std::string>& userId) {
        ++r.calls;
        r.success = success;
        r.userId = userId;
        r.mainThread = Engine::MainThread::IsMainThread();
    };
}

TEST_F(SdkTest, InitAnswersOnTheMainThreadInTheNextFrame) {
    struct Case {
        const char* settings;
        bool success;
        const char* line;
    };
    // The answer must be exactly "success": "successful" merely begins with it and counts as a
    // failure.
    const Case cases[] = {
        {"{}", true, "L Game SDK initialized."},
        {R"({"initSDK": {"answer": "successful"}})", false, "L Game SDK init falied."},
    };
    for (const auto& c : cases) {
        // Each case needs a manager that has not been initialised and an emulator with its own
        // settings, both in place before Init is called.
        GameFramework::ResetSingletonsForTests();
        UseEmulator(c.settings);
        std::optional<bool> got;
        bool onMain = false;
        Sdk().Init([&](bool ok) {
            got = ok;
            onMain = Engine::MainThread::IsMainThread();
        });
        EXPECT_TRUE(Logged("L Game SDK initialization start..."));
        EXPECT_TRUE(Logged("L Call android method: initSDK"));
        // The Android method has already been called here, but its answer waits for the next
        // frame.
        EXPECT_FALSE(got);
        Engine::Runtime::Step();
        // This stops the test when no answer came, because the value is read on the next line.
        ASSERT_TRUE(got) << c.settings;
        EXPECT_EQ(*got, c.success);
        EXPECT_TRUE(onMain);
        EXPECT_EQ(Sdk().isInitilized(), c.success);
        EXPECT_TRUE(Logged(c.line));
    }
}

TEST_F(SdkTest, CallsBeforeInitialisationAreRefusedOrIgnored) {
    LoginResult r;
    Sdk().Login(Keep(r));
    // Login is the one call here with a callback, so it is answered with false and no user id; the
    // calls below are dropped without an answer.
    EXPECT_EQ(r.calls, 1);  // at once
    EXPECT_FALSE(r.success);
    EXPECT_FALSE(r.userId);
    Sdk().Logout();
    Sdk().EventReport("open", "1");
    Sdk().EventReportCreateRole("hero");
    Sdk().LogoutLog();
    // Frames are run so that a call that was merely delayed would still show up in Methods().
    Engine::Runtime::RunFrames(2);
    EXPECT_TRUE(Methods().empty());
    EXPECT_THROW((void)Sdk().UserId(), Engine::InvalidOperationError);
}

TEST_F(SdkTest, FirstLogInOfAUserRegistersTheNextOnlyLogsIn) {
    InitSdk();
    LoginResult r;
    // The answer takes one frame to arrive, and the reports it sets off take another to reach the
    // publisher's side.
    Sdk().Login(Keep(r));
    EXPECT_EQ(r.calls, 0);
    Engine::Runtime::Step();
    ASSERT_EQ(r.calls, 1);
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(r.mainThread);
    const auto& account = Engine::Android::SdkEmulator::DefaultAccount();
    EXPECT_EQ(r.userId, account.userId);
    EXPECT_EQ(Sdk().UserId(), account.userId);
    EXPECT_TRUE(Logged("L Game SDK login success, userId: " + account.userId + " isNew: True"));
    Engine::Runtime::Step();  // the reports reach the publisher's side
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    // The reports name the account by channel number and user id joined together, not by the user
    // id alone.
    const std::string accountName = account.channelNo + account.userId;
    EXPECT_EQ(reports[0].first, "2");
    // Comparing the dumped text makes the order of the members part of the check, since
    // ordered_json keeps them as they were added.
    EXPECT_EQ(reports[0].second.dump(), R"({"accountName":")" + accountName + R"(","clientVer":"1.2.3"})");
    EXPECT_EQ(reports[1].first, "4");
    // A first log-in sends newAccount 1 and creditAccount 2; the second run below sends 2 and 1,
    // and no report "2" before it.
    EXPECT_EQ(reports[1].second.dump(),
              R"({"accountName":")" + accountName +
                  R"(","loginMode":1,"loginType":1,"newAccount":1,"creditAccount":2,"roleName":"","roleId":"","roleLevel":1,"serverName":"测试服","serverId":"1","clientVer":"1.2.3"})");

    // The next run on this device: the preference says the user has registered.
    GameFramework::ResetSingletonsForTests();
    // The manager and the open preferences are dropped but the folder stays, so only what was
    // stored can tell that the user is known. The new emulator starts with an empty call list, so
    // a single report is expected below.
    Engine::Preferences::Close();
    UseEmulator();
    InitSdk();
    Sdk().Login(Keep(r));
    Engine::Runtime::RunFrames(2);
    EXPECT_TRUE(Logged("L Game SDK login success, userId: " + account.userId + " isNew: False"));
    reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "4");
    EXPECT_EQ(reports[0].second["newAccount"], 2);
    EXPECT_EQ(reports[0].second["creditAccount"], 1);
}

TEST_F(SdkTest, AFailedLogInGivesFalseAndTheAnswersUserId) {
    // The answer is well-formed JSON whose status says no, unlike the broken answer in the next
    // test.
    UseEmulator(R"({"accounts": [{"userId": "42"}], "login": {"status": "0", "memo": "no"}})");
    InitSdk();
    LoginResult r;
    Sdk().Login(Keep(r));
    Engine::Runtime::Step();
    ASSERT_EQ(r.calls, 1);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.userId, "42");
    EXPECT_TRUE(Logged("L Game SDK login failid."));
    // The callback received "42", but the manager does not keep the user of a failed log-in.
    EXPECT_THROW((void)Sdk().UserId(), Engine::InvalidOperationError);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SdkTest, AnAnswerThatIsNotJsonIsAnErrorAndTheCallbackWaitsForTheNext) {
    // The list gives answers in turn, so the first log-in gets the text that does not parse.
    UseEmulator(R"({"login": [{"answer": "{not json"}, {}]})");
    InitSdk();
    LoginResult r;
    Sdk().Login(Keep(r));
    Engine::Runtime::Step();
    // The parse error comes before the callback is reached, so the script hears nothing yet.
    EXPECT_EQ(r.calls, 0);
    EXPECT_TRUE(Logged("E FormatError in KorvanSDK.OnMessage: the log-in answer is not a JSON object of the expected members"));
    // The script's callback still waits: the next answer reaches it.
    Engine::Android::SendMessage("KorvanSDK", "OnMessage",
                                 "1|" + Engine::Android::SdkEmulator::LoginAnswerJson(Engine::Android::SdkEmulator::DefaultAccount()));
    Engine::Runtime::Step();
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.success);
}

TEST_F(SdkTest, LogOutReportsAndPauseReportsWithoutTheSdksLogOut) {
    InitSdk();
    LoginResult r;
    Sdk().Login(Keep(r));
    Engine::Runtime::RunFrames(2);
    // The log-in of a new user has already sent reports, so the later counts are relative to this
    // number.
    const std::size_t before = Reports().size();
    Sdk().LogoutLog();
    Engine::Runtime::Step();
    auto reports = Reports();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back().second["loginMode"], 2);
    const auto methods = Methods();
    // LogoutLog sent its report with loginMode 2 but did not call the publisher's "logout" method.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "logout"), 0);

    Sdk().Logout();
    // Two frames leave room for both the publisher's answer and the report.
    Engine::Runtime::RunFrames(2);
    EXPECT_TRUE(Logged("L Game SDK logout complete: Logout complete..."));
    reports = Reports();
    ASSERT_EQ(reports.size(), before + 2);
    EXPECT_EQ(reports.back().second["loginMode"], 2);
    EXPECT_EQ(Sdk().UserId(), Engine::Android::SdkEmulator::DefaultAccount().userId);  // a log-out keeps the user

    Sdk().EventReportCreateRole("hero");
    Sdk().EventReport("open_shop", "{\"n\":1}");
    Engine::Runtime::Step();
    reports = Reports();
    // EventReport was the later call, yet the last entry is "3": Reports() keeps only calls whose
    // first argument is "EncodeLogMonitor", and a plain event goes out under "Shushu".
    EXPECT_EQ(reports.back().first, "3");
    // The account name is still filled in after the log-out, because the user was kept.
    EXPECT_EQ(reports.back().second.dump(), R"({"accountName":"100110000001","roleName":"hero","roleId":"1","serverName":"测试服","serverId":"1","clientVer":"1.2.3"})");
    const auto calls = m_emulator->Calls();
    EXPECT_EQ(calls.back().args, (std::vector<std::string>{"Shushu", "open_shop", "{\"n\":1}"}));
}

}  // namespace
}  // namespace VelmoraTest
