/*
 * Serves a byte vector through the Stream interface. The stream owns the bytes, one position that
 * reads and seeks share, and a disposed flag that makes both throw while length and position can
 * still be queried.
 */
#pragma once
// A read-only stream over bytes held in memory.
#include <vector>

#include "engine/io/stream.h"

namespace Engine {

class MemoryStream final : public Stream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool CanRead() const override { return !m_disposed; }
    bool CanSeek() const override { return !m_disposed; }
    bool CanWrite() const override { return false; }
    int64_t Length() const override { return static_cast<int64_t>(m_bytes.size()); }
    int64_t Position() const override { return m_position; }
    // Goes through Seek to get its disposed and negative-position checks.
    void SetPosition(int64_t position) override { Seek(position, SeekOrigin::Begin); }
    int64_t Read(uint8_t* buffer, int64_t offset, int64_t count) override;
    void Write(const uint8_t*, int64_t, int64_t) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void Flush() override {}
    void SetLength(int64_t) override;
    // Only marks the stream; the bytes are freed with the object.
    void Dispose() override { m_disposed = true; }

private:
    std::vector<uint8_t> m_bytes;
    int64_t m_position = 0;
    bool m_disposed = false;
};

}  // namespace Engine
