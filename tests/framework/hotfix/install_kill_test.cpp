// Install used to move files one by one: a kill between two moves left a mix of versions that
// was played whenever the next update was declined or offline. Here a real client process is
// killed (SIGKILL) at random points of its install, again and again; every start afterwards,
// online, offline or declined, must run exactly the old version or exactly the new one.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>

#include "framework/hotfix/installed_update.h"
#include "framework/hotfix/update_phase.h"
#include "tests/framework/hotfix/updater_fixture.h"

namespace HotfixTest {
namespace {

constexpr const char* kV2 = "220501.0900";
constexpr const char* kV3 = "220601.0000";
constexpr int kFiles = 12;
constexpr int kKills = 60;

std::string Name(int i) { return (i % 3 == 2 ? "sub/f" : "f") + std::to_string(100 + i).substr(1) + ".abws"; }
std::string Content(int i, const std::string& tag) { return BundleFile(Name(i), tag + " " + Name(i) + std::string(4000 + 97 * i, 'x')); }

// The client process; reads its lines with a bounded wait.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_fd = fds[0];
        if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    }
    ~Child() {
        Kill();
        ::close(m_fd);
    }
    // The next line, or empty after the time-out or at the end of the output.
    std::string ReadLine(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto end = m_buffer.find('\n'); end != std::string::npos) {
                auto line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[256];
            const auto n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0) return {};
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_buffer;
};

class InstallKillTest : public UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        // Package v1: every file; v2 changes the first eight; v3 drops f00 and changes f04..f11.
        for (int i = 0; i < kFiles; ++i) {
            VelmoraTest::WriteFile((dir.Path() / "assets/GameRes" / Name(i)).string(), Content(i, "v1"));
            VelmoraTest::WriteFile((dir.Path() / "v1" / Name(i)).string(), Content(i, "v1"));
            VelmoraTest::WriteFile((dir.Path() / "v2" / Name(i)).string(), Content(i, i < 8 ? "v2" : "v1"));
            if (i > 0) VelmoraTest::WriteFile((dir.Path() / "v3" / Name(i)).string(), Content(i, i < 4 ? "v2" : "v3"));
            oldState[Name(i)] = Content(i, i < 8 ? "v2" : "v1");
            newState[Name(i)] = Content(i, i == 0 ? "v1" : i < 4 ? "v2" : "v3");
        }
        ASSERT_EQ(Patch("v1", kInstalled), 0);
        ASSERT_EQ(Patch("v2", kV2), 0);
    }

    int Patch(const std::string& build, const std::string& version) {
        return VelmoraTest::Run(std::string(VELMORA_BIN_DIR) + "/velmora-patch --quiet --tree '" + Base().string() + "' --resources '" +
                                (dir.Path() / build).string() + "' --res-version " + version + " --app-version 1.0.0 >/dev/null");
    }

    // What the bundle loader would open for each file (the update folder first, then the
    // package), and which version that is as a whole: "old", "new", or what is mixed.
    std::string Visible() const {
        std::map<std::string, std::string> seen;
        for (int i = 0; i < kFiles; ++i) {
            const auto updated = Data() / "velmora" / Name(i);
            seen[Name(i)] = VelmoraTest::ReadFile(fs::exists(updated) ? updated : dir.Path() / "assets/GameRes" / Name(i));
        }
        const auto version = AssetUpdaterConfig::GetResVersion();
        if (seen == oldState && version == kV2) return "old";
        if (seen == newState && version == kV3) return "new";
        std::string mix = "mixed at " + version + ":";
        for (int i = 0; i < kFiles; ++i)
            mix += " " + Name(i) + (seen[Name(i)] == newState.at(Name(i)) ? "=new" : seen[Name(i)] == oldState.at(Name(i)) ? "=old" : "=?");
        return mix;
    }

    // A start as the runner makes it: the start-up check, then the update phase. Returns what
    // runs before and after the phase.
    std::pair<std::string, std::string> Start(const std::string& patchRoot, bool accept) {
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(1.0 / 60);
        ReconcileInstalledUpdate(IsIntactBundle);
        const auto before = Visible();
        AssetUpdaterConfig::Configure({patchRoot, ""});
        RunUpdatePhase({.acceptResUpdate = accept});
        return {before, Visible()};
    }

    std::vector<std::string> ChildArgs() const {
        return {std::string(VELMORA_BIN_DIR) + "/hotfix_install_child", Data().string(), (dir.Path() / "assets").string(),
                server->BaseUrl()};
    }

    std::map<std::string, std::string> oldState, newState;
};

TEST_F(InstallKillTest, EveryStartAfterAKillRunsExactlyTheOldOrTheNewVersion) {
    // v2 installed: the state every round starts from, with a save beside it.
    ASSERT_EQ(Start(server->BaseUrl(), true).second, "old");
    const auto snapshot = dir.Path() / "snapshot";
    fs::copy(Data(), snapshot, fs::copy_options::recursive);
    ASSERT_EQ(Patch("v3", kV3), 0);

    auto restore = [&] {
        fs::remove_all(Data());
        fs::copy(snapshot, Data(), fs::copy_options::recursive);
        VelmoraTest::WriteFile((Data() / "velmora/default/GameSave.txt").string(), "save");
    };

    // How long an install takes on this machine, from its first step to its switch.
    restore();
    std::chrono::microseconds installTime{};
    {
        Child child(ChildArgs());
        ASSERT_EQ(child.ReadLine(std::chrono::seconds(30)), "STAGING");
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_EQ(child.ReadLine(std::chrono::seconds(30)), "INSTALLED");
        installTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
        ASSERT_EQ(child.ReadLine(std::chrono::seconds(30)), "DONE Installed");
    }
    ASSERT_EQ(Visible(), "new");

    std::mt19937 random(20260511);
    std::uniform_int_distribution<long long> delay(0, installTime.count());
    std::map<std::string, int> outcomes;
    const std::string offline = "http://127.0.0.1:1";
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        restore();
        {
            Child child(ChildArgs());
            ASSERT_EQ(child.ReadLine(std::chrono::seconds(30)), "STAGING");
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            child.Kill();
        }
        // Each round starts in one of the three ways: the phase keeps what the kill left, or
        // (accepted online) brings the new version; then once more online.
        const int mode = kill % 3;
        const auto [left, ran] = Start(mode == 1 ? offline : server->BaseUrl(), mode == 0);
        EXPECT_TRUE(left == "old" || left == "new") << left;
        EXPECT_EQ(ran, mode == 0 ? "new" : left) << (mode == 1 ? "offline" : mode == 2 ? "declined" : "online");
        ++outcomes[left];
        EXPECT_EQ(Start(server->BaseUrl(), true).second, "new");
        EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/default/GameSave.txt"), "save");
        EXPECT_FALSE(fs::exists(InstallStagingFolder()));
        EXPECT_FALSE(fs::exists(InstallJournalPath()));
    }
    std::printf("install %lld us; after %d kills: %d old, %d new\n", static_cast<long long>(installTime.count()), kKills,
                outcomes["old"], outcomes["new"]);
}

}  // namespace
}  // namespace HotfixTest
