// The platform device, with SDL's file-writing driver: what the mixer sent to the device is read
// back from the file, and its levels and the fade are measured from the samples.
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/core/errors.h"
#include "tests/engine/audio/audio_fixture.h"

using namespace Engine;

namespace {

using AudioDevice = VelmoraTest::AudioTest;

TEST_F(AudioDevice, TheFileDriverHearsTheToneAndItsFade) {
    const std::string tone = m_dir / "tone.wav", raw = m_dir / "out.raw";
    VelmoraTest::Sox("-n -r 48000 -c 1 -b 16 " + tone + " synth 2 sine 440 vol 0.5");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    AudioSystem::OpenDevice();
    ASSERT_TRUE(AudioSystem::UsesDevice());
    auto clip = AudioClip::Create("tone", VelmoraTest::ReadBytes(tone));
    AudioSource* s = NewSource(clip);
    s->SetLoop(true);
    s->Play();
    // Real time goes by for the device; the main thread sends a frame's changes at its end.
    auto frames = [](int n, const std::function<void(int)>& each) {
        for (int i = 0; i < n; ++i) {
            each(i);
            Runtime::Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    frames(30, [](int) {});
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_GT(s->GetTime(), 0.1f);  // the device's thread moves it
    frames(30, [&](int i) { s->SetVolume(1.0f - static_cast<float>(i + 1) / 30); });
    frames(20, [](int) {});
    AudioSystem::CloseDevice();
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(AudioSystem::UsesDevice());
    EXPECT_EQ(m_out.size(), 0u);  // the silent device rendered nothing meanwhile

    // sox reads the raw output: its peak is the tone's.
    const std::string stats = m_dir / "stats.txt";
    ASSERT_EQ(VelmoraTest::Run("sox -t f32 -r 48000 -c 2 " + raw + " -n stats 2>" + stats), 0);
    const auto statBytes = VelmoraTest::ReadBytes(stats);
    const std::string text(statBytes.begin(), statBytes.end());
    const auto at = text.find("Max level");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NEAR(std::stod(text.substr(at + 9)), 0.5, 0.02) << text;

    // 10 ms windows: the tone at 0.5, falling through the fade to silence, without clicks.
    const auto out = VelmoraTest::ReadFloatSamples(raw);
    ASSERT_GT(out.size(), 2u * 48000 / 2);
    const std::vector<float> peaks = VelmoraTest::WindowPeaks(out, 480);
    size_t loud = 0;
    while (loud < peaks.size() && peaks[loud] < 0.45f) ++loud;
    ASSERT_LT(loud, peaks.size());
    size_t silent = loud;
    while (silent < peaks.size() && peaks[silent] > 0.005f) ++silent;
    ASSERT_LT(silent, peaks.size()) << "never faded out";
    const size_t fadeWindows = silent - loud;
    EXPECT_GT(fadeWindows, 10u);  // the fade took 0.3 s of real time (less sound if the device thread was starved)
    bool middle = false;
    for (size_t w = loud; w < silent; ++w) middle |= peaks[w] > 0.15f && peaks[w] < 0.35f;
    EXPECT_TRUE(middle) << "no gradual fade";
    float largestStep = 0;
    for (size_t i = 1; i < out.size() / 2; ++i) largestStep = std::max(largestStep, std::fabs(out[2 * i] - out[2 * i - 2]));
    EXPECT_LT(largestStep, 0.05f);  // a 440 Hz sine at 0.5 moves at most 0.029 per sample
}

TEST_F(AudioDevice, ADeviceThatCannotOpenSaysWhy) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_THROW(AudioSystem::OpenDevice(), IOError);
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(AudioSystem::UsesDevice());
}

}  // namespace
