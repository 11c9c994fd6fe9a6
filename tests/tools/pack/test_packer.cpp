/*
 * Tests the velmora-pack tool from outside: each test lays out or picks a source folder, runs the
 * built program through a shell and checks its exit status, its messages and the files it leaves.
 * The first test packs the fixture game and opens the results with the engine's and framework's
 * own readers, and with Python for the package. The others use small games written into a
 * temporary folder to check reference handling and the ways a run can fail. Capture runs the tool
 * for nearly all of this, and TempDir gives each test a folder of its own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <openssl/evp.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/log.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/assets/obb_manager.h"
#include "tests/support/temp_dir.h"
#include "tools/pack/lister.h"
#include "tools/pack/packer.h"

using namespace GameFramework::AssetSystem;
using VelmoraTest::Quoted;
using VelmoraTest::TempDir;

namespace {

// Both paths start from folders that the build defines as macros, so the tests do not depend on
// the current directory.
const std::string kFixture = std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/minigame";
const std::string kPack = std::string(VELMORA_BIN_DIR) + "/velmora-pack";

// A file that cannot be read gives an empty string, which the comparisons below report as a
// difference.
std::string Text(const std::string& path) {
    const auto bytes = VelmoraTest::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Returns standard output and standard error as one text, since progress lines and error messages
// are both checked. The exit status is stored only when the caller passes a pointer.
std::string Capture(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // The loop above has read to the end of the output, so the tool cannot be stuck on a full pipe
    // while pclose waits for it.
    const int rc = pclose(pipe);
    if (status) *status = WEXITSTATUS(rc);
    return out;
}

// Two builds of the same source go to folders a and b for the comparison; the later checks open
// the results in a.
TEST(PackerTest, BuildsBundlesManifestContainerAndPackageDeterministically) {
    TempDir dir;
    const std::string build = kPack + " build " + Quoted(kFixture) + " --package app.apk --container main.obb -o ";
    int status = -1;
    const std::string progress = Capture(build + Quoted(dir / "a"), &status);
    ASSERT_EQ(status, 0) << progress;
    // The count covers the manifest bundle GameRes, which comes last and holds a single asset, the
    // manifest.
    EXPECT_NE(progress.find("[7/7] GameRes (1 asset)"), std::string::npos) << progress;
    // With -q a successful build prints nothing at all.
    ASSERT_EQ(Capture(build + Quoted(dir / "b") + " -q", &status), "");
    // On a terminal the plain lines become one bar redrawn in place, with counts and bytes.
    ASSERT_EQ(VelmoraTest::RunPython(dir, R"(
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], 'build', sys.argv[2], '-o', sys.argv[3]])
out = b''
while True:
    try:
        data = os.read(fd, 4096)
    except OSError:
        break
    if not data:
        break
    out += data
_, status = os.waitpid(pid, 0)
assert os.WEXITSTATUS(status) == 0, out
assert b'\r\x1b[2K[########################] 7/7  ' in out and b'GameRes (1 asset)' in out, out
assert b'[7/7] GameRes' not in out, out
)", std::string(VELMORA_BIN_DIR) + "/velmora-pack " + Quoted(kFixture) + " " + Quoted(dir / "c")), 0);
    // Equal bytes in both folders mean that nothing that differs between the runs, such as the
    // time or the output path, may enter a bundle, the record, the container or the package.
    for (const char* file : {"GameRes/ui/common.abws", "GameRes/GameRes.abws", "ResVersion.json", "main.obb", "app.apk"})
        EXPECT_EQ(VelmoraTest::ReadBytes(dir / "a/" + file), VelmoraTest::ReadBytes(dir / "b/" + file)) << file;

    // Compared as exact text, so the tab and the missing newline at the end count as well.
    const auto record = VelmoraTest::ReadBytes(dir / "a/ResVersion.json");
    EXPECT_EQ(std::string(record.begin(), record.end()), "{\n\t\"version\": \"221201.0930\"\n}");

    // Header: name, size and SHA-256 of the engine bundle behind it.
    const auto file = VelmoraTest::ReadBytes(dir / "a/GameRes/ui/login.abws");
    // The header takes the first 256 bytes of the file and describes only what follows: in a file
    // of 1256 bytes the size field must be 1000.
    const auto header = AssetBundleShellHeader::Decode(file.data(), file.size());
    EXPECT_EQ(header.mAssetBundleName, "ui/login");
    EXPECT_EQ(header.mAssetBundleContextSize, file.size() - 256);
    std::array<uint8_t, 32> digest{};
    unsigned n = 0;
    // The digest starts behind the header, which could not contain a hash of itself.
    EVP_Digest(file.data() + 256, file.size() - 256, digest.data(), &n, EVP_sha256(), nullptr);
    EXPECT_EQ(header.mSHAHash, digest);

    // Manifest: the template's reference makes ui/login depend on ui/common; the scene is listed.
    auto manifestBundle = Engine::AssetBundle::LoadFromFile(dir / "a/GameRes/GameRes.abws", 256);
    // The manifest is an ordinary asset in a bundle named like its folder. It was opened at offset
    // 256, past the shell header.
    ASSERT_TRUE(manifestBundle);
    auto manifest = manifestBundle->LoadAsset<Engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllDependencies("ui/login"), (std::vector<std::string>{"ui/common"}));
    // The map leads from a scene's name to the bundle that holds it.
    EXPECT_EQ(manifest->Scenes().at("Main"), "scenes");
    manifestBundle->Unload(true);

    // The container: page-aligned bundles, each with its header; openable where the index says.
    auto& obb = ObbManager::GetInstance();
    // The manager is one shared instance, so it is reset before use and again at the end, to keep
    // this container's index from reaching other tests.
    obb.Reset();
    obb.LoadObb(dir / "a/main.obb");
    obb.isEnabled = true;
    ASSERT_TRUE(obb.CheckAssetBundleInObb("lua_velmora"));
    // The offset from the index is used as it stands, with no 256 added as for the loose file
    // above.
    auto lua = Engine::AssetBundle::LoadFromFile(obb.ObbFilePath, static_cast<uint64_t>(obb.getAssetBundleOffset("lua_velmora")));
    ASSERT_TRUE(lua);
    // Assets are named by file name alone: lua/ui/login/LoginView.lua becomes LoginView.lua.bytes.
    // That is why two modules of one name in different folders are refused, as a later test
    // checks.
    EXPECT_EQ(lua->GetAllAssetNames(), (std::vector<std::string>{"Game.lua.bytes", "LoginView.lua.bytes", "LuaSourcePaths"}));
    // Chunks are named by these paths, so that errors point into the source tree.
    auto paths = lua->LoadAsset<Engine::TextAsset>("LuaSourcePaths");
    ASSERT_TRUE(paths);
    // Both sides are parsed, so the order of the members and the spacing do not matter.
    EXPECT_EQ(nlohmann::json::parse(paths->Text()),
              nlohmann::json::parse(R"({"Game.lua.bytes": "lua/Game.lua", "LoginView.lua.bytes": "lua/ui/login/LoginView.lua"})"));
    lua->Unload(true);
    obb.Reset();

    // The package: an independent reader finds every entry stored and intact.
    ASSERT_EQ(VelmoraTest::RunPython(dir, R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = z.namelist()
assert names == sorted(names), names
assert 'assets/bin/Data/engine.cfg' in names and 'assets/GameRes/ui/common.abws' in names
for i in z.infolist():
    assert i.compress_type == zipfile.ZIP_STORED and i.date_time == (1980, 1, 1, 0, 0, 0)
)", Quoted(dir / "a/app.apk")), 0);

    // Listing through the client's reader, bundles opened in place inside the package.
    std::ostringstream listing;
    // With both flags set the listing goes down into ui/ and names the assets inside each bundle,
    // indented below its path.
    VelmoraPack::List({dir / "a/app.apk", "GameRes", "*.abws", true, true}, listing);
    EXPECT_NE(listing.str().find("GameRes/ui/common.abws\n    Material Glow"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("    Sprite coin"), std::string::npos);
    // The record lies outside GameRes and does not match the pattern either.
    EXPECT_EQ(listing.str().find("ResVersion.json"), std::string::npos);
    std::ostringstream folder;
    // With both flags off only the files directly in the folder count, so GameRes/ and the bundles
    // in it add nothing to the 3.
    EXPECT_EQ(VelmoraPack::List({dir / "a", "/", "", false, false}, folder), 3u);  // ResVersion.json, main.obb, app.apk
}

// A reference with an empty bundle name is to the template's own bundle, not a dependency.
TEST(PackerTest, AnEmptyBundleNameInAReferenceIsTheOwnBundle) {
    // The bundle "walk" holds a text asset "note" and a template whose reference to it leaves the
    // bundle name empty.
    TempDir dir;
    const std::filesystem::path source = std::filesystem::path(dir / "game");
    std::filesystem::create_directories(source / "bundles" / "walk");
    // Each stream is a temporary that is flushed and closed at the end of its statement, so the
    // files are complete before the tool reads them.
    std::ofstream(source / "bundles" / "walk" / "bundle.json") << R"({"name": "walk"})";
    std::ofstream(source / "bundles" / "walk" / "note.txt") << "hello";
    std::ofstream(source / "bundles" / "walk" / "Sign.prefab.json")
        << R"({"name": "Sign", "components": [{"type": "Engine.Animator", "fields": {"controller": {"$ref": {"bundle": "", "asset": "note", "type": "TextAsset"}}}}]})";
    int status = -1;
    const std::string out = Capture(kPack + " build -q " + Quoted(source.string()) + " -o " + Quoted(dir / "out"), &status);
    // Success is the whole check: a dependency on a bundle that does not exist fails the build, as
    // the "unknown dependency" case below shows.
    EXPECT_EQ(status, 0) << out;
}

// Bad source must end with status 1, a message that begins with "error: " and names the reason,
// and an output folder left as it was.
TEST(PackerTest, ReportsBadInputByFileAndReason) {
    // Here what labels a failure, files are paths below the game folder with their contents, and
    // reason is a part of the expected message.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* reason;
    };
    // Some cases rest on how names are formed. Assets drop folder and extension, so a.txt and
    // sub/a.json in bundle x both claim "a", and so do resources/a.txt and resources/a.json. The
    // cycle is the shortest with two bundles: x needs y and y needs x.
    const std::vector<Case> cases = {
        {"bad json", {{"config/A.json", "{"}}, "config/A.json: invalid JSON"},
        {"unknown dependency", {{"bundles/x/bundle.json", R"({"dependencies": ["nope"]})"}, {"bundles/x/a.txt", "a"}}, "depends on bundle \"nope\""},
        {"cycle", {{"bundles/x/bundle.json", R"({"dependencies": ["y"]})"}, {"bundles/y/bundle.json", R"({"dependencies": ["x"]})"}},
         "dependency cycle"},
        {"same module twice", {{"lua/a/M.lua", ""}, {"lua/b/M.lua", ""}}, "same module name"},
        {"hostile bundle name", {{"bundles/x/bundle.json", R"({"name": "../../etc"})"}}, "not a usable bundle name"},
        {"template without name", {{"bundles/x/T.prefab.json", R"({"components": []})"}}, "needs a string \"name\""},
        {"asset name taken", {{"bundles/x/a.txt", "1"}, {"bundles/x/sub/a.json", "{}"}}, "already taken"},
        {"res version", {{"lua/Game.lua", ""}, {"pack.json", R"({"resVersion": "soon"})"}}, "yyMMdd.HHmm"},
        {"misspelt bundle.json", {{"bundles/x/bundle.json", R"({"dependancies": ["y"]})"}, {"bundles/x/a.txt", "a"}}, "unknown member \"dependancies\""},
        {"misspelt pack.json", {{"lua/Game.lua", ""}, {"pack.json", R"({"resversion": "260101.0000"})"}}, "unknown member \"resversion\""},
        {"not a game", {{"docs/notes.txt", "a"}}, "is not a game's source folder: it has none of lua/, config/, bundles/, resources/, bin/"},
        // Found after the bundles are built: the last build in the output folder stays whole.
        {"resource path twice", {{"lua/Game.lua", ""}, {"resources/a.txt", "1"}, {"resources/a.json", "{}"}}, "is already taken"},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the files of one from turning up in the next.
        TempDir dir;
        for (const auto& [path, content] : c.files) VelmoraTest::WriteFile(dir / ("game/" + path), content);
        // These two files play an earlier build. Plain text will do, as the test asks only whether
        // they stay untouched.
        VelmoraTest::WriteFile(dir / "out/GameRes/GameRes.abws", "last build");
        VelmoraTest::WriteFile(dir / "out/app.apk", "last package");
        // Starts at 0, which is not the expected value, so the check cannot pass on a status that
        // was never set.
        int status = 0;
        const std::string out =
            Capture(kPack + " build " + Quoted(dir / "game") + " -q -o " + Quoted(dir / "out") + " --package app.apk", &status);
        EXPECT_EQ(status, 1) << c.what << ": " << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << c.what << ": " << out;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the output begins with the error.
        EXPECT_EQ(out.rfind("error: ", 0), 0u) << out;
        EXPECT_EQ(Text(dir / "out/GameRes/GameRes.abws"), "last build") << c.what;
        EXPECT_EQ(Text(dir / "out/app.apk"), "last package") << c.what;
        // The iterator visits folders as well as files, so a leftover temporary file would raise
        // the count to 4.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(dir / "out")) ++entries;
        EXPECT_EQ(entries, 3u) << c.what;  // GameRes/, its file and the package: nothing half-written beside them
    }
}

// Output that cannot be written (status 2) and command lines that are wrong (64) say what to fix.
TEST(PackerTest, OutputAndCommandLineFailuresNameTheFix) {
    // One small valid game serves all the cases; "afile" is a plain file standing where an output
    // folder is asked for.
    TempDir dir;
    VelmoraTest::WriteFile(dir / "game/lua/Game.lua", "Game = {}");
    VelmoraTest::WriteFile(dir / "afile", "x");
    // A good build, which provides the package for the list case and the folder that is copied and
    // damaged below.
    Capture(kPack + " build -q " + Quoted(dir / "game") + " -o " + Quoted(dir / "out") + " --package app.apk");
    // The arguments are strings built at run time because they contain the temporary path. An
    // output at "afile" meets the file itself, while "afile/out" would need a folder below a file,
    // hence the two messages. The last two cases run the same command and look at different parts
    // of its output: the line under the broken bundle and the closing summary.
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"build -q " + Quoted(dir / "game") + " -o " + Quoted(dir / "afile"), 2, "the output folder " + dir / "afile" + " is a file"},
        {"build -q " + Quoted(dir / "game") + " -o " + Quoted(dir / "afile/out"), 2, "cannot create the output folder"},
        {"list " + Quoted(dir / "out/app.apk") + " --folder ../..", 1, "--folder ../..: is not a folder below the packaged assets root"},
        {"build " + Quoted(dir / "absent") + " -o " + Quoted(dir / "out"), 64, "Directory does not exist"},
        {"", 64, "A subcommand is required"},
        {"build -q " + Quoted(dir / "game") + " -o " + Quoted(dir / "game"), 1, "is the game's source folder"},
        {"build -q " + Quoted(dir / "game") + " -o " + Quoted(dir / "game/lua/out"), 1, "is inside the game's lua/ folder"},
        // Every file is listed, and a bundle that cannot be read fails the run after the listing.
        {"list " + Quoted(dir / "damaged") + " -r --assets", 1, "\nGameRes/lua_velmora.abws\n    error: "},
        {"list " + Quoted(dir / "damaged") + " -r --assets", 1, "1 of the bundle files listed cannot be read"},
    };
    // The table above holds only the path, so the damaged copy may be made now, as long as it
    // exists before the loop runs.
    std::filesystem::copy(dir / "out", dir / "damaged", std::filesystem::copy_options::recursive);
    // The 300 bytes are more than the 256 of a header, so the file is wrong by its content and not
    // merely too short for one. Just this bundle is damaged, which gives the "1 of the bundle
    // files" in the message.
    VelmoraTest::WriteFile(dir / "damaged/GameRes/lua_velmora.abws", std::string(300, 'x'));
    for (const auto& c : cases) {
        int status = 0;
        const std::string out = Capture(kPack + " " + c.args, &status);
        EXPECT_EQ(status, c.status) << c.args << ": " << out;
        // The message is searched for anywhere in the output, as the listing may come before it.
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    }
    // After all the refused runs the plain file still has its content, and neither the source
    // folder nor its lua/ folder has gained any output.
    EXPECT_EQ(Text(dir / "afile"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir / "game/GameRes"));
    EXPECT_FALSE(std::filesystem::exists(dir / "game/lua/out"));
}

}  // namespace
