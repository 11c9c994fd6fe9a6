/*
 * Builds an all-or-nothing read on the virtual Read, which may return fewer bytes than asked, by
 * calling it until count is reached.
 */
#include "engine/io/stream.h"

#include "engine/core/errors.h"

namespace Engine {

void Stream::ReadExactly(uint8_t* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        const int64_t n = Read(buffer, done, count - done);
        if (n <= 0) throw EndOfStreamError("Unable to read beyond the end of the stream.");
        done += n;
    }
}

}  // namespace Engine
