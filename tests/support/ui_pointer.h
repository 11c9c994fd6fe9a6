#pragma once
// UI event tests: a screen overlay canvas with an event system and a graphic ray caster, boxes
// placed in screen pixels, and pointer input fed through Engine::Input as a player's would be
// (each call takes effect at the next frame's input step).
#include <string>

#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/math/rect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/raycaster.h"
#include "engine/ui/rect_transform.h"

namespace TestUI {

struct Screen {
    Engine::SceneObject* canvasObject = nullptr;
    Engine::Canvas* canvas = nullptr;
    Engine::EventSystem* events = nullptr;
};

// Simulated clock at `step`, a width x height screen at `dpi`, a canvas over it and the events.
inline Screen MakeScreen(int width = 800, int height = 600, float dpi = 96.0f, double step = 1.0 / 60.0) {
    Engine::Runtime::UseSimulatedClock(step);
    Engine::Screen::width = width;
    Engine::Screen::height = height;
    Engine::Screen::dpi = dpi;
    Screen s;
    s.events = Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    s.canvasObject = Engine::SceneObject::Create("Canvas");
    s.canvasObject->AddComponent<Engine::RectTransform>();
    s.canvas = s.canvasObject->AddComponent<Engine::Canvas>();
    s.canvasObject->AddComponent<Engine::GraphicRaycaster>();
    return s;
}

// An element at (x, y, w, h) in pixels from the bottom left of its parent (pivot and anchors at
// the bottom left), with an image unless `image` is false.
inline Engine::SceneObject* Box(const std::string& name, Engine::SceneObject* parent, Engine::Rect r, bool image = true) {
    Engine::SceneObject* o = Engine::SceneObject::Create(name, parent->GetTransform());
    auto* rt = o->AddComponent<Engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->sizeDelta = {r.width, r.height};
    rt->SetAnchoredPosition({r.x, r.y});
    if (image) o->AddComponent<Engine::Image>();
    return o;
}

inline void Feed(Engine::InputEventKind kind, Engine::Vector2 pos, int finger = 0, int button = 0) {
    Engine::InputEvent e;
    e.kind = kind;
    e.position = pos;
    e.finger = finger;
    e.button = button;
    Engine::Input::Feed(e);
}
inline void TouchDown(Engine::Vector2 p, int finger = 0) { Feed(Engine::InputEventKind::TouchDown, p, finger); }
inline void TouchMove(Engine::Vector2 p, int finger = 0) { Feed(Engine::InputEventKind::TouchMove, p, finger); }
inline void TouchUp(Engine::Vector2 p, int finger = 0) { Feed(Engine::InputEventKind::TouchUp, p, finger); }
inline void MouseMove(Engine::Vector2 p) { Feed(Engine::InputEventKind::MouseMove, p); }
inline void MouseDown(Engine::Vector2 p, int button = 0) { Feed(Engine::InputEventKind::MouseDown, p, 0, button); }
inline void MouseUp(Engine::Vector2 p, int button = 0) { Feed(Engine::InputEventKind::MouseUp, p, 0, button); }
inline void Wheel(Engine::Vector2 p, Engine::Vector2 delta) {
    MouseMove(p);
    Engine::InputEvent e;
    e.kind = Engine::InputEventKind::Wheel;
    e.hasPosition = false;
    e.wheel = delta;
    Engine::Input::Feed(e);
}

// A one-frame tap: down, a frame, up, a frame.
inline void Tap(Engine::Vector2 p, int finger = 0) {
    TouchDown(p, finger);
    Engine::Runtime::Step();
    TouchUp(p, finger);
    Engine::Runtime::Step();
}

// A touch drag from `from` to `to` in `frames` equal steps, released at the end.
inline void Drag(Engine::Vector2 from, Engine::Vector2 to, int frames, int finger = 0, bool release = true) {
    TouchDown(from, finger);
    Engine::Runtime::Step();
    for (int i = 1; i <= frames; ++i) {
        TouchMove(Engine::Vector2::LerpUnclamped(from, to, static_cast<float>(i) / static_cast<float>(frames)), finger);
        Engine::Runtime::Step();
    }
    if (release) {
        TouchUp(to, finger);
        Engine::Runtime::Step();
    }
}

}  // namespace TestUI
