#pragma once
// Our own ZIP central-directory reader over an archive's bytes: single-disk archives, ZIP64
// records and extra fields. Read-only; every access is checked against the archive's size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace GameFramework::AssetSystem {

struct ZipCentralEntry {
    std::string name;
    uint16_t method = 0;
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

}  // namespace GameFramework::AssetSystem
