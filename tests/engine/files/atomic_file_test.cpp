/*
 * Checks that saving a file replaces it whole or leaves the old one, whether the save succeeds,
 * fails in the write or is cut off by a kill, and that temporary files do not pile up. For the
 * kills, forked child processes save in a loop while the parent watches the folder for their
 * temporary files. The remaining tests compare digests with those of the openssl command line tool
 * and check which signatures and keys are refused. Each test works in a temporary folder of its
 * own.
 */
#include "engine/files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/crypto/digest.h"
#include "engine/crypto/signature.h"
#include "engine/files/file_io.h"
#include "tests/support/http_test_server.h"

using namespace Engine;
namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
    VelmoraTest::TempDir dir;
    const auto path = dir.Path() / "record.json";
    Files::WriteAllTextAtomic(path, "old");
    Files::WriteAllTextAtomic(path, "new content");
    EXPECT_EQ(Files::ReadAllText(path), "new content");
    int entries = 0;
    // Only the count matters: one entry is the record itself, a second would be a leftover
    // temporary file.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
    VelmoraTest::TempDir dir;
    const auto path = dir.Path() / "record.json";
    Files::WriteAllTextAtomic(path, "old");
    // A file-size limit makes the write itself fail part-way, as a full disk would.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which by default kills the process. When it is
    // ignored, the write fails with an error code instead, and that is what has to surface as
    // IOError.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. An unprivileged process can raise that again up to the hard
    // limit, but could not win back a lowered hard limit.
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // 100000 bytes against a limit of 1024. The limit holds for the whole process, so it is lifted
    // before anything else writes a file.
    EXPECT_THROW(Files::WriteAllTextAtomic(path, std::string(100000, 'n')), IOError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(Files::ReadAllText(path), "old");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);  // the temporary file is gone
}

namespace {

// Sorted because directory iteration has no defined order and the caller compares whole lists.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Searches by prefix because the end of a temporary file's name, after the process id, is not
// known to the caller.
bool HasTemporary(const fs::path& dir, const std::string& prefix) {
    for (const auto& name : Names(dir))
        if (name.starts_with(prefix)) return true;
    return false;
}

// A child that saves the file over and over until it is killed.
pid_t StartSaving(const fs::path& path, const std::string& content) {
    // fork gives 0 in the child, which stays in the loop, the child's id in the parent, and -1 on
    // failure, which the caller rules out with its assertion. The caller has to kill the child and
    // wait for it.
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) Files::WriteAllTextAtomic(path, content);
    }
    return child;
}

}  // namespace

// Killed writers leave their temporary files behind; the next save of that file removes them and
// nothing else: not a live writer's, not another file's, not names that only look like ours.
TEST(AtomicFile, NextSaveRemovesTemporariesOfKilledWriters) {
    VelmoraTest::TempDir dir;
    const auto path = dir.Path() / "GameSave.txt";
    // 1 MiB makes each save last long enough for the parent to see the temporary file and for a
    // kill to land before the save is done.
    const std::string content(1 << 20, 's');
    // The expected form is this prefix, the writer's process id, a dash and a number; the cases
    // below each vary one part of it.
    const std::string prefix = ".GameSave.txt.tmp-";
    // A save may finish between the sighting of its temporary file and the kill, so not every kill
    // leaves one behind. Thirty attempts make it likely that some do, and they are counted.
    int killedMidSave = 0;
    pid_t deadPid = 0;
    for (int kill = 0; kill < 30; ++kill) {
        const pid_t child = StartSaving(path, content);
        ASSERT_GT(child, 0);
        // Kill while a temporary exists: 2 s at most.
        for (int i = 0; i < 2000 && !HasTemporary(dir.Path(), prefix + std::to_string(child)); ++i) ::usleep(1000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // waitpid has already collected the child, so this id no longer belongs to a running
        // process.
        deadPid = child;
        if (HasTemporary(dir.Path(), prefix + std::to_string(child))) ++killedMidSave;
    }
    // Without a leftover the save below would have nothing to remove and the test would prove
    // nothing.
    ASSERT_GT(killedMidSave, 0) << "no kill landed mid-save";

    // A writer that is still running, and files that are not ours.
    const pid_t live = ::fork();
    // The child does not save at all; it only has to be alive, so that its process id marks a
    // running writer.
    if (live == 0) {
        ::pause();
        ::_exit(0);
    }
    // The later entries break the pattern in one place each: a process id that is no number, no
    // number after the process id, no leading dot, and an unrelated name.
    const std::vector<std::string> foreign = {
        prefix + std::to_string(live) + "-0",                       // a live process is saving it now
        ".Other.txt.tmp-" + std::to_string(deadPid) + "-0",         // another file's
        prefix + "x-1", prefix + std::to_string(deadPid), "GameSave.txt.tmp-1-1", "notes.txt",
    };
    for (const auto& name : foreign) VelmoraTest::WriteFile(dir / name, "keep");
    // The name fits a dead writer in full, but the entry is a symbolic link, so both it and the
    // file it points to must survive.
    fs::create_symlink(dir / "notes.txt", dir.Path() / (prefix + std::to_string(deadPid) + "-99"));

    // The live child is killed only after this save, as its process must still exist while
    // leftovers are being judged.
    Files::WriteAllTextAtomic(path, "after the crashes");
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);

    auto expected = foreign;
    expected.push_back("GameSave.txt");
    expected.push_back(prefix + std::to_string(deadPid) + "-99");
    std::sort(expected.begin(), expected.end());
    // Comparing the full listing checks both directions at once: every killed writer's file is
    // gone and every other entry is still there.
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_EQ(Files::ReadAllText(path), "after the crashes");
    for (const auto& name : foreign) EXPECT_EQ(Files::ReadAllText(dir.Path() / name), "keep") << name;
}

TEST(AtomicFile, MissingFolderIsAnIOError) {
    VelmoraTest::TempDir dir;
    // The parent folders are not created on the way; a missing one is an error.
    EXPECT_THROW(Files::WriteAllTextAtomic(dir.Path() / "no/such/file", "x"), IOError);
    EXPECT_THROW(Files::ReadAllText(dir.Path() / "absent"), FileNotFoundError);
}

TEST(Digest, Md5MatchesTheOpensslTool) {
    VelmoraTest::TempDir dir;
    std::string data(300000, '\0');
    // The cast keeps the low byte. 31 is odd, so each run of 256 bytes holds every byte value
    // once, zero included.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
    VelmoraTest::WriteFile(dir.Path() / "f.bin", data);
    // With -r the digest comes first on the line, and cut keeps its 32 hex digits. The line break
    // that cut adds is dropped by pop_back below.
    ASSERT_EQ(VelmoraTest::Run("openssl md5 -r '" + (dir.Path() / "f.bin").string() + "' | cut -c1-32 > '" +
                               (dir.Path() / "sum").string() + "'"),
              0);
    auto expected = VelmoraTest::ReadFile(dir.Path() / "sum");
    expected.pop_back();
    EXPECT_EQ(Crypto::Md5HexOfFile(dir.Path() / "f.bin"), expected);
    EXPECT_EQ(Crypto::Md5Hex({}), "d41d8cd98f00b204e9800998ecf8427e");
}

// A range past the end of the file must not digest as if the missing bytes were there.
TEST(Digest, Sha256OfAFileRangeMatchesTheOpensslTool) {
    VelmoraTest::TempDir dir;
    std::string data(200000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    VelmoraTest::WriteFile(dir.Path() / "f.bin", data);
    // tail counts bytes from 1, so +257 skips 256 bytes, the same start as offset 256 below. The
    // output is binary and has no line break to remove.
    ASSERT_EQ(VelmoraTest::Run("tail -c +257 '" + (dir.Path() / "f.bin").string() + "' | openssl sha256 -binary > '" +
                               (dir.Path() / "sum").string() + "'"),
              0);
    const auto expected = VelmoraTest::ReadFile(dir.Path() / "sum");
    const auto digest = Crypto::Sha256OfFileRange(dir.Path() / "f.bin", 256, data.size() - 256);
    EXPECT_EQ(std::string(digest.begin(), digest.end()), expected);
    const std::span<const std::uint8_t> tail(reinterpret_cast<const std::uint8_t*>(data.data()) + 256, data.size() - 256);
    EXPECT_EQ(Crypto::Sha256(tail), digest);
    // Starting at 256, a length of 200000 would end 256 bytes past the end of the file.
    EXPECT_THROW(Crypto::Sha256OfFileRange(dir.Path() / "f.bin", 256, data.size()), EndOfStreamError);
    EXPECT_THROW(Crypto::Sha256OfFileRange(dir.Path() / "absent", 0, 1), FileNotFoundError);
}

TEST(Signature, Ed25519SignVerifyAndRejections) {
    VelmoraTest::TempDir dir;
    auto [priv, pub] = VelmoraTest::MakeEd25519KeyPair(dir.Path());
    // The second pair goes under another name, as both share one folder.
    auto [otherPriv, otherPub] = VelmoraTest::MakeEd25519KeyPair(dir.Path(), "other");
    const auto privatePem = VelmoraTest::ReadFile(priv), publicPem = VelmoraTest::ReadFile(pub);
    const std::string text = "{\"versionList\": []}";
    const std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto signature = Crypto::SignEd25519(privatePem, message);
    // An Ed25519 signature is 64 bytes long. The assertion also guards first(10) below, which
    // needs at least ten.
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(Crypto::VerifyEd25519(publicPem, message, signature));
    // A wrong key, a message one byte short and a cut-off signature are answers of "no"; a key
    // that cannot be used, such as a public key given for signing, is an error and throws.
    EXPECT_FALSE(Crypto::VerifyEd25519(VelmoraTest::ReadFile(otherPub), message, signature));
    EXPECT_FALSE(Crypto::VerifyEd25519(publicPem, message.first(message.size() - 1), signature));
    EXPECT_FALSE(Crypto::VerifyEd25519(publicPem, message, std::span(signature).first(10)));
    EXPECT_THROW(Crypto::VerifyEd25519("not a key", message, signature), ArgumentError);
    EXPECT_THROW(Crypto::SignEd25519(publicPem, message), ArgumentError);
}
