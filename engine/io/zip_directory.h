#pragma once
// Our own ZIP central-directory reader over an archive's bytes: single-disk archives, ZIP64
// records and extra fields. Read-only; every access is checked against the archive's size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Engine {

struct ZipCentralEntry {
    std::string name;
    uint16_t flags = 0;   // general purpose bits; bit 0: encrypted
    uint16_t method = 0;  // 0 stored, 8 deflated, ...
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint64_t localHeaderOffset = 0;
};

// Reads the end record (and the ZIP64 records it points to) and every central directory header.
// Throws ZipArchiveError: "CentralDirectoryInvalid" (nesting the end-of-stream error) when the
// headers run past the archive, "Number of entries does not match" when the count differs.
std::vector<ZipCentralEntry> ReadZipCentralDirectory(const uint8_t* data, size_t size);

// The offset of an entry's first data byte behind its local file header. Throws ZipArchiveError
// "Local file header corrupt" when no local header is there.
uint64_t ZipEntryDataOffset(const uint8_t* data, size_t size, uint64_t localHeaderOffset);

// The entry's stored (possibly compressed) bytes, in place. Throws ZipArchiveError "Local file
// header corrupt", or "Entry data lies outside the archive: <name>".
std::span<const uint8_t> ZipEntryData(const uint8_t* data, size_t size, const ZipCentralEntry& entry);

}  // namespace Engine
