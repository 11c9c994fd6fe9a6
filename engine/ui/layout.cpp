#include "engine/ui/layout.h"

#include <algorithm>
#include <queue>
#include <unordered_set>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

VELMORA_DEFINE_TYPE(LayoutElement, "Engine.UI.LayoutElement") {
    type.Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("minWidth", &LayoutElement::minWidth)
        .Field("minHeight", &LayoutElement::minHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight)
        .Field("layoutPriority", &LayoutElement::layoutPriority);
}

namespace {

bool Live(const Component* c) {
    const auto* b = dynamic_cast<const Behaviour*>(c);
    return !b || b->IsActiveAndEnabled();
}

template <typename I>
bool HasLive(const SceneObject& o) {
    for (const auto& c : o.Components())
        if (dynamic_cast<const I*>(c.get()) && Live(c.get())) return true;
    return false;
}

RectTransform* ParentRect(const RectTransform& rt) {
    const Transform* p = rt.GetTransform()->Parent();
    return p ? p->GetSceneObject()->GetComponent<RectTransform>() : nullptr;
}

int Depth(const RectTransform& rt) {
    int d = 0;
    for (const Transform* t = rt.GetTransform()->Parent(); t; t = t->Parent()) ++d;
    return d;
}

bool HasGroup(const RectTransform& rt) { return HasLive<ILayoutGroup>(*rt.GetSceneObject()); }
bool HasController(const RectTransform& rt) { return HasLive<ILayoutController>(*rt.GetSceneObject()); }

struct RebuildState {
    std::vector<Ref<RectTransform>> dirty;
    std::unordered_set<uint32_t> dirtyIds;
    bool rebuilding = false;
    LayoutRebuilder::Stats last;
    int service = -1;
};

RebuildState& S() {
    static RebuildState s;
    return s;
}

void EnsureService() {
    if (S().service >= 0) return;
    S().service = Runtime::AddService(FramePhase::AfterLateUpdate, [] {
        Canvas::FollowScreenAll();
        LayoutRebuilder::RebuildDirty();
    });
    Runtime::AddResetHook([] {
        S().dirty.clear();
        S().dirtyIds.clear();
    });
}

void CalculateInput(RectTransform& rt, LayoutAxis axis) {
    for (const auto& c : rt.GetSceneObject()->Components())
        if (auto* e = dynamic_cast<ILayoutElement*>(c.get()); e && Live(c.get())) {
            if (axis == LayoutAxis::Horizontal) e->CalculateLayoutInputHorizontal();
            else e->CalculateLayoutInputVertical();
        }
}

void RunControllers(RectTransform& rt, LayoutAxis axis) {
    // Fitters size the element before its groups place the children in it.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : rt.GetSceneObject()->Components()) {
            auto* controller = dynamic_cast<ILayoutController*>(c.get());
            if (!controller || !Live(c.get()) || (dynamic_cast<ILayoutSelfController*>(controller) != nullptr) != (pass == 0)) continue;
            if (axis == LayoutAxis::Horizontal) controller->SetLayoutHorizontal();
            else controller->SetLayoutVertical();
        }
}

struct ByDepth {
    bool deepestFirst;
    bool operator()(const std::pair<int, RectTransform*>& a, const std::pair<int, RectTransform*>& b) const {
        return deepestFirst ? a.first < b.first : a.first > b.first;
    }
};
using DepthQueue = std::priority_queue<std::pair<int, RectTransform*>, std::vector<std::pair<int, RectTransform*>>, ByDepth>;

void RebuildAxis(const std::vector<RectTransform*>& dirty, const std::unordered_set<RectTransform*>& dirtySet, LayoutAxis axis,
                 std::vector<RectTransform*>& sizeChanged, LayoutRebuilder::Stats& stats) {
    const int a = static_cast<int>(axis);
    // Sizes, from the changed elements up while they change.
    DepthQueue inputs(ByDepth{true});
    std::unordered_set<RectTransform*> queued, control;
    auto queueInput = [&](RectTransform* rt) {
        if (queued.insert(rt).second) inputs.push({Depth(*rt), rt});
    };
    for (RectTransform* rt : dirty) queueInput(rt);
    for (RectTransform* rt : sizeChanged) queueInput(rt);
    sizeChanged.clear();
    while (!inputs.empty()) {
        RectTransform* rt = inputs.top().second;
        inputs.pop();
        const bool group = HasGroup(*rt);
        const LayoutProperties before = group ? LayoutUtility::GetLayoutProperties(*rt, axis) : LayoutProperties{};
        CalculateInput(*rt, axis);
        ++stats.inputsCalculated;
        const bool isDirty = dirtySet.count(rt) != 0;
        if (isDirty && HasController(*rt)) control.insert(rt);
        if (!isDirty && group && LayoutUtility::GetLayoutProperties(*rt, axis) == before) continue;
        if (HasLive<ILayoutSelfController>(*rt->GetSceneObject())) control.insert(rt);
        if (RectTransform* parent = ParentRect(*rt); parent && HasGroup(*parent)) {
            control.insert(parent);
            queueInput(parent);
        }
    }
    // Rectangles, from the highest controller down through the children whose size changed.
    DepthQueue placing(ByDepth{false});
    for (RectTransform* rt : control) placing.push({Depth(*rt), rt});
    std::unordered_set<RectTransform*> placed;
    std::vector<float> sizes;
    while (!placing.empty()) {
        RectTransform* rt = placing.top().second;
        placing.pop();
        if (!placed.insert(rt).second || !rt->GetSceneObject()->ActiveInHierarchy()) continue;
        Transform* t = rt->GetTransform();
        const int n = t->ChildCount();
        sizes.assign(static_cast<size_t>(n), 0.0f);
        for (int i = 0; i < n; ++i)
            if (auto* c = t->GetChild(i)->GetSceneObject()->GetComponent<RectTransform>()) sizes[static_cast<size_t>(i)] = c->Size()[a];
        RunControllers(*rt, axis);
        ++stats.controllersRun;
        for (int i = 0; i < n; ++i) {
            auto* c = t->GetChild(i)->GetSceneObject()->GetComponent<RectTransform>();
            if (!c || c->Size()[a] == sizes[static_cast<size_t>(i)]) continue;
            if (HasController(*c)) placing.push({Depth(*c), c});
            if (axis == LayoutAxis::Horizontal && HasLive<ILayoutElement>(*c->GetSceneObject())) sizeChanged.push_back(c);
        }
    }
}

}  // namespace

namespace LayoutUtility {

LayoutProperties GetLayoutProperties(const RectTransform& rect, LayoutAxis axis) {
    const bool h = axis == LayoutAxis::Horizontal;
    LayoutProperties out;
    int minPriority = INT32_MIN, prefPriority = INT32_MIN, flexPriority = INT32_MIN;
    auto take = [](float value, int priority, float& result, int& best) {
        if (value < 0) return;
        if (priority > best) {
            best = priority;
            result = value;
        } else if (priority == best) {
            result = std::max(result, value);
        }
    };
    for (const auto& c : rect.GetSceneObject()->Components()) {
        const auto* e = dynamic_cast<const ILayoutElement*>(c.get());
        if (!e || !Live(c.get())) continue;
        const int p = e->LayoutPriority();
        take(h ? e->MinWidth() : e->MinHeight(), p, out.min, minPriority);
        take(h ? e->PreferredWidth() : e->PreferredHeight(), p, out.preferred, prefPriority);
        take(h ? e->FlexibleWidth() : e->FlexibleHeight(), p, out.flexible, flexPriority);
    }
    out.preferred = std::max(out.preferred, out.min);
    return out;
}

float GetMinSize(const RectTransform& rect, int axis) { return GetLayoutProperties(rect, static_cast<LayoutAxis>(axis)).min; }
float GetPreferredSize(const RectTransform& rect, int axis) { return GetLayoutProperties(rect, static_cast<LayoutAxis>(axis)).preferred; }
float GetFlexibleSize(const RectTransform& rect, int axis) { return GetLayoutProperties(rect, static_cast<LayoutAxis>(axis)).flexible; }
float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }

bool IgnoresLayout(const RectTransform& rect) {
    for (const auto& c : rect.GetSceneObject()->Components())
        if (const auto* i = dynamic_cast<const ILayoutIgnorer*>(c.get()); i && Live(c.get()) && i->IgnoreLayout()) return true;
    return false;
}

}  // namespace LayoutUtility

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!rect || !rect->GetSceneObject() || S().rebuilding) return;
    const RectTransform* parent = ParentRect(*rect);
    // Only elements that a controller reads or that hold one matter.
    if (!HasController(*rect) && !(parent && HasGroup(*parent))) return;
    EnsureService();
    if (S().dirtyIds.insert(rect->GetInstanceID()).second) S().dirty.emplace_back(rect);
}

bool LayoutRebuilder::IsRebuilding() { return S().rebuilding; }
bool LayoutRebuilder::HasPendingRebuilds() { return !S().dirty.empty(); }
LayoutRebuilder::Stats LayoutRebuilder::LastRebuild() { return S().last; }

void LayoutRebuilder::RebuildDirty() {
    RebuildState& s = S();
    if (s.dirty.empty() || s.rebuilding) return;
    std::vector<RectTransform*> dirty;
    for (const auto& ref : s.dirty)
        if (RectTransform* rt = ref.Get(); rt && rt->GetSceneObject()->ActiveInHierarchy()) dirty.push_back(rt);
    s.dirty.clear();
    s.dirtyIds.clear();
    const std::unordered_set<RectTransform*> dirtySet(dirty.begin(), dirty.end());
    s.rebuilding = true;
    Stats stats;
    std::vector<RectTransform*> sizeChanged;
    try {
        RebuildAxis(dirty, dirtySet, LayoutAxis::Horizontal, sizeChanged, stats);
        RebuildAxis(dirty, dirtySet, LayoutAxis::Vertical, sizeChanged, stats);
    } catch (...) {
        s.rebuilding = false;
        throw;
    }
    s.rebuilding = false;
    s.last = stats;
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    RebuildState& s = S();
    std::vector<RectTransform*> all;
    for (RectTransform* rt : root->GetSceneObject()->GetComponentsInChildren<RectTransform>())
        if (HasController(*rt) || HasLive<ILayoutElement>(*rt->GetSceneObject())) all.push_back(rt);
    const std::unordered_set<RectTransform*> set(all.begin(), all.end());
    const bool was = s.rebuilding;
    s.rebuilding = true;
    Stats stats;
    std::vector<RectTransform*> sizeChanged;
    try {
        RebuildAxis(all, set, LayoutAxis::Horizontal, sizeChanged, stats);
        RebuildAxis(all, set, LayoutAxis::Vertical, sizeChanged, stats);
    } catch (...) {
        s.rebuilding = was;
        throw;
    }
    s.rebuilding = was;
    s.last = stats;
}

void LayoutElement::SetDirty() {
    if (auto* rt = GetSceneObject() ? GetSceneObject()->GetComponent<RectTransform>() : nullptr) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

#define VELMORA_LAYOUT_SETTER(Name, field, T) \
    void LayoutElement::Name(T value) {       \
        if (field == value) return;           \
        field = value;                        \
        SetDirty();                           \
    }
VELMORA_LAYOUT_SETTER(SetIgnoreLayout, ignoreLayout, bool)
VELMORA_LAYOUT_SETTER(SetMinWidth, minWidth, float)
VELMORA_LAYOUT_SETTER(SetMinHeight, minHeight, float)
VELMORA_LAYOUT_SETTER(SetPreferredWidth, preferredWidth, float)
VELMORA_LAYOUT_SETTER(SetPreferredHeight, preferredHeight, float)
VELMORA_LAYOUT_SETTER(SetFlexibleWidth, flexibleWidth, float)
VELMORA_LAYOUT_SETTER(SetFlexibleHeight, flexibleHeight, float)
VELMORA_LAYOUT_SETTER(SetLayoutPriority, layoutPriority, int)
#undef VELMORA_LAYOUT_SETTER

}  // namespace Engine
