#pragma once
// Screen points and UI elements: where a pixel falls in an element's rectangle, whichever way its
// root canvas is drawn (over the screen, in front of a camera, in the world). The conversions
// follow the canvas drawing exactly, so what is hit is what is seen.
#include "engine/math/matrix4x4.h"
#include "engine/math/ray.h"
#include "engine/math/vector.h"
#include "engine/ui/canvas.h"

namespace Engine {

class RectTransform;
class Transform;

namespace RectTransformUtility {
// How a root canvas is drawn: a camera canvas without a camera draws over the screen.
RenderMode EffectiveRenderMode(const Canvas& root);
// The camera a canvas's pointer rays come from: null over the screen, else its world camera
// (for a world canvas without one, the main camera).
Camera* EventCameraOf(const Canvas& root);
// A screen canvas covers the screen: its scale factor follows its scaler and its rectangle the
// screen's size (drawing and ray casts call this; world canvases are left alone).
void FitScreenCanvas(Canvas& root);
// From the root canvas's local space to where it is drawn: screen pixels over the screen, the
// world otherwise (`camera` is the camera a camera canvas is drawn with).
Matrix4x4 CanvasToDrawSpace(const Canvas& root, const Camera* camera);
// The ray through a screen pixel in the draw space of the root canvas.
Ray ScreenRay(const Canvas& root, Vector2 screen, const Camera* camera);
// The point where the ray meets the plane z = 0 of the element's local space (false when it runs
// parallel to it or meets it behind its origin).
bool RayToLocalPlane(const Ray& drawSpaceRay, const Matrix4x4& localToDraw, Vector2& local);
// The screen pixel in the element's local space (its rectangle's plane); `camera` as above, null
// taking the canvas's own. False when the element has no canvas or the pixel's ray misses the plane.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, const Camera* camera, Vector2& local);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, const Camera* camera = nullptr);
// The element's local-to-draw-space matrix (see CanvasToDrawSpace).
Matrix4x4 LocalToDrawSpace(const Transform& element, const Canvas& root, const Camera* camera);
}  // namespace RectTransformUtility

}  // namespace Engine
