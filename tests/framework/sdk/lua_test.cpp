// The SDK manager as scripts see it: callbacks with the Part's arguments, on the main thread.
#include "engine/lua/lua.h"
#include "framework/sdk/sdk_lua.h"
#include "tests/framework/sdk/sdk_fixture.h"

namespace VelmoraTest {
namespace {

TEST_F(SdkTest, ScriptsInitialiseLogInAndReadTheUser) {
    // The classes are registered before the environment whose scripts look them up under CS.
    Game::SDK::RegisterLuaClasses();
    Engine::LuaEnv env;
    // "got" is a global so that later chunks can read it; the local SDK ends with its chunk.
    env.DoString(R"(
        local SDK = CS.Game.SDK.SDKManager.Instance
        got = {}
        SDK:Login(function(...) got.early = table.pack(...) end)
        SDK:Init(function(ok) got.init = ok end)
    )", "chunk");
    // Read before any frame: a log-in ahead of Init is refused inside the call. table.pack also
    // counts nils, so n = 1 means that the flag alone was passed, without a nil user id.
    EXPECT_EQ(env.DoString("return got.early.n, got.early[1]", "chunk")[0].As<int>(), 1);
    // Init's answer arrives in this frame, and a log-in is accepted only after it.
    Engine::Runtime::Step();
    env.DoString(R"(
        local SDK = CS.Game.SDK.SDKManager.Instance
        SDK:Login(function(ok, id) got.ok, got.id = ok, id end)
    )", "chunk");
    Engine::Runtime::Step();
    auto r = env.DoString(R"(
        local SDK = CS.Game.SDK.SDKManager.Instance
        return got.init, got.ok, got.id, SDK.UserId, SDK.isInitilized
    )", "chunk");
    const std::string id = Engine::Android::SdkEmulator::DefaultAccount().userId;
    EXPECT_TRUE(r[0].As<bool>());
    EXPECT_TRUE(r[1].As<bool>());
    EXPECT_EQ(r[2].As<std::string>(), id);
    EXPECT_EQ(r[3].As<std::string>(), id);
    EXPECT_TRUE(r[4].As<bool>());
}

}  // namespace
}  // namespace VelmoraTest
