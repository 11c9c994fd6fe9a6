// Mixing 64 playing voices with pitch and volume changes, 10 ms of output per iteration, against
// a hand-written loop doing the same linear-interpolation resampling and volume ramps without
// the mixer's bookkeeping (commands, voice choice, feedback, the frame). Goal: at most 1.5x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"

namespace {

constexpr int kVoices = 64;
constexpr int kBlock = 480;  // 10 ms at 48 kHz
// Frames over which the hand-written loop moves a voice to its new volume; the other 352 of a
// block run at a steady level.
constexpr int kRamp = 128;

// Two seconds of interleaved stereo, 88,200 frames or 176,400 samples. The fixed seed gives both
// benchmarks the same data, and 44.1 kHz against the 48 kHz output forces resampling even at pitch
// 1.
std::shared_ptr<Engine::AudioData> Noise() {
    auto data = std::make_shared<Engine::AudioData>();
    data->channels = data->sourceChannels = 2;
    data->frequency = 44100;
    data->frames = 44100 * 2;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    data->samples.resize(static_cast<size_t>(data->frames) * 2);
    for (auto& s : data->samples) s = static_cast<int16_t>(sample(random));
    return data;
}

// Runs from 0.5 to 1.49 and changes for each voice every round, so no block can reuse the last
// one's step: voice 3 in round 10 gives (21 + 10) % 100 = 31, hence 0.81.
float PitchOf(int voice, int64_t round) { return 0.5f + static_cast<float>((voice * 7 + round) % 100) / 100.0f; }
// Runs from 0.2 to 0.99, so no voice falls silent: voice 3 in round 10 gives (39 + 10) % 80 = 49,
// hence 0.69.
float VolumeOf(int voice, int64_t round) { return 0.2f + static_cast<float>((voice * 13 + round) % 80) / 100.0f; }

void BM_Mixer64Voices(benchmark::State& state) {
    Engine::Runtime::Reset();
    // A step of 0.01 s is 480 frames at 48 kHz, the same block as kBlock in the hand-written loop.
    Engine::Runtime::UseSimulatedClock(0.01);
    auto clip = std::make_shared<Engine::AudioClip>("noise", Noise());
    std::vector<Engine::AudioSource*> sources;
    for (int i = 0; i < kVoices; ++i) {
        auto* s = Engine::SceneObject::Create("voice")->AddComponent<Engine::AudioSource>();
        s->SetClip(clip.get());
        // The clip lasts two seconds and the benchmark may run for longer, so the voices must loop
        // to keep playing.
        s->SetLoop(true);
        s->Play();
        sources.push_back(s);
    }
    // The first frame after Play runs before the timed loop, which then measures voices already
    // under way.
    Engine::Runtime::Step();
    int64_t round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kVoices; ++i) {
            sources[static_cast<size_t>(i)]->SetPitch(PitchOf(i, round));
            sources[static_cast<size_t>(i)]->SetVolume(VolumeOf(i, round));
        }
        Engine::Runtime::Step();  // the frame: commands out, the silent device mixes 480 frames
    }
    // With fewer real voices the mixer would do less work than the hand-written loop and the ratio
    // would mean nothing.
    if (Engine::AudioSystem::VoiceCounts().real != kVoices) state.SkipWithError("not every voice was mixed");
    Engine::Runtime::Reset();
    Engine::Runtime::Step();
}

// The position counts source frames, with a fraction; the gain already includes the 1/32768 sample
// scale. Both carry over from block to block.
struct HandVoice {
    double pos = 0;
    float gain = 0;
};

void BM_HandWrittenLoop(benchmark::State& state) {
    auto clip = Noise();
    const int16_t* s = clip->samples.data();
    // Interpolation reads frame i and the one after it, so a position must stay below the last
    // frame, 88,199. A step is at most about 1.37 frames, so one subtraction is enough to wrap.
    const double last = static_cast<double>(clip->frames - 1);
    std::vector<HandVoice> voices(kVoices);
    std::vector<float> out(2 * kBlock);
    int64_t round = 0;
    for (auto _ : state) {
        ++round;
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v) {
            HandVoice& voice = voices[static_cast<size_t>(v)];
            // Source frames per output frame: 0.91875 at pitch 1.
            const double step = 44100.0 / 48000.0 * PitchOf(v, round);
            const float target = VolumeOf(v, round) / 32768.0f;
            // The change per frame that reaches the target in 128 frames: from silence to volume
            // 0.64 it is 0.005, before the sample scale.
            const float dg = (target - voice.gain) / kRamp;
            float g = voice.gain;
            double pos = voice.pos;
            // The ramp, then the steady level.
            auto mix = [&](int from, int to, float delta) {
                for (int k = from; k < to; ++k) {
                    const auto i = static_cast<int64_t>(pos);
                    const float f = static_cast<float>(pos - static_cast<double>(i));
                    const int16_t* p = s + 2 * i;
                    // p[0] and p[1] are this frame's left and right, p[2] and p[3] the next
                    // frame's: 100 and 200 at fraction 0.25 give 125.
                    out[2 * k] += (static_cast<float>(p[0]) + static_cast<float>(p[2] - p[0]) * f) * g;
                    out[2 * k + 1] += (static_cast<float>(p[1]) + static_cast<float>(p[3] - p[1]) * f) * g;
                    g += delta;
                    pos += step;
                    if (pos >= last) pos -= last;
                }
            };
            mix(0, kRamp, dg);
            // Set exactly, since 128 float additions may end slightly off the target.
            g = target;
            mix(kRamp, kBlock, 0.0f);
            voice.gain = target;
            voice.pos = pos;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Mixer64Voices)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);  // medians of 5 repetitions each
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    const double ours = times.Cpu("BM_Mixer64Voices/repeats:5_median"), anchor = times.Cpu("BM_HandWrittenLoop/repeats:5_median");
    // A block lasts 10,000 us, so a mixer time of 200 us is a real-time factor of 50.
    if (anchor > 0 && ours > 0)
        std::printf("64 voices, 10 ms of output, CPU: mixer %.1f us vs hand-written loop %.1f us: ratio %.2fx (goal <= 1.5x);"
                    " real-time factor %.0fx\n",
                    ours, anchor, ours / anchor, 10000.0 / ours);
    return 0;
}
