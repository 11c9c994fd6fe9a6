#pragma once
// Audio tests: clips made by sox (an independent producer) or from samples, the silent device on
// the simulated clock, and what it rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "tests/support/temp_dir.h"

namespace VelmoraTest {

// A clip holding one value in every sample: levels in the output are exact to read.
inline std::shared_ptr<Engine::AudioClip> ConstantClip(const std::string& name, float value, int64_t frames,
                                                      int frequency = Engine::AudioSystem::kOutputRate, int channels = 1) {
    auto data = std::make_shared<Engine::AudioData>();
    data->channels = data->sourceChannels = channels;
    data->frequency = frequency;
    data->frames = frames;
    data->samples.assign(static_cast<size_t>(frames * channels), static_cast<int16_t>(std::lround(value * 32767)));
    return std::make_shared<Engine::AudioClip>(name, data);
}

// What SDL's file-writing driver wrote: interleaved stereo floats.
inline std::vector<float> ReadFloatSamples(const std::string& path) {
    const auto bytes = ReadBytes(path);
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// The left channel's peak in each window of `frames` stereo frames.
inline std::vector<float> WindowPeaks(const std::vector<float>& stereo, size_t frames) {
    std::vector<float> peaks;
    for (size_t w = 0; (w + 1) * frames * 2 <= stereo.size(); ++w) {
        float peak = 0;
        for (size_t i = w * frames; i < (w + 1) * frames; ++i) peak = std::max(peak, std::fabs(stereo[2 * i]));
        peaks.push_back(peak);
    }
    return peaks;
}

inline void Sox(const std::string& args) { ASSERT_EQ(Run("sox " + args + " 2>/dev/null"), 0) << "sox " << args; }

class AudioTest : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 60;
    static constexpr int kFramesPerStep = 800;  // at 48 kHz

    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(kStep);
        Engine::AudioSystem::SetMaxRealVoices(64);
        Engine::AudioSystem::SetCapture([this](std::span<const float> block) { m_out.insert(m_out.end(), block.begin(), block.end()); });
    }
    void TearDown() override {
        Engine::AudioSystem::SetCapture({});
        Engine::Runtime::Reset();
        Engine::Runtime::Step();  // the silent device takes in the released sources
    }

    Engine::AudioSource* NewSource(const std::shared_ptr<Engine::AudioClip>& clip, const std::string& name = "Source") {
        auto* source = Engine::SceneObject::Create(name)->AddComponent<Engine::AudioSource>();
        source->playOnAwake = false;
        source->SetClip(clip.get());
        return source;
    }
    // Left channel of output frame i since the capture began.
    float Left(size_t frame) const { return m_out.at(2 * frame); }
    size_t FramesOut() const { return m_out.size() / 2; }
    float PeakOf(size_t from, size_t to) const {
        float peak = 0;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(Left(i)));
        return peak;
    }

    std::vector<float> m_out;  // interleaved stereo
    TempDir m_dir;
};

}  // namespace VelmoraTest
