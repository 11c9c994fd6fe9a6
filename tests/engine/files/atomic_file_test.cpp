#include "engine/files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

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
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(Files::WriteAllTextAtomic(path, std::string(100000, 'n')), IOError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(Files::ReadAllText(path), "old");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);  // the temporary file is gone
}

TEST(AtomicFile, MissingFolderIsAnIOError) {
    VelmoraTest::TempDir dir;
    EXPECT_THROW(Files::WriteAllTextAtomic(dir.Path() / "no/such/file", "x"), IOError);
    EXPECT_THROW(Files::ReadAllText(dir.Path() / "absent"), FileNotFoundError);
}

TEST(Digest, Md5MatchesTheOpensslTool) {
    VelmoraTest::TempDir dir;
    std::string data(300000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
    VelmoraTest::WriteFile(dir.Path() / "f.bin", data);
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
    ASSERT_EQ(VelmoraTest::Run("tail -c +257 '" + (dir.Path() / "f.bin").string() + "' | openssl sha256 -binary > '" +
                               (dir.Path() / "sum").string() + "'"),
              0);
    const auto expected = VelmoraTest::ReadFile(dir.Path() / "sum");
    const auto digest = Crypto::Sha256OfFileRange(dir.Path() / "f.bin", 256, data.size() - 256);
    EXPECT_EQ(std::string(digest.begin(), digest.end()), expected);
    const std::span<const std::uint8_t> tail(reinterpret_cast<const std::uint8_t*>(data.data()) + 256, data.size() - 256);
    EXPECT_EQ(Crypto::Sha256(tail), digest);
    EXPECT_THROW(Crypto::Sha256OfFileRange(dir.Path() / "f.bin", 256, data.size()), EndOfStreamError);
    EXPECT_THROW(Crypto::Sha256OfFileRange(dir.Path() / "absent", 0, 1), FileNotFoundError);
}

TEST(Signature, Ed25519SignVerifyAndRejections) {
    VelmoraTest::TempDir dir;
    auto [priv, pub] = VelmoraTest::MakeEd25519KeyPair(dir.Path());
    auto [otherPriv, otherPub] = VelmoraTest::MakeEd25519KeyPair(dir.Path(), "other");
    const auto privatePem = VelmoraTest::ReadFile(priv), publicPem = VelmoraTest::ReadFile(pub);
    const std::string text = "{\"versionList\": []}";
    const std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto signature = Crypto::SignEd25519(privatePem, message);
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(Crypto::VerifyEd25519(publicPem, message, signature));
    EXPECT_FALSE(Crypto::VerifyEd25519(VelmoraTest::ReadFile(otherPub), message, signature));
    EXPECT_FALSE(Crypto::VerifyEd25519(publicPem, message.first(message.size() - 1), signature));
    EXPECT_FALSE(Crypto::VerifyEd25519(publicPem, message, std::span(signature).first(10)));
    EXPECT_THROW(Crypto::VerifyEd25519("not a key", message, signature), ArgumentError);
    EXPECT_THROW(Crypto::SignEd25519(publicPem, message), ArgumentError);
}
