#pragma once
// Writes ZIP archives of stored entries the way phones read packages in place: entries in the
// order given, fixed time stamps, data aligned to 4 bytes, ZIP64 records when counts or offsets
// need them. Same entries, same bytes.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace VelmoraPack {

class ZipWriter {
public:
    explicit ZipWriter(const std::string& path);
    void Add(const std::string& name, const std::vector<uint8_t>& data);
    // Writes the central directory; throws IOError when the file could not be written.
    void Finish();

private:
    struct Central {
        std::string name;
        uint32_t crc;
        uint64_t size;
        uint64_t offset;
    };
    void Put(const std::vector<uint8_t>& bytes);
    std::ofstream m_out;
    std::string m_path;
    uint64_t m_offset = 0;
    std::vector<Central> m_entries;
};

uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace VelmoraPack
