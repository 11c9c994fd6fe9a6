#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <sys/wait.h>

#include "framework/hotfix/version_records.h"
#include "tests/support/http_test_server.h"

using namespace Game::Hotfix;
using VelmoraTest::ReadFile;
using VelmoraTest::WriteFile;
namespace fs = std::filesystem;

namespace {

int Patch(const std::string& args) {
    return VelmoraTest::Run(std::string(VELMORA_BIN_DIR) + "/velmora-patch --quiet " + args + " >/dev/null 2>&1");
}

class PatchToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(v1 / "config.abws", "config v1");
        WriteFile(v1 / "lua/main.abws", "lua v1");
        WriteFile(v1 / "ui.abws", "ui");
        WriteFile(v1 / "ui.abws.manifest", "skipped");
        WriteFile(v1 / "ResVersion.json", "skipped");
        fs::copy(v1, v2, fs::copy_options::recursive);
        WriteFile(v2 / "config.abws", "config v2, longer");
        WriteFile(v2 / "lua/main.abws", "lua v2");
    }
    std::string Args(const fs::path& tree, const fs::path& res, const std::string& version) const {
        return "--tree '" + tree.string() + "' --resources '" + res.string() + "' --res-version " + version + " --app-version 1.0.0";
    }
    VelmoraTest::TempDir dir;
    fs::path v1 = dir.Path() / "build1", v2 = dir.Path() / "build2", tree = dir.Path() / "tree";
};

TEST_F(PatchToolTest, PublishesChangedFilesUnderTheirVersion) {
    ASSERT_EQ(Patch(Args(tree, v1, "220413.1141")), 0);
    ASSERT_EQ(Patch(Args(tree, v2, "220501.0900")), 0);

    auto versions = ParseAssetVersions(ReadFile(tree / "VersionList.json"));
    ASSERT_EQ(versions.versionList.size(), 1u);
    EXPECT_EQ(versions.versionList[0].platform, 11);
    ASSERT_EQ(versions.versionList[0].appVersions.size(), 1u);
    EXPECT_EQ(versions.versionList[0].appVersions[0].resVersions, (std::vector<std::string>{"220413.1141", "220501.0900"}));

    auto files = ParseVersionFiles(ReadFile(tree / "Android/1.0.0/220501.0900/VersionFile.json"));
    std::map<std::string, FileMD5Info> byName;
    for (auto& f : files.fileList) byName[f.name] = f;
    ASSERT_EQ(byName.size(), 3u);  // the manifest and the local record are not published
    EXPECT_EQ(byName["config.abws"].version, "220501.0900");
    EXPECT_EQ(byName["config.abws"].size, 17);
    EXPECT_EQ(byName["lua/main.abws"].version, "220501.0900");
    EXPECT_EQ(byName["ui.abws"].version, "220413.1141");
    EXPECT_EQ(files.fileSize, 17 + 6 + 2);
    // Bound to what it is for, inside the signed bytes.
    EXPECT_EQ(files.platform, 11);
    EXPECT_EQ(files.appVersion, "1.0.0");
    EXPECT_EQ(files.resVersion, "220501.0900");

    EXPECT_EQ(ReadFile(tree / "Android/1.0.0/220501.0900/lua/main.abws"), "lua v2");
    EXPECT_FALSE(fs::exists(tree / "Android/1.0.0/220501.0900/ui.abws"));
    EXPECT_EQ(ReadFile(tree / "Android/1.0.0/220413.1141/ui.abws"), "ui");
}

TEST_F(PatchToolTest, IsDeterministic) {
    const auto other = dir.Path() / "tree2";
    for (const auto& t : {tree, other}) {
        ASSERT_EQ(Patch(Args(t, v1, "220413.1141")), 0);
        ASSERT_EQ(Patch(Args(t, v2, "220501.0900")), 0);
    }
    for (const char* f : {"VersionList.json", "Android/1.0.0/220413.1141/VersionFile.json", "Android/1.0.0/220501.0900/VersionFile.json"})
        EXPECT_EQ(ReadFile(tree / f), ReadFile(other / f)) << f;
}

// Every refusal comes before the first file is written: the tree stays byte for byte as it was.
TEST_F(PatchToolTest, RefusesBadInputAndLeavesTheTreeAsItWas) {
    ASSERT_EQ(Patch(Args(tree, v1, "220413.1141")), 0);
    const auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(tree)) files[e.path().string()] = e.is_regular_file() ? ReadFile(e.path()) : "";
        return files;
    };
    const auto before = snapshot();
    WriteFile(dir.Path() / "bad.key", "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n");
    auto [priv, pub] = VelmoraTest::MakeEd25519KeyPair(dir.Path());
    WriteFile(dir.Path() / "out/GameRes/ui/a.abws", "a");
    struct Case {
        std::string what, args;
    } cases[] = {
        {"not newer", Args(tree, v2, "220413.1141")},
        {"bad version", Args(tree, v2, "2205")},
        {"no build", Args(tree, dir.Path() / "absent", "220601.0000")},
        {"a file as the build", Args(tree, v2 / "config.abws", "220601.0000")},
        {"a folder inside the bundles", Args(tree, dir.Path() / "out/GameRes/ui", "220601.0000")},
        {"no platform folder", Args(tree, v2, "220601.0000") + " --platform 3"},
        {"a key that is no key", Args(tree, v2, "220601.0000") + " --sign-key '" + (dir.Path() / "bad.key").string() + "'"},
        {"the public key", Args(tree, v2, "220601.0000") + " --sign-key '" + pub + "'"},
        {"no key file", Args(tree, v2, "220601.0000") + " --sign-key '" + (dir.Path() / "absent.key").string() + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WEXITSTATUS(Patch(c.args)), 1);
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(WEXITSTATUS(Patch("--resources '" + v2.string() + "'")), 64);  // neither --tree nor --server-root
    EXPECT_EQ(WEXITSTATUS(Patch("--tree '" + tree.string() + "'")), 64);      // no --resources
    EXPECT_EQ(snapshot(), before);

    // What a failed run may still have left in an unannounced version's folder is not published.
    WriteFile(tree / "Android/1.0.0/220601.0000/stale.abws", "left by a failed run");
    ASSERT_EQ(Patch(Args(tree, v2, "220601.0000")), 0);
    EXPECT_FALSE(fs::exists(tree / "Android/1.0.0/220601.0000/stale.abws"));
    EXPECT_EQ(ReadFile(tree / "Android/1.0.0/220601.0000/lua/main.abws"), "lua v2");
}

TEST_F(PatchToolTest, SignaturesVerifyWithTheOpensslTool) {
    auto [priv, pub] = VelmoraTest::MakeEd25519KeyPair(dir.Path());
    ASSERT_EQ(Patch(Args(tree, v1, "220413.1141") + " --sign-key '" + priv + "'"), 0);
    for (const char* f : {"VersionList.json", "Android/1.0.0/220413.1141/VersionFile.json"}) {
        const auto file = (tree / f).string();
        EXPECT_EQ(fs::file_size(file + ".sig"), 64u);
        EXPECT_EQ(VelmoraTest::Run("openssl pkeyutl -verify -pubin -inkey '" + pub + "' -rawin -in '" + file + "' -sigfile '" +
                                   file + ".sig' >/dev/null 2>&1"),
                  0)
            << f;
    }
}

// The packer's output as it comes: the bundles are found in GameRes/, the version is the build's
// own (publishing the shipped build must not look newer than it and make fresh installs fetch
// everything), and --server-root puts the tree where the client asks for it. Folders that would
// publish the wrong files are refused.
TEST_F(PatchToolTest, TakesThePackersOutputAsItIs) {
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out / "GameRes");
    fs::copy(v1, out / "GameRes", fs::copy_options::recursive);
    fs::remove(out / "GameRes/ResVersion.json");
    WriteFile(out / "ResVersion.json", "{\n\t\"version\": \"220413.1141\"\n}");
    WriteFile(out / "bin/Main.scene.json", "{}");
    WriteFile(out / "game.apk", "PK");
    const fs::path served = dir.Path() / "www";
    ASSERT_EQ(Patch("--server-root '" + served.string() + "' --resources '" + out.string() + "'"), 0);
    const fs::path published = served / "zorvakin/patch/test-2";
    auto versions = ParseAssetVersions(ReadFile(published / "VersionList.json"));
    ASSERT_EQ(versions.versionList.size(), 1u);
    EXPECT_EQ(versions.versionList[0].appVersions[0].resVersions, (std::vector<std::string>{"220413.1141"}));
    auto files = ParseVersionFiles(ReadFile(published / "Android/1.0.0/220413.1141/VersionFile.json"));
    std::set<std::string> names;
    for (auto& f : files.fileList) names.insert(f.name);
    EXPECT_EQ(names, (std::set<std::string>{"config.abws", "lua/main.abws", "ui.abws"}));  // no bin/, no package

    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> refused = {
        {"a folder with bin/ and no GameRes/", [](const fs::path& f) { WriteFile(f / "bin/Main.scene.json", "{}"); WriteFile(f / "a.abws", "a"); }},
        {"a folder with a package", [](const fs::path& f) { WriteFile(f / "game.apk", "PK"); WriteFile(f / "a.abws", "a"); }},
        {"bundles without any version", [](const fs::path& f) { WriteFile(f / "a.abws", "a"); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir.Path() / "refused" / c.what;
        c.make(folder);
        const fs::path t = dir.Path() / "refused-tree";
        EXPECT_NE(Patch("--tree '" + t.string() + "' --resources '" + folder.string() + "'"), 0);
        EXPECT_FALSE(fs::exists(t / "VersionList.json"));
    }
    EXPECT_NE(Patch("--resources '" + out.string() + "'"), 0);  // where to write is not a guess
}

}  // namespace
