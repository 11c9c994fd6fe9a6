#include "framework/config/cfg_meta.h"

#include "engine/core/errors.h"

namespace GameFramework::ConfigureSystem {

void CfgMemberMetaMap::Add(std::string name, CfgMetaPtr meta) {
    if (m_index.find(std::string_view(name)) != m_index.end())
        throw Engine::ArgumentError("Duplicate member \"" + name + "\" in configuration metadata");
    m_index.emplace(name, static_cast<uint32_t>(m_members.size()));
    m_members.push_back({std::move(name), std::move(meta)});
}

}  // namespace GameFramework::ConfigureSystem
