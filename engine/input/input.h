#pragma once
// One frame's input, gathered at the frame's "time and input" step (docs/frame-order.md): the
// touch list (real touches only), the mouse (never in the touch list), keys, the text typed,
// and the screen's size and dpi. Platform code (the window, an input script) feeds raw events
// with Input::Feed; they take effect at the start of the next frame. Positions are pixels with
// the origin at the bottom left of the screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace Engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
    Vector2 deltaPosition;  // since the last frame
    int tapCount = 1;       // 2 for the second tap of a double tap, ...
};

// A raw event of the platform.
enum class InputEventKind {
    TouchDown, TouchMove, TouchUp, TouchCancel,
    MouseMove, MouseDown, MouseUp, Wheel, MousePresence,
    KeyDown, KeyUp, Text,
    Composition,
    Screen,
    Pause, Focus, Quit,
};

struct InputEvent {
    InputEventKind kind = InputEventKind::TouchDown;
    int finger = 0;         // touches
    int button = 0;         // mouse buttons: 0 left, 1 right, 2 middle
    Vector2 position;       // touches and mouse, pixels
    bool hasPosition = true;  // mouse buttons and wheel may leave the pointer where it is
    Vector2 wheel;          // Wheel: scroll amount (y > 0: away from the user)
    std::string key;        // KeyDown, KeyUp: the key's name ("a", "return", "left ctrl", ...)
    std::string text;       // Text: UTF-8; Composition: the text being composed ("" ends it)
    int cursor = 0;         // Composition: the caret in the composed text, in characters
    bool flag = false;      // MousePresence: present; Pause: paused; Focus: focused; KeyDown: a repeat
    int width = 0, height = 0;
    float dpi = 0;          // Screen
};

class InputRecorder;
class InputScript;

class Input {
public:
    // --- touches of this frame
    static int TouchCount();
    static const Touch& GetTouch(int index);  // throws ArgumentOutOfRangeError
    static const std::vector<Touch>& Touches();

    // --- the mouse
    static bool MousePresent();
    static Vector2 MousePosition();
    static Vector2 MouseDelta();        // movement since the last frame
    static Vector2 MouseScrollDelta();  // wheel this frame
    static bool GetMouseButton(int button);      // held
    static bool GetMouseButtonDown(int button);  // pressed this frame
    static bool GetMouseButtonUp(int button);    // released this frame

    // --- keys (names as in docs/input-script.md) and text
    static bool GetKey(std::string_view key);
    static bool GetKeyDown(std::string_view key);
    // Down this frame, or repeated by the platform while held (text editing keys: backspace, arrows).
    static bool GetKeyRepeat(std::string_view key);
    static bool GetKeyUp(std::string_view key);
    static bool AnyKey();
    static const std::string& InputString();  // typed this frame
    // What an input method is composing (shown at the caret, not yet typed) and its caret; it
    // stays until the next composition event or until typed text commits it.
    static const std::string& CompositionString();
    static int CompositionCursor();
    // Where text is being edited (screen pixels from the bottom left; an empty rectangle when
    // nothing is): the window shows an input method's candidates next to it.
    static void SetTextInputRect(const Rect& pixels);
    static const Rect& TextInputRect();

    // --- feeding and replaying
    static void Feed(InputEvent event);
    // Replays a script from now on (replaces a script being replayed): its frame 1 is the next
    // frame, its times count from now.
    static void Play(InputScript script);
    static bool Playing();  // events of the script are still to come
    // Writes every event as it takes effect, with frames counted from now (nullptr stops).
    static void Record(InputRecorder* recorder);

    // A tap continues a multi-tap when it begins within this time after the last tap ended,
    // within this distance of it (inches; pixels follow from the screen's dpi).
    static constexpr double kMultiTapSeconds = 0.5;
    static constexpr float kTapInches = 0.25f;

    // Takes effect of the queued events; runs as the first Input service of every frame.
    static void BeginFrame();
    // Forgets every touch, button, key, queued event and script (Runtime::Reset does this).
    static void Clear();
};

}  // namespace Engine
