#pragma once
// A stream over an operating-system file, and positional reads for code that shares one open
// file between threads.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/io/stream.h"

namespace Engine {

// An open read-only file that many threads may read at given offsets at once.
class ReadOnlyFile {
public:
    // Throws FileNotFoundError / IOError.
    static std::shared_ptr<ReadOnlyFile> Open(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int64_t Size() const { return m_size; }
    const std::string& Path() const { return m_path; }
    // Reads exactly count bytes at offset; throws EndOfStreamError when the file is shorter.
    void ReadAt(int64_t offset, void* buffer, int64_t count) const;
    // Reads what is there, up to count bytes; returns the number read.
    int64_t ReadSomeAt(int64_t offset, void* buffer, int64_t count) const;

private:
    ReadOnlyFile(int fd, int64_t size, std::string path) : m_fd(fd), m_size(size), m_path(std::move(path)) {}
    int m_fd;
    int64_t m_size;
    std::string m_path;
};

class FileStream final : public Stream {
public:
    static std::unique_ptr<FileStream> OpenRead(const std::string& path);
    static std::unique_ptr<FileStream> Create(const std::string& path);
    ~FileStream() override;

    bool CanRead() const override { return m_fd >= 0 && m_readable; }
    bool CanSeek() const override { return m_fd >= 0; }
    bool CanWrite() const override { return m_fd >= 0 && m_writable; }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t position) override;
    int64_t Read(uint8_t* buffer, int64_t offset, int64_t count) override;
    void Write(const uint8_t* buffer, int64_t offset, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void Flush() override {}
    void SetLength(int64_t length) override;
    void Dispose() override;

private:
    FileStream(int fd, bool readable, bool writable, std::string path)
        : m_fd(fd), m_readable(readable), m_writable(writable), m_path(std::move(path)) {}
    void CheckOpen() const;
    int m_fd;
    bool m_readable;
    bool m_writable;
    std::string m_path;
};

}  // namespace Engine
