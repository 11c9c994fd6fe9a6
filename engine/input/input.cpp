/*
 * Turns queued raw events into one frame's consistent view of touches, mouse, keys and text. Feed
 * and a replayed script only fill a queue; BeginFrame clears the last frame's edges, applies the
 * queue in order and then publishes the touch list that the getters read. An event that would hide
 * an earlier one in the same frame, such as a release right after its press, is held back together
 * with everything behind it. All of this lives in one static state without locking, so feeding and
 * reading belong on the same thread as the frame.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/application_events.h"
#include "engine/input/input_script.h"

namespace Engine {
namespace {

constexpr int kButtons = 3;

struct TapMemory {
    // Far enough in the past that no touch can continue a tap that never happened.
    double endTime = -1e9;
    Vector2 position;
    int count = 0;
};

struct LiveTouch {
    Touch touch;
    Vector2 startPosition;
    double startTime = 0;
    bool changedThisFrame = false;
};

struct Key {
    std::string name;
    bool held = false, down = false, up = false;
    bool repeated = false;  // the platform repeated it this frame (held down)
};

struct Player {
    InputScript script;
    // One flag per script entry, since entries mixing frames and times may fall due out of their
    // order in the file.
    std::vector<bool> delivered;
    std::size_t next = 0;  // first entry not delivered
    int64_t startFrame = 0;  // the script's frames and times count from here
    double startTime = 0;
};

struct State {
    std::vector<LiveTouch> live;
    std::vector<Touch> touches;  // this frame's view of `live`
    TapMemory lastTap;
    bool mousePresent = false;
    Vector2 mousePosition, mouseDelta, scroll;
    std::array<bool, kButtons> held{}, down{}, up{};
    std::vector<Key> keys;
    std::string text;
    std::string composition;
    int compositionCursor = 0;
    Rect textInputRect;
    std::vector<InputEvent> queue;
    // BeginFrame's working lists, kept with their capacity: a frame of moving touches allocates nothing.
    std::vector<InputEvent> applying, later;
    std::optional<Player> player;
    InputRecorder* recorder = nullptr;
    int64_t recordStartFrame = 0;
    // Clear leaves this set on purpose of the registration: the service and the reset hook stay in
    // place after a reset and must not be added twice.
    bool hooked = false;
};

// A function-local static, because kHookedAtStart already uses it during static initialization,
// when a namespace-level object of another file might not be built yet.
State& S() {
    static State state;
    return state;
}

void Hook() {
    auto& s = S();
    if (s.hooked) return;
    s.hooked = true;
    Runtime::AddService(FramePhase::Input, [] { Input::BeginFrame(); });
    Runtime::AddResetHook([] { Input::Clear(); });
}

// Registered while the program starts, so that the input takes effect before any other service
// of the frame's input step reads it (the gesture system, the UI event system).
[[maybe_unused]] const bool kHookedAtStart = (Hook(), true);

float TapRadius() {
    // Without a known density 160 dpi is assumed, which gives 0.25 * 160 = 40 pixels; at 320 dpi
    // the radius is 80.
    const float dpi = Screen::dpi > 0 ? Screen::dpi : 160.0f;
    return Input::kTapInches * dpi;
}

LiveTouch* FindTouch(int finger) {
    for (auto& t : S().live)
        if (t.touch.fingerId == finger) return &t;
    return nullptr;
}

// Finds the key or adds it in the released state. The reference points into the vector, so it must
// not be kept across another call, which may grow the vector and move its elements.
Key& KeyNamed(std::string_view name) {
    for (auto& k : S().keys)
        if (k.name == name) return k;
    S().keys.push_back(Key{std::string(name)});
    return S().keys.back();
}

// For the queries: asking about a key that was never pressed adds no entry.
const Key* FindKey(std::string_view name) {
    for (auto& k : S().keys)
        if (k.name == name) return &k;
    return nullptr;
}

bool Ended(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }

void CheckButton(int button) {
    if (button < 0 || button >= kButtons)
        throw ArgumentOutOfRangeError("mouse button " + std::to_string(button) + " (0 left, 1 right, 2 middle)");
}

// Applies one event; false when it must wait for the next frame (a press and its release, or
// the end of a touch and the finger's next touch, never share a frame).
bool Apply(const InputEvent& e) {
    auto& s = S();
    const double now = Time::UnscaledTime();
    switch (e.kind) {
        case InputEventKind::TouchDown: {
            if (LiveTouch* t = FindTouch(e.finger)) {
                // The finger's old touch must stay visible as ended for this frame. BeginFrame
                // removes it next time, and the waiting touch then starts fresh.
                if (Ended(t->touch)) return false;
                return true;  // already down
            }
            LiveTouch t;
            t.touch.fingerId = e.finger;
            t.touch.phase = TouchPhase::Began;
            t.touch.position = e.position;
            t.startPosition = e.position;
            t.startTime = now;
            t.changedThisFrame = true;
            const TapMemory& tap = s.lastTap;
            // The gap runs from the end of the last tap to the start of this touch. A tap ending
            // at 1.0 s followed by a touch at 1.4 s within the radius gives tapCount 2; at 1.6 s
            // the count is 1 again. The 1e-9 keeps a gap of exactly the limit from failing through
            // rounding.
            const bool continues = now - tap.endTime <= Input::kMultiTapSeconds + 1e-9 &&
                                   Vector2::Distance(e.position, tap.position) <= TapRadius();
            t.touch.tapCount = continues ? tap.count + 1 : 1;
            s.live.push_back(t);
            return true;
        }
        case InputEventKind::TouchMove: {
            LiveTouch* t = FindTouch(e.finger);
            if (!t) return true;
            if (Ended(t->touch)) return false;
            // A touch that began this frame stays in Began with a zero delta, so its start is not
            // lost; only its position follows the move.
            if (t->touch.phase != TouchPhase::Began) {
                t->touch.phase = TouchPhase::Moved;
                t->touch.deltaPosition += e.position - t->touch.position;
            }
            t->touch.position = e.position;
            t->changedThisFrame = true;
            return true;
        }
        case InputEventKind::TouchUp:
        case InputEventKind::TouchCancel: {
            LiveTouch* t = FindTouch(e.finger);
            if (!t) return true;
            // A touch is seen in Began for one frame before it can end, so a down and up queued
            // together take two frames.
            if (Ended(t->touch) || t->touch.phase == TouchPhase::Began) return false;
            const bool cancel = e.kind == InputEventKind::TouchCancel;
            t->touch.deltaPosition += e.position - t->touch.position;
            t->touch.position = e.position;
            t->touch.phase = cancel ? TouchPhase::Canceled : TouchPhase::Ended;
            t->changedThisFrame = true;
            // Short and close to its start makes it a tap, and its count is kept for the next
            // touch to build on. A long press, a drag or a cancel resets the memory, so the next
            // touch counts as 1. The times are those of the frames that applied the events, not of
            // their arrival.
            const bool tap = !cancel && now - t->startTime <= Input::kMultiTapSeconds + 1e-9 &&
                             Vector2::Distance(t->startPosition, e.position) <= TapRadius();
            s.lastTap = tap ? TapMemory{now, e.position, t->touch.tapCount} : TapMemory{};
            return true;
        }
        case InputEventKind::MouseMove:
            s.mousePresent = true;
            s.mouseDelta += e.position - s.mousePosition;
            s.mousePosition = e.position;
            return true;
        case InputEventKind::MouseDown:
        case InputEventKind::MouseUp: {
            CheckButton(e.button);
            const auto b = static_cast<std::size_t>(e.button);
            s.mousePresent = true;
            // The pointer moves even if the button change below has to wait. The retry next frame
            // comes first in the queue and finds the pointer already there, so it adds no second
            // delta.
            if (e.hasPosition) {
                s.mouseDelta += e.position - s.mousePosition;
                s.mousePosition = e.position;
            }
            if (e.kind == InputEventKind::MouseDown) {
                // A press after a release in the same frame waits, and so does a release after a
                // press below; otherwise one frame would show both edges. Pressing a held button
                // or releasing a free one changes nothing.
                if (s.up[b]) return false;
                if (!s.held[b]) s.down[b] = s.held[b] = true;
            } else {
                if (s.down[b]) return false;
                if (s.held[b]) {
                    s.held[b] = false;
                    s.up[b] = true;
                }
            }
            return true;
        }
        case InputEventKind::Wheel:
            s.mousePresent = true;
            s.scroll += e.wheel;
            return true;
        case InputEventKind::MousePresence:
            s.mousePresent = e.flag;
            // Buttons let go this way report no release: held turns false while up stays as it
            // was.
            if (!e.flag) s.held.fill(false);
            return true;
        case InputEventKind::KeyDown: {
            Key& k = KeyNamed(e.key);
            if (k.up) return false;
            // A key-down for a free key counts as a press even when it is flagged as a repeat. For
            // a held key only the flagged one has an effect, and it leaves GetKeyDown false.
            if (!k.held) k.down = k.held = true;
            else if (e.flag) k.repeated = true;
            return true;
        }
        case InputEventKind::KeyUp: {
            Key& k = KeyNamed(e.key);
            if (k.down) return false;
            if (k.held) {
                k.held = false;
                k.up = true;
            }
            return true;
        }
        case InputEventKind::Text:
            s.text += e.text;
            s.composition.clear();  // committed
            s.compositionCursor = 0;
            return true;
        case InputEventKind::Composition:
            s.composition = e.text;
            s.compositionCursor = std::max(0, e.cursor);
            return true;
        case InputEventKind::Screen:
            // Zero means that the event says nothing about this value, so a change of dpi alone
            // keeps the size.
            if (e.width > 0) Screen::width = e.width;
            if (e.height > 0) Screen::height = e.height;
            if (e.dpi > 0) Screen::dpi = e.dpi;
            return true;
        case InputEventKind::Pause:
            // Listeners run inside this call and may call Input::Clear, which destroys the list
            // that e lives in. Nothing after Raise may read e, here and in the two cases below.
            ApplicationEvents::Raise({ApplicationEventKind::Pause, e.flag});
            return true;
        case InputEventKind::Focus:
            ApplicationEvents::Raise({ApplicationEventKind::Focus, e.flag});
            return true;
        case InputEventKind::Quit:
            ApplicationEvents::Raise({ApplicationEventKind::Quit, true});
            return true;
    }
    return true;
}

// Queues the script entries due in this frame.
void FeedScript() {
    auto& s = S();
    if (!s.player) return;
    Player& p = *s.player;
    const auto& entries = p.script.Entries();
    const int64_t frame = Time::FrameCount() - p.startFrame;
    const double now = Time::UnscaledTime() - p.startTime;
    // Walks all entries from the first undelivered one, not just up to the first that is not due.
    // With entries for frames 5 and 3 in that order, the second goes out at frame 3 while next
    // stays at 0; at frame 5 the first goes out and next jumps to 2.
    for (std::size_t i = p.next; i < entries.size(); ++i) {
        if (p.delivered[i]) continue;
        const auto& entry = entries[i];
        // Exactly one of frame and time is set, which ParseLine enforces; reading the other would
        // be undefined. Entries whose moment has passed are due as well, so a skipped frame number
        // or a long frame loses none.
        const bool due = entry.frame ? *entry.frame <= frame : *entry.time <= now + 1e-9;
        if (!due) continue;
        p.delivered[i] = true;
        InputEvent e = entry.event;
        // Fractions become pixels with the size known now, before any screen event still in the
        // queue has applied: [0.5, 0.5] on 800 by 600 is (400, 300).
        if (entry.fractions)
            e.position = {e.position.x * static_cast<float>(Screen::width), e.position.y * static_cast<float>(Screen::height)};
        s.queue.push_back(std::move(e));
    }
    while (p.next < entries.size() && p.delivered[p.next]) ++p.next;
    // Ends the replay once the last entry is queued, even if Apply then defers it. An empty script
    // ends here in its first frame.
    if (p.next >= entries.size()) s.player.reset();
}

}  // namespace

void Input::BeginFrame() {
    auto& s = S();
    // Last frame's ends leave; what stays is stationary until an event says otherwise.
    std::erase_if(s.live, [](const LiveTouch& t) { return Ended(t.touch); });
    // Ended touches are gone by now, so every touch left is one whose finger is still down.
    for (auto& t : s.live) {
        t.touch.phase = TouchPhase::Stationary;
        t.touch.deltaPosition = {};
        t.changedThisFrame = false;
    }
    s.mouseDelta = s.scroll = {};
    s.down.fill(false);
    s.up.fill(false);
    for (auto& k : s.keys) k.down = k.up = k.repeated = false;
    s.text.clear();

    FeedScript();
    // What listeners feed while the events apply goes to the (now empty) queue, for next frame.
    std::swap(s.applying, s.queue);
    // By index: a listener that clears the input (Clear) ends the walk.
    for (std::size_t i = 0; i < s.applying.size(); ++i) {
        // Once one event is deferred, later is no longer empty and Apply is not called again this
        // frame. For down, up, down of one button, the three events take effect in three
        // successive frames.
        if (s.later.empty() && Apply(s.applying[i])) {
            // Events are written in the frame they take effect, so a deferred one is recorded
            // once, with its later frame number. The index is checked again because a listener may
            // have emptied the list during Apply.
            if (s.recorder && i < s.applying.size()) s.recorder->Write(Time::FrameCount() - s.recordStartFrame, s.applying[i]);
            continue;
        }
        // Keeps the order: everything after a deferred event waits too.
        if (i < s.applying.size()) s.later.push_back(std::move(s.applying[i]));
    }
    s.applying.clear();
    if (!s.later.empty()) {
        // The deferred events are older than those fed meanwhile.
        s.later.insert(s.later.end(), std::make_move_iterator(s.queue.begin()), std::make_move_iterator(s.queue.end()));
        // The merged list becomes next frame's queue, while the old queue's storage stays in later
        // for reuse.
        std::swap(s.queue, s.later);
        s.later.clear();
    }
    if (s.recorder) s.recorder->Flush();

    // Published only after all events have applied, so listeners called meanwhile still see the
    // previous frame's touches.
    s.touches.clear();
    for (const auto& t : s.live) s.touches.push_back(t.touch);
}

// May run in the middle of BeginFrame, from a listener; emptying applying and later is what stops
// that walk and drops the rest of its events. The recorder is only let go, not closed.
void Input::Clear() {
    auto& s = S();
    s.live.clear();
    s.touches.clear();
    s.lastTap = {};
    s.mousePresent = false;
    s.mousePosition = s.mouseDelta = s.scroll = {};
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
    s.keys.clear();
    s.text.clear();
    s.composition.clear();
    s.compositionCursor = 0;
    s.textInputRect = {};
    s.queue.clear();
    s.applying.clear();
    s.later.clear();
    s.player.reset();
    s.recorder = nullptr;
}

void Input::Feed(InputEvent event) {
    Hook();
    S().queue.push_back(std::move(event));
}

void Input::Play(InputScript script) {
    Hook();
    auto& s = S();
    s.player.emplace();
    // Sized while script still holds its entries; they are moved into the player below.
    s.player->delivered.assign(script.Entries().size(), false);
    s.player->startFrame = Time::FrameCount();
    s.player->startTime = Time::UnscaledTime();
    s.player->script = std::move(script);
}

bool Input::Playing() { return S().player.has_value(); }

void Input::Record(InputRecorder* recorder) {
    Hook();
    S().recorder = recorder;
    S().recordStartFrame = Time::FrameCount();
}

int Input::TouchCount() {
    Hook();
    return static_cast<int>(S().touches.size());
}

// The reference points into the published list and lasts until the next BeginFrame or Clear
// rebuilds it; copy the touch to keep it longer.
const Touch& Input::GetTouch(int index) {
    Hook();
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size()))
        throw ArgumentOutOfRangeError("touch " + std::to_string(index) + " of " + std::to_string(t.size()));
    return t[static_cast<std::size_t>(index)];
}

const std::vector<Touch>& Input::Touches() {
    Hook();
    return S().touches;
}

bool Input::MousePresent() { return S().mousePresent; }
Vector2 Input::MousePosition() { return S().mousePosition; }
Vector2 Input::MouseDelta() { return S().mouseDelta; }
Vector2 Input::MouseScrollDelta() { return S().scroll; }
bool Input::GetMouseButton(int b) {
    CheckButton(b);
    return S().held[static_cast<std::size_t>(b)];
}
bool Input::GetMouseButtonDown(int b) {
    CheckButton(b);
    return S().down[static_cast<std::size_t>(b)];
}
bool Input::GetMouseButtonUp(int b) {
    CheckButton(b);
    return S().up[static_cast<std::size_t>(b)];
}

bool Input::GetKey(std::string_view key) {
    const Key* k = FindKey(key);
    return k && k->held;
}
bool Input::GetKeyDown(std::string_view key) {
    const Key* k = FindKey(key);
    return k && k->down;
}
bool Input::GetKeyRepeat(std::string_view key) {
    const Key* k = FindKey(key);
    return k && (k->down || k->repeated);
}
bool Input::GetKeyUp(std::string_view key) {
    const Key* k = FindKey(key);
    return k && k->up;
}
bool Input::AnyKey() {
    for (const auto& k : S().keys)
        if (k.held || k.down) return true;
    return false;
}
const std::string& Input::InputString() { return S().text; }
const std::string& Input::CompositionString() { return S().composition; }
int Input::CompositionCursor() { return S().compositionCursor; }
void Input::SetTextInputRect(const Rect& pixels) { S().textInputRect = pixels; }
const Rect& Input::TextInputRect() { return S().textInputRect; }

}  // namespace Engine
