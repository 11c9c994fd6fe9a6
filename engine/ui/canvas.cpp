/*
 * Keeps the list of enabled canvases and finds the root of a canvas tree. Enabling a canvas adds
 * it to the list, makes sure the drawing and fitting services exist, and fits a root canvas to the
 * screen; disabling or destroying it takes it out.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_utility.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Canvas, "Engine.Canvas") {
    type.Property("renderMode", ValueKind::Int, [](const Canvas& c) { return static_cast<int64_t>(c.renderMode); },
                  [](Canvas& c, const Value& v) { c.renderMode = static_cast<RenderMode>(v.AsInteger()); })
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("planeDistance", &Canvas::planeDistance)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("sortingLayerID", &Canvas::sortingLayerID)
        .Field("scaleFactor", &Canvas::scaleFactor);
}

void EnsureCanvasDrawing();  // canvas_drawing.cpp

namespace {
// Screen canvases follow the screen's size every frame, drawn or not (headless layout and ray
// casts see the same rectangles as a window).
void EnsureCanvasFitting() {
    // The static is initialised once, so the service is added a single time however many canvases
    // are enabled.
    static const int token = Runtime::AddService(FramePhase::Input, [] {
        for (Canvas* c : Canvas::AllCanvases())
            if (c->IsActiveAndEnabled() && c->IsRootCanvas()) RectTransformUtility::FitScreenCanvas(*c);
    });
    (void)token;
}
}  // namespace

namespace {
std::vector<Canvas*>& LiveCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
}  // namespace

const std::vector<Canvas*>& Canvas::AllCanvases() { return LiveCanvases(); }

void Canvas::OnEnable() {
    LiveCanvases().push_back(this);
    EnsureCanvasDrawing();
    EnsureCanvasFitting();
    // Fitted now, so the rectangle does not have to wait for the next Input phase.
    if (IsRootCanvas()) RectTransformUtility::FitScreenCanvas(*this);
}

void Canvas::OnDisable() { std::erase(LiveCanvases(), this); }

// Erasing a canvas that OnDisable already removed does nothing; otherwise this keeps a dangling
// pointer out of the list.
Canvas::~Canvas() { std::erase(LiveCanvases(), this); }

bool Canvas::IsRootCanvas() const { return RootCanvas() == this; }

Canvas* Canvas::RootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // Climbs to the top without stopping at the first canvas found, so the outermost one wins.
    for (Transform* t = GetTransform() ? GetTransform()->Parent() : nullptr; t; t = t->Parent())
        if (auto* c = t->GetSceneObject()->GetComponent<Canvas>()) root = c;
    return root;
}

}  // namespace Engine
