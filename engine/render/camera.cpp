/*
 * Tracks the enabled cameras and converts points between world, camera and screen space. OnEnable
 * and OnDisable maintain one shared list, which Main and AllCameras read. WorldToCameraMatrix and
 * ProjectionMatrix give the matrices of a view; the point conversions do their own projection
 * arithmetic in whole-screen pixels, with ScreenToCamera undoing what WorldToScreenPoint does
 * after the camera transform.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/render/render_texture.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Camera, "Engine.Camera") {
    type.Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("isMain", &Camera::isMain)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Property("rect", ValueKind::Vector4, [](const Camera& c) { return Vector4{c.rect.x, c.rect.y, c.rect.width, c.rect.height}; },
                  [](Camera& c, const Value& v) {
                      // The rectangle travels as x, y, width, height in one vector: (0.5, 0, 0.5,
                      // 1) is the right half of the target.
                      const Vector4 r = v.As<Vector4>();
                      c.rect = Rect(r.x, r.y, r.z, r.w);
                  });
}

namespace {
// Holds plain pointers and owns no camera. The static is built on first use, so the list exists
// whenever the first camera asks for it.
std::vector<Camera*>& LiveCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

Camera* Camera::Main() {
    for (Camera* c : LiveCameras())
        if (c->isMain) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::AllCameras() { return LiveCameras(); }

void Camera::OnEnable() { LiveCameras().push_back(this); }

void Camera::OnDisable() { std::erase(LiveCameras(), this); }

// A camera never outlives its place in the list, however it goes.
Camera::~Camera() { std::erase(LiveCameras(), this); }

float Camera::Aspect() {
    return Screen::height > 0 ? static_cast<float>(Screen::width) / static_cast<float>(Screen::height) : 1.0f;
}

// Rounds the edges, not the size, so viewports that share an edge share it in pixels too: on a
// target 101 wide, halves meet at 50.5, which rounds to 51 for both, giving widths 51 and 50.
Rect Camera::PixelRect(int targetWidth, int targetHeight) const {
    const float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f) * w, y0 = std::clamp(rect.y, 0.0f, 1.0f) * h;
    const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f) * w, y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f) * h;
    return Rect::MinMaxRect(std::round(x0), std::round(y0), std::round(x1), std::round(y1));
}

float Camera::ViewportAspect() const {
    const int tw = targetTexture ? targetTexture->Width() : Screen::width;
    const int th = targetTexture ? targetTexture->Height() : Screen::height;
    const Rect r = PixelRect(tw, th);
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    // Position and rotation only: a camera's scale does not change what it sees.
    const Transform* t = GetTransform();
    // The view is the inverse of the camera's pose. No axis is flipped, so a point in front has a
    // positive z, which the conversions below use as its depth.
    return Matrix4x4::TRS(t->Position(), t->Rotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
    if (orthographic) {
        // Half extents: size 5 and aspect 2 give -10 to 10 across and -5 to 5 up.
        const float h = orthographicSize, w = orthographicSize * ViewportAspect();
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, ViewportAspect(), nearClipPlane, farClipPlane);
}

// Projects to -1..1 on both axes, then maps that to pixels, so a point straight ahead lands
// mid-screen. The returned z is the camera-space depth; when it is negative the point lies behind
// the camera.
Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 c = WorldToCameraMatrix().MultiplyPoint3x4(world);
    float nx = 0.0f, ny = 0.0f;
    if (orthographic) {
        nx = c.x / (orthographicSize * Aspect());
        ny = c.y / orthographicSize;
    } else {
        const float f = 1.0f / std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
        nx = c.x * f / (Aspect() * c.z);
        ny = c.y * f / c.z;
    }
    return {(nx + 1.0f) * 0.5f * static_cast<float>(Screen::width), (ny + 1.0f) * 0.5f * static_cast<float>(Screen::height),
            c.z};
}

// On a screen 1280 wide, x = 960 becomes nx = 0.5, half way from the centre to the right edge. A
// screen without size yields the centre.
Vector3 Camera::ScreenToCamera(const Vector3& screen) const {
    const float nx = Screen::width > 0 ? screen.x / static_cast<float>(Screen::width) * 2.0f - 1.0f : 0.0f;
    const float ny = Screen::height > 0 ? screen.y / static_cast<float>(Screen::height) * 2.0f - 1.0f : 0.0f;
    if (orthographic) return {nx * orthographicSize * Aspect(), ny * orthographicSize, screen.z};
    const float halfHeight = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f) * screen.z;
    return {nx * halfHeight * Aspect(), ny * halfHeight, screen.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Transform* t = GetTransform();
    return t->Position() + t->Rotation() * ScreenToCamera(screen);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    const Transform* t = GetTransform();
    // In perspective the near-plane point minus the camera position is the ray's direction;
    // orthographic rays all run parallel to forward.
    const Vector3 onNear = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    if (orthographic) return Ray(onNear, t->Forward());
    return Ray(onNear, onNear - t->Position());
}

}  // namespace Engine
