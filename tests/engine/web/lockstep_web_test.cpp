// Web transfers in lockstep (reproducible runs): a request handed over in frame N has its answer
// in frame N+1 whatever the server's speed, and waiting for it on the main thread starts it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/core/runtime.h"
#include "engine/core/threads.h"
#include "engine/crypto/digest.h"
#include "engine/web/web_request.h"
#include "tests/support/http_test_server.h"

using namespace Engine;

TEST(LockstepWebTest, ARequestAnswersInTheFrameAfterItWasMade) {
    VelmoraTest::TempDir dir;
    std::string body;
    for (int i = 0; i < 300000; ++i) body.push_back(static_cast<char>(i * 13 % 251));
    VelmoraTest::WriteFile(dir.Path() / "www/data.bin", body);
    VelmoraTest::HttpTestServer server(dir.Path() / "www");
    Runtime::Reset();
    BackgroundWork::SetLockstep(true);

    Runtime::Step();
    auto request = WebRequest::Get(server.Url("/data.bin"), {.computeMd5 = true});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time enough to have it all
    EXPECT_FALSE(request.IsDone());                                 // but not in this frame
    Runtime::Step();
    ASSERT_TRUE(request.IsDone());
    EXPECT_EQ(request.Result(), WebRequestResult::Success);
    EXPECT_EQ(request.Md5Hex(), Crypto::Md5Hex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size())));

    // A blocking wait in the middle of a frame starts the held request instead of waiting forever.
    auto waited = WebRequest::Get(server.Url("/missing"));
    ASSERT_TRUE(waited.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(waited.ResponseCode(), 404);

    BackgroundWork::SetLockstep(false);
    Runtime::Reset();
}

// Each request took its ticket when it was made, so the frame that ran the first held request
// waited for the second one's ticket, which only that frame could start: a run with a patch key
// (the record and its signature fetched at once) hung for good.
TEST(LockstepWebTest, SeveralRequestsMadeInOneFrameAllAnswerInTheNext) {
    VelmoraTest::TempDir dir;
    VelmoraTest::WriteFile(dir.Path() / "www/a.json", "{}");
    VelmoraTest::WriteFile(dir.Path() / "www/a.json.sig", "sig");
    VelmoraTest::HttpTestServer server(dir.Path() / "www");
    Runtime::Reset();
    BackgroundWork::SetLockstep(true);

    Runtime::Step();
    auto record = WebRequest::Get(server.Url("/a.json"));
    auto signature = WebRequest::Get(server.Url("/a.json.sig"));
    auto missing = WebRequest::Get(server.Url("/b.json"));
    std::atomic<bool> stepped{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 400 && !stepped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (stepped) return;
        std::fprintf(stderr, "the frame after three requests did not end within 20 s\n");
        std::_Exit(1);
    });
    Runtime::Step();
    stepped = true;
    watchdog.join();
    ASSERT_TRUE(record.IsDone() && signature.IsDone() && missing.IsDone());
    EXPECT_EQ(record.Text(), "{}");
    EXPECT_EQ(signature.Text(), "sig");
    EXPECT_EQ(missing.ResponseCode(), 404);

    BackgroundWork::SetLockstep(false);
    Runtime::Reset();
}
