#pragma once
// Conversions between screen pixels, world space and a layout rectangle's local space. A null
// camera means a screen-space overlay canvas: world units are screen pixels there.
#include "engine/math/vector.h"

namespace Engine {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
    // Screen pixels of a world point (x, y of the camera's projection).
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
    // Where the ray through the screen point meets the rectangle's plane; false when it runs
    // parallel to the plane or the plane lies behind the camera.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector3& worldPoint);
    // The same point in the rectangle's local space (x, y).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector2& localPoint);
};

}  // namespace Engine
