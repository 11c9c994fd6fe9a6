#include "framework/hotfix/download_queue.h"

namespace Game::Hotfix {

DownloadQueue::DownloadQueue(std::vector<DownloadItem> items) : m_items(std::move(items)) { TopUp(); }

const Engine::WebRequest* DownloadQueue::Current() const {
    if (AtEnd() || m_window.empty() || !m_window.front()) return nullptr;
    return &*m_window.front();
}

bool DownloadQueue::CurrentDone() const {
    const auto* request = Current();
    return !request || request->IsDone();
}

void DownloadQueue::Advance() {
    if (AtEnd()) return;
    m_bytesInFlight -= m_items[m_index].url.empty() ? 0 : m_items[m_index].size;
    m_window.pop_front();
    ++m_index;
    TopUp();
}

void DownloadQueue::TopUp() {
    // Always at least the current file; more while the window has room.
    while (m_nextToStart < m_items.size() &&
           (m_window.empty() ||
            (m_window.size() < kMaxFilesInFlight && m_bytesInFlight + m_items[m_nextToStart].size <= kMaxBytesInFlight))) {
        const auto& item = m_items[m_nextToStart++];
        if (item.url.empty()) {
            m_window.emplace_back(std::nullopt);
            continue;
        }
        m_window.emplace_back(Engine::WebRequest::Get(item.url, {.computeMd5 = true}));
        m_bytesInFlight += item.size;
    }
}

}  // namespace Game::Hotfix
