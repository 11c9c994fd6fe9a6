#pragma once
// Builds engine bundles (the packer and tests). The output depends only on what was added:
// assets are written in (name, type tag) order, compression is LZ4 where it saves space.
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class BundleWriter {
public:
    // Throws ArgumentError for an empty name, a name longer than 65535 bytes or a repeat.
    void Add(const std::string& name, uint32_t typeTag, std::vector<uint8_t> bytes, bool compress = true);
    std::vector<uint8_t> Build() const;
    size_t Count() const { return m_assets.size(); }

private:
    struct Pending {
        std::string name;
        uint32_t typeTag;
        std::vector<uint8_t> bytes;
        bool compress;
    };
    std::vector<Pending> m_assets;
};

}  // namespace Engine
