#pragma once
// The updater's files, fetched in list order through a small window of requests in flight: while
// one file is verified the next ones are already arriving (and being hashed and written), so a
// long list of files is not paced by round trips and digests one at a time. Results are taken
// in order. Each file goes straight to its place in the download folder and is resumed from
// what is there.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/web/web_request.h"

namespace Game::Hotfix {

struct DownloadItem {
    std::string url;           // empty: not to be fetched (a refused entry keeps its place)
    std::int64_t size = 0;     // the listed size: the body may not exceed it
    std::string file;          // where the body goes
};

class DownloadQueue {
public:
    static constexpr std::size_t kMaxFilesInFlight = 8;

    // `base` carries the per-request rules (minimum speed); the queue sets the rest per file.
    explicit DownloadQueue(std::vector<DownloadItem> items, Engine::WebRequestOptions base = {});

    std::size_t Count() const { return m_items.size(); }
    std::size_t Index() const { return m_index; }
    bool AtEnd() const { return m_index >= m_items.size(); }
    const DownloadItem& CurrentItem() const { return m_items[m_index]; }
    // The current file's request, or null for an item that is not fetched.
    const Engine::WebRequest* Current() const;
    bool CurrentDone() const;
    // Asks for the current file again, continuing what its file holds.
    void Retry();
    // Drops the current file's request and moves to the next file.
    void Advance();

private:
    void TopUp();
    Engine::WebRequest Start(const DownloadItem& item) const;

    std::vector<DownloadItem> m_items;
    Engine::WebRequestOptions m_base;
    std::deque<std::optional<Engine::WebRequest>> m_window;  // requests of items m_index, m_index+1, ...
    std::size_t m_index = 0;
    std::size_t m_nextToStart = 0;
};

}  // namespace Game::Hotfix
