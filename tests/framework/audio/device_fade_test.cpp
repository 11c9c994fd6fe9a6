// The audio manager on SDL's file-writing driver: a fade-out/fade-in transition measured from the
// samples the device was given.
#include <thread>

#include "tests/framework/audio/audio_manager_fixture.h"

namespace VelmoraTest {
namespace {

using GameFramework::Audios::MusicTransition;

class AudioManagerOnDevice : public AudioManagerTest {
protected:
    void TearDown() override {
        Engine::AudioSystem::CloseDevice();
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        AudioManagerTest::TearDown();
    }
    // Frames at about the pace of real time: the device's thread consumes the output as it goes.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Engine::Runtime::Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
};

TEST_F(AudioManagerOnDevice, TheWrittenSamplesShowTheMusicFadingOutAndTheNextFadingIn) {
    const std::string raw = m_dir / "out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    Engine::AudioSystem::OpenDevice();
    ASSERT_TRUE(Engine::AudioSystem::UsesDevice());
    auto& m = Manager();
    m.PlayBGM(ConstantClip("loud", 0.5f, 30 * Engine::AudioSystem::kOutputRate), MusicTransition::Swift, 1, 1.0f);
    Frames(20);
    m.PlayBGM(ConstantClip("quiet", 0.25f, 30 * Engine::AudioSystem::kOutputRate), MusicTransition::LinearFade, 1.0f);
    int frames = 0;
    while (m.GetBackgroundMusic().NextClip && frames < 300) {
        Frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 300) << "the transition never ended";
    Frames(20);
    Engine::AudioSystem::CloseDevice();

    // 10 ms windows: the first music at 0.5, down to silence, up to the second at 0.25.
    const auto out = ReadFloatSamples(raw);
    const auto peaks = WindowPeaks(out, 480);
    ASSERT_GT(peaks.size(), 100u);
    size_t at = 0;
    while (at < peaks.size() && peaks[at] < 0.49f) ++at;
    ASSERT_LT(at, peaks.size()) << "the first music never played at full volume";
    bool fadingOut = false, fadingIn = false;
    size_t low = at;
    for (; low < peaks.size() && peaks[low] > 0.01f; ++low) fadingOut |= peaks[low] > 0.15f && peaks[low] < 0.35f;
    ASSERT_LT(low, peaks.size()) << "the music never faded out";
    size_t up = low;
    for (; up < peaks.size() && peaks[up] < 0.245f; ++up) fadingIn |= peaks[up] > 0.05f && peaks[up] < 0.2f;
    ASSERT_LT(up, peaks.size()) << "the next music never reached its volume";
    EXPECT_TRUE(fadingOut) << "no gradual fade-out";
    EXPECT_TRUE(fadingIn) << "no gradual fade-in";
    EXPECT_NEAR(peaks.back(), 0.25f, 0.01f);
    // Half a second each way (the transition's duration split in two), give or take the device's pace.
    EXPECT_GT(low - at, 25u);
    EXPECT_GT(up - low, 25u);
    float largestStep = 0;
    for (size_t i = 1; i < out.size() / 2; ++i) largestStep = std::max(largestStep, std::fabs(out[2 * i] - out[2 * i - 2]));
    EXPECT_LT(largestStep, 0.02f);  // ramps, no clicks
}

}  // namespace
}  // namespace VelmoraTest
