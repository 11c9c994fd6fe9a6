/*
 * Writes a file by filling a temporary beside the target and renaming it into place, with flushes
 * that fix the order in which the steps reach the disk. Before each such write, leftovers of dead
 * processes for the same target are cleared, recognized by the process id in their names.
 * Descriptors are closed by an owning wrapper, and system call failures that matter become IOError
 * with the system's reason. Callers that prepare a file themselves can combine the separate flush
 * and rename functions.
 */
#include "engine/files/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/errors.h"

namespace Engine::Files {
namespace {

// Takes the error number as an argument because cleanup calls made before reporting may overwrite
// errno.
[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw IOError(what + " '" + path.string() + "': " + std::strerror(error));
}

// Sole owner of a file descriptor; a negative value means there is nothing to close.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor over and leaves -1 behind, so the destructor cannot close a number the
    // system may have reused by then.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// A bare name such as "save.dat" has an empty parent, which cannot be opened as a folder, so "."
// stands in for it.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// ".<name>.tmp-<pid>-<n>": beside the target, hidden, and naming the process that writes it.
std::string TemporaryPrefixFor(const std::filesystem::path& path) { return "." + path.filename().string() + ".tmp-"; }

std::filesystem::path TemporaryNameFor(const std::filesystem::path& path) {
    // Tells apart writes within one process, also from several threads; the process id tells
    // processes apart. Process 1234 writes "save.dat" first through ".save.dat.tmp-1234-0".
    static std::atomic<unsigned> counter{0};
    return path.parent_path() /
           (TemporaryPrefixFor(path) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
}

// The writer's process id when name is one of our temporaries for the file with that prefix.
std::optional<pid_t> TemporaryOwner(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto digits = [](std::string_view s) {
        // Ten digits at most keeps the std::stoll below from overflowing and throwing.
        return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const auto dash = name.find('-');
    // For "1234-0" both sides of the first dash are digits and the owner is 1234. "1234-0-1" is
    // refused because "0-1" contains a dash.
    if (dash == std::string_view::npos || !digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)))
        return std::nullopt;
    const long long pid = std::stoll(std::string(name.substr(0, dash)));
    // Zero and negative ids must not get through: kill() would take them as process groups, not as
    // one process.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only tests for existence. EPERM means the process exists but
// belongs to someone else, so only ESRCH counts as gone.
bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A crash between creating the temporary and the rename leaves it behind. The next write of the
// same file removes those whose writer no longer runs; a live writer's (another process saving
// now) and anything not named like ours is left alone. Best effort: a failure here never fails
// the write.
void RemoveStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = TemporaryPrefixFor(path);
    const std::filesystem::path folder = FolderOf(path);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const auto owner = TemporaryOwner(name, prefix);
        // Our own id is skipped because another thread may be writing that temporary right now.
        if (!owner || *owner == ::getpid() || !ProcessIsGone(*owner)) continue;
        std::error_code kind;
        if (it->symlink_status(kind).type() != std::filesystem::file_type::regular) continue;
        ::unlink(it->path().c_str());
    }
}

}  // namespace

void SyncDirectory(const std::filesystem::path& dir) {
    Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) Fail("Cannot open folder", dir, errno);
    // EINVAL is tolerated because some file systems do not support fsync on a folder.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL) Fail("Cannot flush folder", dir, errno);
}

void SyncFile(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.Get() < 0) Fail("Cannot open", path, errno);
    if (::fsync(fd.Get()) != 0) Fail("Cannot flush", path, errno);
}

void WriteAllBytesAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    RemoveStaleTemporaries(path);  // first: on a full disk they may be what is in the way
    const auto temporary = TemporaryNameFor(path);
    // O_EXCL refuses a name that already exists, even as a link, so nothing else is overwritten.
    // The target takes on this new file's mode, 0644 less the umask, not that of the file it
    // replaces.
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.Get() < 0) Fail("Cannot create", temporary, errno);
    // Does not return, since Fail throws. errno is passed in by value, before close and unlink can
    // change it.
    auto discard = [&](const std::string& what, int error) {
        ::close(fd.Release());
        ::unlink(temporary.c_str());
        Fail(what, temporary, error);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            discard("Cannot write", errno);
        }
        // write() may accept fewer bytes than asked, so the loop goes on from where it stopped.
        written += static_cast<std::size_t>(n);
    }
    // Must come before the rename; otherwise a power loss could leave the new name on disk
    // pointing at content that never got there.
    if (::fsync(fd.Get()) != 0) discard("Cannot flush", errno);
    // Some file systems report a failed write only at close. Releasing first prevents a second
    // close by the destructor, even when this one fails.
    if (::close(fd.Release()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail("Cannot close", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail("Cannot replace", path, error);
    }
    SyncDirectory(FolderOf(path));
}

void WriteAllTextAtomic(const std::filesystem::path& path, std::string_view text) {
    WriteAllBytesAtomic(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Flushes only the target's folder, not the content of from; call SyncFile on from beforehand when
// its bytes must survive a power loss.
void ReplaceFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) Fail("Cannot move to", to, errno);
    SyncDirectory(FolderOf(to));
}

}  // namespace Engine::Files
