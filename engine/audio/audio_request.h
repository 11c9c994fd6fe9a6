#pragma once
// Downloading a clip: an HTTP GET (or a "jar:file://" package entry) through the web layer, the
// body decoded on the worker pool. Polled on the main thread like any request; the clip is made
// on the main thread by the IsDone() that sees the decoding finished.
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/web/web_request.h"

namespace Engine {

class AudioClipRequest {
public:
    // The clip is named after the URL's file name without its extension.
    static std::shared_ptr<AudioClipRequest> Get(std::string url, AudioType type = AudioType::Unknown);
    ~AudioClipRequest();

    const std::string& Url() const { return m_url; }
    bool IsDone();
    float Progress() const;
    // The web request's result; DataProcessingError when the body is not audio this engine
    // decodes (Error() then says why, naming the URL).
    WebRequestResult Result() const { return m_result; }
    const std::string& Error() const { return m_error; }
    long ResponseCode() const { return m_code; }
    // Null until done, and when nothing was decoded.
    std::shared_ptr<AudioClip> GetClip() const { return m_clip; }

private:
    struct Decoding;
    AudioClipRequest() = default;
    std::string m_url;
    AudioType m_type = AudioType::Unknown;
    std::unique_ptr<WebRequest> m_web;
    std::shared_ptr<Decoding> m_decoding;
    bool m_done = false;
    WebRequestResult m_result = WebRequestResult::InProgress;
    std::string m_error;
    long m_code = 0;
    std::shared_ptr<AudioClip> m_clip;
};

}  // namespace Engine
