// Clips downloaded from a real local HTTP server: decoded, missing, not audio.
#include <chrono>
#include <thread>

#include "engine/audio/audio_request.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/http_test_server.h"

using namespace Engine;

namespace {

using AudioDownload = VelmoraTest::AudioTest;

// Steps the runtime until the request is done or 20 s of real time have passed. Steps on the
// simulated clock take almost no real time, so the sleep gives the transfer time to proceed. False
// means a timeout, and callers assert on it before they read the result.
bool Finish(AudioClipRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
        Runtime::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return request.IsDone();
}

TEST_F(AudioDownload, ClipsComeFromTheServerAndFailuresSayWhy) {
    VelmoraTest::HttpTestServer server(m_dir.Path() / "www");
    std::filesystem::create_directories(m_dir.Path() / "www" / "music");
    VelmoraTest::Sox("-n -r 44100 -c 2 " + (m_dir.Path() / "www" / "music" / "theme.ogg").string() + " synth 0.5 sine 330");
    VelmoraTest::WriteFile((m_dir.Path() / "www" / "notes.txt").string(), "not audio");

    // The clip's name comes from the URL without its directory, extension or query, so this one is
    // called theme.
    auto ok = AudioClipRequest::Get(server.Url("/music/theme.ogg?v=2"), AudioType::OggVorbis);
    ASSERT_TRUE(Finish(*ok));
    EXPECT_EQ(ok->Result(), WebRequestResult::Success);
    ASSERT_TRUE(ok->GetClip());
    EXPECT_EQ(ok->GetClip()->GetName(), "theme");
    EXPECT_EQ(ok->GetClip()->Samples(), 22050);
    AudioSource* s = NewSource(ok->GetClip());
    s->Play();
    Runtime::Step();
    EXPECT_TRUE(s->IsPlaying());

    // The server answers, but with an error status: a protocol error, not a connection error.
    auto missing = AudioClipRequest::Get(server.Url("/music/none.ogg"));
    ASSERT_TRUE(Finish(*missing));
    EXPECT_EQ(missing->Result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(missing->ResponseCode(), 404);
    EXPECT_FALSE(missing->GetClip());

    // The download itself succeeds and only decoding fails, which has its own result, and the
    // error names the file.
    auto text = AudioClipRequest::Get(server.Url("/notes.txt"));
    ASSERT_TRUE(Finish(*text));
    EXPECT_EQ(text->Result(), WebRequestResult::DataProcessingError);
    EXPECT_NE(text->Error().find("notes.txt: not a WAV or Ogg Vorbis file"), std::string::npos) << text->Error();
    EXPECT_FALSE(text->GetClip());

    // Nothing is expected to listen on port 1, so the connection fails without leaving the
    // machine.
    auto refused = AudioClipRequest::Get("http://127.0.0.1:1/theme.ogg");
    ASSERT_TRUE(Finish(*refused));
    EXPECT_EQ(refused->Result(), WebRequestResult::ConnectionError);
    EXPECT_FALSE(refused->Error().empty());
}

}  // namespace
