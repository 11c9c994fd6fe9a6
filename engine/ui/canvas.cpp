#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/application.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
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
std::vector<Canvas*>& LiveCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
}  // namespace

const std::vector<Canvas*>& Canvas::AllCanvases() { return LiveCanvases(); }

void Canvas::OnEnable() {
    LiveCanvases().push_back(this);
    EnsureCanvasDrawing();
}

void Canvas::OnDisable() { std::erase(LiveCanvases(), this); }

Canvas::~Canvas() { std::erase(LiveCanvases(), this); }

bool Canvas::IsRootCanvas() const { return RootCanvas() == this; }

Canvas* Canvas::RootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = GetTransform() ? GetTransform()->Parent() : nullptr; t; t = t->Parent())
        if (auto* c = t->GetSceneObject()->GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::FollowScreen() {
    if (!IsRootCanvas() || RectTransformUtility::EffectiveRenderMode(*this) == RenderMode::WorldSpace) return;
    SceneObject* object = GetSceneObject();
    if (auto* scaler = object->GetComponent<CanvasScaler>(); scaler && scaler->IsActiveAndEnabled())
        scaleFactor = scaler->ScaleFor(Screen::width, Screen::height);
    if (auto* rt = object->GetComponent<RectTransform>()) {
        rt->pivot = {0.5f, 0.5f};
        rt->SetSizeDelta({static_cast<float>(Screen::width) / scaleFactor, static_cast<float>(Screen::height) / scaleFactor});
    }
}

void Canvas::FollowScreenAll() {
    for (Canvas* c : LiveCanvases())
        if (c->IsActiveAndEnabled()) c->FollowScreen();
}

}  // namespace Engine
