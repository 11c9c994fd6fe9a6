/*
 * Keeps the enabled event systems in one list and, in the input step of each frame, runs the one
 * at its front through its input module. Selection changes send a deselect and then a select
 * event, with a flag that blocks nested changes. For hit testing, every live raycaster adds to one
 * result list, which is then sorted front to back by a single comparison.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/input_module.h"
#include "engine/ui/raycaster.h"

namespace Engine {

VELMORA_DEFINE_TYPE(EventSystem, "Engine.EventSystem") {
    type.Field("firstSelectedGameObject", &EventSystem::firstSelectedGameObject);
}

namespace {
// Ordered by enabling, so the front is the current system; once that one is disabled, the next in
// the list takes over.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> systems;
    return systems;
}

// Event processing runs in the frame's input step, after the input itself took effect (that
// service is registered while the program starts, so it runs first).
void HookFrame() {
    // The static initializer runs once, so enabling further systems adds no second service. The
    // callback looks up the current system at each call instead of capturing one, so it still
    // works after systems come and go.
    static const int token = Runtime::AddService(FramePhase::Input, [] {
        if (EventSystem* system = EventSystem::Current()) system->Process();
    });
    (void)token;
}
}  // namespace

EventSystem* EventSystem::Current() { return Systems().empty() ? nullptr : Systems().front(); }

void EventSystem::OnEnable() {
    Systems().push_back(this);
    HookFrame();
}

void EventSystem::OnDisable() { std::erase(Systems(), this); }
// Erases here too, so that no dangling pointer stays in the list; erasing an entry that is already
// gone does nothing.
EventSystem::~EventSystem() { std::erase(Systems(), this); }

void EventSystem::Start() {
    // A selection made before Start wins over the configured first object.
    if (firstSelectedGameObject && !m_selected) SetSelectedGameObject(firstSelectedGameObject.Get());
}

int EventSystem::PixelDragThreshold() const {
    const float dpi = Screen::dpi > 0 ? Screen::dpi : 96.0f;
    // At 144 dpi this gives 10 * 144 / 96 = 15 pixels; an unknown dpi (0 or less) counts as 96 and
    // gives 10.
    return static_cast<int>(std::lround(kDragThresholdAt96Dpi * dpi / 96.0f));
}

void EventSystem::SetSelectedGameObject(SceneObject* selected, BaseEventData* eventData) {
    if (m_selecting) {
        Debug::LogError("EventSystem: selecting \"" + (selected ? selected->GetName() : std::string()) +
                        "\" from a select or deselect handler is refused");
        return;
    }
    // Selecting the same object again sends no events.
    if (selected == m_selected.Get()) return;
    BaseEventData own(this);
    BaseEventData& data = eventData ? *eventData : own;
    m_selecting = true;
    ExecuteEvents::Execute(m_selected.Get(), data, EventKind::Deselect);
    // Changed between the two events: a deselect handler still reads the old object as the
    // selection, a select handler the new one. Either side may be null, since Execute ignores a
    // null target.
    m_selected = selected;
    ExecuteEvents::Execute(selected, data, EventKind::Select);
    m_selecting = false;
}

BaseInputModule* EventSystem::CurrentInputModule() const {
    for (BaseInputModule* m : GetSceneObject()->GetComponents<BaseInputModule>())
        if (m->IsActiveAndEnabled()) return m;
    return nullptr;
}

void EventSystem::Process() {
    // A handle that yields null but still has an id belonged to an object that is gone. It is
    // cleared without a deselect event.
    if (m_selected.Get() == nullptr && m_selected.InstanceID() != 0) m_selected = nullptr;  // destroyed
    // A system set up without a module gets the pointer module.
    if (!GetSceneObject()->GetComponent<BaseInputModule>()) GetSceneObject()->AddComponent<PointerInputModule>();
    // Looked up after the step above, so a module added there can process in this same frame.
    if (BaseInputModule* module = CurrentInputModule()) module->Process();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    BaseInputModule* module = CurrentInputModule();
    return module && module->IsPointerOverGameObject(pointerId);
}

namespace {
bool FrontFirst(const RaycastResult& a, const RaycastResult& b) {
    const BaseRaycaster* am = a.module.Get();
    const BaseRaycaster* bm = b.module.Get();
    if (am != bm) {
        const Camera* ac = am->EventCamera();
        const Camera* bc = bm->EventCamera();
        // Camera depth decides only when both raycasters have a camera; otherwise the priorities
        // below do.
        if (ac && bc && ac->depth != bc->depth) return ac->depth > bc->depth;
        if (am->SortOrderPriority() != bm->SortOrderPriority()) return am->SortOrderPriority() > bm->SortOrderPriority();
        if (am->RenderOrderPriority() != bm->RenderOrderPriority()) return am->RenderOrderPriority() > bm->RenderOrderPriority();
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // Depth is a drawing order within one canvas, so it isn't compared across raycasters.
    if (am == bm && a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}
}  // namespace

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    results.clear();
    // Raycasters may be enabled or disabled by nothing here, but walk a copy to be safe from
    // filters that change the tree.
    const std::vector<BaseRaycaster*> casters = BaseRaycaster::All();
    for (BaseRaycaster* caster : casters)
        if (caster->IsActiveAndEnabled()) caster->Raycast(eventData, results);
    // Stable, so results that tie in every criterion keep the order in which the raycasters
    // delivered them.
    std::stable_sort(results.begin(), results.end(), FrontFirst);
}

RaycastResult EventSystem::FindFirstRaycast(const std::vector<RaycastResult>& results) {
    // Results whose object has since gone are skipped, so the answer may not be the first entry.
    for (const RaycastResult& r : results)
        if (r.gameObject) return r;
    return {};
}

std::vector<Component*> UIHitTest(Vector2 screenPosition) {
    std::vector<Component*> out;
    EventSystem* system = EventSystem::Current();
    if (!system) return out;
    PointerEventData data(system);
    data.position = screenPosition;
    data.clickCount = 1;
    std::vector<RaycastResult> hits;
    system->RaycastAll(data, hits);
    // Nothing is merged: an object hit by two raycasters has its components listed twice.
    for (const RaycastResult& r : hits)
        if (SceneObject* o = r.gameObject.Get())
            for (const auto& c : o->Components()) out.push_back(c.get());
    return out;
}

Camera* PointerEventData::EnterEventCamera() const {
    BaseRaycaster* m = pointerCurrentRaycast.module.Get();
    // Null also when the raycaster itself has gone since the cast, because the result holds only a
    // weak handle.
    return m ? m->EventCamera() : nullptr;
}

Camera* PointerEventData::PressEventCamera() const {
    BaseRaycaster* m = pointerPressRaycast.module.Get();
    return m ? m->EventCamera() : nullptr;
}

}  // namespace Engine
