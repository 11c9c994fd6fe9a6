/*
 * Exercises reading files straight out of an Android package: which archive entries are indexed,
 * how paths are normalised and matched, folder listing, bounded streams and the errors for damaged
 * archives. The tests build real archives in a temporary folder with Python or the zip tool, pass
 * one to Initialize, and then query the static helper. That index is shared by the whole process,
 * so a test that looks up files must first initialise it with its own package. The stream class
 * and path normalisation are also tested alone, without a package.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/io/memory_stream.h"
#include "framework/assets/android_asset_helper.h"
#include "tests/support/temp_dir.h"

using namespace GameFramework::AssetSystem;
using VelmoraTest::TempDir;

namespace {

// The package every lookup test reads: stored and deflated entries, engine data under
// assets/bin/, a file outside assets/, nested folders.
const char* kMakePackage = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    def put(name, data, method=zipfile.ZIP_STORED):
        z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data, compress_type=method)
    put('AndroidManifest.xml', b'<manifest/>')
    put('assets/GameRes/ui.abws', b'UI-BUNDLE')
    put('assets/GameRes/sub/deep.abws', b'DEEP')
    put('assets/GameRes/readme.txt', b'line one\r\nline two\nline three')
    put('assets/ResVersion.json', b'{"version": "220413.1141"}')
    put('assets/packed.txt', b'x' * 1000, zipfile.ZIP_DEFLATED)
    put('assets/bin/Data/engine.dat', b'ENGINE')
    put('assets/top.abws', b'TOP')
)";

// Builds a fresh package for each test and makes it the current one.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The assertion leaves SetUp when Python fails, so Initialize is not called on a package
        // that was never written.
        ASSERT_EQ(VelmoraTest::RunPython(dir, kMakePackage, VelmoraTest::Quoted(dir / "app.apk")), 0);
        AndroidAssetHelper::Initialize(dir / "app.apk");
    }
    TempDir dir;
};

TEST_F(PackageTest, IndexesOnlyStoredEntriesUnderAssets) {
    // Paths come back sorted, with the assets prefix replaced by a leading slash and the stored
    // letter case kept. The manifest is left out because it lies outside assets/.
    EXPECT_EQ(AndroidAssetHelper::Paths(),
              (std::vector<std::string>{"/GameRes/readme.txt", "/GameRes/sub/deep.abws", "/GameRes/ui.abws", "/ResVersion.json", "/top.abws"}));
    // A compressed entry has no plain byte range to read in place. It is treated as missing, not
    // unpacked on demand.
    EXPECT_FALSE(AndroidAssetHelper::FileExists("packed.txt"));
    EXPECT_THROW(AndroidAssetHelper::ReadAllBytes("packed.txt"), Engine::FileNotFoundError);
    // This entry is stored, so its folder alone is what excludes it.
    EXPECT_FALSE(AndroidAssetHelper::FileExists("bin/Data/engine.dat"));
    EXPECT_EQ(AndroidAssetHelper::Root(), dir / "app.apk");
}

TEST_F(PackageTest, ReadsEntriesInPlaceIgnoringCase) {
    // The request has no leading slash and a different case, yet finds GameRes/ui.abws.
    const auto bytes = AndroidAssetHelper::ReadAllBytes("gameres/UI.abws");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "UI-BUNDLE");
    // Single dots and empty segments drop out, so this becomes /GameRes/sub/deep.abws before the
    // lookup.
    EXPECT_TRUE(AndroidAssetHelper::FileExists("/GameRes/./sub//deep.abws"));
    const ReadInfo info = AndroidAssetHelper::GetInfoOrThrow("top.abws");
    EXPECT_EQ(info.readPath, dir / "app.apk");
    EXPECT_EQ(info.size, 3);
    const auto whole = VelmoraTest::ReadBytes(dir / "app.apk");
    // The offset counts from the start of the package file and already skips the entry's local
    // header, so the three bytes found there must be the content itself.
    EXPECT_EQ(std::string(whole.begin() + info.offset, whole.begin() + info.offset + 3), "TOP");
    // The first line ends in CR LF, the second in LF and the last in nothing. No carriage return
    // may remain on "line one".
    EXPECT_EQ(AndroidAssetHelper::ReadAllLines("GameRes/readme.txt"), (std::vector<std::string>{"line one", "line two", "line three"}));
    EXPECT_EQ(AndroidAssetHelper::ReadAllText("ResVersion.json"), R"({"version": "220413.1141"})");
}

TEST_F(PackageTest, ArgumentErrors) {
    EXPECT_THROW(AndroidAssetHelper::ReadAllBytes(""), Engine::ArgumentError);
    EXPECT_THROW(AndroidAssetHelper::OpenRead(""), Engine::ArgumentError);
    EXPECT_THROW(AndroidAssetHelper::OpenRead("missing.bin"), Engine::FileNotFoundError);
    // A path that climbs above the root or holds an illegal character is an error even for an
    // existence check, which otherwise answers false.
    EXPECT_THROW(AndroidAssetHelper::FileExists("../escape"), Engine::IOError);
    EXPECT_THROW(AndroidAssetHelper::FileExists("a|b"), Engine::IOError);
}

TEST_F(PackageTest, ListsFolders) {
    // Without a third argument only the folder's own files are listed, so those under GameRes do
    // not appear. Results carry no leading slash.
    EXPECT_EQ(AndroidAssetHelper::GetFiles("/"), (std::vector<std::string>{"ResVersion.json", "top.abws"}));
    EXPECT_EQ(AndroidAssetHelper::GetFiles("/", "*.abws"), (std::vector<std::string>{"top.abws"}));
    // The third argument 1 makes the listing descend into subfolders, which adds sub/deep.abws.
    // The pattern drops readme.txt.
    EXPECT_EQ(AndroidAssetHelper::GetFiles("GameRes", "*.abws", 1),
              (std::vector<std::string>{"GameRes/sub/deep.abws", "GameRes/ui.abws"}));
    // Extra slashes after the folder are ignored. The pattern matches regardless of case, but the
    // result keeps the stored spelling.
    EXPECT_EQ(AndroidAssetHelper::GetFiles("GameRes//", "UI.ABWS"), (std::vector<std::string>{"GameRes/ui.abws"}));
    // One character, then "i.", then anything: ui.abws fits and readme.txt does not.
    EXPECT_EQ(AndroidAssetHelper::GetFiles("GameRes", "?i.*"), (std::vector<std::string>{"GameRes/ui.abws"}));
    // An unknown folder and a path that names a file raise different errors, so callers can tell
    // them apart.
    EXPECT_THROW(AndroidAssetHelper::GetFiles("Nowhere"), Engine::DirectoryNotFoundError);
    EXPECT_THROW(AndroidAssetHelper::GetFiles("top.abws"), Engine::IOError);
}

TEST_F(PackageTest, StreamWindowStopsAtTheEntryEnd) {
    auto stream = AndroidAssetHelper::OpenRead("GameRes/ui.abws");
    EXPECT_EQ(stream->Length(), 9);
    EXPECT_FALSE(stream->CanWrite());
    // The entry "UI-BUNDLE" has 9 bytes, so three back from the end is position 6, counted from
    // the start of the entry and not of the package.
    EXPECT_EQ(stream->Seek(-3, Engine::SeekOrigin::End), 6);
    uint8_t buffer[16] = {};
    // 16 bytes are asked for and more package data follows, but the window must clip the read to
    // the 3 that remain.
    EXPECT_EQ(stream->Read(buffer, 0, 16), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "DLE");
    EXPECT_EQ(stream->Read(buffer, 0, 16), 0);
    EXPECT_THROW(stream->Write(buffer, 0, 1), Engine::NotSupportedError);
    // Moving is possible through Seek only; setting the position directly is refused.
    EXPECT_THROW(stream->SetPosition(0), Engine::NotSupportedError);
    EXPECT_THROW(stream->Seek(-1, Engine::SeekOrigin::Begin), Engine::IOError);
    stream->Dispose();
    EXPECT_THROW(stream->Read(buffer, 0, 1), Engine::ObjectDisposedError);
}

TEST(AndroidAssetStreamTest, WindowOverASharedStream) {
    auto base = std::make_shared<Engine::MemoryStream>(std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7'});
    EXPECT_THROW(AndroidAssetStream(nullptr, 0), Engine::ArgumentNullError);
    EXPECT_THROW(AndroidAssetStream(base, -1), Engine::ArgumentOutOfRangeError);
    EXPECT_THROW(AndroidAssetStream(base, 0, -1), Engine::ArgumentOutOfRangeError);
    {
        // The window starts at byte 2 and has no size, so it runs to the end of the base: 8 - 2 =
        // 6 bytes. The final true leaves the base open when the window goes away.
        AndroidAssetStream open(base, 2, std::nullopt, true);
        EXPECT_EQ(open.Length(), 6);
        base->Seek(0, Engine::SeekOrigin::Begin);  // someone else moved the shared stream
        uint8_t b[2];
        // The window must move the base back to its own place before reading. Otherwise this would
        // return '0', from where the base was just put.
        EXPECT_EQ(open.Read(b, 0, 2), 2);
        EXPECT_EQ(b[0], '2');
        EXPECT_EQ(open.Position(), 2);
        // Positions are relative to the window: 2 bytes read plus 1 gives 3, which is byte 5 of
        // the base.
        EXPECT_EQ(open.Seek(1, Engine::SeekOrigin::Current), 3);
    }
    EXPECT_TRUE(base->CanRead());  // left open
    // Without the last argument the window owns its base, so disposing it closes the shared stream
    // too.
    AndroidAssetStream owning(base, 0, 4);
    owning.Dispose();
    EXPECT_FALSE(base->CanRead());
}

TEST(NormalizePathTest, Table) {
    struct Case {
        const char* in;
        bool trailing;
        const char* out;
    };
    // The rows cover dropped dots and empty segments, ".." removing the segment before it, dots
    // inside a name left alone, surrounding quotes stripped, and a requested trailing slash that
    // is not doubled for the bare root.
    for (const Case& c : {Case{"a/./b//c", false, "/a/b/c"}, Case{"a/b/../c", false, "/a/c"}, Case{"a...b", false, "/a...b"},
                          Case{"\"a/b\"", false, "/a/b"}, Case{"GameRes", true, "/GameRes/"}, Case{"/", true, "/"},
                          Case{".hidden", false, "/.hidden"}, Case{"a/b/..", false, "/a"}}) {
        EXPECT_EQ(AndroidAssetHelper::NormalizePath(c.in, c.trailing), c.out) << c.in;
    }
    EXPECT_THROW(AndroidAssetHelper::NormalizePath("", false), Engine::ArgumentError);
    try {
        AndroidAssetHelper::NormalizePath("../a", false);
        // Without this, a call that throws nothing would pass unnoticed.
        FAIL();
    } catch (const Engine::IOError& e) {
        EXPECT_STREQ(e.what(), "AAA");
    }
}

// Turns the outcome of Initialize into one string, "Type: message" or "no error", so a test can
// compare type and text together. Exceptions that are not engine exceptions pass through.
std::string InitializeError(const std::string& path) {
    try {
        AndroidAssetHelper::Initialize(path);
    } catch (const Engine::Exception& e) {
        return std::string(e.TypeName()) + ": " + e.what();
    }
    return "no error";
}

TEST(PackageErrorsTest, DuplicatesByCaseAndBrokenArchives) {
    TempDir dir;
    ASSERT_EQ(VelmoraTest::RunPython(dir, R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + '/dup.apk', 'w') as z:
    z.writestr('assets/UI.abws', b'1')
    z.writestr('assets/ui.abws', b'2')
with zipfile.ZipFile(sys.argv[1] + '/good.apk', 'w') as z:
    z.writestr('assets/a.txt', b'hello')
    z.writestr('assets/b.txt', b'world')
)", VelmoraTest::Quoted(dir.Path().string())), 0);
    // Lookups ignore case, so two entries differing only in case would be ambiguous. The message
    // names the second one met.
    EXPECT_EQ(InitializeError(dir / "dup.apk"), "InvalidOperationError: Paths duplicate! assets/ui.abws");

    const auto good = VelmoraTest::ReadBytes(dir / "good.apk");
    // Edits a fresh copy of the good archive, so damage never adds up between cases. The files
    // stay in the folder, and local.apk is used again below.
    auto variant = [&](const std::string& name, auto&& edit) {
        auto bytes = good;
        edit(bytes);
        VelmoraTest::WriteBytes(dir / name, bytes);
        return InitializeError(dir / name);
    };
    // End record: entry count at +10, directory offset at +16.
    const size_t end = good.size() - 22;
    // The archive holds two entries. Both count fields now claim 3, so walking the directory comes
    // up one short.
    EXPECT_EQ(variant("count.apk", [&](auto& b) { b[end + 10] = 3; b[end + 8] = 3; }),
              "ZipArchiveError: Number of entries does not match");
    // Byte 0 belongs to the signature of the first entry's local header. The directory at the end
    // is untouched, so the local headers must be checked as well.
    EXPECT_EQ(variant("local.apk", [&](auto& b) { b[0] = 'X'; }), "ZipArchiveError: Local file header corrupt");
    // Removing 40 bytes takes the whole 22-byte end record and part of the directory. Finding the
    // text at position 0 makes this a prefix test, leaving the rest of the message open.
    EXPECT_EQ(variant("cut.apk", [&](auto& b) { b.resize(b.size() - 40); }).rfind("ZipArchiveError", 0), 0u);
    EXPECT_EQ(variant("empty.apk", [&](auto& b) { b.clear(); }).rfind("ZipArchiveError", 0), 0u);
    // A directory that runs into the end of the file.
    EXPECT_EQ(variant("trunc.apk", [&](auto& b) {
                  // Two bytes of the offset are enough because the archive is far smaller than 64
                  // KB. Keeping 30 bytes from there leaves less than one directory header, whose
                  // fixed part is 46 bytes.
                  const uint32_t offset = b[end + 16] | b[end + 17] << 8;
                  b.resize(offset + 30);
              }).rfind("ZipArchiveError", 0), 0u);
    // A failed Initialize keeps the table it had.
    AndroidAssetHelper::Initialize(dir / "good.apk");
    EXPECT_NE(InitializeError(dir / "local.apk"), "no error");
    // a.txt exists in good.apk, so finding it shows the earlier index survived the failure.
    EXPECT_TRUE(AndroidAssetHelper::FileExists("a.txt"));
}

// Names outside ASCII fold by the Unicode upper-case mapping, whatever the locale, and "?" takes
// one character, not one byte.
TEST(PackageUnicodeTest, CaseAndWildcardsByCharacter) {
    TempDir dir;
    // The content of an entry is its own path, so reading a file tells exactly which entry the
    // lookup chose.
    ASSERT_EQ(VelmoraTest::RunPython(dir, R"(
import sys, zipfile
def package(name, *entries):
    with zipfile.ZipFile(sys.argv[1] + '/' + name, 'w') as z:
        for entry in entries:
            z.writestr(entry, entry.encode('utf-8'))
package('app.apk', 'assets/Écran/Été.abws', 'assets/Écran/ui.abws', 'assets/straße.txt', 'assets/日本.txt',
        'assets/ΣΊΣΥΦΟΣ.txt')
package('dup.apk', 'assets/menü/a.txt', 'assets/MENÜ/A.txt')
package('dup-greek.apk', 'assets/σ.txt', 'assets/ς.txt')
)", VelmoraTest::Quoted(dir.Path().string())), 0);
    EXPECT_EQ(InitializeError(dir / "dup.apk"), "InvalidOperationError: Paths duplicate! assets/MENÜ/A.txt");
    // Both forms of small sigma have the same capital, so they collide. Folding to lower case
    // would have kept them apart.
    EXPECT_EQ(InitializeError(dir / "dup-greek.apk"), "InvalidOperationError: Paths duplicate! assets/ς.txt");

    AndroidAssetHelper::Initialize(dir / "app.apk");
    const auto text = [](const std::string& path) {
        const auto bytes = AndroidAssetHelper::ReadAllBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text("écran/ÉTÉ.abws"), "assets/Écran/Été.abws");
    // The request ends in a final sigma and the stored name is all capitals. They meet once both
    // are folded to upper case.
    EXPECT_EQ(text("σίσυφος.TXT"), "assets/ΣΊΣΥΦΟΣ.txt");
    // Expanding ß to SS would make this match. With a one-to-one mapping, the 7 letters of STRASSE
    // cannot equal the 6 of straße.
    EXPECT_FALSE(AndroidAssetHelper::FileExists("STRASSE.txt"));  // one character maps to one
    EXPECT_TRUE(AndroidAssetHelper::FileExists("STRAßE.txt"));
    // É and é take two bytes each in UTF-8, so matching by bytes would miss this file.
    EXPECT_EQ(AndroidAssetHelper::GetFiles("Écran", "?t?.abws"), (std::vector<std::string>{"Écran/Été.abws"}));
    EXPECT_EQ(AndroidAssetHelper::GetFiles("Écran", "été.ABWS"), (std::vector<std::string>{"Écran/Été.abws"}));
    // Two wildcards stand for two characters that take six bytes in UTF-8.
    EXPECT_EQ(AndroidAssetHelper::GetFiles("/", "??.txt"), (std::vector<std::string>{"日本.txt"}));
    // S followed by five wildcards covers the six letters of straße, and the S matches its small
    // s.
    EXPECT_EQ(AndroidAssetHelper::GetFiles("/", "S?????.*"), (std::vector<std::string>{"straße.txt"}));
}

TEST(PackageProducersTest, Zip64AndInfoZip) {
    TempDir dir;
    // More than 65535 entries forces the ZIP64 end records.
    ASSERT_EQ(VelmoraTest::RunPython(dir, R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for i in range(70000):
        z.writestr('assets/many/%05d.txt' % i, b'%d' % i)
)", VelmoraTest::Quoted(dir / "big.apk")), 0);
    AndroidAssetHelper::Initialize(dir / "big.apk");
    // The older end record counts entries in 16 bits, so this number can only come from the ZIP64
    // one.
    EXPECT_EQ(AndroidAssetHelper::Paths().size(), 70000u);
    // Reads the last entry written, which shows that the walk reached the end of the directory
    // with a usable offset.
    const auto bytes = AndroidAssetHelper::ReadAllBytes("many/69999.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "69999");

    // Info-ZIP writes folder entries and extra fields of its own.
    VelmoraTest::WriteFile(dir / "tree/assets/GameRes/a.abws", "A");
    VelmoraTest::WriteFile(dir / "tree/assets/GameRes/b.abws", "BB");
    // The -0 option stores without compressing; compressed entries would not be indexed. Running
    // inside the tree makes the names begin with assets/.
    ASSERT_EQ(VelmoraTest::Run("cd '" + (dir / "tree") + "' && zip -q -0 -r ../info.apk assets"), 0);
    AndroidAssetHelper::Initialize(dir / "info.apk");
    // The folder entries must not turn up as files in the listing.
    EXPECT_EQ(AndroidAssetHelper::GetFiles("GameRes"), (std::vector<std::string>{"GameRes/a.abws", "GameRes/b.abws"}));
    EXPECT_EQ(AndroidAssetHelper::ReadAllBytes("GameRes/b.abws").size(), 2u);
}

}  // namespace
