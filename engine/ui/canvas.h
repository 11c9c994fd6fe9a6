#pragma once
// A canvas: the root of a tree of UI elements, or a nested canvas inside one. A root canvas
// renders over the screen, in front of a camera, or placed in the world; its elements draw in
// hierarchy order (a later sibling over an earlier one), batched where material and texture
// allow. Root canvases draw by sortingOrder; a nested canvas with overrideSorting draws by its
// own order.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"

namespace Engine {

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
    VELMORA_TYPE(Canvas, Behaviour)
public:
    // True when no ancestor carries a canvas: only a root canvas's settings decide how the tree
    // renders; a nested canvas follows its root.
    bool IsRootCanvas() const;
    // The root canvas of the tree this canvas belongs to (itself when it is a root).
    Canvas* RootCanvas() const;

    RenderMode GetRenderMode() const { return renderMode; }
    void SetRenderMode(RenderMode mode) { renderMode = mode; }
    // The camera a camera-space canvas renders with (also the event camera of a world canvas).
    Camera* WorldCamera() const { return worldCamera.Get(); }
    void SetWorldCamera(Camera* camera) { worldCamera = camera; }

    // Enabled canvases, roots and nested, in the order they were enabled.
    static const std::vector<Canvas*>& AllCanvases();

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100.0f;  // camera space: distance from the camera
    int sortingOrder = 0;
    bool overrideSorting = false;  // nested canvases only
    int sortingLayerID = 0;         // world and camera space: among other renderers
    float scaleFactor = 1.0f;       // screen pixels per canvas unit (a canvas scaler sets it)

    void OnEnable() override;
    void OnDisable() override;
    ~Canvas() override;
};

}  // namespace Engine
