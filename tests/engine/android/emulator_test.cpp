// The publisher's side on the desktop: its default answers, a settings file's answers in turn,
// and settings files it refuses.
#include <nlohmann/json.hpp>

#include "engine/android/sdk_emulator.h"
#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "tests/engine/android/bridge_fixture.h"

namespace VelmoraTest {
namespace {

using Engine::Android::SdkEmulator;
using Engine::Android::SdkEmulatorSettings;

class EmulatorTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        Engine::BackgroundWork::SetLockstep(true);
        // The emulator addresses its answers to this object name, so the sink must sit on an
        // object called exactly this.
        sink = Engine::SceneObject::Create("KorvanSDK")->AddComponent<MessageSink>();
    }
    // Calls the method on the UI thread and returns what arrived in the next frame.
    std::vector<std::string> Answers(const std::shared_ptr<SdkEmulator>& emulator, const std::string& method,
                                     std::vector<std::string> args = {}, int frames = 1) {
        emulator->RunOnUiThread([emulator, method, args] { emulator->Call(method, args); });
        // Clearing after queueing loses nothing, because in lockstep the task waits for the next
        // frame. It does drop what earlier calls delivered, so the result covers just the frames
        // run here.
        sink->got.clear();
        Engine::Runtime::RunFrames(frames);
        std::vector<std::string> out;
        for (const auto& g : sink->got) out.push_back(g.message);
        return out;
    }
    MessageSink* sink = nullptr;
};

TEST_F(EmulatorTest, AnswersLikeTheDesktopStubByDefault) {
    auto emulator = std::make_shared<SdkEmulator>();
    EXPECT_EQ(Answers(emulator, "initSDK"), std::vector<std::string>{"0|success"});
    const auto login = Answers(emulator, "login");
    ASSERT_EQ(login.size(), 1u);
    // A message is a kind, a bar and a body: 0 for initSDK, 1 for login, 2 for logout. Cutting two
    // characters leaves the JSON of the log-in answer.
    ASSERT_EQ(login[0].substr(0, 2), "1|");
    // The ordered variant keeps members as they were written, so the comparison below checks their
    // order too; plain json would sort them by name.
    const auto answer = nlohmann::ordered_json::parse(login[0].substr(2));
    std::vector<std::string> members;
    for (const auto& [key, value] : answer.items()) {
        members.push_back(key);
        EXPECT_TRUE(value.is_string()) << key;
    }
    EXPECT_EQ(members, (std::vector<std::string>{"status", "statusCode", "memo", "userId", "userName", "nickName", "channelNo", "game",
                                                 "token", "registTime", "age", "adult", "auth", "bind", "isGuest"}));
    EXPECT_EQ(answer["status"], "1");
    EXPECT_EQ(answer["memo"], "登录成功");
    EXPECT_EQ(answer["game"], "zorvkin");
    EXPECT_EQ(answer["token"].get<std::string>().size(), 32u);
    EXPECT_EQ(Answers(emulator, "logout"), std::vector<std::string>{"2|Logout complete..."});
    EXPECT_TRUE(Answers(emulator, "eventReport", {"Shushu", "open", "1"}).empty());
    // Calls are recorded whether or not they were answered: eventReport sent nothing back, yet it
    // is the fourth entry.
    const auto calls = emulator->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].method, "eventReport");
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{"Shushu", "open", "1"}));
}

TEST_F(EmulatorTest, ASettingsFileGivesAccountsAndAnswersInTurnTheLastRepeating) {
    // Each method goes through its own list, one answer per call. A single object, as for logout,
    // stands for a list of one.
    auto emulator = std::make_shared<SdkEmulator>(SdkEmulatorSettings::Parse(R"({
        "accounts": [{"userId": "1", "userName": "ann", "channelNo": "7"}, {"userId": "2", "userName": "bob", "token": "tok-of-bob"}],
        "initSDK": [{"answer": "not ready"}, {"answer": "success", "delay": 0.25}],
        "login": [{"account": "bob"}, {"status": "0", "memo": "denied"}, {"message": "7|odd"}, {"silent": true}],
        "logout": {"error": "no session"}
    })"));
    EXPECT_EQ(Answers(emulator, "initSDK"), std::vector<std::string>{"0|not ready"});
    // Without the delay the answer would arrive in the first of these frames. 0.25 s is 15 frames
    // more, so it comes in the sixteenth, which is the single step below.
    EXPECT_TRUE(Answers(emulator, "initSDK", {}, 15).empty());  // a quarter second: 15 frames after it arrives
    EXPECT_EQ(sink->got.size(), 0u);
    Engine::Runtime::Step();
    ASSERT_EQ(sink->got.size(), 1u);
    EXPECT_EQ(sink->got[0].message, "0|success");

    // The account is chosen by its userName, and the token given in the settings is passed on
    // unchanged.
    auto bob = nlohmann::json::parse(Answers(emulator, "login").at(0).substr(2));
    EXPECT_EQ(bob["userId"], "2");
    EXPECT_EQ(bob["token"], "tok-of-bob");
    auto denied = nlohmann::json::parse(Answers(emulator, "login").at(0).substr(2));
    EXPECT_EQ(denied["status"], "0");
    EXPECT_EQ(denied["memo"], "denied");
    EXPECT_EQ(denied["userId"], "1");  // the first account
    EXPECT_EQ(Answers(emulator, "login"), std::vector<std::string>{"7|odd"});
    // The fourth answer is the silent one; the fifth call is past the end of the list and gets the
    // same silence again.
    EXPECT_TRUE(Answers(emulator, "login").empty());
    EXPECT_TRUE(Answers(emulator, "login").empty());  // the last answer repeats

    // An "error" answer is thrown on the UI thread, so no message is sent and its text is found in
    // the log.
    EXPECT_TRUE(Answers(emulator, "logout").empty());
    EXPECT_TRUE(Logged("E Android UI thread task failed: InvalidOperationError: no session"));
    // The number of arguments is part of finding a method. The empty result alone would prove
    // little, since the repeating initSDK answer is delayed beyond the single frame run here; the
    // log line shows the refusal.
    EXPECT_TRUE(Answers(emulator, "initSDK", {"extra"}).empty());
    EXPECT_TRUE(Logged("E Android UI thread task failed: NotSupportedError: the activity has no method initSDK taking 1 arguments"));
}

TEST(EmulatorSettings, RefusesAFileItCannotFollowNamingTheMember) {
    // The expected texts are matched as parts of the error, so some give just the path of the
    // member. A single answer object is still named with an index, as in login[0].account.
    const std::pair<const char*, const char*> cases[] = {
        {"", "not JSON"},
        {"[]", "expected an object"},
        {R"({"logn": {}})", "logn: unknown member"},
        {R"({"accounts": {}})", "accounts: expected a list"},
        {R"({"accounts": [{"userName": "x"}]})", "accounts[0].userId"},
        {R"({"accounts": [{"userId": 5}]})", "accounts[0].userId: expected a string"},
        {R"({"login": [{"delay": -1}]})", "login[0].delay"},
        {R"({"login": [{"delay": "1"}]})", "login[0].delay"},
        {R"({"login": {"account": "nobody"}})", "login[0].account: no account \"nobody\""},
        {R"({"initSDK": [{"sleep": 1}]})", "initSDK[0].sleep: unknown member"},
        {R"({"logout": {"silent": "yes"}})", "logout.silent"},
        {R"({"eventReport": 3})", "eventReport: expected an answer object"},
    };
    for (const auto& [text, expected] : cases) {
        try {
            (void)SdkEmulatorSettings::Parse(text);
            // This failure does not end the test, so the remaining cases are still tried.
            ADD_FAILURE() << "accepted " << text;
        } catch (const Engine::FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << text << " gave " << e.what();
        }
    }
}

}  // namespace
}  // namespace VelmoraTest
