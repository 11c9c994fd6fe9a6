// The sample game's UI scripts (game/lua) driven through the play-through its Game.Start runs.
#include "engine/android/android_bridge.h"
#include "framework/sdk/sdk_lua.h"
#include "tests/framework/ui/ui_fixture.h"

namespace UITest {
namespace {

namespace fs = std::filesystem;

class SampleGameUI : public UITestBase {
protected:
    void SetUp() override {
        UITestBase::SetUp();
        // The loader finds scripts by file name, as the packer stores them.
        for (const auto& entry : fs::recursive_directory_iterator(std::string(VELMORA_SOURCE_DIR) + "/game/lua")) {
            if (!entry.is_regular_file() || entry.path().extension() != ".lua" || entry.path().stem() == "Game") continue;
            fs::copy_file(entry.path(), scripts.Path() / (entry.path().stem().string() + ".lua.bytes"));
        }
        // The login screen signs in through the SDK: its emulated publisher side answers on its
        // own thread, in the next frame in lockstep.
        Game::SDK::RegisterLuaClasses();
        Engine::BackgroundWork::SetLockstep(true);
        Boot("require('UIConfig') require('ModelConfig') require('UIPlaythrough')");
    }
    void TearDown() override {
        Engine::BackgroundWork::SetLockstep(false);
        Engine::Android::WaitForUiThread();
        UITestBase::TearDown();
    }
    std::vector<std::string> UILines() const {
        std::vector<std::string> out;
        for (const auto& l : logs)
            if (l.rfind("UI: ", 0) == 0) out.push_back(l);
        return out;
    }
};

TEST_F(SampleGameUI, PlaysFromLoginToTheShopAndBack) {
    UI().ChangeUIFramework("Login");
    Frame();
    Lua("UIPlaythrough.Start(function() done = true end)");
    int frames = 0;
    while (!Eval<bool>("done == true") && frames < 400) {
        Frame();
        ++frames;
    }
    ASSERT_TRUE(Eval<bool>("done == true")) << "play-through did not finish; last line: " << (logs.empty() ? "" : logs.back());
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::vector<std::string> expected = {
        "UI: Login awake",
        "UI: LoginView open, panel LoginPanel",
        "UI: PlayerModel init",
        "UI: play-through starts",
        "UI: signing in as hero",
        "UI: loading screen up",
        "UI: LoginView closing",  // sleeping closes the open views first
        "UI: Login asleep",
        "UI: Main awake",
        "UI: MainView open",
        "UI: MainView got sprite coin for gold icon",
        "UI: busy indicator up",
        "UI: Main sees gold 10",
        "UI: ShopView open",
        "UI: ShopView closing",
        "UI: ShopView closed",
        "UI: play-through done",
        "UI: PlayerModel dismissed",
    };
    EXPECT_EQ(UILines(), expected);
    EXPECT_EQ(Context("Login").mState(), UIContextState::STATE_SLEEPED);
    EXPECT_EQ(Context("Shop").mState(), UIContextState::STATE_AWAKED);
}

}  // namespace
}  // namespace UITest
