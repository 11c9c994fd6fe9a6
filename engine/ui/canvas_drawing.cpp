// Canvases into the frame's draw lists: screen-space overlay canvases in the overlay pass (screen
// pixels), camera-space canvases with their camera (on a plane in front of it), world-space
// canvases with every camera that sees their layer. Elements go in hierarchy order; the draw
// list's stable sort keeps that order within a canvas and batches neighbours. Stencil masks count
// down the walk (their pop draw follows their children); rectangular masks cut the meshes below
// them to their rectangle in the root canvas's plane.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"

namespace Engine {
namespace {

struct CanvasPass {
    DrawList& list;
    const Camera* camera;
    Matrix4x4 fromRoot;     // the root canvas's local space -> the pass's space (screen pixels or world)
    Matrix4x4 rootFromWorld;
    DrawKey key;
    int stencilDepth = 0;
    std::optional<Rect> clip;  // in the root canvas's local space
    std::vector<UIVertex> clipped;
    std::vector<uint32_t> clippedIndices;
};

UIVertex Lerp(const UIVertex& a, const UIVertex& b, float t) {
    auto mix4 = [t](Vector4 p, Vector4 q) { return Vector4{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t, p.w + (q.w - p.w) * t}; };
    auto mix8 = [t](uint8_t p, uint8_t q) { return static_cast<uint8_t>(std::lround(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t)); };
    UIVertex v = a;
    v.position = a.position + (b.position - a.position) * t;
    v.color = {mix8(a.color.r, b.color.r), mix8(a.color.g, b.color.g), mix8(a.color.b, b.color.b), mix8(a.color.a, b.color.a)};
    v.uv0 = mix4(a.uv0, b.uv0);
    v.uv1 = mix4(a.uv1, b.uv1);
    v.uv2 = mix4(a.uv2, b.uv2);
    v.uv3 = mix4(a.uv3, b.uv3);
    return v;
}

// One triangle (positions in root space) cut to the rectangle, as a fan into `out`.
void ClipTriangle(const UIVertex (&tri)[3], const Rect& r, std::vector<UIVertex>& out, std::vector<uint32_t>& indices) {
    UIVertex a[9], b[9];
    int n = 3;
    std::copy(tri, tri + 3, a);
    // Each edge of the rectangle: keep the side where inside(v) >= 0.
    const auto clipAgainst = [&](auto distance) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const UIVertex& p = a[i];
            const UIVertex& q = a[(i + 1) % n];
            const float dp = distance(p.position), dq = distance(q.position);
            if (dp >= 0) b[m++] = p;
            if ((dp >= 0) != (dq >= 0)) b[m++] = Lerp(p, q, dp / (dp - dq));
        }
        n = m;
        std::copy(b, b + m, a);
    };
    clipAgainst([&](Vector3 p) { return p.x - r.x; });
    clipAgainst([&](Vector3 p) { return r.x + r.width - p.x; });
    clipAgainst([&](Vector3 p) { return p.y - r.y; });
    clipAgainst([&](Vector3 p) { return r.y + r.height - p.y; });
    if (n < 3) return;
    const auto first = static_cast<uint32_t>(out.size());
    out.insert(out.end(), a, a + n);
    for (int i = 1; i + 1 < n; ++i) indices.insert(indices.end(), {first, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>(i + 1)});
}

// `own`: the element's own draw (a mask's closing draw needs nothing behind it).
void Emit(CanvasPass& pass, Graphic& g, float alpha, Material* material, bool own = true) {
    const VertexHelper& mesh = g.Mesh();
    if (mesh.CurrentIndexCount() == 0) return;
    DrawKey key = pass.key;
    key.material = material;
    key.texture = g.MainTexture();
    key.backdropBlur = own ? g.BackdropBlur() : -1;
    if (pass.camera) key.queue = key.material->RenderQueue();
    const Matrix4x4 toRoot = pass.rootFromWorld * g.GetTransform()->LocalToWorldMatrix();
    const std::vector<UIVertex>* verts = &mesh.Vertices();
    const std::vector<uint32_t>* indices = &mesh.Indices();
    Matrix4x4 m = pass.fromRoot * toRoot;
    if (pass.clip) {
        // Cut in root space; whole triangles inside are kept as they are.
        const Rect r = *pass.clip;
        pass.clipped.clear();
        pass.clippedIndices.clear();
        const auto& in = mesh.Vertices();
        const auto& ix = mesh.Indices();
        for (size_t i = 0; i + 2 < ix.size(); i += 3) {
            UIVertex tri[3] = {in[ix[i]], in[ix[i + 1]], in[ix[i + 2]]};
            bool inside = true;
            for (UIVertex& v : tri) {
                v.position = toRoot.MultiplyPoint3x4(v.position);
                inside = inside && v.position.x >= r.x && v.position.x <= r.x + r.width && v.position.y >= r.y && v.position.y <= r.y + r.height;
            }
            if (inside) {
                const auto first = static_cast<uint32_t>(pass.clipped.size());
                pass.clipped.insert(pass.clipped.end(), tri, tri + 3);
                pass.clippedIndices.insert(pass.clippedIndices.end(), {first, first + 1, first + 2});
            } else {
                ClipTriangle(tri, r, pass.clipped, pass.clippedIndices);
            }
        }
        if (pass.clippedIndices.empty()) return;
        verts = &pass.clipped;
        indices = &pass.clippedIndices;
        m = pass.fromRoot;
    }
    RenderVertex* out = pass.list.AddMesh(key, verts->size(), indices->data(), indices->size());
    // The selectable tint and the groups' alpha multiply the vertex colours.
    Color tint = g.CurrentTint();
    tint.a *= std::clamp(alpha, 0.0f, 1.0f);
    const bool tinted = tint.r != 1.0f || tint.g != 1.0f || tint.b != 1.0f || tint.a != 1.0f;
    const auto scale = [](uint8_t channel, float by) {
        return static_cast<uint8_t>(std::lround(static_cast<float>(channel) * std::clamp(by, 0.0f, 1.0f)));
    };
    for (size_t i = 0; i < verts->size(); ++i) {
        const UIVertex& v = (*verts)[i];
        Color32 c = v.color;
        if (tinted) c = {scale(c.r, tint.r), scale(c.g, tint.g), scale(c.b, tint.b), scale(c.a, tint.a)};
        out[i] = RenderVertex{m.MultiplyPoint3x4(v.position), c, {v.uv0.x, v.uv0.y}, {v.uv1.x, v.uv1.y}, {v.uv2.x, v.uv2.y}, {v.uv3.x, v.uv3.y}};
    }
}

// The mask's rectangle in the root canvas's space (its bounding box there).
Rect RootRectOf(const CanvasPass& pass, const RectTransform& rt) {
    const Rect r = rt.GetRect();
    const Matrix4x4 toRoot = pass.rootFromWorld * rt.GetTransform()->LocalToWorldMatrix();
    Vector2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (const Vector3 corner : {Vector3{r.x, r.y, 0}, Vector3{r.x + r.width, r.y, 0}, Vector3{r.x, r.y + r.height, 0}, Vector3{r.x + r.width, r.y + r.height, 0}}) {
        const Vector3 p = toRoot.MultiplyPoint3x4(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

void Walk(CanvasPass& pass, const SceneObject& object, float alpha, bool root) {
    if (!object.ActiveInHierarchy()) return;
    if (auto* rt = object.GetComponent<RectTransform>(); rt && !root) rt->FollowParent();
    if (auto* group = object.GetComponent<CanvasGroup>(); group && group->IsActiveAndEnabled())
        alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
    const DrawKey savedKey = pass.key;
    const int savedDepth = pass.stencilDepth;
    const std::optional<Rect> savedClip = pass.clip;
    if (!root)
        if (auto* nested = object.GetComponent<Canvas>(); nested && nested->IsActiveAndEnabled() && nested->overrideSorting) {
            pass.key.order = nested->sortingOrder;
            pass.stencilDepth = 0;  // a canvas that sorts on its own starts its own stencil count
        }
    Mask* mask = object.GetComponent<Mask>();
    if (mask && !mask->MaskEnabled()) mask = nullptr;
    Graphic* maskGraphic = nullptr;
    if (alpha > 0.0f)
        for (Graphic* g : object.GetComponents<Graphic>())
            if (g->IsActiveAndEnabled()) {
                Emit(pass, *g, alpha, g->MaterialForRendering(pass.stencilDepth));
                if (mask && g == mask->GetGraphic()) maskGraphic = g;
            }
    if (mask) ++pass.stencilDepth;
    if (auto* rectMask = object.GetComponent<RectMask2D>(); rectMask && rectMask->IsActiveAndEnabled())
        if (const RectTransform* rt = rectMask->GetRectTransform()) {
            Rect r = RootRectOf(pass, *rt);
            if (pass.clip) {
                const Rect& c = *pass.clip;
                const float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
                const float x1 = std::max(x0, std::min(r.x + r.width, c.x + c.width)), y1 = std::max(y0, std::min(r.y + r.height, c.y + c.height));
                r = Rect::MinMaxRect(x0, y0, x1, y1);
            }
            pass.clip = r;
        }
    const Transform* t = object.GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) Walk(pass, *t->GetChild(i)->GetSceneObject(), alpha, false);
    pass.clip = savedClip;
    if (maskGraphic)
        if (Material* pop = mask->UnmaskMaterial()) Emit(pass, *maskGraphic, alpha, pop, false);
    pass.stencilDepth = savedDepth;
    pass.key = savedKey;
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
    // Canvases take the screen's size first; layouts follow before anything is drawn.
    for (Canvas* canvas : roots) RectTransformUtility::FitScreenCanvas(*canvas);
    LayoutRebuilder::RebuildDirty();
    for (Canvas* canvas : roots) {
        const RenderMode mode = RectTransformUtility::EffectiveRenderMode(*canvas);
        SceneObject* object = canvas->GetSceneObject();
        const Transform* ct = object->GetTransform();
        CanvasPass pass{list, camera, RectTransformUtility::CanvasDrawMatrix(*canvas, camera) * ct->LocalToWorldMatrix(), ct->WorldToLocalMatrix(),
                        {}, 0, std::nullopt, {}, {}};
        pass.key.queue = 3000;
        pass.key.layer = SortingLayer::GetLayerValueFromID(canvas->sortingLayerID);
        pass.key.order = canvas->sortingOrder;
        if (mode == RenderMode::ScreenSpaceCamera) pass.key.distance = canvas->planeDistance;
        else if (mode == RenderMode::WorldSpace) pass.key.distance = list.DistanceOf(ct->Position());
        Walk(pass, *object, 1.0f, true);
    }
}

}  // namespace

void EnsureCanvasDrawing() {
    static const int token = RenderSystem::AddPass(DrawCanvases);
    (void)token;
}

}  // namespace Engine
