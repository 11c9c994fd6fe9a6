/*
 * Reads the directory of a ZIP archive held in memory and locates the stored bytes of its entries,
 * without decompressing them. ReadZipCentralDirectory finds the end record by scanning backwards,
 * follows it to the central directory and turns each header into a ZipCentralEntry. ZipEntryData
 * takes such an entry through its local header to a span over the same buffer, so the buffer must
 * outlive the span. Numeric fields are read through Reader, which checks bounds.
 */
#include "engine/io/zip_directory.h"

#include <algorithm>
#include <exception>

#include "engine/core/errors.h"
#include "engine/io/little_endian.h"

namespace Engine {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;

// Bounds-checked little-endian reads over the archive.
struct Reader {
    const uint8_t* data;
    size_t size;
    void Need(uint64_t pos, uint64_t n) const {
        // Written as a subtraction because pos + n could wrap for 64-bit offsets taken from the
        // archive. The first test keeps size - pos itself from wrapping.
        if (pos > size || n > size - pos) throw EndOfStreamError("Unable to read beyond the end of the stream.");
    }
    uint16_t U16(uint64_t pos) const {
        Need(pos, 2);
        return LittleEndian::Get16(data + pos);
    }
    uint32_t U32(uint64_t pos) const {
        Need(pos, 4);
        return LittleEndian::Get32(data + pos);
    }
    uint64_t U64(uint64_t pos) const {
        Need(pos, 8);
        return LittleEndian::Get64(data + pos);
    }
};

struct EndRecord {
    uint64_t entries;
    uint64_t centralOffset;
};

EndRecord ReadEndRecord(const Reader& r) {
    constexpr size_t kEndSize = 22;
    if (r.size < kEndSize) throw ZipArchiveError("End of central directory record not found");
    // The record sits in the last 22 + 65535 bytes (its comment is at most 65535 bytes).
    const size_t lowest = r.size > kEndSize + 0xFFFF ? r.size - kEndSize - 0xFFFF : 0;
    size_t found = SIZE_MAX;
    // The first position tried is size - 22, the last place a record fits. Decrementing inside the
    // condition lets the scan reach 0 without wrapping the unsigned counter.
    for (size_t pos = r.size - kEndSize + 1; pos-- > lowest;) {
        if (r.U32(pos) != kEndSignature) continue;
        // A record whose comment ends exactly at the end of the buffer wins, since the signature
        // bytes can also occur inside a comment. Failing that, the match nearest the end is kept,
        // so an archive followed by extra bytes can still be found.
        if (pos + kEndSize + r.U16(pos + 20) == r.size) {
            found = pos;
            break;
        }
        if (found == SIZE_MAX) found = pos;
    }
    if (found == SIZE_MAX) throw ZipArchiveError("End of central directory record not found");
    if (r.U16(found + 4) != 0 || r.U16(found + 6) != 0) throw ZipArchiveError("Split or spanned archives are not supported");
    EndRecord end{r.U16(found + 10), r.U32(found + 16)};
    // A ZIP64 locator takes the 20 bytes before the end record and holds the offset of the ZIP64
    // end record at byte 8. The 64-bit count and directory offset found there replace the narrower
    // ones.
    if (found >= 20 && r.U32(found - 20) == kZip64LocatorSignature) {
        const uint64_t zip64 = r.U64(found - 20 + 8);
        if (zip64 > r.size || r.size - zip64 < 56 || r.U32(zip64) != kZip64EndSignature)
            throw ZipArchiveError("ZIP64 end of central directory record corrupt");
        end.entries = r.U64(zip64 + 32);
        end.centralOffset = r.U64(zip64 + 48);
    }
    if (end.centralOffset > r.size) throw ZipArchiveError("Central directory offset lies outside the archive");
    return end;
}

}  // namespace

std::vector<ZipCentralEntry> ReadZipCentralDirectory(const uint8_t* data, size_t size) {
    const Reader r{data, size};
    const EndRecord end = ReadEndRecord(r);
    std::vector<ZipCentralEntry> entries;
    // A count larger than the headers that could fit is a lie; don't reserve on its word.
    entries.reserve(static_cast<size_t>(std::min<uint64_t>(end.entries, size / 46)));
    try {
        uint64_t pos = end.centralOffset;
        while (pos + 4 <= size && r.U32(pos) == kCentralSignature) {
            ZipCentralEntry e;
            e.flags = r.U16(pos + 8);
            e.method = r.U16(pos + 10);
            e.crc32 = r.U32(pos + 16);
            e.compressedSize = r.U32(pos + 20);
            e.uncompressedSize = r.U32(pos + 24);
            const uint16_t nameLength = r.U16(pos + 28);
            const uint16_t extraLength = r.U16(pos + 30);
            const uint16_t commentLength = r.U16(pos + 32);
            uint32_t disk = r.U16(pos + 34);
            e.localHeaderOffset = r.U32(pos + 42);
            // Checks the whole variable-length tail once, so the name can be copied straight from
            // the buffer.
            r.Need(pos + 46, static_cast<uint64_t>(nameLength) + extraLength + commentLength);
            e.name.assign(reinterpret_cast<const char*>(data + pos + 46), nameLength);

            const bool wideU = e.uncompressedSize == 0xFFFFFFFF, wideC = e.compressedSize == 0xFFFFFFFF,
                       wideO = e.localHeaderOffset == 0xFFFFFFFF, wideD = disk == 0xFFFF;
            // A field with all bits set means that the real value is in the ZIP64 extra field.
            if (wideU || wideC || wideO || wideD) {
                bool seen = false;
                uint64_t x = pos + 46 + nameLength;
                const uint64_t xEnd = x + extraLength;
                while (x + 4 <= xEnd) {
                    const uint16_t id = r.U16(x), length = r.U16(x + 2);
                    if (x + 4 + length > xEnd) break;
                    if (id == 0x0001) {
                        uint64_t f = x + 4;
                        const uint64_t fEnd = f + length;
                        // The extra field holds values just for the header fields that are all
                        // ones, in this fixed order, so each take moves f on. If only the
                        // compressed size and the offset are wide, they are read at bytes 0 and 8
                        // of the field's data.
                        auto take64 = [&](uint64_t& v) {
                            if (f + 8 > fEnd) throw ZipArchiveError("ZIP64 extra field truncated: " + e.name);
                            v = r.U64(f);
                            f += 8;
                        };
                        if (wideU) take64(e.uncompressedSize);
                        if (wideC) take64(e.compressedSize);
                        if (wideO) take64(e.localHeaderOffset);
                        if (wideD) {
                            if (f + 4 > fEnd) throw ZipArchiveError("ZIP64 extra field truncated: " + e.name);
                            disk = r.U32(f);
                        }
                        seen = true;
                        break;
                    }
                    x += 4 + length;
                }
                if (!seen) throw ZipArchiveError("ZIP64 extra field missing: " + e.name);
            }
            if (disk != 0) throw ZipArchiveError("Split or spanned archives are not supported");
            entries.push_back(std::move(e));
            pos += 46 + static_cast<uint64_t>(nameLength) + extraLength + commentLength;
        }
        // Separates a directory cut off by the end of the buffer, which is rethrown below with its
        // cause nested, from one that stops at another signature, which is left to the count
        // check.
        if (pos + 4 > size && entries.size() != end.entries)
            throw EndOfStreamError("Unable to read beyond the end of the stream.");
    } catch (const EndOfStreamError&) {
        std::throw_with_nested(ZipArchiveError("CentralDirectoryInvalid"));
    }
    if (entries.size() != end.entries) throw ZipArchiveError("Number of entries does not match");
    return entries;
}

// The name and extra lengths come from the local header, as they may differ from the central ones.
// With a header at 100, an 8-byte name and 4 extra bytes, the data starts at 100 + 30 + 8 + 4 =
// 142. The result may lie past the buffer, which ZipEntryData checks.
uint64_t ZipEntryDataOffset(const uint8_t* data, size_t size, uint64_t localHeaderOffset) {
    const Reader r{data, size};
    if (localHeaderOffset > size || size - localHeaderOffset < 30 || r.U32(localHeaderOffset) != kLocalSignature)
        throw ZipArchiveError("Local file header corrupt");
    return localHeaderOffset + 30 + r.U16(localHeaderOffset + 26) + r.U16(localHeaderOffset + 28);
}

std::span<const uint8_t> ZipEntryData(const uint8_t* data, size_t size, const ZipCentralEntry& entry) {
    const uint64_t offset = ZipEntryDataOffset(data, size, entry.localHeaderOffset);
    // Compares by subtraction, so a huge compressedSize cannot wrap the sum.
    if (offset > size || entry.compressedSize > size - offset)
        throw ZipArchiveError("Entry data lies outside the archive: " + entry.name);
    return {data + offset, static_cast<size_t>(entry.compressedSize)};
}

}  // namespace Engine
