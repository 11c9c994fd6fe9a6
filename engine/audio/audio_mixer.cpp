/*
 * Builds a mixer's group tree from JSON and keeps the gains in the audio host in step with it.
 * FromJson checks the whole description first, then takes a host slot for each group and sends its
 * parent's slot and linear gain. Later changes come in by parameter name, are stored on the group
 * in dB and are sent again through SetGroupVolume. Parameters hold no value of their own, so two
 * that name the same group share one volume. Releasing the mixer gives the slots back.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/audio/detail/audio_host.h"
#include "engine/core/errors.h"

namespace Engine {

using AudioDetail::Host;

namespace {
// The floor is exact silence, not the 0.0001 that the formula gives at -80 dB. Otherwise 0 dB
// gives 1, -6 dB about 0.5 and +20 dB gives 10.
float GainOf(float db) { return db <= AudioMixer::kMinVolumeDb ? 0.0f : std::pow(10.0f, db / 20.0f); }
}  // namespace

std::string AudioMixerGroup::Path() const { return m_parent ? m_parent->Path() + "/" + GetName() : GetName(); }

std::shared_ptr<AudioMixer> AudioMixer::FromJson(const std::string& name, std::string_view json) {
    using Json = nlohmann::json;
    auto fail = [&](const std::string& why) -> FormatError { return FormatError("mixer " + name + ": " + why); };
    Json j;
    try {
        j = Json::parse(json);
    } catch (const Json::exception& e) {
        throw fail(e.what());
    }
    if (!j.is_object() || !j.contains("groups") || !j["groups"].is_array() || j["groups"].empty())
        throw fail("needs a non-empty \"groups\" list");
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<AudioMixer> mixer(new AudioMixer(name));
    for (const auto& g : j["groups"]) {
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string() || g["name"].get<std::string>().empty())
            throw fail("every group needs a \"name\"");
        auto group = std::make_unique<AudioMixerGroup>();
        group->SetName(g["name"].get<std::string>());
        group->m_mixer = mixer.get();
        if (mixer->FindGroup(group->GetName())) throw fail("group " + group->GetName() + " is listed twice");
        if (mixer->m_groups.empty()) {
            if (g.contains("parent")) throw fail("the first group is the master and has no parent");
        } else {
            const std::string parent = g.contains("parent") && g["parent"].is_string() ? g["parent"].get<std::string>() : "";
            group->m_parent = mixer->FindGroup(parent);
            if (!group->m_parent) throw fail("group " + group->GetName() + " needs the \"parent\" of a group listed before it");
        }
        if (g.contains("volume") && !g["volume"].is_number()) throw fail("the volume of group " + group->GetName() + " is not a number");
        const float db = std::clamp(g.value("volume", 0.0f), kMinVolumeDb, kMaxVolumeDb);
        group->m_volumeDb = group->m_defaultDb = db;
        // Added only after its parent was looked up, so a group can name neither itself nor a
        // later group. The tree therefore has no cycles, which lets Path end its recursion, and
        // parents come before children in the list.
        mixer->m_groups.push_back(std::move(group));
    }
    if (j.contains("parameters")) {
        if (!j["parameters"].is_array()) throw fail("\"parameters\" must be a list");
        for (const auto& p : j["parameters"]) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("group") || !p["group"].is_string())
                throw fail("every parameter needs a \"name\" and a \"group\"");
            AudioMixerGroup* group = mixer->FindGroup(p["group"].get<std::string>());
            if (!group) throw fail("parameter " + p["name"].get<std::string>() + " names no group of this mixer");
            if (mixer->Find(p["name"].get<std::string>())) throw fail("parameter " + p["name"].get<std::string>() + " is listed twice");
            mixer->m_parameters.push_back(Parameter{p["name"].get<std::string>(), group});
        }
    }
    // Slots are taken only once the description has passed every check. List order means a parent
    // already has its slot when a child sends it.
    auto& host = Host::Get();
    for (auto& group : mixer->m_groups) {
        group->m_slot = host.AllocateGroup();
        if (group->m_slot < 0) {
            // Gives back the slots taken so far, so a mixer that does not fit keeps none.
            mixer->OnRelease();
            throw fail("more mixer groups are loaded than the engine mixes (" + std::to_string(AudioDetail::kMaxGroups) + ")");
        }
        host.SendGroup(group->m_slot, group->m_parent ? group->m_parent->m_slot : -1, GainOf(group->m_volumeDb));
    }
    return mixer;
}

AssetTypeInfo AudioMixer::AssetType() {
    AssetTypeInfo info;
    info.tag = kTypeTag;
    info.name = "AudioMixer";
    info.decode = [](AssetDecodeContext& c) -> std::shared_ptr<Asset> {
        return FromJson(c.name, std::string_view(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    };
    return info;
}

// Released here because OnRelease is virtual: once the Asset destructor runs, a call to it would
// no longer reach this class, and the groups would be gone.
AudioMixer::~AudioMixer() { Release(); }

void AudioMixer::OnRelease() {
    auto& host = Host::Get();
    for (auto& group : m_groups) {
        host.FreeGroup(group->m_slot);
        group->m_slot = -1;
    }
}

// Names are searched before paths, so a group whose name equals another group's path is the one
// found.
AudioMixerGroup* AudioMixer::FindGroup(const std::string& nameOrPath) const {
    for (const auto& g : m_groups)
        if (g->GetName() == nameOrPath) return g.get();
    for (const auto& g : m_groups)
        if (g->Path() == nameOrPath) return g.get();
    return nullptr;
}

const AudioMixer::Parameter* AudioMixer::Find(const std::string& parameter) const {
    for (const auto& p : m_parameters)
        if (p.name == parameter) return &p;
    return nullptr;
}

void AudioMixer::SetGroupVolume(AudioMixerGroup& group, float db) {
    // NaN and infinities fall back to the default from the file. Other values are clamped, so
    // setting 30 makes GetFloat return 20.
    group.m_volumeDb = std::isfinite(db) ? std::clamp(db, kMinVolumeDb, kMaxVolumeDb) : group.m_defaultDb;
    // After release the slot is -1: the volume is still stored, but nothing is sent.
    if (group.m_slot >= 0)
        Host::Get().SendGroup(group.m_slot, group.m_parent ? group.m_parent->m_slot : -1, GainOf(group.m_volumeDb));
}

bool AudioMixer::SetFloat(const std::string& parameter, float value) {
    const Parameter* p = Find(parameter);
    if (!p) return false;
    SetGroupVolume(*p->group, value);
    return true;
}

std::optional<float> AudioMixer::GetFloat(const std::string& parameter) const {
    const Parameter* p = Find(parameter);
    if (!p) return std::nullopt;
    return p->group->m_volumeDb;
}

bool AudioMixer::ClearFloat(const std::string& parameter) {
    const Parameter* p = Find(parameter);
    if (!p) return false;
    SetGroupVolume(*p->group, p->group->m_defaultDb);
    return true;
}

std::vector<std::string> AudioMixer::ParameterNames() const {
    std::vector<std::string> names;
    for (const auto& p : m_parameters) names.push_back(p.name);
    return names;
}

}  // namespace Engine
