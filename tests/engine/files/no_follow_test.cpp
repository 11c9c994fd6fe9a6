// Operations on folders shared with data that is not ours: a symbolic link in the way is never a
// path into the folder it points to.
#include "engine/files/no_follow.h"

#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "tests/support/http_test_server.h"

using namespace Engine;
namespace fs = std::filesystem;

class NoFollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VelmoraTest::WriteFile(elsewhere / "a.abws", "not ours");
        fs::create_directories(root);
        fs::create_directory_symlink(elsewhere, root / "link");
    }
    VelmoraTest::TempDir dir;
    fs::path root = dir.Path() / "root", elsewhere = dir.Path() / "elsewhere";
};

TEST_F(NoFollowTest, RemovingNeverReachesThroughALink) {
    EXPECT_FALSE(Files::HasPlainFoldersTo(root, "link/a.abws"));
    EXPECT_FALSE(Files::RemoveFileNoFollow(root, "link/a.abws"));
    EXPECT_TRUE(fs::exists(elsewhere / "a.abws"));

    // A link named as a file goes as a link; its target stays.
    EXPECT_TRUE(Files::RemoveFileNoFollow(root, "link"));
    EXPECT_FALSE(fs::exists(root / "link"));
    EXPECT_TRUE(fs::exists(elsewhere / "a.abws"));

    // A tree with a link inside, and a tree that is a link.
    VelmoraTest::WriteFile(root / "tree/f", "f");
    fs::create_directory_symlink(elsewhere, root / "tree/inner");
    fs::create_directory_symlink(elsewhere, root / "tree-link");
    Files::RemoveTreeNoFollow(root / "tree");
    Files::RemoveTreeNoFollow(root / "tree-link");
    EXPECT_FALSE(fs::exists(root / "tree"));
    EXPECT_FALSE(fs::exists(root / "tree-link"));
    EXPECT_TRUE(fs::exists(elsewhere / "a.abws"));
}

TEST_F(NoFollowTest, CreatingRefusesALinkOrAFileInTheWay) {
    EXPECT_THROW(Files::CreateParentFoldersNoFollow(root, "link/sub/x.abws"), IOError);
    EXPECT_FALSE(fs::exists(elsewhere / "sub"));
    VelmoraTest::WriteFile(root / "file", "data");
    EXPECT_THROW(Files::CreateParentFoldersNoFollow(root, "file/x.abws"), IOError);
    Files::CreateParentFoldersNoFollow(root, "a/b/x.abws");
    EXPECT_TRUE(Files::IsPlainFolder(root / "a/b"));
    EXPECT_TRUE(Files::HasPlainFoldersTo(root, "a/b/x.abws"));
    EXPECT_FALSE(Files::IsPlainFolder(root / "link"));
}

TEST_F(NoFollowTest, RemovingAFileTakesTheFoldersItLeavesEmpty) {
    VelmoraTest::WriteFile(root / "a/b/x.abws", "x");
    VelmoraTest::WriteFile(root / "a/keep.txt", "keep");
    EXPECT_TRUE(Files::RemoveFileNoFollow(root, "a/b/x.abws"));
    EXPECT_FALSE(fs::exists(root / "a/b"));
    EXPECT_TRUE(fs::exists(root / "a/keep.txt"));
    EXPECT_FALSE(Files::RemoveFileNoFollow(root, "a/b/x.abws"));
}
