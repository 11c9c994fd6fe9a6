#include "engine/audio/audio_clip.h"

#include "engine/audio/audio_mixer.h"
#include "engine/core/errors.h"

namespace Engine {

AudioClip::AudioClip(std::string name, std::shared_ptr<const AudioData> data) : Asset(std::move(name), kTypeTag), m_data(std::move(data)) {
    if (!m_data) throw ArgumentNullError("data");
    m_channels = m_data->sourceChannels;
    m_frequency = m_data->frequency;
    m_samples = m_data->frames;
}

AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::span<const uint8_t> bytes, AudioType type) {
    auto data = DecodeAudio(name, bytes, type);
    return std::make_shared<AudioClip>(std::move(name), std::move(data));
}

void AudioClip::OnRelease() { m_data.reset(); }

namespace {

// Audio assets join the bundle types with the engine's audio: an asynchronous load decodes the
// samples on its worker ("prepare"), a synchronous one on the caller's thread.
[[maybe_unused]] const bool g_registered = [] {
    AssetTypeInfo clip;
    clip.tag = AudioClip::kTypeTag;
    clip.name = "AudioClip";
    clip.prepare = [](const std::string& name, const std::vector<uint8_t>& bytes) -> std::shared_ptr<const void> {
        return DecodeAudio("asset " + name, bytes);
    };
    clip.decode = [](AssetDecodeContext& c) -> std::shared_ptr<Asset> {
        return std::make_shared<AudioClip>(c.name, std::static_pointer_cast<const AudioData>(c.prepared));
    };
    AssetTypes::Register(std::move(clip));
    AssetTypes::Register(AudioMixer::AssetType());
    return true;
}();

}  // namespace
}  // namespace Engine
