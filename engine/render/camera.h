#pragma once
// A camera: where the view is, how it projects and what it draws. It looks along its
// transform's forward (+z), orthographic or perspective. Cameras render in the order of their
// depth into the screen or a render texture, inside their viewport rectangle (fractions of the
// target, origin at the bottom left), clearing what their clear flags say and drawing the
// renderers whose object layer is in their culling mask. Image effects on the camera's object
// then process the image in component order.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/color.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace Engine {

class RenderTexture;

enum class CameraClearFlags : int32_t { SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
    VELMORA_TYPE(Camera, Behaviour)
public:
    // The first enabled camera marked isMain (in the order they were enabled), or null.
    static Camera* Main();
    // Enabled cameras in the order they were enabled.
    static const std::vector<Camera*>& AllCameras();

    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool isMain = false;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    float depth = 0;         // cameras render from the lowest depth up
    int cullingMask = -1;    // bit n: draw objects on layer n
    Rect rect{0, 0, 1, 1};   // viewport, fractions of the target
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen

    // The viewport in pixels of a target of the given size.
    Rect PixelRect(int targetWidth, int targetHeight) const;
    // The viewport's width over height on its target.
    float ViewportAspect() const;
    bool Sees(int layer) const { return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0; }

    // Screen width over height.
    static float Aspect();
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    // Screen pixels (x, y) and the depth in world units in front of the camera (z).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The world point at pixel (x, y) and depth z in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    // From the near plane through the pixel (x, y); z is ignored.
    Ray ScreenPointToRay(const Vector3& screen) const;

    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Camera-space point (x right, y up, z forward) at pixel (x, y) and depth z.
    Vector3 ScreenToCamera(const Vector3& screen) const;
};

}  // namespace Engine
