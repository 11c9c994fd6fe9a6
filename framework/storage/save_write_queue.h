#pragma once
// File writes of the save data, one file at a time per path: a write never interleaves with
// another of the same file, the latest data wins, and every write replaces the file atomically
// (temporary file in the same folder, flush, rename, folder flush). Internal to storage.
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace GameFramework::StoreableSystem::detail {

class SaveWriteQueue {
public:
    using Done = std::function<void(std::exception_ptr failure)>;

    static SaveWriteQueue& Instance();

    // Writes now on the calling thread and throws on failure. A background write of the same
    // file finishes first; one still waiting is dropped (this data is later) and its callers are
    // answered with this write's outcome.
    void WriteNow(const std::filesystem::path& path, const std::string& text);
    // Writes on a worker thread; done runs on the main thread once the data is on disk (or the
    // write failed). A later call for the same file that arrives while this one waits replaces
    // its data; both callers are answered when the newer data is written.
    void WriteLater(const std::filesystem::path& path, std::string text, Done done);
    // Blocks until no write of the file is running or waiting.
    void Flush(const std::filesystem::path& path);

private:
    struct Job {
        std::string text;
        std::vector<Done> done;
    };
    struct FileState {
        bool busy = false;
        std::optional<Job> next;
    };

    void Drain(std::string key, std::filesystem::path path, Job job);
    static void Answer(std::vector<Done> done, std::exception_ptr failure);

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::unordered_map<std::string, FileState> m_files;
};

}  // namespace GameFramework::StoreableSystem::detail
