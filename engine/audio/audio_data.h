#pragma once
// Decoded audio: what a clip plays. WAV (PCM 8/16/24/32-bit, float 32/64-bit) and Ogg Vorbis
// are decoded into 16-bit samples, mono or stereo (more channels fold into two).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Engine {

// What the bytes hold. Unknown: told from the bytes themselves.
enum class AudioType { Unknown = 0, Wav = 1, OggVorbis = 2, Mpeg = 3 };

struct AudioData {
    int channels = 1;        // stored: 1 or 2
    int sourceChannels = 1;  // the file's
    int frequency = 0;       // frames per second
    int64_t frames = 0;
    std::vector<int16_t> samples;  // frames * channels, interleaved
};

// Longest clip the decoder accepts, in samples of all channels (about 23 minutes of 48 kHz stereo).
inline constexpr int64_t kMaxAudioSamples = int64_t{1} << 27;

// Throws FormatError for damaged data and NotSupportedError for another encoding; the message
// starts with `name` (the asset or the URL).
std::shared_ptr<const AudioData> DecodeAudio(const std::string& name, std::span<const uint8_t> bytes,
                                             AudioType type = AudioType::Unknown);

}  // namespace Engine
