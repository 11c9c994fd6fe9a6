#include "app/window.h"

#include "engine/core/errors.h"

#ifdef VELMORA_HAS_SDL
#include <SDL.h>

#include <cmath>

#include "app/sdl_input.h"
#include "engine/audio/audio_system.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#endif

namespace Velmora {

#ifdef VELMORA_HAS_SDL
namespace {

class SdlWindow final : public Window {
public:
    SdlWindow(SDL_Window* window, SDL_Renderer* renderer) : m_window(window), m_renderer(renderer) {
        Engine::InputEvent screen;
        screen.kind = Engine::InputEventKind::Screen;
        SDL_GetWindowSize(window, &screen.width, &screen.height);
        float dpi = 0;
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &dpi, nullptr, nullptr) == 0 && dpi > 0) screen.dpi = dpi;
        Engine::Input::Feed(screen);
        Engine::InputEvent mouse;
        mouse.kind = Engine::InputEventKind::MousePresence;
        mouse.flag = true;
        Engine::Input::Feed(mouse);
        SDL_StartTextInput();
    }
    ~SdlWindow() override {
        SDL_StopTextInput();
        Engine::AudioSystem::CloseDevice();
        SDL_DestroyRenderer(m_renderer);
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Events take effect at the start of the next frame.
    void Pump() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) m_input.Translate(event);
        // A slow pulse shows the loop is alive until there is a renderer to show the scene.
        const double t = Engine::Time::UnscaledTime();
        const Uint8 level = static_cast<Uint8>(24 + 16 * (1 + std::sin(t * 2)) / 2);
        SDL_SetRenderDrawColor(m_renderer, level, level, static_cast<Uint8>(level + 12), 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderPresent(m_renderer);
    }

private:
    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    SdlInput m_input;
};

}  // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw Engine::IOError(std::string("cannot open a window: ") + SDL_GetError());
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Engine::IOError("cannot open a window: " + why);
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Engine::IOError("cannot draw into the window: " + why);
    }
    auto opened = std::make_unique<SdlWindow>(window, renderer);
    // The window plays sound; a machine without an audio device still shows the game.
    try {
        Engine::AudioSystem::OpenDevice();
    } catch (const Engine::Exception& e) {
        Engine::Debug::LogWarning(std::string("no sound: ") + e.what());
    }
    return opened;
}
#else
std::unique_ptr<Window> Window::Open(const std::string&, int, int) {
    throw Engine::NotSupportedError("this runner was built without window support (configure with VELMORA_WITH_SDL=ON)");
}
#endif

}  // namespace Velmora
