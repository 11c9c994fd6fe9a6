#pragma once
// The platform's clipboard of text: the window puts the system clipboard behind it; headless runs
// and tests keep an in-process one, so copy and paste work the same everywhere.
#include <string>

namespace Engine {

class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

class Clipboard {
public:
    static std::string GetText();
    static void SetText(const std::string& text);
    // The system clipboard from now on (nullptr: back to the in-process one). The caller keeps
    // it alive while it is set.
    static void SetBackend(ClipboardBackend* backend);
};

}  // namespace Engine
