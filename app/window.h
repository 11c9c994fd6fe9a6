#pragma once
// The optional desktop window of the runner (SDL2): an OpenGL ES 3.0 context the render system
// draws into (resizable), and the window's touches, mouse, keys, text, focus, minimising (pause)
// and closing (quit) fed to engine/input. Headless runs never touch it.
#include <memory>
#include <string>

namespace Velmora {

class Window {
public:
    // Opens the window and starts drawing into it; the screen's dpi is the display's, or
    // `fallbackDpi` when the display reports none. Throws Engine::NotSupportedError when the runner
    // was built without SDL2, IOError when no window or no GL ES 3.0 context can be had.
    static std::unique_ptr<Window> Open(const std::string& title, int width, int height, float fallbackDpi);
    virtual ~Window() = default;
    // Hands pending window events to the input (they take effect next frame); the render step
    // presents the frame.
    virtual void Pump() = 0;
};

}  // namespace Velmora
