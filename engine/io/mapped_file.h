#pragma once
// A read-only memory map of a whole file, for readers that index large archives in one pass.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class MappedFile {
public:
    // Throws FileNotFoundError / IOError.
    static std::unique_ptr<MappedFile> Open(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    MappedFile(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace Engine
