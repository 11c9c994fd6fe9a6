/*
 * Opens the runner's desktop window with an OpenGL ES 3.0 context through SDL and joins it to the
 * engine, or throws in a build without SDL. Opening sets up video, window and context, then starts
 * the renderer with callbacks that swap the window and measure it. The window object then reports
 * its size and the mouse to the input and lends the engine the system clipboard. Its pump turns
 * pending SDL events into input and follows the edited text field; it does no swapping itself.
 * Destruction releases the renderer before the context and window that it uses.
 */
#include "app/window.h"

#include "engine/core/errors.h"

#ifdef VELMORA_HAS_SDL
#include <SDL.h>

#include "app/sdl_input.h"
#include "engine/audio/audio_system.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/clipboard.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#endif

namespace Velmora {

#ifdef VELMORA_HAS_SDL
namespace {

// The system clipboard behind Engine::Clipboard while the window is open.
class SdlClipboard final : public Engine::ClipboardBackend {
public:
    // SDL hands over a buffer the caller must free with SDL_free, so the text is copied out first;
    // a null result reads as an empty string.
    std::string GetText() override {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }
    void SetText(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
};

class SdlWindow final : public Window {
public:
    SdlWindow(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {
        Engine::InputEvent screen;
        screen.kind = Engine::InputEventKind::Screen;
        SDL_GetWindowSize(window, &screen.width, &screen.height);
        float dpi = 0;
        // When SDL reports no positive density, the event keeps its default dpi.
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &dpi, nullptr, nullptr) == 0 && dpi > 0) screen.dpi = dpi;
        Engine::Input::Feed(screen);
        Engine::InputEvent mouse;
        mouse.kind = Engine::InputEventKind::MousePresence;
        mouse.flag = true;
        Engine::Input::Feed(mouse);
        SDL_StartTextInput();
        Engine::Clipboard::SetBackend(&m_clipboard);
    }
    ~SdlWindow() override {
        // The backend is a member of this window, so the engine lets go of it before that member
        // is destroyed.
        Engine::Clipboard::SetBackend(nullptr);
        SDL_StopTextInput();
        Engine::AudioSystem::CloseDevice();
        // The renderer draws in this context and its callbacks hold the raw window pointer, so it
        // stops before either is destroyed.
        Engine::RenderSystem::Stop();
        SDL_GL_DeleteContext(m_context);
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Events take effect at the start of the next frame.
    void Pump() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) m_input.Translate(event);
        // The input method's candidates next to the field being edited (SDL counts y from the top).
        if (const Engine::Rect& r = Engine::Input::TextInputRect(); !(r == m_textInputRect)) {
            // Stored even when empty, so a field that returns to the same place counts as a change
            // and is sent to SDL again.
            m_textInputRect = r;
            // The engine's y is the lower edge counted from the bottom: on a screen 720 high, y
            // 100 and height 40 give a top of 720 - 100 - 40 = 580.
            SDL_Rect at{static_cast<int>(r.x), static_cast<int>(static_cast<float>(Engine::Screen::height) - r.y - r.height),
                        static_cast<int>(r.width), static_cast<int>(r.height)};
            if (r.width > 0 || r.height > 0) SDL_SetTextInputRect(&at);
        }
    }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
    SdlInput m_input;
    SdlClipboard m_clipboard;
    Engine::Rect m_textInputRect;
};

// Reads SDL's error text first, since the cleanup calls may replace it. Pass the window once it
// exists, so that it is destroyed too.
[[noreturn]] void Fail(const std::string& what, SDL_Window* window = nullptr) {
    std::string why = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw Engine::IOError(what + ": " + why);
}

}  // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height, float fallbackDpi) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("cannot open a window (SDL video)");
    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) Fail("cannot open a window");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) Fail("cannot draw into the window (tried an OpenGL ES 3.0 context through SDL)", window);
    // Acts on the current context, which SDL_GL_CreateContext has just made this one.
    SDL_GL_SetSwapInterval(Engine::QualitySettings::vSyncCount > 0 ? 1 : 0);
    float dpi = 0;
    Engine::Screen::dpi = SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &dpi, nullptr, nullptr) == 0 && dpi > 0 ? dpi : fallbackDpi;
    try {
        // The size callback reports drawable pixels, which can exceed the window's size on a
        // high-density display.
        Engine::RenderSystem::StartWithCurrentContext([window] { SDL_GL_SwapWindow(window); },
                                                      [window](int& w, int& h) { SDL_GL_GetDrawableSize(window, &w, &h); });
    } catch (const std::exception& e) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Engine::IOError(std::string("cannot draw into the window (OpenGL ES 3.0 through SDL): ") + e.what());
    }
    auto opened = std::make_unique<SdlWindow>(window, context);
    // The window plays sound; a machine without an audio device still shows the game.
    try {
        Engine::AudioSystem::OpenDevice();
    } catch (const Engine::Exception& e) {
        Engine::Debug::LogWarning(std::string("no sound: ") + e.what());
    }
    return opened;
}
#else
std::unique_ptr<Window> Window::Open(const std::string&, int, int, float) {
    throw Engine::NotSupportedError("this runner was built without window support (configure with VELMORA_WITH_SDL=ON)");
}
#endif

}  // namespace Velmora
