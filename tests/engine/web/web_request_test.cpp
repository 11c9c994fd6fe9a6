/*
 * Runs real transfers through WebRequest against a local HTTP server and checks results, errors,
 * timing and what the server saw. The server hands out files from a temporary directory and can be
 * told to misbehave for chosen paths by a JSON description of faults. A request starts with Get
 * and is read after Wait or once IsDone reports true. Connection settings live in a shared store,
 * so a test that changes them has to put the defaults back for the next one. The tests without the
 * fixture set up their own servers, certificates or zip packages.
 */
#include "engine/web/web_request.h"

#include "engine/crypto/digest.h"
#include "engine/web/url_policy.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tests/support/http_test_server.h"

using namespace Engine;
using VelmoraTest::HttpTestServer;
using VelmoraTest::TempDir;
using VelmoraTest::WriteFile;

namespace {

// Gives each test a running server with one short text file and one binary file of 200000 bytes,
// under settings strict enough for failures to show within seconds.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        WebSettings settings;
        settings.connectTimeout = std::chrono::milliseconds(2000);
        // Ends a stalled transfer long before the 10 seconds for which the stall faults below hold
        // it.
        settings.lowSpeedTime = std::chrono::seconds(1);
        WebSettingsStore::Configure(settings);
        std::string binary;
        // Since 7 and 256 share no factor, the pattern runs through all 256 byte values, zero
        // included. A body cut at a zero byte or changed as text would not match.
        for (int i = 0; i < 200000; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
        WriteFile(dir.Path() / "www/hello.txt", "hello, world");
        WriteFile(dir.Path() / "www/data.bin", binary);
        server = std::make_unique<HttpTestServer>(dir.Path() / "www");
    }
    void TearDown() override { WebSettingsStore::Configure({}); }

    // Waits for the end and returns the request whatever its result. The check is an EXPECT
    // because ASSERT macros can't be used in a function that returns a value.
    static WebRequest Fetch(const std::string& url, bool md5 = false) {
        auto request = WebRequest::Get(url, {.computeMd5 = md5});
        EXPECT_TRUE(request.Wait(std::chrono::seconds(20))) << url;
        return request;
    }

    // Declared before the server so that it is destroyed after it: the files outlive the server
    // that reads them.
    TempDir dir;
    std::unique_ptr<HttpTestServer> server;
};

TEST_F(WebRequestTest, GetsTextAndBytes) {
    auto text = Fetch(server->Url("/hello.txt"));
    EXPECT_EQ(text.Result(), WebRequestResult::Success);
    EXPECT_EQ(text.Text(), "hello, world");
    EXPECT_EQ(text.ResponseCode(), 200);
    EXPECT_EQ(text.Error(), "");
    EXPECT_FLOAT_EQ(text.Progress(), 1.0f);

    auto bytes = Fetch(server->Url("/data.bin"));
    ASSERT_EQ(bytes.Result(), WebRequestResult::Success);
    // The length is compared along with the content, so the zero bytes inside the body must not
    // end the text early.
    EXPECT_EQ(std::string(bytes.Text()), VelmoraTest::ReadFile(dir.Path() / "www/data.bin"));
}

TEST_F(WebRequestTest, HashesTheBodyOnArrival) {
    auto request = Fetch(server->Url("/data.bin"), true);
    ASSERT_EQ(request.Result(), WebRequestResult::Success);
    EXPECT_EQ(request.Md5Hex(), Crypto::Md5Hex(request.Data()));
    // The hash after a redirect has to be that of the final body alone, with nothing of the
    // redirect answer mixed in.
    server->SetFaults(R"({"/moved": {"kind": "redirect", "to": "/data.bin"}})");
    EXPECT_EQ(Fetch(server->Url("/moved"), true).Md5Hex(), request.Md5Hex());
    // A failed request gives no hash, even though the server may send an error page as its body.
    EXPECT_EQ(Fetch(server->Url("/missing"), true).Md5Hex(), "");
}

TEST_F(WebRequestTest, PollingSeesNotDoneThenDone) {
    // No Wait here: the transfer has to go on by itself while the caller only looks at IsDone.
    auto request = WebRequest::Get(server->Url("/data.bin"));
    EXPECT_EQ(request.Text(), "");  // nothing readable before the end
    while (!request.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(request.Data().size(), 200000u);
}

TEST_F(WebRequestTest, FailuresAreClassified) {
    server->SetFaults(R"({"/boom": {"kind": "status", "code": 500},
                         "/cut": {"kind": "truncate"},
                         "/stall": {"kind": "stall", "seconds": 10}})");
    // Stored beside the served files so the truncate and stall faults have a body to cut.
    WriteFile(dir.Path() / "www/cut", std::string(100000, 'x'));
    WriteFile(dir.Path() / "www/stall", std::string(100000, 'y'));
    // An empty error means that the wording is left open. Such a case must still report some text,
    // which the loop checks for all of them.
    struct Case {
        std::string path;
        WebRequestResult result;
        std::string error;
    } cases[] = {
        {"/missing", WebRequestResult::ProtocolError, "HTTP/1.1 404 File not found"},
        {"/boom", WebRequestResult::ProtocolError, "HTTP/1.1 500 Internal Server Error"},
        {"/cut", WebRequestResult::ConnectionError, ""},
        {"/stall", WebRequestResult::ConnectionError, ""},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        auto request = Fetch(server->Url(c.path));
        EXPECT_EQ(request.Result(), c.result) << c.path << ": " << request.Error();
        EXPECT_FALSE(request.Error().empty()) << c.path;
        if (!c.error.empty()) {
            EXPECT_EQ(request.Error(), c.error);
        }
        // The stall lasts 10 seconds on the server, so ending in under 8 shows that the client's
        // own low-speed limit stopped it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8)) << c.path;
    }
}

TEST_F(WebRequestTest, RefusedConnectionIsAConnectionError) {
    // The address is taken while the server runs, since it carries the port. After the stop
    // nothing listens there.
    const auto url = server->Url("/hello.txt");
    server->Stop();
    auto request = Fetch(url);
    EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request.Error(), "");
}

TEST_F(WebRequestTest, FollowsRedirectsUpToTheLimit) {
    server->SetFaults(R"({"/old": {"kind": "redirect", "to": "/hello.txt"},
                         "/loop": {"kind": "redirect", "to": "/loop"}})");
    auto moved = Fetch(server->Url("/old"));
    EXPECT_EQ(moved.Result(), WebRequestResult::Success);
    EXPECT_EQ(moved.Text(), "hello, world");
    EXPECT_EQ(moved.FinalUrl(), server->Url("/hello.txt"));

    auto loop = Fetch(server->Url("/loop"));
    EXPECT_EQ(loop.Result(), WebRequestResult::ConnectionError);
    int loopRequests = 0;
    // The comparison adds 1 for each request to the looping path and 0 for others.
    for (auto& path : server->RequestedPaths()) loopRequests += path == "/loop";
    EXPECT_EQ(loopRequests, 6);  // the first request and five redirects
}

TEST_F(WebRequestTest, ReusesTheConnectionToAHost) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Fetch(server->Url("/hello.txt")).Result(), WebRequestResult::Success);
    // A new connection would come from another client port, so a single port in the set means that
    // all five fetches shared one connection.
    std::set<int> ports;
    for (auto& r : server->Requests()) ports.insert(r.clientPort);
    EXPECT_EQ(ports.size(), 1u);
}

TEST_F(WebRequestTest, AbortEndsARunningRequest) {
    server->SetFaults(R"({"/stall": {"kind": "stall", "seconds": 10}})");
    WriteFile(dir.Path() / "www/stall", std::string(1000, 'y'));
    auto request = WebRequest::Get(server->Url("/stall"));
    // An abort still completes the request: Wait returns true within its 5 seconds, half the
    // length of the stall, and the result is a connection error.
    request.Abort();
    ASSERT_TRUE(request.Wait(std::chrono::seconds(5)));
    EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
    { auto dropped = WebRequest::Get(server->Url("/stall")); }  // destroyed while running
}

// Hostile bodies end the request with an error as soon as the limit is passed, and nothing is
// reserved from what a header claims (a claim near 2 GB used to abort the process).
TEST_F(WebRequestTest, BodiesAreBounded) {
    server->SetFaults(R"({"/endless": {"kind": "endless"},
                         "/huge": {"kind": "length", "length": 2000000000},
                         "/bomb": {"kind": "gzipbomb", "bytes": 67108864}})");
    // Equal to the 1048576 bytes named in the expected error text; the two have to change
    // together.
    constexpr std::int64_t kLimit = 1 << 20;
    for (const char* path : {"/endless", "/huge", "/bomb"}) {
        // Each body is tried with both destinations, as the limit has to hold for memory and for a
        // file alike.
        for (bool toFile : {false, true}) {
            SCOPED_TRACE(std::string(path) + (toFile ? " to a file" : " in memory"));
            WebRequestOptions options;
            options.maxBodyBytes = kLimit;
            options.computeMd5 = true;
            if (toFile) options.bodyFile = (dir.Path() / "body.bin").string();
            // Unbounded, /endless never ends and /huge takes minutes: the wait bounds both.
            auto request = WebRequest::Get(server->Url(path), options);
            ASSERT_TRUE(request.Wait(std::chrono::seconds(20)));
            EXPECT_EQ(request.Result(), WebRequestResult::DataProcessingError) << request.Error();
            EXPECT_EQ(request.Error(), "The body is larger than its limit of 1048576 bytes");
            // Holds for both destinations: a body over its limit is not handed out in part.
            EXPECT_TRUE(request.Data().empty());
            if (toFile) {
                // The file may keep what arrived before the end, but not a byte beyond the limit.
                EXPECT_LE(std::filesystem::file_size(options.bodyFile), std::uintmax_t{kLimit});
            }
        }
    }
    WebRequestOptions exact;
    exact.maxBodyBytes = 200000;  // data.bin's size: at the limit is within it
    auto request = WebRequest::Get(server->Url("/data.bin"), exact);
    ASSERT_TRUE(request.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(request.Result(), WebRequestResult::Success) << request.Error();
}

TEST_F(WebRequestTest, ASlowTransferEndsAtItsMinimumSpeed) {
    server->SetFaults(R"({"/hello.txt": {"kind": "trickle", "rate": 4}})");
    WebRequestOptions options;
    // The server sends 4 bytes a second, far below this minimum, so the request should end about
    // when the one-second window has passed.
    options.minBytesPerSecond = 1000;
    options.minSpeedWindow = std::chrono::seconds(1);
    const auto started = std::chrono::steady_clock::now();
    auto request = WebRequest::Get(server->Url("/hello.txt"), options);
    ASSERT_TRUE(request.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));  // 12 bytes would take 3 s
}

// A body file keeps what arrived; a later request continues it with a range request, and the
// MD5 is that of the whole file.
TEST_F(WebRequestTest, BodyFilesResume) {
    const auto whole = VelmoraTest::ReadFile(dir.Path() / "www/data.bin");
    const auto file = (dir.Path() / "data.part").string();
    // Every call writes to the same file, so each step below starts from what the one before left
    // there. The limit is the size of the whole body: a kept part and its remainder must fit
    // together, without the kept bytes being counted twice.
    auto get = [&](bool resume) {
        WebRequestOptions options;
        options.computeMd5 = true;
        options.bodyFile = file;
        options.resume = resume;
        options.maxBodyBytes = static_cast<std::int64_t>(whole.size());
        auto request = WebRequest::Get(server->Url("/data.bin"), options);
        EXPECT_TRUE(request.Wait(std::chrono::seconds(20)));
        return request;
    };
    const auto md5 = Crypto::Md5Hex({reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size()});

    // The fault applies to one request only, so the second call meets a server that behaves
    // normally.
    server->SetFaults(R"({"/data.bin": {"kind": "truncate", "times": 1}})");
    auto cut = get(true);
    EXPECT_EQ(cut.Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(VelmoraTest::ReadFile(file), whole.substr(0, whole.size() / 2));  // kept, not thrown away

    auto resumed = get(true);
    ASSERT_EQ(resumed.Result(), WebRequestResult::Success) << resumed.Error();
    // Status 206 is HTTP's partial content, which shows that only the missing half was sent.
    EXPECT_EQ(resumed.ResponseCode(), 206);
    EXPECT_EQ(resumed.ResumedFrom(), static_cast<std::int64_t>(whole.size() / 2));
    // The hash covers the kept half as well as the new one; hashing only what arrived this time
    // would give another value.
    EXPECT_EQ(resumed.Md5Hex(), md5);
    // The body went to the file, so nothing is held in memory.
    EXPECT_TRUE(resumed.Data().empty());
    EXPECT_EQ(VelmoraTest::ReadFile(file), whole);

    // Already whole: verified from the file, no request made.
    server->ClearRequestLog();
    auto again = get(true);
    ASSERT_EQ(again.Result(), WebRequestResult::Success);
    // No server answered, so there is no status to report, and 0 stands for that.
    EXPECT_EQ(again.ResponseCode(), 0);
    EXPECT_EQ(again.Md5Hex(), md5);
    EXPECT_TRUE(server->RequestedPaths().empty());

    // A server without ranges sends it whole: the file starts anew.
    WriteFile(file, whole.substr(0, 1000));
    server->SetFaults(R"({"/data.bin": {"kind": "norange"}})");
    auto restarted = get(true);
    ASSERT_EQ(restarted.Result(), WebRequestResult::Success) << restarted.Error();
    // Nothing was continued although 1000 bytes were there. Adding the full body to them would
    // have made a file of 201000 bytes.
    EXPECT_EQ(restarted.ResumedFrom(), 0);
    EXPECT_EQ(restarted.Md5Hex(), md5);
    EXPECT_EQ(VelmoraTest::ReadFile(file), whole);

    // An error page never lands in the file; without resume the file is written anew.
    server->SetFaults(R"({"/data.bin": {"kind": "status", "code": 503}})");
    WriteFile(file, whole.substr(0, 1000));
    // The 1000 bytes kept from before must survive the failed request, so that a later one can
    // still continue from them.
    EXPECT_EQ(get(true).Result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(VelmoraTest::ReadFile(file), whole.substr(0, 1000));
    server->ClearFaults();
    // The same 1000 bytes are still in the file, but without resume they count neither for the
    // hash nor for the content.
    EXPECT_EQ(get(false).Md5Hex(), md5);
    EXPECT_EQ(VelmoraTest::ReadFile(file), whole);
}

// Redirects are followed hop by hop, each checked before it is requested: a plain http hop to a
// host the settings do not allow is never connected to.
TEST(WebRedirects, APlainHttpHopToAHostNotAllowedIsNeverConnected) {
    TempDir dir;
    auto [cert, key] = VelmoraTest::MakeSelfSignedCertificate(dir.Path());
    WriteFile(dir.Path() / "behind/hello.txt", "behind the redirect");
    HttpTestServer behind(dir.Path() / "behind");
    // This server uses TLS and answers only with redirects, so no files are written for it.
    HttpTestServer front(dir.Path() / "front", {cert, key});
    front.SetFaults(R"({"/away": {"kind": "redirect", "to": ")" + behind.Url("/hello.txt") + R"("},
                       "/file": {"kind": "redirect", "to": "file:///etc/passwd"}})");

    WebSettings settings;
    // Makes the front server's certificate acceptable, so that a refusal below comes from the
    // address and not from TLS.
    settings.extraCaBundle = cert;
    // Emptied on purpose: the defaults permit plain http to this machine, which is where the
    // second server runs.
    settings.plainHttpHosts = {};
    WebSettingsStore::Configure(settings);
    // The forbidden address is reached once through a redirect and once directly. Both must be
    // refused, with the address named in the error.
    for (const auto& url : {front.Url("/away"), behind.Url("/hello.txt")}) {
        auto refused = WebRequest::Get(url);
        ASSERT_TRUE(refused.Wait(std::chrono::seconds(20)));
        EXPECT_EQ(refused.Result(), WebRequestResult::ConnectionError);
        EXPECT_TRUE(refused.Error().starts_with("Refused ")) << refused.Error();
        EXPECT_NE(refused.Error().find(behind.Url("/hello.txt")), std::string::npos) << refused.Error();
    }
    // Counts connections, not requests, so even opening one without sending anything would fail
    // here.
    EXPECT_EQ(behind.Connections(), 0);
    auto file = WebRequest::Get(front.Url("/file"));
    ASSERT_TRUE(file.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(file.Error(), "Refused redirect to file:///etc/passwd (https, or plain http to an allowed host only)");

    // An address block in the list covers every host in it, so the same redirect now goes through.
    settings.plainHttpHosts = {"127.0.0.0/8"};
    WebSettingsStore::Configure(settings);
    auto allowed = WebRequest::Get(front.Url("/away"));
    ASSERT_TRUE(allowed.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(allowed.Result(), WebRequestResult::Success) << allowed.Error();
    EXPECT_EQ(allowed.Text(), "behind the redirect");
    EXPECT_EQ(allowed.FinalUrl(), behind.Url("/hello.txt"));
    // The one connection belongs to the allowed request, as the refused ones before it made none.
    EXPECT_EQ(behind.Connections(), 1);
    WebSettingsStore::Configure({});
}

TEST(WebUrlPolicy, HttpsAnywherePlainHttpToListedHostsOnly) {
    const std::vector<std::string> loopback = WebSettings{}.plainHttpHosts;
    // The default list covers the whole 127 block, the name localhost in any case and the IPv6
    // loopback in brackets; the port plays no part. With https the host need not be listed.
    for (const char* ok : {"https://cdn.example.test/p", "http://127.0.0.1:8000/p", "http://LOCALHOST/p", "http://[::1]:81/p",
                           "http://127.1.2.3"})
        EXPECT_TRUE(IsPermittedWebUrl(ok, loopback)) << ok;
    // The host has to match as a whole. A name that merely begins with a listed address is another
    // host, and what stands before an @ is user information, so the host there is the part after
    // it. Other schemes and addresses without one are rejected too.
    for (const char* bad : {"http://cdn.example.test/p", "http://127.0.0.1.evil.test/p", "http://127.0.0.1@evil.test/",
                            "http://128.0.0.1/", "ftp://127.0.0.1/", "file:///etc/passwd", "cdn.example.test", "http://[::2]/"})
        EXPECT_FALSE(IsPermittedWebUrl(bad, loopback)) << bad;
    EXPECT_TRUE(IsPermittedWebUrl("http://patch.example.test/x", {"Patch.Example.Test"}));
    EXPECT_TRUE(IsPermittedWebUrl("http://10.1.2.3/x", {"10.0.0.0/8"}));
    EXPECT_FALSE(IsPermittedWebUrl("http://11.1.2.3/x", {"10.0.0.0/8"}));
    // Loopback gets no special treatment: without an entry in the list it is refused like other
    // hosts.
    EXPECT_FALSE(IsPermittedWebUrl("http://127.0.0.1/x", {}));
}

TEST(WebTls, SelfSignedServerIsRefusedUnlessItsCaIsConfigured) {
    TempDir dir;
    auto [cert, key] = VelmoraTest::MakeSelfSignedCertificate(dir.Path());
    WriteFile(dir.Path() / "www/hello.txt", "secure hello");
    HttpTestServer server(dir.Path() / "www", {cert, key});

    // With default settings no extra certificate is known, so the self-signed one must fail.
    WebSettingsStore::Configure({});
    auto refused = WebRequest::Get(server.Url("/hello.txt"));
    refused.Wait();
    EXPECT_EQ(refused.Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(refused.Text(), "");

    WebSettings trusting;
    // A self-signed certificate is its own issuer, so it can serve as the CA that vouches for the
    // server.
    trusting.extraCaBundle = cert;
    WebSettingsStore::Configure(trusting);
    auto accepted = WebRequest::Get(server.Url("/hello.txt"));
    accepted.Wait();
    EXPECT_EQ(accepted.Result(), WebRequestResult::Success) << accepted.Error();
    EXPECT_EQ(accepted.Text(), "secure hello");

    // Dropping the setting also drops the connection that was trusted under it.
    WebSettingsStore::Configure({});
    auto again = WebRequest::Get(server.Url("/hello.txt"));
    again.Wait();
    EXPECT_EQ(again.Result(), WebRequestResult::ConnectionError);
}

TEST(WebPackage, ReadsAnEntryOfTheApplicationPackage) {
    TempDir dir;
    const auto package = (dir.Path() / "game.apk").string();
    // Builds a zip with one entry for each way of storing it: uncompressed, which is the default
    // of a ZipInfo, deflated and bzip2, plus an empty one that is marked as deflated.
    ASSERT_EQ(VelmoraTest::Run("python3 -c \"import zipfile; z = zipfile.ZipFile('" + package +
                               "', 'w'); z.writestr(zipfile.ZipInfo('assets/ResVersion.json'), 'packaged'); "
                               "z.writestr('assets/deflated.txt', 'squeezed ' * 50, zipfile.ZIP_DEFLATED); "
                               "z.writestr('assets/bzip2.txt', 'sorted ' * 50, zipfile.ZIP_BZIP2); "
                               "z.writestr('assets/empty.txt', '', zipfile.ZIP_DEFLATED)\""),
              0);
    // Rebuilds the text that the script makes by repeating a piece 50 times; the two counts have
    // to agree.
    auto repeat = [](const std::string& piece) {
        std::string text;
        for (int i = 0; i < 50; ++i) text += piece;
        return text;
    };
    const std::pair<std::string, std::string> entries[] = {
        {"assets/ResVersion.json", "packaged"},
        {"assets/deflated.txt", repeat("squeezed ")},
        {"assets/bzip2.txt", repeat("sorted ")},
        {"assets/empty.txt", ""},
    };
    for (const auto& [entry, text] : entries) {
        // The part before "!/" names the package file and the part after it the entry inside.
        auto found = WebRequest::Get("jar:file://" + package + "!/" + entry);
        found.Wait();
        EXPECT_EQ(found.Result(), WebRequestResult::Success) << entry << ": " << found.Error();
        EXPECT_EQ(found.Text(), text) << entry;
    }

    auto missing = WebRequest::Get("jar:file://" + package + "!/assets/none.json");
    missing.Wait();
    // A missing entry looks like a missing page on a server, so callers can treat both sources the
    // same way.
    EXPECT_EQ(missing.Result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(missing.ResponseCode(), 404);
}

// A damaged package whose directory claims other sizes gets an error, at once and without the
// memory claimed: the read always ends, so a caller waiting on it is never stuck.
TEST(WebPackage, ClaimedSizesAreNotTrusted) {
    TempDir dir;
    const auto package = (dir.Path() / "game.apk").string();
    ASSERT_EQ(VelmoraTest::Run("python3 '" + std::string(VELMORA_SOURCE_DIR) + "/tests/support/make_damaged_zip.py' '" + package +
                               "' assets/huge.txt=deflate:4096:4294967280 assets/big.txt=deflate:4096:104857600"
                               " assets/small.txt=bzip2:4096:100 assets/short.txt=deflate:4096:8192"),
              0);
    // Only the first entry is stopped by the size limit. The others get past that check and fail
    // when their data turns out not to unpack as claimed.
    const std::pair<std::string, std::string> cases[] = {
        {"huge.txt", "larger than the limit of 268435456 bytes"},
        {"big.txt", "damaged compressed data"},  // inflated as far as it goes, not allocated
        {"small.txt", "damaged compressed data"},
        {"short.txt", "damaged compressed data"},
    };
    for (const auto& [entry, why] : cases) {
        auto request = WebRequest::Get("jar:file://" + package + "!/assets/" + entry);
        // The time limit turns a read that never ends into a failed test instead of a hanging one.
        ASSERT_TRUE(request.Wait(std::chrono::seconds(10))) << entry;
        EXPECT_EQ(request.Result(), WebRequestResult::DataProcessingError) << entry;
        EXPECT_EQ(request.Error(), "Cannot read package entry: assets/" + entry + " (" + why + ")");
    }
}

}  // namespace
