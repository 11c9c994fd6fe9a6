/*
 * Downloads an audio file and turns it into a clip without blocking the caller. IsDone drives the
 * work: one poll finds the download finished and hands the bytes to a worker, and a later one
 * picks up the decoded data and makes the clip. Without polling, the request does not move on. A
 * failed download or decode also ends as done, with the result and error set.
 */
#include "engine/audio/audio_request.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/core/threads.h"

namespace Engine {

// Shared by the request and the worker, so it outlives a request destroyed during decoding. The
// release store on done makes data and error visible to the acquire load in IsDone.
struct AudioClipRequest::Decoding {
    std::atomic<bool> done{false};
    std::shared_ptr<const AudioData> data;  // set before done
    std::string error;
};

namespace {
// "music/theme.ogg?v=2" gives "theme"; a leading dot is kept, so ".ogg" stays whole.
std::string ClipName(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    path = path.substr(path.find_last_of('/') + 1);
    const auto dot = path.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? path : path.substr(0, dot);
}
}  // namespace

std::shared_ptr<AudioClipRequest> AudioClipRequest::Get(std::string url, AudioType type) {
    std::shared_ptr<AudioClipRequest> request(new AudioClipRequest());
    request->m_url = url;
    request->m_type = type;
    request->m_web = std::make_unique<WebRequest>(WebRequest::Get(std::move(url)));
    return request;
}

AudioClipRequest::~AudioClipRequest() = default;

float AudioClipRequest::Progress() const {
    if (m_done) return 1.0f;
    return m_web ? m_web->Progress() * 0.99f : 0.99f;
}

bool AudioClipRequest::IsDone() {
    if (m_done) return true;
    if (!m_decoding) {
        if (!m_web->IsDone()) return false;
        m_result = m_web->Result();
        m_code = m_web->ResponseCode();
        if (m_result != WebRequestResult::Success) {
            m_error = m_web->Error();
            m_web.reset();
            m_done = true;
            return true;
        }
        m_decoding = std::make_shared<Decoding>();
        // Copied because the web request that holds the bytes is dropped before the worker has
        // finished.
        auto body = std::make_shared<std::vector<uint8_t>>(m_web->Data().begin(), m_web->Data().end());
        m_web.reset();
        WorkerPool::Run([decoding = m_decoding, body, url = m_url, type = m_type] {
            try {
                decoding->data = DecodeAudio(url, *body, type);
            } catch (const std::exception& e) {
                decoding->error = e.what();
            }
            decoding->done.store(true, std::memory_order_release);
        });
        return false;
    }
    if (!m_decoding->done.load(std::memory_order_acquire)) return false;
    if (m_decoding->data) {
        m_clip = std::make_shared<AudioClip>(ClipName(m_url), std::move(m_decoding->data));
    } else {
        m_result = WebRequestResult::DataProcessingError;
        m_error = std::move(m_decoding->error);
    }
    m_decoding.reset();
    m_done = true;
    return true;
}

}  // namespace Engine
