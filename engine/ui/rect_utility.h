#pragma once
// Screen points and UI rectangles. A UI element lies on the plane of its rectangle; a screen
// point meets that plane along the view: straight through the screen for overlay canvases, along
// the camera's ray for camera and world canvases.
#include "engine/math/matrix4x4.h"
#include "engine/math/vector.h"

namespace Engine {

class Camera;
class Canvas;
class RectTransform;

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

}  // namespace RectTransformUtility

}  // namespace Engine
