#include "engine/web/web_request.h"

#include "engine/crypto/digest.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tests/support/http_test_server.h"

using namespace Engine;
using VelmoraTest::HttpTestServer;
using VelmoraTest::TempDir;
using VelmoraTest::WriteFile;

namespace {

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        WebSettings settings;
        settings.connectTimeout = std::chrono::milliseconds(2000);
        settings.lowSpeedTime = std::chrono::seconds(1);
        WebSettingsStore::Configure(settings);
        std::string binary;
        for (int i = 0; i < 200000; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
        WriteFile(dir.Path() / "www/hello.txt", "hello, world");
        WriteFile(dir.Path() / "www/data.bin", binary);
        server = std::make_unique<HttpTestServer>(dir.Path() / "www");
    }
    void TearDown() override { WebSettingsStore::Configure({}); }

    static WebRequest Fetch(const std::string& url, bool md5 = false) {
        auto request = WebRequest::Get(url, {.computeMd5 = md5});
        EXPECT_TRUE(request.Wait(std::chrono::seconds(20))) << url;
        return request;
    }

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
    EXPECT_EQ(std::string(bytes.Text()), VelmoraTest::ReadFile(dir.Path() / "www/data.bin"));
}

TEST_F(WebRequestTest, HashesTheBodyOnArrival) {
    auto request = Fetch(server->Url("/data.bin"), true);
    ASSERT_EQ(request.Result(), WebRequestResult::Success);
    EXPECT_EQ(request.Md5Hex(), Crypto::Md5Hex(request.Data()));
    server->SetFaults(R"({"/moved": {"kind": "redirect", "to": "/data.bin"}})");
    EXPECT_EQ(Fetch(server->Url("/moved"), true).Md5Hex(), request.Md5Hex());
    EXPECT_EQ(Fetch(server->Url("/missing"), true).Md5Hex(), "");
}

TEST_F(WebRequestTest, PollingSeesNotDoneThenDone) {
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
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8)) << c.path;
    }
}

TEST_F(WebRequestTest, RefusedConnectionIsAConnectionError) {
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
    for (auto& path : server->RequestedPaths()) loopRequests += path == "/loop";
    EXPECT_EQ(loopRequests, 6);  // the first request and five redirects
}

TEST_F(WebRequestTest, ReusesTheConnectionToAHost) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Fetch(server->Url("/hello.txt")).Result(), WebRequestResult::Success);
    std::set<int> ports;
    for (auto& r : server->Requests()) ports.insert(r.clientPort);
    EXPECT_EQ(ports.size(), 1u);
}

TEST_F(WebRequestTest, AbortEndsARunningRequest) {
    server->SetFaults(R"({"/stall": {"kind": "stall", "seconds": 10}})");
    WriteFile(dir.Path() / "www/stall", std::string(1000, 'y'));
    auto request = WebRequest::Get(server->Url("/stall"));
    request.Abort();
    ASSERT_TRUE(request.Wait(std::chrono::seconds(5)));
    EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
    { auto dropped = WebRequest::Get(server->Url("/stall")); }  // destroyed while running
}

TEST(WebTls, SelfSignedServerIsRefusedUnlessItsCaIsConfigured) {
    TempDir dir;
    auto [cert, key] = VelmoraTest::MakeSelfSignedCertificate(dir.Path());
    WriteFile(dir.Path() / "www/hello.txt", "secure hello");
    HttpTestServer server(dir.Path() / "www", {cert, key});

    WebSettingsStore::Configure({});
    auto refused = WebRequest::Get(server.Url("/hello.txt"));
    refused.Wait();
    EXPECT_EQ(refused.Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(refused.Text(), "");

    WebSettings trusting;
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
    ASSERT_EQ(VelmoraTest::Run("python3 -c \"import zipfile; z = zipfile.ZipFile('" + package +
                               "', 'w'); z.writestr(zipfile.ZipInfo('assets/ResVersion.json'), 'packaged'); "
                               "z.writestr('assets/deflated.txt', 'squeezed ' * 50, zipfile.ZIP_DEFLATED); "
                               "z.writestr('assets/bzip2.txt', 'sorted ' * 50, zipfile.ZIP_BZIP2); "
                               "z.writestr('assets/empty.txt', '', zipfile.ZIP_DEFLATED)\""),
              0);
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
        auto found = WebRequest::Get("jar:file://" + package + "!/" + entry);
        found.Wait();
        EXPECT_EQ(found.Result(), WebRequestResult::Success) << entry << ": " << found.Error();
        EXPECT_EQ(found.Text(), text) << entry;
    }

    auto missing = WebRequest::Get("jar:file://" + package + "!/assets/none.json");
    missing.Wait();
    EXPECT_EQ(missing.Result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(missing.ResponseCode(), 404);
}

}  // namespace
