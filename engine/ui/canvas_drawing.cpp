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
#include "engine/ui/rect_transform_utility.h"

namespace Engine {
namespace {

struct CanvasPass {
    DrawList& list;
    const Camera* camera;
    Matrix4x4 toPass;  // canvas root space -> the pass's space (screen pixels or world)
    DrawKey key;
    std::vector<RenderVertex> scratch;
};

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
    Color tint = g.CurrentTint();
    tint.a *= std::clamp(alpha, 0.0f, 1.0f);
    const bool tinted = tint.r != 1.0f || tint.g != 1.0f || tint.b != 1.0f || tint.a != 1.0f;
    const auto scale = [](uint8_t channel, float by) {
        return static_cast<uint8_t>(std::lround(static_cast<float>(channel) * std::clamp(by, 0.0f, 1.0f)));
    };
    for (size_t i = 0; i < verts.size(); ++i) {
        const UIVertex& v = verts[i];
        Color32 c = v.color;
        if (tinted) c = {scale(c.r, tint.r), scale(c.g, tint.g), scale(c.b, tint.b), scale(c.a, tint.a)};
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
        const RenderMode mode = RectTransformUtility::EffectiveRenderMode(*c);
        const bool wanted = camera ? (mode == RenderMode::ScreenSpaceCamera && c->WorldCamera() == camera) ||
                                         (mode == RenderMode::WorldSpace && camera->Sees(c->GetSceneObject()->Layer()))
                                   : mode == RenderMode::ScreenSpaceOverlay;
        if (wanted) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* canvas : roots) {
        const RenderMode mode = RectTransformUtility::EffectiveRenderMode(*canvas);
        SceneObject* object = canvas->GetSceneObject();
        RectTransformUtility::FitScreenCanvas(*canvas);
        CanvasPass pass{list, camera, RectTransformUtility::CanvasToDrawSpace(*canvas, camera), {}, {}};
        pass.key.queue = 3000;
        pass.key.layer = SortingLayer::GetLayerValueFromID(canvas->sortingLayerID);
        pass.key.order = canvas->sortingOrder;
        Matrix4x4 rootFromWorld = object->GetTransform()->WorldToLocalMatrix();
        if (mode == RenderMode::ScreenSpaceCamera) {
            pass.key.distance = canvas->planeDistance;
        } else if (mode == RenderMode::WorldSpace) {
            // The draw space is the world already.
            pass.toPass = Matrix4x4::Identity();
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
