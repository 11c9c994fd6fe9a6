/*
 * Wraps POSIX file descriptors in two ways. ReadOnlyFile reads with pread at offsets the caller
 * gives, so it has no cursor and its reads can overlap between threads. FileStream relies on the
 * kernel's file offset, which Read, Write and Seek all move, so users of one stream must take
 * turns. Reads and writes interrupted by a signal are retried, and other failures become
 * exceptions.
 */
#include "engine/io/file_stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/errors.h"

namespace Engine {
namespace {

// Must run right after the failed open, before another call can overwrite errno. The value is
// copied first because building the message may change it.
[[noreturn]] void ThrowOpenError(const std::string& path) {
    const int err = errno;
    if (err == ENOENT) throw FileNotFoundError("Could not find file '" + path + "'");
    throw IOError("Cannot open '" + path + "': " + std::strerror(err));
}

}  // namespace

std::shared_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowOpenError(path);
    struct stat st {};
    // A directory can be opened read-only and a pipe has no offsets for pread, so only regular
    // files pass. The descriptor is closed by hand because no object owns it yet.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IOError("Not a regular file: '" + path + "'");
    }
    return std::shared_ptr<ReadOnlyFile>(new ReadOnlyFile(fd, static_cast<int64_t>(st.st_size), path));
}

ReadOnlyFile::~ReadOnlyFile() { ::close(m_fd); }

// Loops because pread may return fewer bytes than asked. Zero means end of file: reading 20 bytes
// at offset 90 of a 100-byte file gets 10, then 0, and returns 10.
int64_t ReadOnlyFile::ReadSomeAt(int64_t offset, void* buffer, int64_t count) const {
    if (offset < 0 || count < 0) throw ArgumentOutOfRangeError("offset");
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, out + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOError("Read failed on '" + m_path + "': " + std::strerror(errno));
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

void ReadOnlyFile::ReadAt(int64_t offset, void* buffer, int64_t count) const {
    if (ReadSomeAt(offset, buffer, count) != count)
        throw EndOfStreamError("Unable to read beyond the end of the stream.");
}

std::unique_ptr<FileStream> FileStream::OpenRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowOpenError(path);
    return std::unique_ptr<FileStream>(new FileStream(fd, true, false, path));
}

std::unique_ptr<FileStream> FileStream::Create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ThrowOpenError(path);
    return std::unique_ptr<FileStream>(new FileStream(fd, true, true, path));
}

FileStream::~FileStream() { Dispose(); }

// Dispose sets the descriptor to -1, which is the closed state tested here.
void FileStream::CheckOpen() const {
    if (m_fd < 0) throw ObjectDisposedError("FileStream");
}

int64_t FileStream::Length() const {
    CheckOpen();
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) throw IOError("Cannot stat '" + m_path + "'");
    return st.st_size;
}

int64_t FileStream::Position() const {
    CheckOpen();
    return ::lseek(m_fd, 0, SEEK_CUR);
}

void FileStream::SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }

int64_t FileStream::Read(uint8_t* buffer, int64_t offset, int64_t count) {
    CheckOpen();
    if (offset < 0 || count < 0) throw ArgumentOutOfRangeError(offset < 0 ? "offset" : "count");
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer + offset, static_cast<size_t>(count));
        // A short count goes back as it is; Stream::ReadExactly does the looping for callers that
        // need every byte.
        if (n >= 0) return n;
        if (errno != EINTR) throw IOError("Read failed on '" + m_path + "': " + std::strerror(errno));
    }
}

void FileStream::Write(const uint8_t* buffer, int64_t offset, int64_t count) {
    CheckOpen();
    if (!m_writable) throw NotSupportedError("Stream does not support writing.");
    // write may accept part of the data, so the loop goes on from done until count bytes are out.
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, buffer + offset + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOError("Write failed on '" + m_path + "': " + std::strerror(errno));
        }
        done += n;
    }
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    CheckOpen();
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(m_fd, offset, whence);
    if (pos < 0) throw IOError("An attempt was made to move the position before the beginning of the stream.");
    return pos;
}

void FileStream::SetLength(int64_t length) {
    CheckOpen();
    if (!m_writable) throw NotSupportedError("Stream does not support writing.");
    if (::ftruncate(m_fd, length) != 0) throw IOError("Cannot set the length of '" + m_path + "'");
}

// Setting -1 lets the destructor call this again after an explicit Dispose. A second close could
// hit an unrelated file that was given the same number.
void FileStream::Dispose() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace Engine
