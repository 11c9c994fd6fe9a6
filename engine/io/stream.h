#pragma once
// Byte streams: the read/seek/write surface that file readers and windows over other streams
// share. Positions and lengths are signed 64-bit, as the framework's records store them.
#include <cstdint>

namespace Engine {

enum class SeekOrigin { Begin, Current, End };

class Stream {
public:
    virtual ~Stream() = default;
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t position) = 0;
    // Reads up to count bytes into buffer[offset...]; returns the number read, 0 at the end.
    virtual int64_t Read(uint8_t* buffer, int64_t offset, int64_t count) = 0;
    virtual void Write(const uint8_t* buffer, int64_t offset, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void Flush() = 0;
    virtual void SetLength(int64_t length) = 0;
    virtual void Dispose() = 0;

    // Reads exactly count bytes or throws EndOfStreamError.
    void ReadExactly(uint8_t* buffer, int64_t count);
};

}  // namespace Engine
