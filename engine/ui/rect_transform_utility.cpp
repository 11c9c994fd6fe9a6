/*
 * Maps screen pixels to points in an element's rectangle. A pixel becomes a ray in the root
 * canvas's draw space, the element's matrix leads into that same space, and the ray is then cut
 * with the element's own plane. Ray and matrix must be built for the same root and camera to
 * agree. FitScreenCanvas belongs before them, because it sets the scale factor the matrix reads.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"

namespace Engine::RectTransformUtility {

// The other functions branch on this result rather than on renderMode, so in their camera canvas
// case WorldCamera() is not null.
RenderMode EffectiveRenderMode(const Canvas& root) {
    if (root.renderMode == RenderMode::ScreenSpaceCamera && !root.WorldCamera()) return RenderMode::ScreenSpaceOverlay;
    return root.renderMode;
}

Camera* EventCameraOf(const Canvas& root) {
    switch (EffectiveRenderMode(root)) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return root.WorldCamera();
    case RenderMode::WorldSpace: return root.WorldCamera() ? root.WorldCamera() : Camera::Main();
    }
    return nullptr;
}

// The scaler runs first because the rectangle's size is divided by the scale factor it sets.
void FitScreenCanvas(Canvas& root) {
    if (EffectiveRenderMode(root) == RenderMode::WorldSpace) return;
    SceneObject* object = root.GetSceneObject();
    if (auto* scaler = object->GetComponent<CanvasScaler>(); scaler && scaler->IsActiveAndEnabled())
        root.scaleFactor = scaler->ScaleFor(Screen::width, Screen::height);
    if (auto* rt = object->GetComponent<RectTransform>()) {
        // A centred pivot puts the canvas's origin in mid-screen, which the overlay matrix relies
        // on when it shifts by half the screen.
        rt->pivot = {0.5f, 0.5f};
        const float s = root.scaleFactor > 0 ? root.scaleFactor : 1.0f;
        // A 1920 pixel wide screen at scale 2 gives a canvas 960 units wide. A scale of zero or
        // less counts as 1 here, avoiding a division by zero.
        rt->SetSizeDelta({static_cast<float>(Screen::width) / s, static_cast<float>(Screen::height) / s});
    }
}

Matrix4x4 CanvasToDrawSpace(const Canvas& root, const Camera* camera) {
    const float sw = static_cast<float>(Screen::width), sh = static_cast<float>(Screen::height);
    const float s = root.scaleFactor;
    switch (EffectiveRenderMode(root)) {
    case RenderMode::ScreenSpaceOverlay:
        // Scales first, then shifts: at scale 2 on a 1920 by 1080 screen, local (100, 0) lands on
        // pixel (1160, 540).
        return Matrix4x4::Translate({sw / 2, sh / 2, 0}) * Matrix4x4::Scale({s, s, 1});
    case RenderMode::ScreenSpaceCamera: {
        if (!camera) camera = root.WorldCamera();
        const Transform* ct = camera->GetTransform();
        const float d = root.planeDistance;
        // World height seen at the canvas's distance, shared over the screen's pixels.
        // Orthographic size 5 on 1000 pixels gives 0.01; a 90 degree view at distance 10 gives
        // 0.02.
        const float unitsPerPixel = camera->orthographic ? 2.0f * camera->orthographicSize / sh
                                                         : 2.0f * d * std::tan(camera->fieldOfView * Mathf::Deg2Rad / 2) / sh;
        return Matrix4x4::TRS(ct->Position(), ct->Rotation(), Vector3::One()) * Matrix4x4::Translate({0, 0, d}) *
               Matrix4x4::Scale({unitsPerPixel * s, unitsPerPixel * s, unitsPerPixel * s});
    }
    case RenderMode::WorldSpace: return root.GetTransform()->LocalToWorldMatrix();
    }
    return Matrix4x4::Identity();
}

Matrix4x4 LocalToDrawSpace(const Transform& element, const Canvas& root, const Camera* camera) {
    if (EffectiveRenderMode(root) == RenderMode::WorldSpace) return element.LocalToWorldMatrix();
    // The root's own world transform is taken out first, so where a screen canvas sits in the
    // world does not affect where it is drawn.
    return CanvasToDrawSpace(root, camera) * root.GetTransform()->WorldToLocalMatrix() * element.LocalToWorldMatrix();
}

Ray ScreenRay(const Canvas& root, Vector2 screen, const Camera* camera) {
    // Starts far behind the screen because RayToLocalPlane rejects planes behind the origin;
    // elements with a moderately negative z must still be hit.
    if (EffectiveRenderMode(root) == RenderMode::ScreenSpaceOverlay) return Ray({screen.x, screen.y, -1.0e5f}, Vector3::Forward());
    if (!camera) camera = EventCameraOf(root);
    if (!camera) return Ray({screen.x, screen.y, -1.0e5f}, Vector3::Forward());
    return camera->ScreenPointToRay({screen.x, screen.y, 0});
}

bool RayToLocalPlane(const Ray& ray, const Matrix4x4& localToDraw, Vector2& local) {
    const Matrix4x4 inverse = localToDraw.Inverse();
    const Vector3 o = inverse.MultiplyPoint(ray.origin);
    const Vector3 d = inverse.MultiplyVector(ray.direction);
    if (std::fabs(d.z) < 1e-12f) return false;
    // Solves o.z + d.z * t = 0: with o.z -10 and d.z 2, t is 5. The direction need not have length
    // 1, as t scales with it.
    const float t = -o.z / d.z;
    if (t < 0) return false;
    local = {o.x + d.x * t, o.y + d.y * t};
    return true;
}

namespace {
const Canvas* RootCanvasOf(const RectTransform& rect) {
    const Canvas* c = rect.GetSceneObject()->GetComponentInParent<Canvas>();
    return c ? c->RootCanvas() : nullptr;
}
}  // namespace

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, const Camera* camera, Vector2& local) {
    const Canvas* root = RootCanvasOf(rect);
    if (!root) return false;
    if (!camera) camera = EventCameraOf(*root);
    const Transform& t = *rect.GetTransform();
    // `camera` was filled in above, so the ray and the matrix use the same one; it stays null for
    // an overlay canvas.
    return RayToLocalPlane(ScreenRay(*root, screen, camera), LocalToDrawSpace(t, *root, camera), local);
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, const Camera* camera) {
    Vector2 local;
    return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) && rect.GetRect().Contains(local);
}

}  // namespace Engine::RectTransformUtility
