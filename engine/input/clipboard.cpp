/*
 * Sends clipboard text to the backend that is set, or to a string held in the process when there
 * is none.
 */
#include "engine/input/clipboard.h"

namespace Engine {
namespace {

class InProcessClipboard final : public ClipboardBackend {
public:
    std::string GetText() override { return m_text; }
    void SetText(const std::string& text) override { m_text = text; }

private:
    std::string m_text;
};

InProcessClipboard& Local() {
    static InProcessClipboard clipboard;
    return clipboard;
}

ClipboardBackend*& Current() {
    static ClipboardBackend* backend = nullptr;
    return backend;
}

// Chosen anew on each call, so SetBackend works at once; text held by the previous backend is not
// carried over.
ClipboardBackend& Backend() { return Current() ? *Current() : Local(); }

}  // namespace

std::string Clipboard::GetText() { return Backend().GetText(); }
void Clipboard::SetText(const std::string& text) { Backend().SetText(text); }
void Clipboard::SetBackend(ClipboardBackend* backend) { Current() = backend; }

}  // namespace Engine
