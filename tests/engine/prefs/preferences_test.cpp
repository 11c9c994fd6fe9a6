// The preference store: kinds, persistence, atomic saves under real kills, and its place beside
// (never inside) the update folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/lua/lua.h"
#include "engine/platform/platform.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/preferences_lua.h"
#include "tests/support/temp_dir.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder. The store opens on first use and reopens by itself
// after Close, so a test calls Close to make the next read come from disk.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { UseFolder(m_dir.Path() / "data"); }
    void TearDown() override {
        // Close may still write pending values, so it comes before the platform settings with the
        // folder path are cleared, and before m_dir is destroyed.
        Preferences::Close();
        Platform::Configure({});
    }
    // Replaces all platform settings but does not close an open store. A test that switches folder
    // or version closes the store first.
    static void UseFolder(const fs::path& writable, const std::string& version = "1.0.0") {
        PlatformSettings s;
        s.writableDataFolder = writable.string();
        s.version = version;
        Platform::Configure(s);
    }
    // Collects the messages logged as errors while run executes. The listener writes to a local
    // vector by reference, so it has to be removed before the function returns.
    std::vector<std::string> Errors(const std::function<void()>& run) {
        std::vector<std::string> errors;
        const int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType t) {
            if (t == LogType::Error) errors.push_back(m);
        });
        run();
        Debug::RemoveLogListener(token);
        return errors;
    }
    VelmoraTest::TempDir m_dir;
};

TEST_F(PreferencesTest, KindsDefaultsAndDeletesSurviveAReopen) {
    Preferences::SetInt("BGMMute", 0);
    Preferences::SetFloat("BGMVol", 0.8f);
    Preferences::SetString("user-42", "1");
    Preferences::SetString("empty", "");
    Preferences::SetInt("gone", 5);
    Preferences::DeleteKey("gone");
    // The explicit length keeps the zero byte and the b after it. Built from the literal alone,
    // the string would end at a.
    Preferences::SetString("nul", std::string("a\0b", 3));
    Preferences::Save();
    Preferences::Close();

    // The default 7 differs from the stored 0, so a lost key could not pass for a stored zero.
    EXPECT_EQ(Preferences::GetInt("BGMMute", 7), 0);
    EXPECT_FLOAT_EQ(Preferences::GetFloat("BGMVol"), 0.8f);
    EXPECT_EQ(Preferences::GetString("user-42"), "1");
    // An empty string is a stored value, distinct from a missing key.
    EXPECT_TRUE(Preferences::HasKey("empty"));
    EXPECT_EQ(Preferences::GetString("nul"), std::string("a\0b", 3));
    EXPECT_FALSE(Preferences::HasKey("gone"));
    // Another kind under the key, or no key: the default.
    EXPECT_EQ(Preferences::GetInt("BGMVol", -1), -1);
    EXPECT_EQ(Preferences::GetFloat("BGMMute", 2.5f), 2.5f);
    EXPECT_EQ(Preferences::GetString("missing", "d"), "d");

    // There is no Save after this, so the reopened store shows that Close writes both the deletion
    // and the new key.
    Preferences::DeleteAll();
    Preferences::SetInt("after", 1);
    Preferences::Close();
    EXPECT_FALSE(Preferences::HasKey("BGMVol"));
    EXPECT_EQ(Preferences::GetInt("after"), 1);
}

TEST_F(PreferencesTest, LivesBesideTheUpdateFolderAndSurvivesUpdatesAndAStoreUpgrade) {
    const fs::path writable = m_dir.Path() / "data";
    // The preferences folder is a sibling of the folders the update uses, which is why clearing
    // those cannot reach it.
    EXPECT_EQ(fs::path(Preferences::StorePath()), writable / "preferences" / "preferences.db");
    Preferences::SetFloat("SFXVol", 0.25f);
    Preferences::SetString("player", "a");
    Preferences::Save();
    ASSERT_TRUE(fs::exists(Preferences::StorePath()));

    // A first update fills the update folder and its staging area; a later one clears them.
    VelmoraTest::WriteFile((writable / "velmora" / "ui.abws").string(), "bundle");
    VelmoraTest::WriteFile((writable / "Temp" / "velmora" / "part").string(), "x");
    VelmoraTest::WriteFile((writable / "ResStaging" / "ui.abws").string(), "bundle");
    for (const char* record : {"ResVersion.json", "ResInstalled.json", "ResInstallJournal.json"})
        VelmoraTest::WriteFile((writable / record).string(), "{}");
    // The store is closed while the folders are removed, so the value read afterwards has to come
    // from the file that stayed behind.
    Preferences::Close();
    for (const char* folder : {"velmora", "Temp", "ResStaging"}) fs::remove_all(writable / folder);
    for (const char* record : {"ResVersion.json", "ResInstalled.json", "ResInstallJournal.json"}) fs::remove(writable / record);
    EXPECT_FLOAT_EQ(Preferences::GetFloat("SFXVol"), 0.25f);

    // A store upgrade: a new application version over the same writable folder.
    Preferences::Close();
    UseFolder(writable, "1.1.0");
    EXPECT_FLOAT_EQ(Preferences::GetFloat("SFXVol"), 0.25f);
    EXPECT_EQ(Preferences::GetString("player"), "a");
}

TEST_F(PreferencesTest, QuittingSavesWhatTheGameDidNotSave) {
    Runtime::UseSimulatedClock(1.0 / 60);
    Preferences::SetInt("BGMMute", 1);
    Runtime::Step();
    // The request is followed by one more Step, so the runtime has a frame in which to carry out
    // the quit.
    Runtime::Quit();
    Runtime::Step();
    // Reading the file behind the store's back shows the save happened at the quit.
    Preferences::SetInt("unsaved", 1);
    const fs::path copy = m_dir.Path() / "copy";
    fs::create_directories(copy / "preferences");
    // Recent commits can still sit in the write-ahead log next to the database, so both are
    // copied. The log may not exist, hence the check in the loop.
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(Preferences::StorePath() + suffix))
            fs::copy_file(Preferences::StorePath() + suffix, (copy / "preferences" / "preferences.db").string() + suffix);
    Runtime::Reset();  // closes (and saves) the store
    UseFolder(copy);
    EXPECT_EQ(Preferences::GetInt("BGMMute"), 1);
    EXPECT_FALSE(Preferences::HasKey("unsaved"));
}

// A child process saves in a loop and is killed at a random moment: the store it leaves holds
// one whole save (a == b), at least the last one it reported.
TEST_F(PreferencesTest, AProcessKilledWhileSavingLeavesTheLastCompleteSave) {
    for (int round = 0; round < 3; ++round) {
        // The store is closed before the fork so that the child opens its own and shares no open
        // database with the parent.
        Preferences::Close();
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // The child never leaves this loop, so it cannot run on into the test framework's
            // code.
            for (int i = 1;; ++i) {
                Preferences::SetInt("a", i);
                // The length is derived from i, for example 1007 for i 7, so the text can be
                // matched to the numbers saved with it.
                Preferences::SetString("text", std::string(static_cast<size_t>(1000 + i % 5000), 'x'));
                Preferences::SetInt("b", i);
                Preferences::Save();
                // The number is sent only after Save has returned, so the parent never counts a
                // save that was not finished. On failure _exit leaves without running the parent's
                // inherited exit handlers.
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(1);
                // If this value ever reached the file without a Save, a would be -1 and differ
                // from b.
                Preferences::SetInt("a", -1);  // set, never saved
            }
        }
        ::close(fds[1]);
        int acked = 0, value = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The rounds wait for 5, 12 and 19 saves, then for 0, 300 and 600 microseconds, so the
        // kill falls at different points of the loop.
        const int wanted = 5 + round * 7;
        while (acked < wanted && std::chrono::steady_clock::now() < deadline && ::read(fds[0], &value, sizeof value) == sizeof value)
            acked = value;
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        ::kill(child, SIGKILL);
        // Once the child is gone, the numbers left in the pipe are read to its end, raising acked
        // to the last save reported.
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(fds[0], &value, sizeof value) == sizeof value) acked = value;
        ::close(fds[0]);
        ASSERT_GE(acked, wanted) << "the child did not save in time";

        Preferences::Close();
        const int a = Preferences::GetInt("a"), b = Preferences::GetInt("b");
        EXPECT_EQ(a, b);
        // The store may be ahead of acked: the kill can land after a Save but before its number is
        // written.
        EXPECT_GE(a, acked);
        EXPECT_EQ(Preferences::GetString("text").size(), static_cast<size_t>(1000 + a % 5000));
    }
}

TEST_F(PreferencesTest, ADamagedStoreIsKeptAsideAndAFreshOneBegins) {
    const std::string path = Preferences::StorePath();
    // Nothing has used the store yet, so the SetInt below is the first call to open this file and
    // find it unreadable.
    VelmoraTest::WriteFile(path, std::string(4096, 'Z'));
    auto errors = Errors([] { Preferences::SetInt("k", 3); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path + " is damaged"), std::string::npos) << errors[0];
    EXPECT_EQ(VelmoraTest::ReadBytes(path + ".damaged").size(), 4096u);
    Preferences::Close();
    // Read after a reopen, the value shows that the fresh store is on disk and not just in memory.
    EXPECT_EQ(Preferences::GetInt("k"), 3);
}

TEST_F(PreferencesTest, WithoutAWritableFolderValuesStayInMemoryWithAnError) {
    // SetUp opened no store, so the first SetInt already runs without a folder.
    Platform::Configure({});
    auto errors = Errors([] {
        Preferences::SetInt("k", 1);
        Preferences::Save();
    });
    EXPECT_EQ(Preferences::GetInt("k"), 1);
    // Setting and saving both need the folder, yet the error is logged once.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no writable data folder"), std::string::npos);
}

TEST_F(PreferencesTest, ScriptsReachTheStore) {
    // The binding is made before the environment is created, and scripts then find the store under
    // CS.Engine.Preferences.
    Lua::BindPreferences();
    LuaEnv env;
    env.DoString(R"(
        local P = CS.Engine.Preferences
        P.SetFloat("BGMVol", 0.5)
        P.SetInt("BGMMute", 0)
        P.SetString("user", "1")
        P.Save()
    )");
    // Closing between the two scripts makes the second one read what the first one saved.
    Preferences::Close();
    auto r = env.DoString(R"(
        local P = CS.Engine.Preferences
        return P.GetFloat("BGMVol"), P.GetInt("BGMMute", 1), P.GetInt("none", 9), P.HasKey("user"), P.GetString("x", "d")
    )");
    EXPECT_DOUBLE_EQ(r[0].As<double>(), 0.5);
    EXPECT_EQ(r[1].As<int>(), 0);
    EXPECT_EQ(r[2].As<int>(), 9);
    EXPECT_TRUE(r[3].As<bool>());
    EXPECT_EQ(r[4].As<std::string>(), "d");
}

}  // namespace
