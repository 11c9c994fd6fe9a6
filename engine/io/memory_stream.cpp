/*
 * Implements reading and seeking over bytes that stay fixed: Read copies from the current position
 * and advances it, Seek moves it, and the writing calls throw.
 */
#include "engine/io/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/errors.h"

namespace Engine {

int64_t MemoryStream::Read(uint8_t* buffer, int64_t offset, int64_t count) {
    if (m_disposed) throw ObjectDisposedError("MemoryStream");
    if (count < 0 || offset < 0) throw ArgumentOutOfRangeError("count");
    // With 10 bytes held and the position at 8, a request for 5 gives min(5, 2) = 2. At position
    // 12 the difference is -2, which the clamp turns into 0, the end-of-stream result.
    const int64_t n = std::max<int64_t>(0, std::min(count, Length() - m_position));
    if (n > 0) std::memcpy(buffer + offset, m_bytes.data() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

void MemoryStream::Write(const uint8_t*, int64_t, int64_t) { throw NotSupportedError("Stream does not support writing."); }
void MemoryStream::SetLength(int64_t) { throw NotSupportedError("Stream does not support writing."); }

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    if (m_disposed) throw ObjectDisposedError("MemoryStream");
    const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? m_position : Length();
    // A position beyond the end is allowed; Read then returns 0.
    if (base + offset < 0) throw IOError("An attempt was made to move the position before the beginning of the stream.");
    m_position = base + offset;
    return m_position;
}

}  // namespace Engine
