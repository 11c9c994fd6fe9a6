#include "app/window.h"

#include "engine/core/errors.h"

#ifdef VELMORA_HAS_SDL
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#endif

namespace Velmora {

#ifdef VELMORA_HAS_SDL
namespace {

// SDL's events as the engine's input: pixels from the bottom left, small finger ids, key names
// in lower case ("a", "return", "left ctrl").
class SdlInput {
public:
    void Translate(const SDL_Event& event) {
        using Engine::InputEventKind;
        Engine::InputEvent e;
        switch (event.type) {
            case SDL_QUIT: e.kind = InputEventKind::Quit; break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        e.kind = InputEventKind::Screen;
                        e.width = event.window.data1;
                        e.height = event.window.data2;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        e.kind = InputEventKind::Focus;
                        e.flag = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                        // Restoring a maximised window is no return from the background.
                        if ((event.window.event == SDL_WINDOWEVENT_MINIMIZED) == m_paused) return;
                        m_paused = !m_paused;
                        e.kind = InputEventKind::Pause;
                        e.flag = m_paused;
                        break;
                    case SDL_WINDOWEVENT_ENTER:
                    case SDL_WINDOWEVENT_LEAVE:
                        e.kind = InputEventKind::MousePresence;
                        e.flag = event.window.event == SDL_WINDOWEVENT_ENTER;
                        break;
                    default: return;
                }
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which == SDL_TOUCH_MOUSEID) return;  // a finger, reported as a touch
                e.kind = InputEventKind::MouseMove;
                e.position = Pixels(event.motion.x, event.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.which == SDL_TOUCH_MOUSEID) return;
                const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                                   : event.button.button == SDL_BUTTON_RIGHT ? 1
                                   : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                               : -1;
                if (button < 0) return;
                e.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEventKind::MouseDown : InputEventKind::MouseUp;
                e.button = button;
                e.position = Pixels(event.button.x, event.button.y);
                break;
            }
            case SDL_MOUSEWHEEL:
                if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
                e.kind = InputEventKind::Wheel;
                e.wheel = {static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)};
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) e.wheel = e.wheel * -1.0f;
                e.hasPosition = false;
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                e.kind = event.type == SDL_FINGERDOWN   ? InputEventKind::TouchDown
                         : event.type == SDL_FINGERUP ? InputEventKind::TouchUp
                                                        : InputEventKind::TouchMove;
                e.finger = FingerId(event.tfinger.fingerId, event.type == SDL_FINGERUP);
                if (e.finger < 0) return;
                e.position = {event.tfinger.x * static_cast<float>(Engine::Screen::width),
                              (1 - event.tfinger.y) * static_cast<float>(Engine::Screen::height)};
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (event.key.repeat) return;
                e.kind = event.type == SDL_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp;
                e.key = SDL_GetKeyName(event.key.keysym.sym);
                if (e.key.empty()) return;
                for (char& c : e.key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                break;
            }
            case SDL_TEXTINPUT:
                e.kind = InputEventKind::Text;
                e.text = event.text.text;
                break;
            default: return;
        }
        Engine::Input::Feed(std::move(e));
    }

private:
    static Engine::Vector2 Pixels(int x, int y) {
        return {static_cast<float>(x), static_cast<float>(Engine::Screen::height - y)};
    }
    // SDL's finger ids are large and arbitrary: the lowest free small id stands for each.
    int FingerId(SDL_FingerID id, bool lifted) {
        auto it = m_fingers.find(id);
        int small = -1;
        if (it != m_fingers.end()) {
            small = it->second;
        } else if (!lifted) {
            for (small = 0; std::any_of(m_fingers.begin(), m_fingers.end(), [&](auto& f) { return f.second == small; });) ++small;
            m_fingers[id] = small;
        }
        if (lifted && it != m_fingers.end()) m_fingers.erase(it);
        return small;
    }
    std::map<SDL_FingerID, int> m_fingers;
    bool m_paused = false;
};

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
    return std::make_unique<SdlWindow>(window, renderer);
}
#else
std::unique_ptr<Window> Window::Open(const std::string&, int, int) {
    throw Engine::NotSupportedError("this runner was built without window support (configure with VELMORA_WITH_SDL=ON)");
}
#endif

}  // namespace Velmora
