/*
 * Checks the JSON form of the version list and the version file in memory, with no server or disk.
 * Well-formed text is parsed into structs, malformed text must raise Engine::FormatError, and
 * structs written by ToJson must parse back to the same values, with and without the members that
 * say what the record is for.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "framework/hotfix/version_records.h"

using namespace Game::Hotfix;

TEST(VersionRecords, ReadsMembersByNameInAnyOrder) {
    // The second entry leaves out appVersions, which must read as an empty list, not as an error.
    auto versions = ParseAssetVersions(R"({"versionList": [
        {"appVersions": [{"resVersions": ["220101.0000", "220413.1141"], "version": "1.0.0", "appUrl": "u"}], "platform": 11},
        {"platform": 8}]})");
    ASSERT_EQ(versions.versionList.size(), 2u);
    EXPECT_EQ(versions.versionList[0].platform, 11);
    EXPECT_EQ(versions.versionList[0].appVersions[0].resVersions.back(), "220413.1141");
    EXPECT_TRUE(versions.versionList[1].appVersions.empty());

    auto files = ParseVersionFiles(R"({"fileList": [{"version": "220413.1141", "md5": "0cc175b9c0f1b6a831c399e269772661",
        "size": 1, "name": "GameRes/a.abws"}], "fileSize": 1})");
    ASSERT_EQ(files.fileList.size(), 1u);
    EXPECT_EQ(files.fileList[0].name, "GameRes/a.abws");
    EXPECT_EQ(files.fileList[0].size, 1);
}

TEST(VersionRecords, RejectsMalformedRecords) {
    // The cases run from empty and cut-off text to wrong types deeper in; the last has a version
    // part too large for 64 bits.
    for (const char* text : {"", "{", "[]", R"({"versionList": 3})", R"({"versionList": [{"platform": "11"}]})",
                             R"({"versionList": [{"platform": 11, "appVersions": [{"resVersions": [1]}]}]})",
                             R"({"versionList": [{"platform": 11, "appVersions": [{"resVersions": ["99999999999999999999.1"]}]}]})"})
        EXPECT_THROW(ParseAssetVersions(text), Engine::FormatError) << text;
    // 4294967296 is 2^32 and would wrap to 0 in a 32-bit size. The last two cases have an empty
    // fileList, so the bad resVersion or platform alone must cause the refusal.
    for (const char* text : {R"({"fileList": [{"size": 4294967296}]})", R"({"fileList": [{"size": 1.5}]})",
                             R"({"fileList": [{"name": 7}]})", R"({"fileList": [3]})",
                             R"({"fileList": [{"name": "a", "size": -1, "version": "220101.0000"}]})",
                             R"({"fileList": [{"name": "a", "version": "1.99999999999"}]})", R"({"fileList": [{"name": "a"}]})",
                             R"({"resVersion": "x", "fileList": []})", R"({"platform": "11", "fileList": []})"})
        EXPECT_THROW(ParseVersionFiles(text), Engine::FormatError) << text;
}

TEST(VersionRecords, WrittenRecordsReadBack) {
    VersionFiles files{10, {{"a.abws", 4, "0123456789abcdef0123456789abcdef", "220413.1141"},
                            {"sub/b.abws", 6, "fedcba9876543210fedcba9876543210", "220101.0000"}}};
    const auto text = ToJson(files);
    // Pins the four-space indentation and the place of fileSize ahead of fileList.
    EXPECT_TRUE(text.starts_with("{\n    \"fileSize\": 10,\n    \"fileList\": [")) << text;
    auto back = ParseVersionFiles(text);
    EXPECT_FALSE(back.platform || back.appVersion || back.resVersion);  // the older form stays readable
    ASSERT_EQ(back.fileList.size(), 2u);
    EXPECT_EQ(back.fileList[1].name, "sub/b.abws");
    EXPECT_EQ(back.fileList[1].md5, files.fileList[1].md5);

    files.platform = 11;
    files.appVersion = "1.0.0";
    files.resVersion = "220413.1141";
    back = ParseVersionFiles(ToJson(files));
    EXPECT_EQ(back.platform, 11);
    EXPECT_EQ(back.appVersion, "1.0.0");
    EXPECT_EQ(back.resVersion, "220413.1141");
    // An empty string means that the record fits the platform and versions asked for.
    EXPECT_EQ(CheckVersionFilesFor(back, 11, "1.0.0", "220413.1141", true), "");
}
