/*
 * Maps between the screen, the space a root canvas is drawn in and an element's local plane, for
 * ray casts and point tests. CanvasDrawMatrix starts from world space, so callers multiply it by
 * an element's local-to-world matrix before handing it to RayToLocalPlane with the ray from
 * ScreenRay. Matrix and ray have to come from the same root and camera. For screen canvases,
 * FitScreenCanvas sets the scale and size these steps read.
 */
#include "engine/ui/rect_utility.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"

namespace Engine::RectTransformUtility {

RenderMode EffectiveRenderMode(const Canvas& root) {
    if (root.renderMode == RenderMode::ScreenSpaceCamera && !root.WorldCamera()) return RenderMode::ScreenSpaceOverlay;
    return root.renderMode;
}

Matrix4x4 CanvasDrawMatrix(const Canvas& root, const Camera* camera) {
    const RenderMode mode = EffectiveRenderMode(root);
    // A world canvas is drawn where it stands, so world space already is its draw space.
    if (mode == RenderMode::WorldSpace) return Matrix4x4::Identity();
    // Brings world points back into the root's local space, which cancels the root's own position,
    // rotation and scale.
    const Matrix4x4 rootFromWorld = root.GetTransform()->WorldToLocalMatrix();
    const float sw = static_cast<float>(Screen::width), sh = static_cast<float>(Screen::height);
    const float s = root.scaleFactor;
    if (mode == RenderMode::ScreenSpaceOverlay || !camera)
        return Matrix4x4::Translate({sw / 2, sh / 2, 0}) * Matrix4x4::Scale({s, s, 1}) * rootFromWorld;
    const Transform* ct = camera->GetTransform();
    const float d = root.planeDistance;
    // World units one screen pixel covers at planeDistance: a 90 degree view at distance 100 on
    // 800 pixels gives 2 * 100 * 1 / 800 = 0.25.
    const float unitsPerPixel =
        camera->orthographic ? 2.0f * camera->orthographicSize / sh : 2.0f * d * std::tan(camera->fieldOfView * Mathf::Deg2Rad / 2) / sh;
    // Reads from right to left: into root space, scaled to world units, pushed planeDistance
    // ahead, then moved and turned with the camera. The camera's own scale is left out.
    return Matrix4x4::TRS(ct->Position(), ct->Rotation(), Vector3::One()) * Matrix4x4::Translate({0, 0, d}) *
           Matrix4x4::Scale({unitsPerPixel * s, unitsPerPixel * s, unitsPerPixel * s}) * rootFromWorld;
}

Camera* EventCameraOf(const Canvas& root) {
    switch (EffectiveRenderMode(root)) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return root.WorldCamera();
    // May still be null when there is no main camera either; ScreenPointToLocalPointInRectangle
    // then reports failure.
    case RenderMode::WorldSpace: return root.WorldCamera() ? root.WorldCamera() : Camera::Main();
    }
    return nullptr;
}

void FitScreenCanvas(Canvas& root) {
    if (EffectiveRenderMode(root) == RenderMode::WorldSpace) return;
    SceneObject* object = root.GetSceneObject();
    if (auto* scaler = object->GetComponent<CanvasScaler>(); scaler && scaler->IsActiveAndEnabled())
        root.scaleFactor = scaler->ScaleFor(Screen::width, Screen::height);
    if (auto* rt = object->GetComponent<RectTransform>()) {
        rt->pivot = {0.5f, 0.5f};
        const float s = root.scaleFactor > 0 ? root.scaleFactor : 1.0f;
        // SetSizeDelta returns early for an equal value, so fitting on every ray cast queues no
        // layout work while the screen and scale stay the same.
        rt->SetSizeDelta({static_cast<float>(Screen::width) / s, static_cast<float>(Screen::height) / s});
    }
}

Ray ScreenRay(const Canvas& root, Vector2 screenPoint, const Camera* camera) {
    if (EffectiveRenderMode(root) != RenderMode::ScreenSpaceOverlay) {
        if (!camera) camera = EventCameraOf(root);
        if (camera) return camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    }
    // The starting depth of -1 does not affect where an overlay element is met, since
    // RayToLocalPlane follows the line in both directions.
    return Ray({screenPoint.x, screenPoint.y, -1}, {0, 0, 1});
}

bool RayToLocalPlane(const Ray& ray, const Matrix4x4& localToDraw, Vector2& local) {
    const Matrix4x4 toLocal = localToDraw.Inverse();
    const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
    const Vector3 d = toLocal.MultiplyVector(ray.direction);
    // A ray parallel to the element's plane never meets it, and the division below would blow up.
    // An element seen exactly edge-on ends here.
    if (std::fabs(d.z) < 1e-7f) return false;
    // The step along the ray at which local z becomes 0: o.z -1 and d.z 1 give t = 1.
    const float t = -o.z / d.z;
    local = {o.x + d.x * t, o.y + d.y * t};
    return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera, Vector2& local) {
    const Canvas* canvas = rect.GetSceneObject()->GetComponentInParent<Canvas>();
    if (!canvas) return false;
    const Canvas& root = *canvas->RootCanvas();
    const RenderMode mode = EffectiveRenderMode(root);
    if (!camera) camera = EventCameraOf(root);
    // Without a camera, ScreenRay would fall back to a pixel ray that does not fit a world
    // canvas's space.
    if (mode != RenderMode::ScreenSpaceOverlay && !camera) return false;
    // The view ray in the space the canvas is drawn in, then in the element's own space.
    return RayToLocalPlane(ScreenRay(root, screenPoint, camera), CanvasDrawMatrix(root, camera) * rect.GetTransform()->LocalToWorldMatrix(),
                           local);
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    // For a rectangle from -50 to 50, a point at exactly 50 is accepted on either axis.
    const Rect r = rect.GetRect();
    // Both edges count: a point on the border of a mask is inside it.
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

// The result is relative to the pivot of the nearest canvas, which may be a nested one, while the
// camera comes from its root. Failure gives (0, 0), which is also a valid point, so callers cannot
// tell the two apart.
Vector2 ScreenToCanvasLocal(const SceneObject& element, Vector2 screenPoint) {
    const Canvas* canvas = element.GetComponentInParent<Canvas>();
    if (!canvas) return {};
    const RectTransform* rt = canvas->GetSceneObject()->GetComponent<RectTransform>();
    Vector2 local;
    if (!rt || !ScreenPointToLocalPointInRectangle(*rt, screenPoint, EventCameraOf(*canvas->RootCanvas()), local)) return {};
    return local;
}

}  // namespace Engine::RectTransformUtility
