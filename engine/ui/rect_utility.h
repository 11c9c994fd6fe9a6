#pragma once
// Screen points and UI rectangles. A UI element lies on the plane of its rectangle; a screen
// point meets that plane along the view: straight through the screen for overlay canvases, along
// the camera's ray for camera and world canvases.
#include "engine/math/matrix4x4.h"
#include "engine/math/ray.h"
#include "engine/math/vector.h"

namespace Engine {

class Camera;
class Canvas;
class RectTransform;
class SceneObject;

enum class RenderMode : int32_t;

namespace RectTransformUtility {

// The mode a root canvas draws in: a camera canvas without a camera draws as an overlay.
RenderMode EffectiveRenderMode(const Canvas& root);
// World space -> the space the root canvas's elements are drawn in: screen pixels (origin at the
// bottom left) for overlays, world units otherwise (a camera canvas sits in front of `camera`).
Matrix4x4 CanvasDrawMatrix(const Canvas& root, const Camera* camera);
// The point of the element's plane under the screen point, in the element's local space. The
// camera is the canvas's (null for overlays; a camera canvas uses its own when null). False when
// the element has no canvas or the view runs along its plane.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera, Vector2& local);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera);

// The camera a canvas's pointer rays come from: null over the screen, else its world camera
// (for a world canvas without one, the main camera).
Camera* EventCameraOf(const Canvas& root);
// A screen canvas covers the screen: its scale factor follows its scaler and its rectangle the
// screen's size (drawing and ray casts call this; world canvases are left alone).
void FitScreenCanvas(Canvas& root);
// The view ray through a screen point in the root canvas's draw space (see CanvasDrawMatrix).
Ray ScreenRay(const Canvas& root, Vector2 screenPoint, const Camera* camera);
// Where the ray meets the plane z = 0 of a space whose local-to-draw matrix is given (false when
// it runs along the plane).
bool RayToLocalPlane(const Ray& drawSpaceRay, const Matrix4x4& localToDraw, Vector2& local);
// The screen point in the local space of the element's nearest enclosing canvas, through that
// canvas's event camera; (0, 0) when it cannot be converted (no canvas, or the view runs along it).
Vector2 ScreenToCanvasLocal(const SceneObject& element, Vector2 screenPoint);

}  // namespace RectTransformUtility

}  // namespace Engine
