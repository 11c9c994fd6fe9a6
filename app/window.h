#pragma once
// The optional desktop window of the runner (SDL2): shows the frame and feeds the window's
// touches, mouse, keys, text, focus, minimising (pause) and closing (quit) to engine/input.
// Headless runs never touch it.
#include <memory>
#include <string>

namespace Velmora {

class Window {
public:
    // Throws Engine::NotSupportedError when the runner was built without SDL2, IOError when no
    // window can be opened.
    static std::unique_ptr<Window> Open(const std::string& title, int width, int height);
    virtual ~Window() = default;
    // Hands pending window events to the input (they take effect next frame) and presents the frame.
    virtual void Pump() = 0;
};

}  // namespace Velmora
