// Canvases into the frame's draw lists: screen-space overlay canvases in the overlay pass (screen
// pixels), camera-space canvases with their camera (on a plane in front of it), world-space
// canvases with every camera that sees their layer. Elements go in hierarchy order; the draw
// list's stable sort keeps that order within a canvas and batches neighbours.
#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace Engine {
namespace {

struct CanvasPass {
    DrawList& list;
    const Camera* camera;
    Matrix4x4 toPass;  // canvas root space -> the pass's space (screen pixels or world)
    DrawKey key;
    std::vector<RenderVertex> scratch;
};

RenderMode EffectiveMode(const Canvas& c) {
    if (c.renderMode == RenderMode::ScreenSpaceCamera && !c.WorldCamera()) return RenderMode::ScreenSpaceOverlay;
    return c.renderMode;
}

void Emit(CanvasPass& pass, Graphic& g, const Matrix4x4& rootFromWorld, float alpha) {
    const VertexHelper& mesh = g.Mesh();
    if (mesh.CurrentIndexCount() == 0) return;
    DrawKey key = pass.key;
    key.material = g.MaterialForRendering();
    key.texture = g.MainTexture();
    if (pass.camera) key.queue = key.material->RenderQueue();
    const Matrix4x4 m = pass.toPass * rootFromWorld * g.GetTransform()->LocalToWorldMatrix();
    const auto& verts = mesh.Vertices();
    RenderVertex* out = pass.list.AddMesh(key, verts.size(), mesh.Indices().data(), mesh.Indices().size());
    for (size_t i = 0; i < verts.size(); ++i) {
        const UIVertex& v = verts[i];
        Color32 c = v.color;
        if (alpha < 1.0f) c.a = static_cast<uint8_t>(std::lround(static_cast<float>(c.a) * std::clamp(alpha, 0.0f, 1.0f)));
        out[i] = RenderVertex{m.MultiplyPoint3x4(v.position), c, {v.uv0.x, v.uv0.y}, {v.uv1.x, v.uv1.y}, {v.uv2.x, v.uv2.y}, {v.uv3.x, v.uv3.y}};
    }
}

void Walk(CanvasPass& pass, const SceneObject& object, const Matrix4x4& rootFromWorld, float alpha, bool root) {
    if (!object.ActiveInHierarchy()) return;
    if (auto* rt = object.GetComponent<RectTransform>(); rt && !root) rt->FollowParent();
    if (auto* group = object.GetComponent<CanvasGroup>(); group && group->IsActiveAndEnabled())
        alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
    DrawKey saved = pass.key;
    if (!root)
        if (auto* nested = object.GetComponent<Canvas>(); nested && nested->IsActiveAndEnabled() && nested->overrideSorting)
            pass.key.order = nested->sortingOrder;
    if (alpha > 0.0f)
        for (Graphic* g : object.GetComponents<Graphic>())
            if (g->IsActiveAndEnabled()) Emit(pass, *g, rootFromWorld, alpha);
    const Transform* t = object.GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) Walk(pass, *t->GetChild(i)->GetSceneObject(), rootFromWorld, alpha, false);
    pass.key = saved;
}

void DrawCanvases(DrawList& list, const Camera* camera) {
    std::vector<Canvas*> roots;
    for (Canvas* c : Canvas::AllCanvases()) {
        if (!c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
        const RenderMode mode = EffectiveMode(*c);
        const bool wanted = camera ? (mode == RenderMode::ScreenSpaceCamera && c->WorldCamera() == camera) ||
                                         (mode == RenderMode::WorldSpace && camera->Sees(c->GetSceneObject()->Layer()))
                                   : mode == RenderMode::ScreenSpaceOverlay;
        if (wanted) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    const float sw = static_cast<float>(Screen::width), sh = static_cast<float>(Screen::height);
    for (Canvas* canvas : roots) {
        const RenderMode mode = EffectiveMode(*canvas);
        SceneObject* object = canvas->GetSceneObject();
        if (mode != RenderMode::WorldSpace) {
            // A screen canvas covers the screen: its size follows the screen and its scaler.
            if (auto* scaler = object->GetComponent<CanvasScaler>(); scaler && scaler->IsActiveAndEnabled())
                canvas->scaleFactor = scaler->ScaleFor(Screen::width, Screen::height);
            if (auto* rt = object->GetComponent<RectTransform>()) {
                rt->pivot = {0.5f, 0.5f};
                rt->SetSizeDelta({sw / canvas->scaleFactor, sh / canvas->scaleFactor});
            }
        }
        CanvasPass pass{list, camera, Matrix4x4::Identity(), {}, {}};
        pass.key.queue = 3000;
        pass.key.layer = SortingLayer::GetLayerValueFromID(canvas->sortingLayerID);
        pass.key.order = canvas->sortingOrder;
        Matrix4x4 rootFromWorld = object->GetTransform()->WorldToLocalMatrix();
        const float s = canvas->scaleFactor;
        if (mode == RenderMode::ScreenSpaceOverlay) {
            pass.toPass = Matrix4x4::Translate({sw / 2, sh / 2, 0}) * Matrix4x4::Scale({s, s, 1});
        } else if (mode == RenderMode::ScreenSpaceCamera) {
            const Transform* ct = camera->GetTransform();
            const float d = canvas->planeDistance;
            const float unitsPerPixel = camera->orthographic ? 2.0f * camera->orthographicSize / sh
                                                             : 2.0f * d * std::tan(camera->fieldOfView * Mathf::Deg2Rad / 2) / sh;
            pass.toPass = Matrix4x4::TRS(ct->Position(), ct->Rotation(), Vector3::One()) * Matrix4x4::Translate({0, 0, d}) *
                          Matrix4x4::Scale({unitsPerPixel * s, unitsPerPixel * s, unitsPerPixel * s});
            pass.key.distance = d;
        } else {
            rootFromWorld = Matrix4x4::Identity();
            pass.key.distance = list.DistanceOf(object->GetTransform()->Position());
        }
        Walk(pass, *object, rootFromWorld, 1.0f, true);
    }
}

}  // namespace

void EnsureCanvasDrawing() {
    static const int token = RenderSystem::AddPass(DrawCanvases);
    (void)token;
}

}  // namespace Engine
