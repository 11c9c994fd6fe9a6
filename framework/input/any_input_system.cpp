/*
 * Turns raw touches and mouse input into per-frame touch lists and hands them to the registered
 * gestures. Update rebuilds the three lists through AddTouch and CollectMouse, lets
 * FilterUITouches thin out the new touches, and only then calls the gestures. Process-wide state
 * sits in one Globals object: Instance finds or creates the component, while Awake claims the
 * slot, installs the timer hook and sets the pixel-to-unit scale that CollectMouse relies on. Once
 * the claimed instance is destroyed, Instance returns null until the reset hook has run.
 */
#include "framework/input/any_input_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/stopwatch.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "framework/input/gesture_device.h"

namespace AnyInput {

VELMORA_DEFINE_TYPE(AnyInputSystem, "AnyInput.AnyInputSystem") {}

namespace {

using Engine::TouchPhase;

// The UI controls a touch may not start a gesture on, matched by exact type.
constexpr const char* kDeniedTypes[] = {
    "Engine.UI.Scrollbar", "Engine.UI.Button",     "Engine.UI.Dropdown", "Engine.UI.Toggle",
    "Engine.UI.Slider",    "Engine.UI.InputField", "Engine.UI.ScrollRect", "Engine.UI.Image",
    "Engine.UIElements.ScrollView",
};

struct Globals {
    std::mutex lock;
    Engine::Ref<AnyInputSystem> singleton;
    bool applicationIsQuitting = false;
    AnyInputSystem::UIRaycast raycast;
};

// A function-local static is built on first use, so the reset hook and other callers don't depend
// on the order in which static objects are initialised.
Globals& G() {
    static Globals globals;
    return globals;
}

// Tests and shutdown start over from nothing.
[[maybe_unused]] const bool kResetHooked = (Engine::Runtime::AddResetHook([] {
                                                // Without clearing the quitting flag, Instance would
                                                // go on returning null after a reset. The UI raycast
                                                // set through SetUIRaycast is kept.
                                                G().applicationIsQuitting = false;
                                                G().singleton = nullptr;
                                                Gesture::TimerCallback = nullptr;
                                            }),
                                            true);

AnyInputSystem* FindInLoadedScenes() {
    for (Engine::Scene* scene : Engine::SceneManager::LoadedScenes())
        for (Engine::SceneObject* root : scene->RootObjects())
            if (auto* found = root->GetComponentInChildren<AnyInputSystem>(true)) return found;
    return nullptr;
}

}  // namespace

void AnyInputSystem::SetUIRaycast(UIRaycast raycast) { G().raycast = std::move(raycast); }

// The list is cleared first, so a reused buffer never shows hits from an earlier call, even when
// the result is false. A raycast that was set takes precedence and works without an event system.
bool AnyInputSystem::UIRaycastAt(Engine::Vector2 screen, std::vector<Engine::SceneObject*>& hits) {
    hits.clear();
    if (G().raycast) {
        G().raycast(screen, hits);
        return true;
    }
    if (!Engine::EventSystem::Current()) return false;
    // The hit test lists every component of each hit object, front first: their objects, once.
    for (Engine::Component* c : Engine::UIHitTest(screen))
        if (Engine::SceneObject* o = c->GetSceneObject(); hits.empty() || hits.back() != o) hits.push_back(o);
    return true;
}

// The lock covers both the search and the creation, so two callers can't each make a system. The
// mutex isn't recursive: Awake therefore uses G() directly and must not call Instance or Existing,
// which would block if AddComponent ran it while the lock is held here.
AnyInputSystem* AnyInputSystem::Instance() {
    auto& g = G();
    std::lock_guard lock(g.lock);
    if (g.applicationIsQuitting) return nullptr;
    if (!g.singleton) {
        if (AnyInputSystem* found = FindInLoadedScenes()) {
            g.singleton = found;
        } else {
            Engine::SceneObject* object = Engine::SceneObject::Create("AnyInputSystem");
            Engine::SceneManager::DontDestroyOnLoad(object);
            g.singleton = object->AddComponent<AnyInputSystem>();
        }
    }
    return g.singleton.Get();
}

AnyInputSystem* AnyInputSystem::Existing() {
    std::lock_guard lock(G().lock);
    return G().singleton.Get();
}

// Instance may already have stored this very component after finding it in a scene, so only a
// different stored instance makes this one a duplicate. A duplicate leaves before it can replace
// the timer hook or the scale.
void AnyInputSystem::Awake() {
    auto& g = G();
    if (g.singleton && g.singleton.Get() != this) {
        Engine::Object::DestroyImmediate(GetSceneObject());
        return;
    }
    g.singleton = this;
    Engine::Ref<AnyInputSystem> self(this);
    // The hook holds a Ref instead of a bare pointer, because it sits in a static that can outlive
    // this component. When the Ref yields null, the timer request is dropped.
    Gesture::TimerCallback = [self](float seconds, std::function<void()> action) {
        if (AnyInputSystem* system = self.Get()) system->StartRoutine(system->TimerRoutine(seconds, std::move(action)));
    };
    // A screen that reports no dpi (0 or less) falls back to 200 pixels per inch.
    GestureDevice::pixelsPerInch = Engine::Screen::dpi > 0 ? Engine::Screen::dpi : static_cast<float>(DefaultDPI);
    GestureDevice::SetUnitMultiplier(GestureDevice::pixelsPerInch);
    m_TypesToDenyPassThrough.clear();
    // Names the registry doesn't know are skipped. If none is found the list stays empty and
    // FilterUITouches does nothing.
    for (const char* name : kDeniedTypes)
        if (const Engine::TypeInfo* type = Engine::TypeRegistry::Find(name)) m_TypesToDenyPassThrough.push_back(type);
}

void AnyInputSystem::OnDestroy() {
    auto& g = G();
    // A duplicate removed by Awake isn't the stored singleton, so its destruction doesn't mark the
    // application as quitting.
    if (g.singleton.Get() == this) g.applicationIsQuitting = true;
}

// A gesture registered twice would receive each touch list twice per frame, so duplicates are
// refused, as is null. The list shares ownership until RemoveGesture.
bool AnyInputSystem::AddGesture(const std::shared_ptr<Gesture>& gesture) {
    if (!gesture || std::find(m_Gestures.begin(), m_Gestures.end(), gesture) != m_Gestures.end()) {
        Engine::Debug::LogError("Add gesture error, the gesture is empty or already exists.");
        return false;
    }
    m_Gestures.push_back(gesture);
    return true;
}

bool AnyInputSystem::RemoveGesture(const std::shared_ptr<Gesture>& gesture) {
    auto it = std::find(m_Gestures.begin(), m_Gestures.end(), gesture);
    if (!gesture || it == m_Gestures.end()) return false;
    m_Gestures.erase(it);
    return true;
}

// The action is taken by value so that it lives in the coroutine across frames. The wait comes
// before the time check, so even 0 seconds delays the action by one frame.
Engine::Routine AnyInputSystem::TimerRoutine(float seconds, std::function<void()> action) {
    if (!action) co_return;
    Engine::Stopwatch watch;
    watch.Start();
    do {
        co_await Engine::NextFrame{};
    } while (watch.ElapsedSeconds() < seconds);
    action();
}

void AnyInputSystem::AddTouch(int id, Engine::Vector2 position, TouchPhase phase) {
    auto stored = m_PrevTouchPositions.find(id);
    // The touch is built before the map is updated, or its previous position would equal the
    // current one. An id seen at (10, 10) and now at (14, 10) carries both points, and the map
    // then holds (14, 10). An id not in the map yet starts with no movement.
    GestureTouch touch{id, stored != m_PrevTouchPositions.end() ? stored->second : position, position, phase, 0};
    switch (phase) {
        case TouchPhase::Began: m_TouchesBegan.push_back(touch); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: m_TouchesMoved.push_back(touch); break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled: m_TouchesEnded.push_back(touch); break;
    }
    if (stored != m_PrevTouchPositions.end()) stored->second = position;
    else m_PrevTouchPositions.emplace(id, position);
}

void AnyInputSystem::CollectMouse() {
    using Engine::Input;
    const Engine::Vector2 mouse = Input::MousePosition();
    constexpr int ids[] = {MousePointerId0, MousePointerId1, MousePointerId2};
    for (int button = 0; button < 3; ++button) {
        // At most one touch per button and frame. A held button counts as Moved even when the
        // pointer rests, and a pointer with no button down adds nothing.
        if (Input::GetMouseButtonDown(button)) AddTouch(ids[button], mouse, TouchPhase::Began);
        else if (Input::GetMouseButtonUp(button)) AddTouch(ids[button], mouse, TouchPhase::Ended);
        else if (Input::GetMouseButton(button)) AddTouch(ids[button], mouse, TouchPhase::Moved);
    }

    // The wheel with a control key held pinches two simulated fingers about the pointer.
    const float a = GestureDevice::UnitsToPixels(MouseDistanceInUnitsForScaleAndRotate * 0.5f);
    TouchPhase phase;
    if (Input::GetKeyDown("left ctrl") || Input::GetKeyDown("right ctrl")) {
        phase = TouchPhase::Began;
    } else {
        const Engine::Vector2 scroll = Input::MouseScrollDelta();
        const float wheel = 10.0f * (scroll.y != 0 ? scroll.y : scroll.x);
        if (Input::GetKey("left ctrl") || Input::GetKey("right ctrl")) {
            // A wheel delta of 1 gives 10 * 0.025 = 0.25, so the scale goes from 5 to 5.25. The
            // floor of 0 keeps the two fingers from crossing: they stay at least 2a apart.
            m_PinchScale = std::max(0.0f, m_PinchScale + MouseWheelDeltaMultiplier * wheel);
            phase = TouchPhase::Moved;
        } else if (Input::GetKeyUp("left ctrl") || Input::GetKeyUp("right ctrl")) {
            phase = TouchPhase::Ended;
        } else {
            // Reset only on a frame without control, after the release was reported at the last
            // scale. The next pinch thus starts with each finger 6a from the pointer, 12a apart.
            m_PinchScale = 5;
            return;
        }
    }
    AddTouch(MouseRotatePinchId0, {mouse.x - a - a * m_PinchScale, mouse.y}, phase);
    AddTouch(MouseRotatePinchId1, {mouse.x + a + a * m_PinchScale, mouse.y}, phase);
}

// Only new touches are dropped. Later moves of a dropped touch still reach the gestures, where
// ProcessTouchesMoved ignores touches it doesn't track. The simulated pinch fingers are tested at
// their own positions, not at the pointer.
void AnyInputSystem::FilterUITouches() {
    if (m_TypesToDenyPassThrough.empty() || m_TouchesBegan.empty()) return;
    // Walking backwards keeps the indices still to be visited valid after an erase.
    for (std::size_t i = m_TouchesBegan.size(); i-- > 0;) {
        if (!UIRaycastAt(m_TouchesBegan[i].m_ScreenPos, m_hits)) return;
        const bool denied = std::any_of(m_hits.begin(), m_hits.end(), [this](Engine::SceneObject* hit) {
            if (!hit) return false;
            for (const auto& component : hit->Components())
                if (std::find(m_TypesToDenyPassThrough.begin(), m_TypesToDenyPassThrough.end(), &component->GetType()) !=
                    m_TypesToDenyPassThrough.end())
                    return true;
            return false;
        });
        if (denied) m_TouchesBegan.erase(m_TouchesBegan.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void AnyInputSystem::Update() {
    m_TouchesBegan.clear();
    m_TouchesMoved.clear();
    m_TouchesEnded.clear();
    for (const Engine::Touch& t : Engine::Input::Touches()) AddTouch(t.fingerId, t.position, t.phase);
    if (Engine::Input::MousePresent()) CollectMouse();
    FilterUITouches();
    // A listener may register or remove gestures: walk by index over what is registered now.
    for (std::size_t i = 0; i < m_Gestures.size(); ++i) {
        // The copied pointer keeps the gesture alive if one of its listeners removes it from the
        // list during the calls below. The size is read again on each pass, so a gesture added by
        // a listener still gets this frame's touches.
        const std::shared_ptr<Gesture> gesture = m_Gestures[i];
        if (!gesture->Enabled()) continue;
        gesture->ProcessTouchesBegan(m_TouchesBegan);
        gesture->ProcessTouchesMoved(m_TouchesMoved);
        gesture->ProcessTouchesEnded(m_TouchesEnded);
    }
}

}  // namespace AnyInput
