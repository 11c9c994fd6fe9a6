/*
 * Turns one SDL event at a time into one engine input event and hands it to Engine::Input; an
 * event the game has no use for returns early and feeds nothing. Two things carry over between
 * calls: whether the window is paused, and which small id each finger on the screen has.
 */
#include "app/sdl_input.h"

#include <algorithm>
#include <cctype>

#include "engine/core/application.h"
#include "engine/input/input.h"

namespace Velmora {

void SdlInput::Translate(const SDL_Event& event) {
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
                    // Only a change of state gets here, so pauses and resumes strictly alternate.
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
            e.position = Engine::Vector2{static_cast<float>(event.motion.x), FlipY(event.motion.y)};
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also makes mouse events out of touches; without this test a tap would arrive
            // both as a button press and as a finger.
            if (event.button.which == SDL_TOUCH_MOUSEID) return;
            // The engine's numbers for left, right and middle are 0, 1 and 2, whereas SDL puts the
            // middle button before the right; other buttons give -1 and are dropped.
            const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                               : event.button.button == SDL_BUTTON_RIGHT ? 1
                               : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                           : -1;
            if (button < 0) return;
            e.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEventKind::MouseDown : InputEventKind::MouseUp;
            e.button = button;
            e.position = Engine::Vector2{static_cast<float>(event.button.x), FlipY(event.button.y)};
            break;
        }
        case SDL_MOUSEWHEEL:
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
            e.kind = InputEventKind::Wheel;
            e.wheel = {static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)};
            // SDL marks a wheel with reversed direction instead of correcting it, so the sign is
            // turned back here.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) e.wheel = e.wheel * -1.0f;
            e.hasPosition = false;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            e.kind = event.type == SDL_FINGERDOWN   ? InputEventKind::TouchDown
                     : event.type == SDL_FINGERUP ? InputEventKind::TouchUp
                                                    : InputEventKind::TouchMove;
            // A lift frees the id but still returns it, so TouchUp carries the same id as its
            // TouchDown.
            e.finger = FingerId(event.tfinger.fingerId, event.type == SDL_FINGERUP);
            if (e.finger < 0) return;
            // SDL gives touches as fractions of the window from the top left: on a 1280 by 720
            // screen (0.25, 0.25) becomes (320, 540).
            e.position = {event.tfinger.x * static_cast<float>(Engine::Screen::width),
                          (1 - event.tfinger.y) * static_cast<float>(Engine::Screen::height)};
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            e.kind = event.type == SDL_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp;
            e.flag = event.key.repeat != 0;  // a held key's repeats move carets and delete, never count as presses
            // Keys without a name come back as an empty string and are dropped below.
            e.key = SDL_GetKeyName(event.key.keysym.sym);
            if (e.key.empty()) return;
            for (char& c : e.key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            break;
        }
        case SDL_TEXTINPUT:
            e.kind = InputEventKind::Text;
            e.text = event.text.text;
            break;
        case SDL_TEXTEDITING:
            // An input method's text in the making: shown at the caret until SDL_TEXTINPUT commits it.
            e.kind = InputEventKind::Composition;
            e.text = event.edit.text;
            // A negative start would be no place in the text, so the cursor is at least 0.
            e.cursor = std::max(0, static_cast<int>(event.edit.start));
            break;
        default: return;
    }
    Engine::Input::Feed(std::move(e));
}

// With a height of 720, y 100 from the top becomes 620 from the bottom.
float SdlInput::FlipY(int y) { return static_cast<float>(Engine::Screen::height - y); }

int SdlInput::FingerId(SDL_FingerID id, bool lifted) {
    auto it = m_fingers.find(id);
    // The lift of a finger that has no id keeps this -1, which Translate drops.
    int small = -1;
    if (it != m_fingers.end()) {
        small = it->second;
    } else if (!lifted) {
        // Counts up to the first id no finger holds: with 0 and 2 in use, the new finger gets 1.
        // Ids are free again after a lift, so they stay small.
        for (small = 0; std::any_of(m_fingers.begin(), m_fingers.end(), [&](auto& f) { return f.second == small; });) ++small;
        m_fingers[id] = small;
    }
    if (lifted && it != m_fingers.end()) m_fingers.erase(it);
    return small;
}

}  // namespace Velmora
