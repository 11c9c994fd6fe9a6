#pragma once
// A camera: where the view is and how it projects. The viewport is the whole screen
// (Engine::Screen::width x height pixels, origin at the bottom left). It looks along its
// transform's forward (+z), orthographic or perspective.
#include <vector>

#include "engine/core/component.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/ray.h"
#include "engine/math/vector.h"

namespace Engine {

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
