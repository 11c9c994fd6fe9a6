/*
 * Finds what lies under a pointer position and appends it to the caller's result list. The canvas
 * caster forms one ray in the root canvas's draw space, walks its own subtree for graphics whose
 * rectangle the ray meets, puts the last visited first, then drops those that a group or filter
 * above them blocks. The collider caster sends a camera ray into the physics scene and copies the
 * hits across. Both kinds share one list of live casters, entered on enable and left on disable or
 * destruction.
 */
#include "engine/ui/raycaster.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/raycast_filter.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"

namespace Engine {

VELMORA_DEFINE_TYPE(BaseRaycaster, "Engine.BaseRaycaster") {}
VELMORA_DEFINE_TYPE(GraphicRaycaster, "Engine.GraphicRaycaster") {
    type.Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
}
VELMORA_DEFINE_TYPE(PhysicsRaycaster, "Engine.PhysicsRaycaster") {
    type.Field("eventMask", &PhysicsRaycaster::eventMask).Field("maxRayIntersections", &PhysicsRaycaster::maxRayIntersections);
}

namespace {
// A static inside the function is built on first use, so the list exists however early a caster is
// enabled. It holds plain pointers and owns none of them.
std::vector<BaseRaycaster*>& Live() {
    static std::vector<BaseRaycaster*> live;
    return live;
}
}  // namespace

bool RaycastResult::IsValid() const { return module.Get() != nullptr && gameObject.Get() != nullptr; }

// This is the live list itself, not a copy: enabling or disabling a caster while looping over it
// invalidates the loop's iterators.
const std::vector<BaseRaycaster*>& BaseRaycaster::All() { return Live(); }
void BaseRaycaster::OnEnable() { Live().push_back(this); }
void BaseRaycaster::OnDisable() { std::erase(Live(), this); }
// Erasing again is harmless after OnDisable, and it keeps a dangling pointer out of the list when
// a caster is destroyed while still enabled.
BaseRaycaster::~BaseRaycaster() { std::erase(Live(), this); }

// --- graphics

Canvas* GraphicRaycaster::GetCanvas() const { return GetSceneObject()->GetComponent<Canvas>(); }

// The mode and camera come from the root canvas, so a caster on a nested canvas sees through the
// same camera as its root.
Camera* GraphicRaycaster::EventCamera() const {
    const Canvas* canvas = GetCanvas();
    return canvas ? RectTransformUtility::EventCameraOf(*canvas->RootCanvas()) : nullptr;
}

int GraphicRaycaster::SortOrderPriority() const {
    const Canvas* canvas = GetCanvas();
    if (!canvas || RectTransformUtility::EffectiveRenderMode(*canvas->RootCanvas()) != RenderMode::ScreenSpaceOverlay) return INT_MIN;
    // A nested canvas's own order counts only with overrideSorting. With order 5 under a root of
    // order 2, it gives 5 when overriding and 2 otherwise.
    return canvas->IsRootCanvas() || canvas->overrideSorting ? canvas->sortingOrder : canvas->RootCanvas()->sortingOrder;
}

int GraphicRaycaster::RenderOrderPriority() const {
    const Canvas* canvas = GetCanvas();
    if (!canvas || RectTransformUtility::EffectiveRenderMode(*canvas->RootCanvas()) != RenderMode::ScreenSpaceOverlay) return INT_MIN;
    // The root's order is used even for an overriding nested canvas, so casters under one overlay
    // root tie here.
    return canvas->RootCanvas()->sortingOrder;
}

namespace {

// True when every raycast filter and canvas group from the graphic's object up to the root
// canvas lets the point through.
bool PassesFilters(const Graphic& g, const SceneObject& rootObject, Vector2 screen, const Camera* camera) {
    // Turns false once a group ignores its parents. Groups higher up then no longer count, but
    // filters are still asked all the way to the root.
    bool groupsMatter = true;
    for (const Transform* t = g.GetTransform(); t; t = t->Parent()) {
        const SceneObject* o = t->GetSceneObject();
        for (const auto& c : o->Components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || !b->IsActiveAndEnabled()) continue;
            if (groupsMatter)
                if (auto* group = dynamic_cast<const CanvasGroup*>(b)) {
                    // Tested before ignoreParentGroups, so a group that ignores its parents can
                    // still block rays by itself.
                    if (!group->blocksRaycasts) return false;
                    if (group->ignoreParentGroups) groupsMatter = false;
                    continue;
                }
            if (auto* filter = dynamic_cast<ICanvasRaycastFilter*>(b))
                if (!filter->IsRaycastLocationValid(screen, camera)) return false;
        }
        // The break comes after the component loop, so the root canvas's own groups and filters
        // have been asked too.
        if (o == &rootObject) break;
    }
    return true;
}

// One graphic the ray met, before filters are asked. `depth` is its place in the walk, and `world`
// is a point in draw space: pixels for an overlay canvas, world units otherwise.
struct GraphicHit {
    Graphic* graphic;
    int depth;
    Vector3 world;
};

// What the recursion carries along. Raycast fills it with a brace list, so the order of the fields
// matters.
struct Cast {
    const SceneObject* start;
    Matrix4x4 worldToDraw;
    Ray ray;
    bool ignoreReversed;
    int depth = 0;
    std::vector<GraphicHit>* hits;
};

// Visits an object before its children, and children in sibling order. A parent gets depth 0, its
// first child 1 and the next child 2, so sorting by falling depth puts children before parents and
// later siblings before earlier ones.
void Walk(Cast& cast, const SceneObject& object) {
    if (!object.ActiveInHierarchy()) return;
    if (&object != cast.start) {
        // Must happen before this object's matrix is read and before its children are visited,
        // since their world positions build on it.
        if (auto* rt = object.GetComponent<RectTransform>()) rt->FollowParent();
        // A nested canvas with a ray caster of its own casts for itself.
        if (object.GetComponent<Canvas>())
            if (auto* own = object.GetComponent<GraphicRaycaster>(); own && own->IsActiveAndEnabled()) return;
    }
    const Transform* t = object.GetTransform();
    for (const auto& c : object.Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->IsActiveAndEnabled()) continue;
        // Counted before the raycastTarget test, so switching a graphic's target flag leaves the
        // depth of the others unchanged.
        const int depth = cast.depth++;
        if (!g->raycastTarget) continue;
        const RectTransform* rt = g->GetRectTransform();
        if (!rt) continue;
        const Matrix4x4 m = cast.worldToDraw * t->LocalToWorldMatrix();
        Vector2 local;
        if (!RectTransformUtility::RayToLocalPlane(cast.ray, m, local) || !rt->GetRect().Contains(local)) continue;
        // A graphic faces the viewer when its forward axis runs along the ray. Turned half round,
        // the product is negative and it is skipped; exactly edge-on gives 0 and is skipped as
        // well.
        if (cast.ignoreReversed && Vector3::Dot(cast.ray.direction, m.MultiplyVector(Vector3::Forward())) <= 0) continue;
        cast.hits->push_back({g, depth, m.MultiplyPoint3x4({local.x, local.y, 0})});
    }
    for (int i = 0; i < t->ChildCount(); ++i) Walk(cast, *t->GetChild(i)->GetSceneObject());
}

}  // namespace

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* canvas = GetCanvas();
    if (!canvas || !canvas->IsActiveAndEnabled()) return;
    Canvas* root = canvas->RootCanvas();
    // Comes before the matrix and the walk, which both depend on the scale factor and size set
    // here.
    RectTransformUtility::FitScreenCanvas(*root);
    Camera* camera = RectTransformUtility::EventCameraOf(*root);
    const RenderMode mode = RectTransformUtility::EffectiveRenderMode(*root);
    if (mode != RenderMode::ScreenSpaceOverlay) {
        if (!camera) return;
        // Outside the camera's viewport nothing of its canvases is seen.
        const Rect view = camera->PixelRect(Screen::width, Screen::height);
        if (!view.Contains(eventData.position)) return;
    }
    // Kept between calls to reuse its memory. A filter asked in the loop below must not start
    // another graphic ray cast on this thread, as that would clear the list being read.
    static thread_local std::vector<GraphicHit> hits;
    hits.clear();
    Cast cast{GetSceneObject(), {}, RectTransformUtility::ScreenRay(*root, eventData.position, camera), ignoreReversedGraphics, 0, &hits};
    cast.worldToDraw = RectTransformUtility::CanvasDrawMatrix(*root, camera);
    Walk(cast, *GetSceneObject());
    if (hits.empty()) return;
    std::stable_sort(hits.begin(), hits.end(), [](const GraphicHit& a, const GraphicHit& b) { return a.depth > b.depth; });
    const int layer = SortingLayer::GetLayerValueFromID(root->sortingLayerID);
    const int order = canvas->IsRootCanvas() || canvas->overrideSorting ? canvas->sortingOrder : root->sortingOrder;
    const SceneObject& rootObject = *root->GetSceneObject();
    int index = 0;
    for (const GraphicHit& h : hits) {
        // Filters run only for graphics already under the pointer. Since `index` grows after this
        // test, three hits with the middle one blocked get indices 0 and 1, without a gap.
        if (!PassesFilters(*h.graphic, rootObject, eventData.position, camera)) continue;
        RaycastResult r;
        r.gameObject = h.graphic->GetSceneObject();
        r.module = this;
        r.depth = h.depth;
        r.sortingLayer = layer;
        r.sortingOrder = order;
        r.index = static_cast<float>(index++);
        r.screenPosition = eventData.position;
        r.worldPosition = h.world;
        r.worldNormal = -h.graphic->GetTransform()->Forward();
        if (camera && mode != RenderMode::ScreenSpaceOverlay) {
            const Transform* ct = camera->GetTransform();
            // Depth along the camera's view axis, not the straight-line distance: a point 10 units
            // ahead and 3 to the side gives 10.
            r.distance = Vector3::Dot(h.world - ct->Position(), ct->Forward());
        }
        results.push_back(std::move(r));
    }
}

// --- colliders

Camera* PhysicsRaycaster::EventCamera() const { return GetSceneObject()->GetComponent<Camera>(); }

void PhysicsRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Camera* camera = EventCamera();
    if (!camera || !camera->IsActiveAndEnabled()) return;
    const Rect view = camera->PixelRect(Screen::width, Screen::height);
    if (!view.Contains(eventData.position)) return;
    const Ray ray = camera->ScreenPointToRay({eventData.position.x, eventData.position.y, 0});
    // The ray starts on the near plane: what lies between it and the far plane is seen.
    const float along = Vector3::Dot(ray.direction, camera->GetTransform()->Forward());
    // A slanted ray needs more length to reach the far plane. With planes at 1 and 101 and `along`
    // 0.5, the reach is 100 / 0.5 = 200.
    const float reach = along > 0 ? (camera->farClipPlane - camera->nearClipPlane) / along : camera->farClipPlane;
    std::vector<RaycastHit> hits = Physics::RaycastAll(ray, reach, camera->cullingMask & eventMask);
    // Keeps the front of the list as RaycastAll returned it; nothing is sorted here, so which hits
    // remain depends on that order.
    if (maxRayIntersections > 0 && hits.size() > static_cast<size_t>(maxRayIntersections)) hits.resize(static_cast<size_t>(maxRayIntersections));
    int index = 0;
    for (const RaycastHit& h : hits) {
        RaycastResult r;
        r.gameObject = h.collider->GetSceneObject();
        r.module = this;
        r.distance = h.distance;
        r.worldPosition = h.point;
        r.worldNormal = h.normal;
        r.screenPosition = eventData.position;
        r.index = static_cast<float>(index++);
        results.push_back(std::move(r));
    }
}

}  // namespace Engine
