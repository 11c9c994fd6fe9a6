#pragma once
// A clip: decoded audio with a name. Clips load from bundles (asset type "AudioClip", decoded on
// the worker pool by an asynchronous load), from bytes (a download, a packaged file) or from
// samples made in code.
#include <memory>
#include <span>
#include <string>

#include "engine/audio/audio_data.h"
#include "engine/bundle/asset.h"

namespace Engine {

class AudioClip : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("AUDI");
    AudioClip(std::string name, std::shared_ptr<const AudioData> data);
    ~AudioClip() override;
    // Decodes WAV or Ogg Vorbis bytes; throws FormatError / NotSupportedError naming `name`.
    static std::shared_ptr<AudioClip> Create(std::string name, std::span<const uint8_t> bytes,
                                             AudioType type = AudioType::Unknown);

    // The file's channel count; frames per second; frames; seconds.
    int Channels() const { return m_channels; }
    int Frequency() const { return m_frequency; }
    int64_t Samples() const { return m_samples; }
    float Length() const { return m_frequency > 0 ? static_cast<float>(m_samples) / static_cast<float>(m_frequency) : 0.0f; }
    // Null once released (a bundle unloaded with its assets); sources keep playing their copy.
    const std::shared_ptr<const AudioData>& Data() const { return m_data; }

protected:
    void OnRelease() override;

private:
    std::shared_ptr<const AudioData> m_data;
    int m_channels = 0, m_frequency = 0;
    int64_t m_samples = 0;
};

}  // namespace Engine
