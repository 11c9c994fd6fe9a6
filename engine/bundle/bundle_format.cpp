/*
 * Parses and checks the header and table of contents at the start of a bundle, without touching
 * the asset bodies. The header comes first: its tocSize says how many bytes the second call must
 * be given, and the parsed header is passed along with them. Entries are checked against the sizes
 * the header claims, and the claimed bundle size against the bytes available. A failed check
 * throws FormatError, so a table is returned only when every entry has passed.
 */
#include "engine/bundle/bundle_format.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/io/little_endian.h"

namespace Engine {
using LittleEndian::Get16;
using LittleEndian::Get32;
using LittleEndian::Get64;

// The lowest byte is the first character: 0x54584554 gives "TEXT". Unprintable bytes become '?',
// so the result is always four characters fit for a message.
std::string TypeTagText(uint32_t tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        s[i] = (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

BundleHeader ParseBundleHeader(const uint8_t* data, size_t size) {
    if (size < kBundleHeaderSize) throw FormatError("bundle header truncated");
    if (std::memcmp(data, kBundleMagic, 4) != 0) throw FormatError("not an engine bundle (bad magic)");
    BundleHeader h;
    h.version = Get16(data + 4);
    h.flags = Get16(data + 6);
    h.assetCount = Get32(data + 8);
    h.tocSize = Get32(data + 12);
    h.bundleSize = Get64(data + 16);
    if (h.version != kBundleVersion) throw FormatError("unsupported bundle version " + std::to_string(h.version));
    // The first test keeps the subtraction from wrapping: a bundleSize of 0 would otherwise allow
    // nearly any tocSize.
    if (h.bundleSize < kBundleHeaderSize || h.tocSize > h.bundleSize - kBundleHeaderSize)
        throw FormatError("table of contents exceeds the bundle");
    return h;
}

BundleToc ParseBundleToc(const BundleHeader& header, const uint8_t* toc, size_t tocSize, uint64_t available) {
    if (header.bundleSize > available) throw FormatError("bundle is larger than its file");
    if (tocSize != header.tocSize) throw FormatError("table of contents truncated");
    // Type tag, flags, offset, stored size and decoded size: 32 bytes after the name.
    constexpr size_t kFixed = 4 + 4 + 8 + 8 + 8;
    // Every entry takes at least 2 + 1 + kFixed bytes: a count beyond that cannot be honest.
    if (header.assetCount > tocSize / (3 + kFixed)) throw FormatError("asset count exceeds the table of contents");
    BundleToc result;
    result.header = header;
    result.entries.reserve(header.assetCount);
    // Entry offsets count from the start of the bundle, not of the file, and bodies may not begin
    // inside the header or table.
    const uint64_t dataStart = kBundleHeaderSize + static_cast<uint64_t>(header.tocSize);
    size_t pos = 0;
    for (uint32_t i = 0; i < header.assetCount; ++i) {
        if (tocSize - pos < 2) throw FormatError("table of contents truncated");
        const size_t nameLength = Get16(toc + pos);
        pos += 2;
        if (nameLength == 0) throw FormatError("asset " + std::to_string(i) + " has an empty name");
        // One check covers the name and the fixed fields, so the reads below need none. pos never
        // passes tocSize, so the subtraction cannot wrap.
        if (tocSize - pos < nameLength + kFixed) throw FormatError("table of contents truncated");
        BundleTocEntry e;
        e.name.assign(reinterpret_cast<const char*>(toc + pos), nameLength);
        pos += nameLength;
        e.typeTag = Get32(toc + pos);
        e.flags = Get32(toc + pos + 4);
        e.offset = Get64(toc + pos + 8);
        e.storedSize = Get64(toc + pos + 16);
        e.size = Get64(toc + pos + 24);
        pos += kFixed;
        if (e.name.find('\0') != std::string::npos) throw FormatError("asset name holds a zero byte");
        if ((e.flags & ~kBundleAssetFlagLz4) != 0) throw FormatError("asset " + e.name + ": unknown flags");
        // Subtracting after the offset test avoids a sum that could wrap. With a bundleSize of
        // 1000 and an offset of 900, 100 stored bytes fit and 101 do not.
        if (e.offset < dataStart || e.offset > header.bundleSize || e.storedSize > header.bundleSize - e.offset)
            throw FormatError("asset " + e.name + " lies outside the bundle");
        if (e.size > kBundleMaxAssetSize) throw FormatError("asset " + e.name + " is too large");
        // An LZ4 block expands at most about 255-fold: a larger claim is a lie that would only cost memory.
        if ((e.flags & kBundleAssetFlagLz4) && e.size > e.storedSize * 256 + 64)
            throw FormatError("asset " + e.name + ": decoded size is impossible for its compressed size");
        if (!(e.flags & kBundleAssetFlagLz4) && e.storedSize != e.size)
            throw FormatError("asset " + e.name + ": stored size differs from size");
        result.entries.push_back(std::move(e));
    }
    // Catches a count that is too low for the table.
    if (pos != tocSize) throw FormatError("table of contents has trailing bytes");
    // Repeats sit side by side once sorted (writers write them sorted already: one pass then).
    const auto& entries = result.entries;
    // Sorts indices instead of entries, so the result keeps table order. One name may appear under
    // several types; only the pair must be unique.
    auto before = [&](uint32_t a, uint32_t b) {
        return std::tie(entries[a].name, entries[a].typeTag) < std::tie(entries[b].name, entries[b].typeTag);
    };
    std::vector<uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    if (!std::is_sorted(order.begin(), order.end(), before)) std::sort(order.begin(), order.end(), before);
    for (size_t i = 1; i < order.size(); ++i) {
        const auto& e = entries[order[i]];
        // In sorted order the earlier one is never greater, so "not before" means equal.
        if (!before(order[i - 1], order[i]))
            throw FormatError("asset " + e.name + " of type " + TypeTagText(e.typeTag) + " appears twice");
    }
    return result;
}

}  // namespace Engine
