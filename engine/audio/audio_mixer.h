#pragma once
// Mixer assets: a tree of groups, each with a volume in dB, and named float parameters that
// scripts and code set. A source that outputs to a group is heard at its own volume times the
// gains of the group and of every group above it. Packed from "<name>.mixer.json":
//   {"groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": -6}],
//    "parameters": [{"name": "MusicVolume", "group": "Music"}]}
// The first group is the master (no parent); a parameter sets its group's volume in dB (-80
// and below is silence, at most +20); its default is the group's volume in the file.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace Engine {

class AudioMixer;

class AudioMixerGroup : public Object {
public:
    AudioMixer* GetAudioMixer() const { return m_mixer; }
    AudioMixerGroup* Parent() const { return m_parent; }
    // "Master/Music"
    std::string Path() const;
    float VolumeDb() const { return m_volumeDb; }

    // The mixer's slot (engine internal); -1 once the mixer is released.
    int Slot() const { return m_slot; }

protected:
    // Groups live and die with their mixer.
    void DestroyNow() override {}

private:
    friend class AudioMixer;
    AudioMixer* m_mixer = nullptr;
    AudioMixerGroup* m_parent = nullptr;
    float m_volumeDb = 0;
    float m_defaultDb = 0;
    int m_slot = -1;
};

class AudioMixer : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("MIXR");
    static constexpr float kMinVolumeDb = -80.0f;
    static constexpr float kMaxVolumeDb = 20.0f;

    // Parses the JSON description; throws FormatError naming `name`.
    static std::shared_ptr<AudioMixer> FromJson(const std::string& name, std::string_view json);
    static AssetTypeInfo AssetType();
    ~AudioMixer() override;

    const std::vector<std::unique_ptr<AudioMixerGroup>>& Groups() const { return m_groups; }
    AudioMixerGroup* Master() const { return m_groups.empty() ? nullptr : m_groups.front().get(); }
    // By name or path ("Music", "Master/Music"); null when none.
    AudioMixerGroup* FindGroup(const std::string& nameOrPath) const;

    // False when no parameter has that name. The value takes effect at the end of the frame.
    bool SetFloat(const std::string& parameter, float value);
    std::optional<float> GetFloat(const std::string& parameter) const;
    // Back to the parameter's default.
    bool ClearFloat(const std::string& parameter);
    std::vector<std::string> ParameterNames() const;

protected:
    void OnRelease() override;

private:
    explicit AudioMixer(std::string name) : Asset(std::move(name), kTypeTag) {}
    struct Parameter {
        std::string name;
        AudioMixerGroup* group;
    };
    const Parameter* Find(const std::string& parameter) const;
    void SetGroupVolume(AudioMixerGroup& group, float db);

    std::vector<std::unique_ptr<AudioMixerGroup>> m_groups;
    std::vector<Parameter> m_parameters;
};

}  // namespace Engine
