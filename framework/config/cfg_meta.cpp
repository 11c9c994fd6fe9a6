/*
 * Appends members to a metadata map, keeping its name index and list in step.
 */
#include "framework/config/cfg_meta.h"

#include "engine/core/errors.h"

namespace GameFramework::ConfigureSystem {

void CfgMemberMetaMap::Add(std::string name, CfgMetaPtr meta) {
    if (IndexOf(name) >= 0) throw Engine::ArgumentError("Duplicate member \"" + name + "\" in configuration metadata");
    m_index.Insert(static_cast<uint32_t>(m_members.size()), name);
    // Read before the move below leaves meta empty.
    const CfgType type = meta->mType();
    m_members.push_back({std::move(name), std::move(meta), type});
}

}  // namespace GameFramework::ConfigureSystem
