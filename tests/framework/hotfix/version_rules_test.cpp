/*
 * Checks the hotfix updater's resource versions, from comparing two version strings to reading
 * back the installed one. The plain tests cover ordering, path building and the filters for file
 * names and patch addresses. The fixture tests point the process-wide platform settings at a
 * temporary folder, write ResVersion.json records or a zip package there, and ask for the
 * installed version. The answer is the newer of the local and packaged records, or 220101.0000
 * when neither can be read. The settings must be configured before a read, since the folders are
 * found through them.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/lua/lua.h"
#include "engine/platform/platform.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/asset_utilities.h"
#include "framework/hotfix/hotfix_lua.h"
#include "framework/hotfix/patch_source.h"
#include "tests/support/http_test_server.h"

using namespace Game::Hotfix;
namespace fs = std::filesystem;

TEST(ResVersion, Compare) {
    struct Case {
        const char *a, *b;
        bool older;
    } cases[] = {
        {"220101.0000", "220413.1141", true},  {"220413.1141", "220101.0000", false},
        {"220413.1141", "220413.1141", false}, {"220413.0959", "220413.1000", true},
        {"220413.1000", "220413.959", false},  {"99.1", "100.0", true},  // integers, not text
    };
    // In 220413.1000 against 220413.959 the left side is newer, because 1000 is greater than 959,
    // although as text "1000" sorts before "959".
    for (const auto& c : cases) EXPECT_EQ(AssetUtilities::CompareResVersion(c.a, c.b), c.older) << c.a << " " << c.b;
    // Each side is a 32-bit decimal integer: longer numbers are refused, never wrapped.
    for (const char* bad : {"", "220413", "abc.def", "220413.", ".1141", "22x413.1141", "-1.5", "+1.5", "1.2.3",
                            "99999999999999999999.1", "2147483648.0", "1.2147483648", "00000000001.0"}) {
        // Each bad text is tried on both sides, since a comparison could settle early: 1 is below
        // 220413, yet "1.2147483648" must still throw for its second part. Length counts too:
        // "00000000001.0" has the value 1 but eleven digits, one more than 2147483647.
        EXPECT_THROW(AssetUtilities::CompareResVersion(bad, "220413.1141"), Engine::FormatError) << bad;
        EXPECT_THROW(AssetUtilities::CompareResVersion("220413.1141", bad), Engine::FormatError) << bad;
        EXPECT_FALSE(AssetUtilities::IsResVersion(bad)) << bad;
    }
    // 2147483647 is the largest number accepted in either part, one below the 2147483648 refused
    // above.
    EXPECT_TRUE(AssetUtilities::CompareResVersion("2147483646.0", "2147483647.2147483647"));
    EXPECT_TRUE(AssetUtilities::IsResVersion(AssetUtilities::GetNewResVersion()));
    EXPECT_EQ(AssetUtilities::GetNewResVersion().size(), 11u);
}

TEST(ResVersion, PathsAndFolders) {
    EXPECT_EQ(AssetUtilities::GetVersionFilePath(11, "1.2.0", "220413.1141"), "Android/1.2.0/220413.1141");
    EXPECT_EQ(AssetUtilities::GetVersionFilePath(8, "V", "220413.1141"), "iOS/V/220413.1141");
    // A platform number without a folder name leaves that segment empty, so the path begins with a
    // slash.
    EXPECT_EQ(AssetUtilities::GetVersionFilePath(0, "V", "220413.1141"), "/V/220413.1141");
    Engine::PlatformSettings settings;
    settings.writableDataFolder = "/data/app";
    Engine::Platform::Configure(settings);
    EXPECT_EQ(AssetUtilities::GetSaveDir(), "/data/app/velmora");
    EXPECT_EQ(AssetUtilities::GetSaveTempDir(), "/data/app/Temp/velmora");
    EXPECT_EQ(AssetUtilities::ReplacePath("a\\b\\c.abws"), "a/b/c.abws");
    AssetUpdaterConfig::Configure({"https://cdn.example.test/", ""});
    EXPECT_EQ(AssetUpdaterConfig::GetResURL(), "https://cdn.example.test/zorvakin/patch/test-2");
    // The configuration is static and outlives the test, so the defaults are put back here.
    AssetUpdaterConfig::Configure({});
}

TEST(PatchSource, NamesThatStayInsideTheUpdateFolder) {
    // Dots matter when they fill a whole segment: "c..d" passes, while ".." and "a/./b" are
    // refused.
    for (const char* ok : {"ui.abws", "GameRes/lua/main.abws", "a.b/c..d"}) EXPECT_TRUE(AssetUtilities::IsSafeRelativeName(ok)) << ok;
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a//b", "a/./b", "a\\b", "C:x", "c:/x", "a/", "..", "."})
        EXPECT_FALSE(AssetUtilities::IsSafeRelativeName(bad)) << bad;
    // The explicit length 3 carries the NUL into the check; as a plain C string the name would end
    // after "a".
    EXPECT_FALSE(AssetUtilities::IsSafeRelativeName(std::string_view("a\0b", 3)));
}

TEST(PatchSource, HttpsOrLoopbackOnly) {
    for (const char* ok : {"https://cdn.example.test/p", "HTTPS://x", "http://127.0.0.1:8000/p", "http://localhost/p",
                           "http://[::1]:81/p", "http://127.1.2.3"})
        EXPECT_TRUE(IsAllowedPatchUrl(ok)) << ok;
    // The whole host has to match, not its beginning: in 127.0.0.1.evil.test the digits are part
    // of a longer name, and before an @ they are user information, with evil.test as the host. A
    // loopback host does not make up for another scheme such as ftp.
    for (const char* bad : {"http://cdn.example.test/p", "http://127.0.0.1.evil.test/p", "http://127.0.0.1@evil.test/",
                            "ftp://127.0.0.1/", "file:///etc/passwd", "cdn.example.test", "http://localhost.evil.test/"})
        EXPECT_FALSE(IsAllowedPatchUrl(bad)) << bad;
}

class VersionRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::PlatformSettings settings;
        settings.writableDataFolder = (dir.Path() / "data").string();
        settings.assetsFolder = (dir.Path() / "assets").string();
        fs::create_directories(settings.writableDataFolder);
        fs::create_directories(settings.assetsFolder);
        Engine::Platform::Configure(settings);
        // The listener captures this, so TearDown has to remove it before the fixture is
        // destroyed.
        token = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType) { logs.push_back(m); });
    }
    void TearDown() override { Engine::Debug::RemoveLogListener(token); }
    VelmoraTest::TempDir dir;
    std::vector<std::string> logs;
    int token = 0;
};

TEST_F(VersionRecordTest, WriteThenReadTheExactRecord) {
    AssetUpdaterConfig::WriteResVersion(AssetUtilities::GetSaveDir(), "220501.0930");
    // The save folder passed in is data/velmora, but the record lies one level up, in data, so
    // emptying the save folder leaves it alone.
    const auto record = dir.Path() / "data/ResVersion.json";
    EXPECT_EQ(VelmoraTest::ReadFile(record), "{\n\t\"version\": \"220501.0930\"\n}");
    EXPECT_EQ(AssetUpdaterConfig::ReadVersionData(record.string()), "220501.0930");
}

TEST_F(VersionRecordTest, UnreadableRecordsReadAsTheOldestVersion) {
    const auto record = dir.Path() / "data/ResVersion.json";
    logs.clear();
    EXPECT_EQ(AssetUpdaterConfig::ReadVersionData(record.string()), "220101.0000");
    // The message after << is evaluated when the check fails, so logs[0] is not read while logs is
    // empty.
    EXPECT_TRUE(logs.empty()) << "no record yet is a first start, not a parse error: " << logs[0];
    for (const char* text : {"", "not json", "[1]", "{\"version\": 5}", "{\"other\": \"x\"}"}) {
        VelmoraTest::WriteFile(record, text);
        logs.clear();
        EXPECT_EQ(AssetUpdaterConfig::ReadVersionData(record.string()), "220101.0000") << text;
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_TRUE(logs[0].starts_with("Json parse error: ")) << logs[0];
        EXPECT_TRUE(logs[0].ends_with(std::string(" json: ") + text)) << logs[0];
    }
}

TEST_F(VersionRecordTest, InstalledVersionIsTheNewerOfLocalAndPackaged) {
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), "220101.0000");
    VelmoraTest::WriteFile(dir.Path() / "assets/ResVersion.json", AssetUpdaterConfig::FormatResVersionRecord("220413.1141"));
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), "220413.1141");
    AssetUpdaterConfig::WriteResVersion(AssetUtilities::GetSaveDir(), "220601.1200");
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), "220601.1200");
    // A store upgrade with newer packaged resources overrides the older update.
    VelmoraTest::WriteFile(dir.Path() / "assets/ResVersion.json", AssetUpdaterConfig::FormatResVersionRecord("220701.0800"));
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), "220701.0800");
}

TEST_F(VersionRecordTest, PackagedRecordInsideTheApplicationPackage) {
    const auto package = dir.Path() / "game.apk";
    // The command passes through C++, the shell and Python: the innermost quotes reach the shell
    // with one backslash and Python with none.
    ASSERT_EQ(VelmoraTest::Run("python3 -c \"import zipfile; z = zipfile.ZipFile('" + package.string() +
                               "', 'w'); z.writestr('assets/ResVersion.json', '{\\\"version\\\": \\\"220413.1141\\\"}')\""),
              0);
    // Starting from the current settings keeps the folders from SetUp. The loose assets folder
    // holds no record, so the version found must come from the package.
    auto settings = Engine::Platform::Settings();
    settings.profile = Engine::PlatformProfile::Package;
    settings.packagePath = package.string();
    Engine::Platform::Configure(settings);
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), "220413.1141");
}

// A damaged package whose record claims 4 GiB used to leave GetResVersion waiting forever.
TEST_F(VersionRecordTest, ADamagedPackagedRecordReadsAsTheOldestVersion) {
    const auto package = dir.Path() / "game.apk";
    ASSERT_EQ(VelmoraTest::Run("python3 '" + std::string(VELMORA_SOURCE_DIR) + "/tests/support/make_damaged_zip.py' '" +
                               package.string() + "' assets/ResVersion.json=deflate:64:4294967280"),
              0);
    auto settings = Engine::Platform::Settings();
    settings.profile = Engine::PlatformProfile::Package;
    settings.packagePath = package.string();
    Engine::Platform::Configure(settings);
    // On a thread of its own, so that a read that never ends fails the test instead of hanging it.
    auto result = std::make_shared<std::promise<std::string>>();
    auto read = result->get_future();
    // The promise is shared with the detached thread, so it stays valid when the test returns
    // before the read is done. A future from std::async would instead block in its destructor.
    std::thread([result] { result->set_value(AssetUpdaterConfig::GetResVersion()); }).detach();
    // ASSERT leaves the test on a timeout; going on to read.get() would wait without limit.
    ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(read.get(), "220101.0000");
}

TEST_F(VersionRecordTest, FileHelpers) {
    const auto src = dir.Path() / "src";
    VelmoraTest::WriteFile(src / "b.abws", "b");
    VelmoraTest::WriteFile(src / "a.abws", "a");
    VelmoraTest::WriteFile(src / "a.abws.manifest", "m");
    VelmoraTest::WriteFile(src / "x.meta", "m");
    VelmoraTest::WriteFile(src / "sub/deep/c.abws", "c");
    const auto dst = dir.Path() / "dst";
    VelmoraTest::WriteFile(dst / "stale.abws", "old");
    AssetUtilities::CopyFiles(src, dst);
    std::vector<std::string> copied;
    for (auto& f : AssetUtilities::GetFiles(dst)) copied.push_back(fs::relative(f, dst).generic_string());
    // The .manifest and .meta files do not turn up, the old stale.abws is gone, and the list is in
    // name order although b.abws was written first.
    EXPECT_EQ(copied, (std::vector<std::string>{"a.abws", "b.abws", "sub/deep/c.abws"}));

    logs.clear();
    AssetUtilities::CopyFiles(dir.Path() / "absent", dst);
    EXPECT_EQ(logs, std::vector<std::string>{"The bundle directory does not exist."});
    // A missing source is noticed before the target is emptied, so the earlier copy survives.
    EXPECT_TRUE(fs::exists(dst / "a.abws"));
    try {
        AssetUtilities::CopyDirectory(dir.Path() / "absent", dst, true);
        FAIL();
    } catch (const Engine::DirectoryNotFoundError& e) {
        EXPECT_EQ(std::string(e.what()), "Source directory not found: " + (dir.Path() / "absent").string());
    }
    AssetUtilities::EmptyDirectory(dst);
    // is_empty throws on a missing path, so this also shows that the folder itself was kept.
    EXPECT_TRUE(fs::is_empty(dst));
    AssetUtilities::DeleteDirectory(dst);
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_EQ(AssetUtilities::CalculateMD5(src / "a.abws"), "0cc175b9c0f1b6a831c399e269772661");
}

TEST_F(VersionRecordTest, ScriptsReadTheInstalledVersion) {
    Game::Hotfix::RegisterLuaClasses();
    VelmoraTest::WriteFile(dir.Path() / "assets/ResVersion.json", AssetUpdaterConfig::FormatResVersionRecord("220413.1141"));
    Engine::LuaEnv env;
    // The script returns two method results and two constants. The missing file shows that the
    // fallback version reaches Lua as a value, not as an error.
    auto r = env.DoString(R"(local C = CS.Game.Hotfix.AssetUpdaterConfig
        return C.GetResVersion(), C.ReadVersionData("/no/such/file"), C.VersionListFileName, C.BundleSuffix)");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].As<std::string>(), "220413.1141");
    EXPECT_EQ(r[1].As<std::string>(), "220101.0000");
    EXPECT_EQ(r[2].As<std::string>(), "VersionList.json");
    EXPECT_EQ(r[3].As<std::string>(), ".abws");
}
