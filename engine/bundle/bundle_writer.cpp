/*
 * Serialises queued assets into one in-memory bundle. Add checks and queues an asset; Build sorts
 * pointers to the queue, encodes the bodies, then writes header, table of contents and bodies in
 * that order. Encoding comes first because the header and table precede the bodies yet hold their
 * sizes and offsets. Build leaves the queue unchanged, so it can be called again or after further
 * Adds.
 */
#include "engine/bundle/bundle_writer.h"

#include <algorithm>
#include <cstring>
#include <lz4.h>

#include "engine/bundle/bundle_format.h"
#include "engine/core/errors.h"

namespace Engine {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

void BundleWriter::Add(const std::string& name, uint32_t typeTag, std::vector<uint8_t> bytes, bool compress) {
    // The table stores a name's length in 16 bits, hence the 0xFFFF limit.
    if (name.empty() || name.size() > 0xFFFF || name.find('\0') != std::string::npos)
        throw ArgumentError("invalid asset name '" + name + "'");
    if (bytes.size() > kBundleMaxAssetSize) throw ArgumentError("asset " + name + " is too large");
    // Only the pair must be unique: one name may appear under several type tags.
    for (const auto& a : m_assets)
        if (a.name == name && a.typeTag == typeTag)
            throw ArgumentError("asset " + name + " of type " + TypeTagText(typeTag) + " added twice");
    m_assets.push_back({name, typeTag, std::move(bytes), compress});
}

std::vector<uint8_t> BundleWriter::Build() const {
    std::vector<const Pending*> order;
    for (const auto& a : m_assets) order.push_back(&a);
    std::sort(order.begin(), order.end(), [](const Pending* a, const Pending* b) {
        return a->name != b->name ? a->name < b->name : a->typeTag < b->typeTag;
    });

    struct Body {
        std::vector<uint8_t> stored;
        uint32_t flags;
    };
    std::vector<Body> bodies;
    uint64_t tocSize = 0;
    for (const Pending* a : order) {
        Body body{a->bytes, 0};
        if (a->compress && !a->bytes.empty()) {
            const int bound = LZ4_compressBound(static_cast<int>(a->bytes.size()));
            std::vector<uint8_t> packed(static_cast<size_t>(bound));
            const int n = LZ4_compress_default(reinterpret_cast<const char*>(a->bytes.data()),
                                               reinterpret_cast<char*>(packed.data()),
                                               static_cast<int>(a->bytes.size()), bound);
            // A packed copy is kept only if it is strictly smaller. Otherwise the raw bytes stay
            // with flags 0, and the entry's stored and decoded sizes are equal.
            if (n > 0 && static_cast<size_t>(n) < a->bytes.size()) {
                packed.resize(static_cast<size_t>(n));
                body = {std::move(packed), kBundleAssetFlagLz4};
            }
        }
        bodies.push_back(std::move(body));
        // Two bytes of name length, the name, then 32 bytes for tag, flags, offset, stored size
        // and decoded size (4+4+8+8+8). A lone asset with a 4-byte name gives a 38-byte table, so
        // its body starts at 32+38 = 70.
        tocSize += 2 + a->name.size() + 32;
    }
    if (tocSize > 0xFFFFFFFFull) throw ArgumentError("too many assets for one bundle");

    uint64_t offset = kBundleHeaderSize + tocSize;
    uint64_t total = offset;
    for (const auto& b : bodies) total += b.stored.size();

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(total));
    for (uint8_t b : kBundleMagic) out.push_back(b);
    Put16(out, kBundleVersion);
    Put16(out, 0);
    Put32(out, static_cast<uint32_t>(order.size()));
    Put32(out, static_cast<uint32_t>(tocSize));
    Put64(out, total);
    // Fills the header up to 32 bytes: 4+2+2+4+4+8 are written before it.
    Put64(out, 0);
    for (size_t i = 0; i < order.size(); ++i) {
        Put16(out, static_cast<uint16_t>(order[i]->name.size()));
        out.insert(out.end(), order[i]->name.begin(), order[i]->name.end());
        Put32(out, order[i]->typeTag);
        Put32(out, bodies[i].flags);
        Put64(out, offset);
        Put64(out, bodies[i].stored.size());
        Put64(out, order[i]->bytes.size());
        offset += bodies[i].stored.size();
    }
    for (const auto& b : bodies) out.insert(out.end(), b.stored.begin(), b.stored.end());
    return out;
}

}  // namespace Engine
