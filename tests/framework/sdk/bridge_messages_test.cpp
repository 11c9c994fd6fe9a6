// Bridge messages as the publisher's side may send them, well-formed or not, and the masking of
// the session token in the lines that show them.
#include "framework/sdk/token_mask.h"
#include "tests/framework/sdk/sdk_fixture.h"

namespace VelmoraTest {
namespace {

using Game::SDK::MaskSecrets;
using Game::SDK::ParseBridgeMessage;

TEST(BridgeMessage, SplitsAtTheFirstBarIntoADecimalCodeAndItsData) {
    // The data holds a bar of its own. Only the first one splits, so the code is 1 and "x|y" stays
    // whole inside the data.
    auto m = ParseBridgeMessage("1|{\"a\":\"x|y\"}");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->code, 1);
    EXPECT_EQ(m->data, "{\"a\":\"x|y\"}");
    // Three characters are enough for a message, and the data may be empty: "12|" gives code 12
    // and "".
    m = ParseBridgeMessage("12|");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->code, 12);
    EXPECT_EQ(m->data, "");
    // Spaces around the code and a minus sign are accepted.
    EXPECT_EQ(ParseBridgeMessage(" -3 |ok")->code, -3);
    EXPECT_FALSE(ParseBridgeMessage("0|"));  // shorter than 3
    EXPECT_FALSE(ParseBridgeMessage(""));
    // From three characters on, bad input throws instead of giving an empty result. The cases are
    // no bar, a code that is not a number, an empty code, a trailing letter, a number beyond 32
    // bits and a fraction.
    for (const char* bad : {"success", "x|1", "|abc", "1a|x", "99999999999|x", "1.5|x"})
        EXPECT_THROW(ParseBridgeMessage(bad), Engine::FormatError) << bad;
}

TEST_F(SdkTest, MalformedMessagesAreLoggedAndInvokeNothing) {
    int called = 0;
    auto* bridge = Game::SDK::KorvanSDK::Instance();
    // Callbacks exist for two events only, so codes 7 and 3 parse well and still find nothing to
    // call.
    for (auto e : {Game::SDK::KorvanSDKEvents::Initialized, Game::SDK::KorvanSDKEvents::Login})
        bridge->OnEventCallback(e, [&](const std::string&) { ++called; });
    // Each message takes one of three ways to fail: too short to parse, refused by the parser with
    // a FormatError, or parsed without a callback to run.
    for (const char* message : {"ab", "success", "x|y", "7|whatever", "3|cb"}) Engine::Android::SendMessage("KorvanSDK", "OnMessage", message);
    Engine::Runtime::Step();
    EXPECT_EQ(called, 0);
    const std::vector<std::string> expected = {
        "L Game SDK event data: ab",
        "E error sdk message.",
        "L Game SDK event data: success",
        "E FormatError in KorvanSDK.OnMessage: SDK message without \"|\": success",
        "L Game SDK event data: x|y",
        "E FormatError in KorvanSDK.OnMessage: SDK message with an event code that is not a number: x",
        "L Game SDK event data: 7|whatever",
        "E SDK event callback function not found. event type: 7",
        "L Game SDK event data: 3|cb",
        "E SDK event callback function not found. event type: CallBack",
    };
    // The whole log is compared, so order and extra lines count too. Each message is echoed before
    // its error. Code 3 has a name and is logged as CallBack, while 7 has none and is logged as
    // the number.
    EXPECT_EQ(Log(), expected);
    // A callback stays stored after it ran.
    Engine::Android::SendMessage("KorvanSDK", "OnMessage", "0|success");
    // The second, equal message has to run the callback again: the count goes from 0 to 2, and
    // would stop at 1 if the first run had removed it.
    Engine::Android::SendMessage("KorvanSDK", "OnMessage", "0|success");
    Engine::Runtime::Step();
    EXPECT_EQ(called, 2);
}

TEST(TokenMask, HidesEveryTokenValueWhereverItAppears) {
    // An escaped quote does not end a token, a token cut off before its closing quote is still
    // hidden, and a value found under the key is also hidden elsewhere in the line. A number, or a
    // longer key such as "tokenish", is left alone. A key written with an escape still counts as
    // "token", though the output keeps its spelling. Line breaks become a visible \n, so one
    // message stays one log line.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"userId":"1","token":"0123456789abcdef0123456789abcdef","game":"zorvkin"})", R"({"userId":"1","token":"***","game":"zorvkin"})"},
        {R"({ "token" : "abcd\"ef" })", R"({ "token" : "***" })"},
        {R"({"token":"secretvalue","memo":"was secretvalue"})", R"({"token":"***","memo":"was ***"})"},
        {R"(1|{"token":"cut-short-tok)", R"(1|{"token":"***)"},
        {R"({"token":5,"tokenish":"x"})", R"({"token":5,"tokenish":"x"})"},
        {"no secrets\nhere", "no secrets\\nhere"},
        {R"({"token":"","a":"b"})", R"({"token":"***","a":"b"})"},
        {R"(1|{"\u0074oken":"escapedkey"})", R"(1|{"\u0074oken":"***"})"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MaskSecrets(in), out) << in;
}

}  // namespace
}  // namespace VelmoraTest

namespace VelmoraTest {
namespace {

// The other platforms' bridges: the desktop stub answers at once, the iOS one is a placeholder.
TEST_F(SdkTest, TheDesktopStubAnswersAtOnceAndTheIOSBridgeIsNotImplemented) {
    auto* stub = Engine::SceneObject::Create("Stub")->AddComponent<Game::SDK::KorvanSDKDefault>();
    std::vector<std::string> got;
    auto keep = [&](const std::string& data) { got.push_back(data); };
    stub->Init(keep);
    stub->Login(keep);
    stub->Logout(keep);
    // No frame has run, so all three answers must have come from inside the calls, in call order:
    // got[1] is the log-in answer.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "success");
    const auto user = Game::SDK::UserData::FromAnswer(got[1]);
    EXPECT_TRUE(user.isSucess());
    EXPECT_EQ(user.userId, Engine::Android::SdkEmulator::DefaultAccount().userId);
    EXPECT_EQ(user.token.size(), 32u);
    EXPECT_EQ(got[2], "Logout complete...");
    stub->EventReport("Shushu", "k", "v");  // ignored
    // The stub answers by itself; nothing has reached the emulated Android side.
    EXPECT_TRUE(Methods().empty());

    auto* ios = Engine::SceneObject::Create("IOS")->AddComponent<Game::SDK::KorvanSDKIOS>();
    // Each call has to throw, so that a caller does not wait for an answer that will not come.
    EXPECT_THROW(ios->Init(keep), Engine::NotImplementedError);
    EXPECT_THROW(ios->Login(keep), Engine::NotImplementedError);
    EXPECT_THROW(ios->Logout(keep), Engine::NotImplementedError);
}

}  // namespace
}  // namespace VelmoraTest
