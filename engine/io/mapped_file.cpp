/*
 * Maps a whole regular file into memory read-only and unmaps it when the object dies. Open checks
 * the file, maps it and hands pointer and size to the object, so pointers from Data() are valid
 * only while that object lives.
 */
#include "engine/io/mapped_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/errors.h"

namespace Engine {

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) throw FileNotFoundError("Could not find file '" + path + "'");
        throw IOError("Cannot open '" + path + "': " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ArgumentError("Stream must be readable and seekable: '" + path + "'");
    }
    const size_t size = static_cast<size_t>(st.st_size);
    const uint8_t* data = nullptr;
    // mmap rejects a length of zero, so an empty file gets a null pointer and size 0, and the
    // destructor skips the unmapping.
    if (size > 0) {
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            throw IOError("Cannot map '" + path + "': " + std::strerror(errno));
        }
        data = static_cast<const uint8_t*>(p);
    }
    ::close(fd);
    // The mapping stays valid after the close, so no descriptor is stored.
    return std::unique_ptr<MappedFile>(new MappedFile(data, size));
}

MappedFile::~MappedFile() {
    if (m_data) ::munmap(const_cast<uint8_t*>(m_data), m_size);
}

}  // namespace Engine
