/*
 * Keeps up to eight downloads running ahead of the caller, which takes results from the front. The
 * front of m_window belongs to m_items[m_index], and m_nextToStart stays m_index plus the window's
 * length. The constructor fills the window; Advance drops the front and refills it.
 */
#include "framework/hotfix/download_queue.h"

namespace Game::Hotfix {

DownloadQueue::DownloadQueue(std::vector<DownloadItem> items, Engine::WebRequestOptions base)
    : m_items(std::move(items)), m_base(std::move(base)) {
    TopUp();
}

const Engine::WebRequest* DownloadQueue::Current() const {
    if (AtEnd() || m_window.empty() || !m_window.front()) return nullptr;
    return &*m_window.front();
}

bool DownloadQueue::CurrentDone() const {
    // No request counts as done, so polling an unfetched item does not wait forever.
    const auto* request = Current();
    return !request || request->IsDone();
}

Engine::WebRequest DownloadQueue::Start(const DownloadItem& item) const {
    auto options = m_base;
    options.computeMd5 = true;
    options.maxBodyBytes = item.size;
    options.bodyFile = item.file;
    options.resume = true;
    return Engine::WebRequest::Get(item.url, std::move(options));
}

void DownloadQueue::Retry() {
    if (AtEnd() || !m_window.front()) return;
    m_window.front().reset();  // ends the old request (and closes its file) first
    m_window.front().emplace(Start(m_items[m_index]));
}

void DownloadQueue::Advance() {
    if (AtEnd()) return;
    m_window.pop_front();
    ++m_index;
    TopUp();
}

// With 10 items the constructor handles 0 to 7, and the first Advance handles 8.
void DownloadQueue::TopUp() {
    // Always at least the current file; more while the window has room.
    while (m_nextToStart < m_items.size() && m_window.size() < kMaxFilesInFlight) {
        const auto& item = m_items[m_nextToStart++];
        // The empty slot keeps the window aligned with m_items.
        if (item.url.empty())
            m_window.emplace_back(std::nullopt);
        else
            m_window.emplace_back(Start(item));
    }
}

}  // namespace Game::Hotfix
