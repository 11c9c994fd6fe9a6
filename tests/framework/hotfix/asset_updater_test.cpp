/*
 * Runs the resource updater against a local HTTP server and checks the events, log lines, requests
 * and files that result. Publish puts a version list, version file and assets under the server's
 * root; CheckVersionFile reads the list, then the version file if there is something newer, and
 * reports one outcome; UpdateResFiles downloads into a staging folder and installs from there. The
 * work advances with engine frames, so tests run frames until an event arrives. Events and logs
 * pile up in the fixture, so a test that checks several times clears them in between.
 */
#include "tests/framework/hotfix/updater_fixture.h"

#include <algorithm>

#include "engine/core/time.h"

namespace HotfixTest {
namespace {

using Engine::LogType;
using E = UpdateEvent;

// Each file has its own version, compared with the installed 220413.1141 and not with the version
// being offered. That picks three of the four: sound.abws at 220420.1000 is older than the offered
// 220501.0900 but still newer than what is installed.
std::vector<PatchFile> MixedFiles() {
    return {
        {"config.abws", "config v2", "220501.0900"},
        {"ui.abws", "old ui", "220401.0000"},  // older than the installed version: not downloaded
        {"GameRes/lua/main.abws", "lua v2 content", "220501.0900"},
        {"sound.abws", "sound v2", "220420.1000"},
    };
}

// Nothing has been downloaded yet, so the resource version is the one shipped with the
// application. Platform number 11 selects the entry in the version list, while the server's
// folders use the name Android for it.
TEST_F(UpdaterTest, StartsWithTheInstalledVersions) {
    auto* updater = MakeUpdater();
    EXPECT_EQ(updater->AppVersion(), "1.0.0");
    EXPECT_EQ(updater->ResVersion(), kInstalled);
    EXPECT_EQ(updater->m_Platform, 11);
    EXPECT_EQ(updater->ResURL(), server->BaseUrl() + "/zorvakin/patch/test-2");
    EXPECT_TRUE(Logged(LogType::Log, "Asset Updater start, app version: [1.0.0], res version: [220413.1141]"));
}

// Covers a newest version equal to the installed one and one below it. Both must end the check
// after a single request.
TEST_F(UpdaterTest, NothingNewerMeansNoUpdateWithoutFetchingTheFileList) {
    for (const auto& newest : {std::string(kInstalled), std::string("220101.0000")}) {
        events.clear();
        // The request log would otherwise still hold the path from the first pass, and the exact
        // comparison below would fail in the second.
        server->ClearRequestLog();
        Publish("1.0.0", {"220101.0000", newest}, {{"a.abws", "a", newest}});
        auto* updater = MakeUpdater();
        updater->CheckVersionFile();
        ASSERT_TRUE(RunUntilEvent({E::NoUpdate, E::Error}));
        // The extra frames give a wrongly continued check time to send a second event or ask for
        // the version file.
        Engine::Runtime::RunFrames(3);
        EXPECT_EQ(Kinds(), std::vector<E>{E::NoUpdate}) << newest;
        EXPECT_EQ(server->RequestedPaths(), std::vector<std::string>{"/zorvakin/patch/test-2/VersionList.json"});
        EXPECT_TRUE(Logged(LogType::Log, "HotFix::LoadVersionListFile: " + server->Url("/zorvakin/patch/test-2/VersionList.json")));
    }
}

// Each list stops one level deeper than the one before: no entry for platform 11, no application
// versions under it, no resource versions under 1.0.0. The cause goes to the log as an error, yet
// the event is NoUpdate, so a caller listening to events can carry on with what is installed.
TEST_F(UpdaterTest, MissingEntriesMeanNoUpdate) {
    struct Case {
        std::string list, errorLine;
    } cases[] = {
        {R"({"versionList": [{"platform": 8, "appVersions": []}]})", "The current platform version file was not found! platform: Android"},
        {R"({"versionList": [{"platform": 11}]})", "The application version was not found!"},
        {R"({"versionList": [{"platform": 11, "appVersions": [{"version": "1.0.0"}]}]})", "The res version asset does not exist"},
    };
    for (const auto& c : cases) {
        events.clear();
        logs.clear();
        VelmoraTest::WriteFile((Base() / "VersionList.json").string(), c.list);
        MakeUpdater()->CheckVersionFile();
        ASSERT_TRUE(RunUntilEvent({E::NoUpdate, E::Error}));
        EXPECT_EQ(Kinds(), std::vector<E>{E::NoUpdate}) << c.list;
        EXPECT_TRUE(Logged(LogType::Error, c.errorLine)) << c.errorLine;
    }
}

// The list offers application 1.1.0 together with resources newer than the installed ones. The
// application version takes precedence: its event carries the version text and no resource event
// follows in the next frames.
TEST_F(UpdaterTest, ANewApplicationVersionIsReportedAlone) {
    Publish("1.1.0", {"220501.0900"}, {{"a.abws", "a", "220501.0900"}});
    MakeUpdater()->CheckVersionFile();
    ASSERT_TRUE(RunUntilEvent({E::NewAppVersion, E::Error, E::NoUpdate}));
    Engine::Runtime::RunFrames(3);
    ASSERT_EQ(Kinds(), std::vector<E>{E::NewAppVersion});
    EXPECT_EQ(std::get<std::string>(events[0].payload), "1.1.0");
    EXPECT_TRUE(Logged(LogType::Log, "Discover a new app version."));
}

// Follows one update from the offer to the record on disk, then checks again from the new state.
// The installed folder, the staging folder and ResVersion.json are all looked at, since a
// completed update has to change the three together.
TEST_F(UpdaterTest, DownloadsOnlyNewerFilesAndInstallsThem) {
    Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
    auto* updater = MakeUpdater();
    CheckAndDownload(updater);
    // The offer carries the bytes to download: 9 for config, 14 for the script and 8 for sound
    // make 31. The older ui.abws is not counted.
    EXPECT_EQ(std::get<int32_t>(events[0].payload), 9 + 14 + 8);
    EXPECT_TRUE(Logged(LogType::Log, "Hotfix::LoadVersionFile: " + server->Url("/zorvakin/patch/test-2/Android/1.0.0/220501.0900/VersionFile.json")));

    ASSERT_EQ(Kinds(), (std::vector<E>{E::NewResVersion, E::DownloadProgress, E::DownloadProgress, E::DownloadProgress,
                                       E::DownloadProgress, E::DownloadComplete}))
        << ErrorsText();
    // Progress counts finished files, not bytes: it starts at 0 and rises by a third per file. By
    // bytes, the first step after config.abws would be 9/31, about 0.29, instead of 0.33.
    const float expected[] = {0.0f, 1.0f / 3, 2.0f / 3, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(std::get<float>(events[1 + i].payload), expected[i]);

    const auto save = Data() / "velmora";
    EXPECT_EQ(VelmoraTest::ReadFile(save / "config.abws"), "config v2");
    EXPECT_EQ(VelmoraTest::ReadFile(save / "GameRes/lua/main.abws"), "lua v2 content");
    EXPECT_EQ(VelmoraTest::ReadFile(save / "sound.abws"), "sound v2");
    // The skipped file is absent from the update folder, as it was neither downloaded nor
    // installed from anywhere else.
    EXPECT_FALSE(fs::exists(save / "ui.abws"));
    // The staging folder is gone after the install, so a later start finds no leftovers to resume.
    EXPECT_FALSE(fs::exists(Data() / "Temp/velmora"));
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "ResVersion.json"), "{\n\t\"version\": \"220501.0900\"\n}");
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), "220501.0900");

    const auto fileUrl = server->Url("/zorvakin/patch/test-2/Android/1.0.0/220501.0900/GameRes/lua/main.abws");
    EXPECT_TRUE(Logged(LogType::Log, "Update res size: 3"));
    EXPECT_TRUE(Logged(LogType::Log, "HotFix::Download file: " + fileUrl));
    EXPECT_TRUE(Logged(LogType::Log, "HotFix::Save file: " + (Data() / "Temp/velmora/GameRes/lua/main.abws").string()));
    EXPECT_TRUE(Logged(LogType::Log, "Asset-GameRes/lua/main.abws downloaded succ."));

    // The next start finds nothing newer.
    events.clear();
    MakeUpdater()->CheckVersionFile();
    // NewResVersion is among the awaited events so that a wrong offer ends the wait at once and
    // shows up in the comparison below.
    ASSERT_TRUE(RunUntilEvent({E::NoUpdate, E::Error, E::NewResVersion}));
    EXPECT_EQ(Kinds(), std::vector<E>{E::NoUpdate});
}

TEST_F(UpdaterTest, AFailedFileInstallsNothingAndKeepsTheOldRecord) {
    const std::string sound = "/zorvakin/patch/test-2/Android/1.0.0/220501.0900/sound.abws";
    // Wraps a fault description in the map the server expects, keyed by the path of sound.abws, so
    // the other requests are answered normally.
    auto fault = [&](const std::string& json) { return "{\"" + sound + "\": " + json + "}"; };
    struct Case {
        std::string label, faults;
        std::vector<PatchFile> extra;
        bool keepsPart;  // an interrupted file stays in the download folder, to be resumed
    } cases[] = {
        {"404", fault(R"({"kind": "status", "code": 404})"), {}, false},
        {"500", fault(R"({"kind": "status", "code": 500})"), {}, false},
        {"truncated", fault(R"({"kind": "truncate"})"), {}, true},
        {"stalled", fault(R"({"kind": "stall", "seconds": 8})"), {}, true},
        {"trickled", fault(R"({"kind": "trickle", "rate": 50})"), {}, true},
        {"endless", fault(R"({"kind": "endless"})"), {}, false},
        {"longer than listed", fault(R"({"kind": "length", "length": 2000000000})"), {}, false},
        {"gzip bomb", fault(R"({"kind": "gzipbomb", "bytes": 16777216})"), {}, false},
        {"md5", "{}", {{"bad.abws", "real content", "220501.0900", "00000000000000000000000000000000"}}, false},
        {"hostile", "{}", {{"../../escape.abws", "evil", "220501.0900"}}, false},
        {"absolute", "{}", {{"/tmp/escape.abws", "evil", "220501.0900"}}, false},
        {"backslash", "{}", {{"..\\escape.abws", "evil", "220501.0900"}}, false},
        {"twice", "{}", {{"config.abws", "config v2", "220501.0900"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        // Staged files outlive an updater, so without an empty data folder the part left by the
        // truncated case would be resumed in the stalled one.
        fs::remove_all(Data());
        fs::create_directories(Data());
        // At 5000 bytes sound.abws is long enough to be cut off partway, and its single repeated
        // letter lets a part of any length be checked.
        std::vector<PatchFile> files = {{"config.abws", "config v2", "220501.0900"}, {"sound.abws", std::string(5000, 's'), "220501.0900"}};
        files.insert(files.end(), c.extra.begin(), c.extra.end());
        Publish("1.0.0", {kInstalled, "220501.0900"}, files);
        server->SetFaults(c.faults);
        auto* updater = MakeUpdater();
        CheckAndDownload(updater);
        server->ClearFaults();

        EXPECT_NE(Kinds().back(), E::DownloadComplete);
        int errors = 0;
        for (auto e : Kinds()) errors += e == E::Error;
        // Exactly two errors are expected, whatever went wrong. The closing one counts files: with
        // a server fault it says 1 of 2, with an extra entry 1 of 3.
        EXPECT_EQ(errors, 2) << ErrorsText();  // the file's own, then the refusal to install
        EXPECT_EQ(std::get<std::string>(events.back().payload), "HotFix::Update not installed: 1 of " +
                                                                    std::to_string(files.size()) + " files failed to download or verify");
        EXPECT_FALSE(fs::exists(Data() / "velmora/config.abws"));
        EXPECT_FALSE(fs::exists(Data() / "ResVersion.json"));
        // These are the places the names with parent folders could lead to if they were joined to
        // a folder without a check.
        EXPECT_FALSE(fs::exists(dir.Path() / "escape.abws"));
        EXPECT_FALSE(fs::exists(Data() / "escape.abws"));
        EXPECT_FALSE(fs::exists(Temp() / "bad.abws"));
        EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), kInstalled);
        // What was verified stays for the next start, and so does what was cut off; nothing else.
        EXPECT_EQ(VelmoraTest::ReadFile(Temp() / "config.abws"), "config v2");
        // An extra entry means that entry is the bad one; without it, the fault hit sound.abws.
        const bool soundFailed = c.extra.empty();
        // Three outcomes: after a 404 the file is absent, after a truncation a part is there, and
        // in the md5 case, where sound.abws itself was fine, the whole file is there.
        EXPECT_EQ(fs::exists(Temp() / "sound.abws"), c.keepsPart || !soundFailed);
        if (!soundFailed) {
            EXPECT_EQ(VelmoraTest::ReadFile(Temp() / "sound.abws"), std::string(5000, 's'));
        }
        if (c.keepsPart) {
            const auto part = VelmoraTest::ReadFile(Temp() / "sound.abws");
            EXPECT_LT(part.size(), 5000u);
            // The kept bytes must be an exact beginning of the real file, because a later download
            // appends to them.
            EXPECT_EQ(part, std::string(part.size(), 's'));
        }
    }
}

// Staged files of an interrupted download survive a restart: complete ones are verified again
// without being fetched, partial ones continue with a range request, a damaged one is fetched
// whole, and what the list does not name goes (a link is removed, not followed).
TEST_F(UpdaterTest, DownloadsResumeAcrossARestart) {
    const std::string sound(5000, 's'), lua(3000, 'l');
    Publish("1.0.0", {kInstalled, "220501.0900"},
            {{"config.abws", "config v2", "220501.0900"}, {"sound.abws", sound, "220501.0900"}, {"GameRes/lua.abws", lua, "220501.0900"}});
    VelmoraTest::WriteFile(Temp() / "config.abws", "config v2");
    VelmoraTest::WriteFile(Temp() / "sound.abws", sound.substr(0, 2000));
    VelmoraTest::WriteFile(Temp() / "GameRes/lua.abws", std::string(100, 'X'));
    VelmoraTest::WriteFile(Temp() / "old/stale.abws", "no longer listed");
    VelmoraTest::WriteFile(dir.Path() / "outside.txt", "not ours");
    fs::create_symlink(dir.Path() / "outside.txt", Temp() / "link.abws");

    CheckAndDownload(MakeUpdater());
    ASSERT_EQ(Kinds().back(), E::DownloadComplete) << ErrorsText();
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/config.abws"), "config v2");
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/sound.abws"), sound);
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/GameRes/lua.abws"), lua);
    EXPECT_FALSE(fs::exists(Data() / "velmora/old/stale.abws"));
    // symlink_status looks at the link itself. A plain exists follows it to its target and would
    // report a dangling link as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Data() / "velmora/link.abws")));
    EXPECT_EQ(VelmoraTest::ReadFile(dir.Path() / "outside.txt"), "not ours");
    const auto paths = server->RequestedPaths();
    // No request for config.abws at all: the staged copy passed verification and was used as it
    // was.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/zorvakin/patch/test-2/Android/1.0.0/220501.0900/config.abws"), 0);
    // The damaged file costs two requests, because its 100 wrong bytes can be recognised only when
    // the result is verified; the second request replaces them. No Resumed line is logged for it,
    // as the last check of this test shows.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/zorvakin/patch/test-2/Android/1.0.0/220501.0900/GameRes/lua.abws"), 2);
    EXPECT_TRUE(Logged(LogType::Log, "HotFix::Resumed file: sound.abws from byte 2000"));
    EXPECT_TRUE(Logged(LogType::Log, "HotFix::Kept file: config.abws, downloaded before"));
    EXPECT_FALSE(Logged(LogType::Log, "HotFix::Resumed file: GameRes/lua.abws from byte 100"));
}

// The fault applies to one request only, so the retry within the same update is answered properly.
// The server cuts the body at half, 25000 of 50000 bytes, and the retry must continue at that byte
// instead of starting over.
TEST_F(UpdaterTest, ACutOffFileResumesInTheSameRun) {
    const std::string sound(50000, 's');
    Publish("1.0.0", {kInstalled, "220501.0900"}, {{"sound.abws", sound, "220501.0900"}});
    server->SetFaults(R"({"/zorvakin/patch/test-2/Android/1.0.0/220501.0900/sound.abws": {"kind": "truncate", "times": 1}})");
    CheckAndDownload(MakeUpdater());
    ASSERT_EQ(Kinds().back(), E::DownloadComplete) << ErrorsText();
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/sound.abws"), sound);
    EXPECT_TRUE(Logged(LogType::Log, "HotFix::Resumed file: sound.abws from byte 25000"));
}

// Hostile answers to the version list end the check with Error within seconds, the process alive.
TEST_F(UpdaterTest, HostileServersEndTheCheckWithError) {
    const std::string list = "/zorvakin/patch/test-2/VersionList.json";
    struct Case {
        std::string label, fault, error;  // error: the start of the Error's text
    } cases[] = {
        {"endless", R"({"kind": "endless"})", "The body is larger than its limit of 65536 bytes"},
        {"huge length", R"({"kind": "length", "length": 2000000000})", "The body is larger than its limit of 65536 bytes"},
        {"gzip bomb", R"({"kind": "gzipbomb", "bytes": 67108864})", "The body is larger than its limit of 65536 bytes"},
        {"trickle", R"({"kind": "trickle", "rate": 50})", "Operation too slow"},
        {"redirect to plain http", R"({"kind": "redirect", "to": "http://patch.example.test/VersionList.json"})",
         "Refused redirect to http://patch.example.test/VersionList.json"},
    };
    Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        server->SetFaults("{\"" + list + "\": " + c.fault + "}");
        MakeUpdater()->CheckVersionFile();
        ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate, E::NewResVersion}));
        ASSERT_EQ(Kinds(), std::vector<E>{E::Error});
        // Only the beginning is compared, since the text may go on with details that differ
        // between runs, as with a transfer that is too slow.
        EXPECT_TRUE(std::get<std::string>(events[0].payload).starts_with(c.error)) << std::get<std::string>(events[0].payload);
    }
    server->ClearFaults();
    // A list too large for the limit is refused the same way.
    VelmoraTest::WriteFile((Base() / "VersionList.json").string(), R"({"versionList": [], "pad": ")" + std::string(70000, ' ') + "\"}");
    events.clear();
    MakeUpdater()->CheckVersionFile();
    ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate}));
    EXPECT_EQ(Kinds(), std::vector<E>{E::Error});
}

// The whole check has a deadline in real time since start-up: on the simulated clock it ends
// at the frame that passes it, however patient each transfer's own speed rule is.
TEST_F(UpdaterTest, TheCheckEndsAtItsDeadline) {
    // Starting from the current settings keeps the server address and the rest as the fixture
    // configured them.
    HotfixSettings settings = AssetUpdaterConfig::Settings();
    settings.checkDeadline = std::chrono::seconds(2);
    settings.minSpeedWindow = std::chrono::seconds(60);
    AssetUpdaterConfig::Configure(settings);
    Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
    server->SetFaults(R"({"/zorvakin/patch/test-2/VersionList.json": {"kind": "stall", "seconds": 30}})");
    auto* updater = MakeUpdater();
    const auto start = Engine::Time::FrameCount();
    updater->CheckVersionFile();
    ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate, E::NewResVersion}));
    ASSERT_EQ(Kinds(), std::vector<E>{E::Error});
    EXPECT_EQ(std::get<std::string>(events[0].payload), "The update check did not end within 2 s");
    EXPECT_TRUE(Logged(LogType::Error, "Failed to load the version file. Error: The update check did not end within 2 s"));
    // The wait is counted in frames: 120 for 2 s, which is 60 frames per simulated second. One
    // frame either way is allowed for where the start and the deadline fall.
    EXPECT_NEAR(static_cast<double>(Engine::Time::FrameCount() - start), 120.0, 1.0);
}

// Names from the server are escaped in log lines: a newline cannot forge one.
TEST_F(UpdaterTest, ServerTextCannotForgeLogLines) {
    Publish("1.0.0", {kInstalled, "220501.0900"},
            {{"config.abws", "config v2", "220501.0900"}, {"evil\nHotFix::Update installed.abws", "x", "220501.0900"}});
    CheckAndDownload(MakeUpdater());
    // Goes through all captured messages and not just the refusal, because the same name could
    // also be written by another step, such as the download or the save.
    for (const auto& [type, message] : logs) EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_TRUE(Logged(LogType::Error, "HotFix::Refused file name outside the update folder: evil\\nHotFix::Update installed.abws"));
}

// Goes through failures of both fetches and then of both parsers. The log prefix tells which
// request failed: the version list has its own wording, the version file the general one for web
// requests. The rest of the line must be the text the event carried.
TEST_F(UpdaterTest, CheckFailuresEndWithError) {
    struct Case {
        std::string label, faults, logPrefix;
    } cases[] = {
        {"list 404", R"({"/zorvakin/patch/test-2/VersionList.json": {"kind": "status", "code": 404}})", "Failed to load the version file. Error: "},
        {"list 500", R"({"/zorvakin/patch/test-2/VersionList.json": {"kind": "status", "code": 500}})", "Failed to load the version file. Error: "},
        {"list stalls", R"({"/zorvakin/patch/test-2/VersionList.json": {"kind": "stall", "seconds": 8}})", "Failed to load the version file. Error: "},
        {"file list 404", R"({"/zorvakin/patch/test-2/Android/1.0.0/220501.0900/VersionFile.json": {"kind": "status", "code": 404}})", "Web request error: "},
    };
    Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        logs.clear();
        server->SetFaults(c.faults);
        MakeUpdater()->CheckVersionFile();
        ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate, E::NewResVersion}));
        ASSERT_EQ(Kinds(), std::vector<E>{E::Error});
        const auto text = std::get<std::string>(events[0].payload);
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(Logged(LogType::Error, c.logPrefix + text)) << text;
    }
    server->ClearFaults();

    events.clear();
    // Broken JSON in the version list ends the check with one Error, since nothing further can be
    // looked up without the list.
    VelmoraTest::WriteFile((Base() / "VersionList.json").string(), "{not json");
    MakeUpdater()->CheckVersionFile();
    ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate}));
    EXPECT_EQ(Kinds(), std::vector<E>{E::Error});

    events.clear();
    Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
    VelmoraTest::WriteFile((Base() / "Android/1.0.0/220501.0900/VersionFile.json").string(), R"({"fileList": 5})");
    MakeUpdater()->CheckVersionFile();
    // Waits for two events, because stopping at the first Error would miss the one that follows
    // when no file list is found.
    ASSERT_TRUE(RunUntil([&] { return events.size() >= 2; }));
    // The parse error, then the routine goes on with no file list.
    EXPECT_EQ(Kinds(), (std::vector<E>{E::Error, E::Error}));
    EXPECT_EQ(std::get<std::string>(events[1].payload), "The res version file was not found, app version: 1.0.0, res version: 220501.0900");
}

// Hostile file lists: each is refused whole with a logged reason, before any download starts, and
// nothing is installed or recorded.
TEST_F(UpdaterTest, HostileFileListsAreRefusedBeforeAnyDownload) {
    const std::string fileList = "/zorvakin/patch/test-2/Android/1.0.0/220501.0900/VersionFile.json";
    // An entry complete up to the value of its size; the cases add that value and the closing
    // brackets. The other fields stay well formed, so the size alone decides the refusal: text,
    // -1, or 4294967296, which is 2^32 and one more than 32 bits can hold.
    const std::string entry = R"({"name": "a.abws", "md5": "0cc175b9c0f1b6a831c399e269772661", "version": "220501.0900", "size": )";
    struct Case {
        std::string label, body, fault, logged;  // body: the file list's text (empty: as published); logged: start of the error line
    } cases[] = {
        {"truncated", R"({"fileList": [{"name": "a.abws", "si)", "", "The res version file parse error: "},
        {"not JSON", "<html>502 Bad Gateway</html>", "", "The res version file parse error: "},
        {"wrong type", R"({"fileList": {"name": "a.abws"}})", "", "The res version file parse error: "},
        {"size as text", R"({"fileList": [)" + entry + R"("1"}]})", "", "The res version file parse error: "},
        {"negative size", R"({"fileList": [)" + entry + R"(-1}]})", "", "The res version file parse error: "},
        {"enormous size", R"({"fileList": [)" + entry + R"(4294967296}]})", "", "The res version file parse error: "},
        {"larger than its limit", R"({"fileList": [], "pad": ")" + std::string(70000, ' ') + "\"}", "",
         "Web request error: The body is larger than its limit of 65536 bytes"},
        {"redirect loop", "", R"({"kind": "redirect", "to": ")" + fileList + "\"}", "Web request error: Too many redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        logs.clear();
        fs::remove_all(Data());
        fs::create_directories(Data());
        Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
        // Publish has just written a valid version file; the case's text replaces it, while the
        // version list pointing to it stays good.
        if (!c.body.empty()) VelmoraTest::WriteFile((Base() / "Android/1.0.0/220501.0900/VersionFile.json").string(), c.body);
        server->SetFaults(c.fault.empty() ? "{}" : "{\"" + fileList + "\": " + c.fault + "}");
        auto* updater = MakeUpdater();
        updater->CheckVersionFile();
        ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate, E::NewResVersion}));
        Engine::Runtime::RunFrames(2);
        // Looks at the first event only, because a parse error is followed by a second Error while
        // other failures need not be.
        EXPECT_EQ(Kinds().front(), E::Error);
        EXPECT_FALSE(HasEvent(E::NewResVersion, 0));
        bool logged = false;
        // A parser's exact wording may vary, so a matching beginning on an error line is enough.
        for (const auto& [type, message] : logs) logged |= type == LogType::Error && message.starts_with(c.logged);
        EXPECT_TRUE(logged) << ErrorsText();
        // Asked to go on anyway, it refuses: there is no checked list to install from.
        updater->UpdateResFiles();
        Engine::Runtime::RunFrames(2);
        EXPECT_EQ(std::get<std::string>(events.back().payload), "HotFix::Update not installed: no resource update was offered");
        EXPECT_FALSE(fs::exists(Temp()));
        EXPECT_FALSE(fs::exists(Data() / "ResVersion.json"));
        EXPECT_FALSE(fs::exists(Data() / "velmora"));
        EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), kInstalled);
    }
    server->ClearFaults();
}

TEST_F(UpdaterTest, RefusedConnection) {
    Publish("1.0.0", {kInstalled});
    // Stopping the server after its address was configured leaves a port where nobody listens, so
    // the connection itself fails and no HTTP status ever arrives.
    server->Stop();
    MakeUpdater()->CheckVersionFile();
    ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate}));
    EXPECT_EQ(Kinds(), std::vector<E>{E::Error});
}

// The other tests use plain http to the local server, which is the permitted exception. Here the
// host is not a loopback address, and the refusal comes within two frames, with the full patch URL
// in its text.
TEST_F(UpdaterTest, PlainHttpIsRefusedExceptToLoopback) {
    ConfigureHotfix("http://patch.example.test");
    MakeUpdater()->CheckVersionFile();
    Engine::Runtime::RunFrames(2);
    ASSERT_EQ(Kinds(), std::vector<E>{E::Error});
    EXPECT_EQ(std::get<std::string>(events[0].payload),
              "HotFix::Refused patch URL (https, or http to a loopback address only): http://patch.example.test/zorvakin/patch/test-2");
}

// With a public key configured, both the version list and the version file need a valid signature.
// The cases cover a good one, none, one made with a different key, and a tree where just the
// version file's signature is missing.
TEST_F(UpdaterTest, SignedRecords) {
    auto [priv, pub] = VelmoraTest::MakeEd25519KeyPair(dir.Path());
    auto [otherPriv, otherPub] = VelmoraTest::MakeEd25519KeyPair(dir.Path(), "other");
    // The updater gets the public key here; the fixture's signingKey is the private half that
    // Publish signs with. An empty signingKey publishes without signatures.
    ConfigureHotfix(server->BaseUrl(), VelmoraTest::ReadFile(pub));

    struct Case {
        std::string label, key;
        bool removeFileSig;
        bool accepted;
    } cases[] = {
        {"valid", priv, false, true},
        {"unsigned", "", false, false},
        {"other key", otherPriv, false, false},
        {"file list unsigned", priv, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        // Signature files from the previous case would otherwise lie next to the newly published
        // records, and the unsigned case has to have none.
        fs::remove_all(Base());
        signingKey = c.key.empty() ? "" : VelmoraTest::ReadFile(c.key);
        Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
        // The version list still passes, so this case shows that its signature does not vouch for
        // the version file.
        if (c.removeFileSig) fs::remove(Base() / "Android/1.0.0/220501.0900/VersionFile.json.sig");
        MakeUpdater()->CheckVersionFile();
        ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate, E::NewResVersion}));
        EXPECT_EQ(Kinds(), std::vector<E>{c.accepted ? E::NewResVersion : E::Error}) << ErrorsText();
    }

    // A tampered list with the old signature.
    events.clear();
    signingKey = VelmoraTest::ReadFile(priv);
    Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
    // One space at the end leaves the JSON's meaning unchanged but not its bytes. The signature
    // covers the bytes as served, so even this must be refused.
    VelmoraTest::WriteFile((Base() / "VersionList.json").string(), VelmoraTest::ReadFile(Base() / "VersionList.json") + " ");
    MakeUpdater()->CheckVersionFile();
    ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate, E::NewResVersion}));
    ASSERT_EQ(Kinds(), std::vector<E>{E::Error});
    EXPECT_EQ(std::get<std::string>(events[0].payload), "Invalid signature of " + server->Url("/zorvakin/patch/test-2/VersionList.json"));
}

// A signed version file of an older version, served at a newer version's address, used to be
// accepted, and the record then claimed the newer version forever. Version files name what they
// are for inside the signed bytes; signed trees must.
TEST_F(UpdaterTest, SignedRecordsCannotBeReplayedElsewhere) {
    auto [priv, pub] = VelmoraTest::MakeEd25519KeyPair(dir.Path());
    const auto key = VelmoraTest::ReadFile(pub);
    const std::string newest = "220601.0000";
    const auto address = Base() / "Android/1.0.0" / newest / "VersionFile.json";
    // Builds version files that differ in nothing but what they say they are for; an empty
    // optional leaves that name out. A refusal can therefore come only from these three fields.
    auto bound = [](std::optional<int32_t> platform, std::optional<std::string> app, std::optional<std::string> res) {
        VersionFiles files{3, {{"a.abws", 3, Md5("aaa"), "220601.0000"}}};
        files.platform = platform;
        files.appVersion = std::move(app);
        files.resVersion = std::move(res);
        return files;
    };
    struct Case {
        std::string label;
        bool signedTree;
        VersionFiles served;
        std::string error;  // empty: accepted
    } cases[] = {
        {"older version at a newer address", true, bound(11, "1.0.0", "220501.0900"),
         "the version file is for platform 11, application version 1.0.0, resource version 220501.0900, not 11, 1.0.0, 220601.0000"},
        {"another platform", true, bound(8, "1.0.0", newest),
         "the version file is for platform 8, application version 1.0.0, resource version 220601.0000, not 11, 1.0.0, 220601.0000"},
        {"another application version", true, bound(11, "0.9.0", newest),
         "the version file is for platform 11, application version 0.9.0, resource version 220601.0000, not 11, 1.0.0, 220601.0000"},
        {"signed older form", true, bound({}, {}, {}), "the version file does not name its platform, application and resource version"},
        {"bound and signed", true, bound(11, "1.0.0", newest), ""},
        {"older form read without a key", false, bound({}, {}, {}), ""},
        {"mismatch without a key", false, bound(11, "1.0.0", "220501.0900"),
         "the version file is for platform 11, application version 1.0.0, resource version 220501.0900, not 11, 1.0.0, 220601.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        // The signing key and the configured public key are switched on together, so a signed tree
        // is read with a key and an unsigned one without.
        signingKey = c.signedTree ? VelmoraTest::ReadFile(priv) : "";
        AssetUpdaterConfig::Configure({server->BaseUrl(), c.signedTree ? key : ""});
        Publish("1.0.0", {kInstalled, newest});
        // Replaces the version file just published while leaving the version list alone. In signed
        // trees the replacement needs a valid signature too, or the bound and signed case would
        // not be accepted.
        WriteRecord(address, ToJson(c.served));
        auto* updater = MakeUpdater();
        updater->CheckVersionFile();
        // An offer ends the wait at once, but an Error needs a second event: the refusal is
        // followed by the message that no version file was found.
        ASSERT_TRUE(RunUntil([&] { return !events.empty() && (events.back().event != E::Error || events.size() >= 2); }));
        if (c.error.empty()) {
            EXPECT_EQ(Kinds(), std::vector<E>{E::NewResVersion}) << ErrorsText();
            continue;
        }
        ASSERT_EQ(Kinds(), (std::vector<E>{E::Error, E::Error}));
        EXPECT_EQ(std::get<std::string>(events[0].payload), c.error);
        EXPECT_TRUE(Logged(LogType::Error, "The res version file parse error: " + c.error));
        // Nothing of the refused file is installed, even when asked to.
        updater->UpdateResFiles();
        Engine::Runtime::RunFrames(3);
        EXPECT_EQ(std::get<std::string>(events.back().payload), "HotFix::Update not installed: no resource update was offered");
        EXPECT_FALSE(fs::exists(Data() / "ResVersion.json"));
    }
}

// An older version list (replayed, or a server rolled back) cannot move the installed version
// back: its newest version is refused with a warning and nothing changes.
TEST_F(UpdaterTest, ANewestVersionBelowTheInstalledOneIsRefused) {
    Publish("1.0.0", {kInstalled, "220501.0900"}, {{"a.abws", "a", "220501.0900"}});
    CheckAndDownload(MakeUpdater());
    ASSERT_EQ(AssetUpdaterConfig::GetResVersion(), "220501.0900");
    events.clear();
    Publish("1.0.0", {kInstalled, "220420.0000"}, {{"a.abws", "older a", "220420.0000"}});
    MakeUpdater()->CheckVersionFile();
    ASSERT_TRUE(RunUntilEvent({E::NoUpdate, E::Error, E::NewResVersion}));
    EXPECT_EQ(Kinds(), std::vector<E>{E::NoUpdate});
    EXPECT_TRUE(Logged(LogType::Warning, "HotFix::The server's newest resource version 220420.0000 is older than the installed 220501.0900"));
    EXPECT_EQ(AssetUpdaterConfig::GetResVersion(), "220501.0900");
    // The older release has the same file name with different content, so the text shows which of
    // the two is on disk.
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/a.abws"), "a");
}

// A version number out of range ("99999999999999999999.1") used to pass the shape check and then
// overflow in the comparison, killing the check and leaving the update screen waiting.
TEST_F(UpdaterTest, VersionsOutOfRangeAreRefusedAtParseTime) {
    for (const std::string newest : {"99999999999999999999.1", "2147483648.0", "220501.99999999999"}) {
        SCOPED_TRACE(newest);
        events.clear();
        // The list is written by hand, putting the bad version straight into otherwise valid JSON.
        VelmoraTest::WriteFile((Base() / "VersionList.json").string(),
                               R"({"versionList": [{"platform": 11, "appVersions": [{"version": "1.0.0", "resVersions": [")" + newest + R"("]}]}]})");
        MakeUpdater()->CheckVersionFile();
        ASSERT_TRUE(RunUntilEvent({E::NoUpdate, E::Error, E::NewResVersion}));
        ASSERT_EQ(Kinds(), std::vector<E>{E::Error});
        // Position 0 means the message begins with these words; a message without them gives npos
        // and fails.
        EXPECT_EQ(std::get<std::string>(events[0].payload).find("invalid resource version"), 0u) << ErrorsText();
    }
}

// The second server shares the first one's root folder, so what Publish writes is served over TLS
// as well. Its certificate is self-signed: the first check must fail on it, and the same tree must
// install once that certificate is added as an extra CA.
TEST_F(UpdaterTest, TlsServerIsTrustedOnlyWithItsCa) {
    auto [cert, key] = VelmoraTest::MakeSelfSignedCertificate(dir.Path());
    VelmoraTest::HttpTestServer tls(server->Root(), {cert, key});
    Publish("1.0.0", {kInstalled, "220501.0900"}, MixedFiles());
    ConfigureHotfix(tls.BaseUrl());

    MakeUpdater()->CheckVersionFile();
    ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate, E::NewResVersion}));
    EXPECT_EQ(Kinds(), std::vector<E>{E::Error});

    Engine::WebSettings web;
    web.extraCaBundle = cert;
    Engine::WebSettingsStore::Configure(web);
    // The Error from the first attempt has to go before the second, which starts with a new
    // updater after the CA setting is in place.
    events.clear();
    CheckAndDownload(MakeUpdater());
    EXPECT_EQ(Kinds().back(), E::DownloadComplete) << ErrorsText();
    EXPECT_EQ(VelmoraTest::ReadFile(Data() / "velmora/config.abws"), "config v2");
}

}  // namespace
}  // namespace HotfixTest
