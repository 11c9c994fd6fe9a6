// Bodies written to a file as they arrive: a download that is cut off, or a process that is
// killed, leaves the bytes received so far, which a later request continues.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/threads.h"
#include "engine/web/web_state.h"

namespace Engine {
namespace {

// Reads errno, so it must be called straight after the system call that failed, before anything
// else can change it.
std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// write may take fewer bytes than offered, so the span is cut by what was written and the rest is
// tried again. On false, errno still holds the reason for SystemError.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Hashes the first `size` bytes of the file; false on a read failure.
bool HashPrefix(int fd, std::int64_t size, Crypto::Md5& md5) {
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::int64_t at = 0;
    while (at < size) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - at, static_cast<std::int64_t>(buffer.size())));
        // pread leaves the file offset alone. A result of 0 means the file ends before `size`,
        // which counts as a failure because the hash would not cover the bytes being kept.
        const auto got = ::pread(fd, buffer.data(), want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        md5.Update({buffer.data(), static_cast<std::size_t>(got)});
        at += got;
    }
    return true;
}

// The last step of a request with a body file. Closing can bring up a write failure too, so it
// comes before the result is settled. A write error turns only a Success into a
// DataProcessingError; a request that failed already keeps its own reason. The hash is finished
// for successful bodies alone.
void Complete(const WebStatePtr& state, WebRequestResult result, std::string error) {
    auto& file = *state->file;
    if (file.fd >= 0 && ::close(file.fd) != 0 && file.writeError.empty())
        file.writeError = SystemError("Cannot write", state->options.bodyFile);
    file.fd = -1;
    if (!file.writeError.empty() && result == WebRequestResult::Success) {
        result = WebRequestResult::DataProcessingError;
        error = file.writeError;
    }
    if (file.md5 && result == WebRequestResult::Success) state->md5Hex = file.md5->FinishHex();
    state->Finish(result, std::move(error));
}

// Runs on a worker, one at a time per file, as the draining flag ensures. It takes all pending
// bytes under the lock, then hashes and writes them without it, so the web thread can go on
// appending meanwhile. It ends when nothing is pending, and then also completes the request if
// FinishBodyFile has left that to it.
void Drain(WebStatePtr state) {
    auto& file = *state->file;
    std::vector<std::uint8_t> chunk;
    for (;;) {
        {
            std::unique_lock lock(file.mutex);
            if (file.pending.empty()) {
                // Cleared under the same lock that found nothing pending, so a piece appended
                // afterwards sees the flag down and starts a new worker instead of being left
                // behind.
                file.draining = false;
                file.idle.notify_all();
                if (!file.finishRequested) return;
                lock.unlock();
                Complete(state, file.finishResult, std::move(file.finishError));
                return;
            }
            chunk.clear();
            chunk.swap(file.pending);  // the writer keeps one buffer, the web thread the other
            // After a failed write the later pieces are dropped, as writing them would leave a gap
            // in the file. Looping on still reaches the empty case, where a waiting finish is
            // carried out.
            if (!file.writeError.empty()) continue;
        }
        if (file.md5) file.md5->Update(chunk);
        if (!WriteAll(file.fd, chunk)) {
            std::lock_guard lock(file.mutex);
            file.writeError = SystemError("Cannot write", state->options.bodyFile);
        }
    }
}

}  // namespace

// Opens the file on a worker and calls start only once the file is ready at the right offset; each
// failure ends the request without start being called.
void OpenBodyFileThen(WebStatePtr state, void (*start)(WebStatePtr)) {
    state->file = std::make_unique<BodyFile>();
    if (state->options.computeMd5) state->file->md5 = std::make_unique<Crypto::Md5>();
    WorkerPool::Run([state, start] {
        auto& file = *state->file;
        const auto& path = state->options.bodyFile;
        // Never through a symbolic link: the file is ours, in a folder of ours.
        file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (state->options.resume ? 0 : O_TRUNC), 0644);
        if (file.fd < 0) {
            FinishRequest(state, WebRequestResult::DataProcessingError, SystemError("Cannot open", path));
            return;
        }
        struct stat info {};
        std::int64_t kept = 0;
        if (state->options.resume && ::fstat(file.fd, &info) == 0) kept = info.st_size;
        // With a limit of 1000 bytes, a file of 1200 is emptied and fetched from the start, while
        // one of 400 is continued at byte 400.
        if (kept > state->options.maxBodyBytes) kept = 0;  // longer than it may be: not ours to continue
        if (kept > 0) {
            // The main descriptor is write-only, so hashing the kept bytes needs a second one for
            // reading.
            int readFd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool hashed = readFd >= 0 && (!file.md5 || HashPrefix(readFd, kept, *file.md5));
            if (readFd >= 0) ::close(readFd);
            if (!hashed) {
                kept = 0;
                // HashPrefix may have fed part of the file to the hash before it failed, so the
                // hash starts afresh along with the file.
                if (file.md5) file.md5 = std::make_unique<Crypto::Md5>();
            }
        }
        // Cuts the file to the kept length and puts the offset there, since the writes that follow
        // go to the current offset.
        if (::ftruncate(file.fd, kept) != 0 || ::lseek(file.fd, kept, SEEK_SET) != kept) {
            FinishRequest(state, WebRequestResult::DataProcessingError, SystemError("Cannot write", path));
            return;
        }
        // bodyBytes counts the kept bytes as well, so AppendBody measures its limit against the
        // whole file and not just the new part.
        state->resumeFrom = state->bodyBytes = kept;
        if (kept > 0 && kept == state->options.maxBodyBytes) {
            state->finalUrl = state->url;  // already whole: nothing to ask the server for
            FinishRequest(state, WebRequestResult::Success, {});
            return;
        }
        start(std::move(state));
    });
}

// Throws away the kept part when the server sends the whole body after all. It waits for the
// worker to go idle first, because Drain uses the descriptor and the hash without holding the
// lock. A failure here is stored and comes back from the next append, or at completion.
void RestartBodyFile(const WebStatePtr& state) {
    auto& file = *state->file;
    std::unique_lock lock(file.mutex);
    file.idle.wait(lock, [&] { return !file.draining; });
    file.pending.clear();
    if (::ftruncate(file.fd, 0) != 0 || ::lseek(file.fd, 0, SEEK_SET) != 0)
        file.writeError = SystemError("Cannot write", state->options.bodyFile);
    if (file.md5) file.md5 = std::make_unique<Crypto::Md5>();
    state->bodyBytes = state->resumeFrom = 0;
}

// Only queues the piece, so a write error shows up at a later append or in Complete, not for the
// piece that caused it.
std::string AppendToBodyFile(const WebStatePtr& state, std::span<const std::uint8_t> piece) {
    auto& file = *state->file;
    std::lock_guard lock(file.mutex);
    if (!file.writeError.empty()) return file.writeError;
    file.pending.insert(file.pending.end(), piece.begin(), piece.end());
    if (!file.draining) {
        file.draining = true;
        WorkerPool::Run([state] { Drain(state); });
    }
    return {};
}

// If a worker is still writing, the result is left for it to deliver after the last pending byte;
// otherwise the request is completed here, on the calling thread.
void FinishBodyFile(const WebStatePtr& state, WebRequestResult result, std::string error) {
    auto& file = *state->file;
    {
        std::lock_guard lock(file.mutex);
        if (file.draining) {
            file.finishRequested = true;
            file.finishResult = result;
            file.finishError = std::move(error);
            return;
        }
    }
    Complete(state, result, std::move(error));
}

}  // namespace Engine
