/*
 * Keeps UI rectangles in step with the sizes their elements report, redoing only what was marked
 * as changed. Marks gather in a dirty list, and a service after late update hands them to
 * RebuildDirty, which runs RebuildAxis for the width and then for the height. Each run first
 * climbs from the changed elements to collect sizes, then goes down from the highest affected
 * controller to place rectangles. While it runs new marks are ignored, and resizes arrive through
 * NoteResized instead. The component lists and pass numbers that all this relies on are cached in
 * each RectTransform.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <unordered_set>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"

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

const LayoutComponents& L(const RectTransform& rt) { return rt.Layout(); }

// Filled by NoteResized while a rebuild runs and read by RebuildAxis after each element's
// controllers.
std::vector<RectTransform*>& ResizedDuringRebuild() {
    static std::vector<RectTransform*> resized;
    return resized;
}

// Looks at entries from `from` up to but not including `to`, cut to the list's size, so the
// defaults cover the whole list.
template <typename E>
bool AnyLive(const std::vector<E>& entries, size_t from = 0, size_t to = SIZE_MAX) {
    for (size_t i = from; i < std::min(to, entries.size()); ++i)
        if (entries[i].Live()) return true;
    return false;
}

// Null at the root of a hierarchy, and callers check for it.
RectTransform* ParentRect(const RectTransform& rt) {
    const Transform* p = rt.GetTransform()->Parent();
    return p ? RectTransform::Of(*p->GetSceneObject()) : nullptr;
}

// Parents counted up to the root, which has depth 0. The rebuild sorts by it, so a parent's number
// is always below its child's.
int Depth(const RectTransform& rt) {
    int d = 0;
    for (const Transform* t = rt.GetTransform()->Parent(); t; t = t->Parent()) ++d;
    return d;
}

// The controllers list holds self controllers first and groups after them, split at
// selfControllers. With one fitter and one grid the split is 1: entry 0 is the fitter, entry 1 the
// grid.
bool HasController(const RectTransform& rt) { return AnyLive(L(rt).controllers); }
bool HasSelfController(const RectTransform& rt) { return AnyLive(L(rt).controllers, 0, L(rt).selfControllers); }
bool HasElement(const RectTransform& rt) { return AnyLive(L(rt).elements); }
bool HasGroup(const RectTransform& rt) { return L(rt).groups && AnyLive(L(rt).controllers, L(rt).selfControllers); }
// A live group of `rt` lays out its children by their reported sizes on the axis.
bool GroupReads(const RectTransform& rt, LayoutAxis axis) {
    const LayoutComponents& l = L(rt);
    if (!l.groups) return false;
    // A controller that is no ILayoutGroup counts as not reading its children's sizes.
    for (size_t i = l.selfControllers; i < l.controllers.size(); ++i)
        if (l.controllers[i].Live())
            if (const auto* g = dynamic_cast<const ILayoutGroup*>(l.controllers[i].item); g && g->ReadsChildSizes(axis)) return true;
    return false;
}

// Anchors that differ on the axis tie the element's size to its parent's; equal anchors leave it
// alone when the parent resizes.
bool Stretched(const RectTransform& rt, int axis) {
    return rt.anchorMin[static_cast<size_t>(axis)] != rt.anchorMax[static_cast<size_t>(axis)];
}

// Calls `f` on the descendants of `rt` that change size with it on the axes of `axes` (bit 0
// width, bit 1 height) and hold a controller: the walk goes down through stretched children, and
// below a layout group only through the children it leaves out (it places the others itself).
template <typename F>
void ForStretchedControllers(const RectTransform& rt, uint8_t axes, F&& f) {
    const Transform* t = rt.GetTransform();
    const bool group = HasGroup(rt);
    for (int i = 0; i < t->ChildCount(); ++i) {
        RectTransform* c = RectTransform::Of(*t->GetChild(i)->GetSceneObject());
        if (!c || (group && !LayoutUtility::IgnoresLayout(*c))) continue;
        // Collects the axes that were asked for and on which the child stretches. With axes 3 and
        // a child stretched in width only, this is 1, and the walk below that child goes on for
        // width alone. A child that follows on neither axis ends its branch.
        uint8_t follows = 0;
        for (int a = 0; a < 2; ++a)
            if ((axes & (1 << a)) && Stretched(*c, a)) follows |= static_cast<uint8_t>(1 << a);
        if (!follows) continue;
        if (HasController(*c)) f(*c, follows);
        ForStretchedControllers(*c, follows, f);
    }
}

struct RebuildState {
    // References rather than pointers, because an element may be gone by the time the rebuild
    // comes; RebuildDirty passes over those that give null.
    std::vector<Ref<RectTransform>> dirty;
    bool rebuilding = false;
    LayoutRebuilder::Stats last;
    int service = -1;
};

RebuildState& S() {
    static RebuildState s;
    return s;
}

// Runs its registration once, at the first mark that matters; service stays at -1 until then. The
// phase after late update lets one rebuild serve all the marks of a frame's updates.
void EnsureService() {
    if (S().service >= 0) return;
    S().service = Runtime::AddService(FramePhase::AfterLateUpdate, [] {
        // Screen canvases take the screen's size first (their stretched children follow).
        for (Canvas* c : Canvas::AllCanvases())
            if (c->IsActiveAndEnabled() && c->IsRootCanvas()) RectTransformUtility::FitScreenCanvas(*c);
        LayoutRebuilder::RebuildDirty();
    });
    Runtime::AddResetHook([] {
        S().dirty.clear();
    });
}

void CalculateInput(RectTransform& rt, LayoutAxis axis) {
    for (const auto& e : L(rt).elements)
        if (e.Live()) {
            if (axis == LayoutAxis::Horizontal) e.item->CalculateLayoutInputHorizontal();
            else e.item->CalculateLayoutInputVertical();
        }
}

void RunControllers(RectTransform& rt, LayoutAxis axis) {
    // Fitters (listed first) size the element before its groups place the children in it.
    for (const auto& c : L(rt).controllers)
        if (c.Live()) {
            if (axis == LayoutAxis::Horizontal) c.item->SetLayoutHorizontal();
            else c.item->SetLayoutVertical();
        }
}

// A priority queue hands out the entry that compares greatest. For depths 1 and 3, deepestFirst
// gives 3 first, for the climb; otherwise 1 comes first, for placing.
struct ByDepth {
    bool deepestFirst;
    bool operator()(const std::pair<int, RectTransform*>& a, const std::pair<int, RectTransform*>& b) const {
        return deepestFirst ? a.first < b.first : a.first > b.first;
    }
};
using DepthQueue = std::priority_queue<std::pair<int, RectTransform*>, std::vector<std::pair<int, RectTransform*>>, ByDepth>;

// Marks on the elements for one pass (instead of sets): a pass takes a fresh number.
uint64_t g_pass = 0;
// An element is dirty on an axis when its dirtyPass equals this number. A new rebuild takes a new
// number, so old marks need no clearing.
uint64_t g_dirtyMark = 0;

// sizeChanged and placedBefore carry work from the width run to the height run: elements to
// measure again and controllers to run again because a width changed. Both are taken over and
// emptied at the start, and only the horizontal run adds to them.
void RebuildAxis(const std::vector<RectTransform*>& dirty, LayoutAxis axis, std::vector<RectTransform*>& sizeChanged,
                 std::vector<RectTransform*>& placedBefore, LayoutRebuilder::Stats& stats) {
    const uint64_t pass = ++g_pass;
    // Sizes, from the changed elements up while they change.
    DepthQueue inputs(ByDepth{true});
    std::vector<RectTransform*> control;
    auto queueInput = [&](RectTransform* rt) {
        LayoutComponents& l = rt->LayoutState();
        // Once per run is enough: the deepest come out first, so a parent is measured only after
        // all its queued children.
        if (l.queuedPass == pass) return;
        l.queuedPass = pass;
        inputs.push({Depth(*rt), rt});
    };
    auto queueControl = [&](RectTransform* rt) {
        LayoutComponents& l = rt->LayoutState();
        if (l.controlPass == pass) return;
        l.controlPass = pass;
        control.push_back(rt);
    };
    const auto a = static_cast<size_t>(axis);
    // The list holds elements marked on either axis; those marked only on the other one are left
    // out here.
    for (RectTransform* rt : dirty)
        if (rt->LayoutState().dirtyPass[a] == g_dirtyMark) queueInput(rt);
    for (RectTransform* rt : sizeChanged) queueInput(rt);
    sizeChanged.clear();
    for (RectTransform* rt : placedBefore) queueControl(rt);  // their other axis may follow the first
    placedBefore.clear();
    while (!inputs.empty()) {
        RectTransform* rt = inputs.top().second;
        inputs.pop();
        CalculateInput(*rt, axis);
        ++stats.inputsCalculated;
        // Compared with what it reported last: unchanged sizes stop the climb.
        LayoutComponents& l = rt->LayoutState();
        const LayoutProperties now = LayoutUtility::GetLayoutProperties(*rt, axis);
        // An element that has never reported on this axis counts as changed.
        const bool changed = !l.reportedValid[a] || !(now == l.reported[a]);
        l.reported[a] = now;
        l.reportedValid[a] = true;
        const bool isDirty = l.dirtyPass[a] == g_dirtyMark;
        // A dirty element runs its controllers even if its reported size is the same, since its
        // own rectangle or settings may have changed.
        if (isDirty && HasController(*rt)) queueControl(rt);
        // Say a label's width grows inside a row inside a list. The row is measured again; if it
        // reports the same width as before, the climb ends here and the list is not touched. If it
        // reports more, the list is queued too, provided its group reads child sizes.
        if (!isDirty && !changed) continue;
        // A self controller sizes the element by what it reports, so a changed report calls for
        // another run.
        if (HasSelfController(*rt)) queueControl(rt);
        // A changed size matters to the group above only if it lays out by reported sizes; a
        // dirty element may also have changed its rectangle, which every group reads.
        if (RectTransform* parent = ParentRect(*rt); parent && (isDirty ? HasGroup(*parent) : GroupReads(*parent, axis))) {
            queueControl(parent);
            queueInput(parent);
        }
    }
    // Rectangles, from the highest controller down through the children whose size changed.
    DepthQueue placing(ByDepth{false});
    // Top down, because a controller sets the sizes of its children, and theirs must be known
    // before they place their own.
    for (RectTransform* rt : control) placing.push({Depth(*rt), rt});
    std::vector<RectTransform*>& resized = ResizedDuringRebuild();
    while (!placing.empty()) {
        RectTransform* rt = placing.top().second;
        placing.pop();
        LayoutComponents& l = rt->LayoutState();
        // An element can be in the queue more than once, as `follow` pushes without asking. The
        // first turn does the work and the others fall through here.
        if (l.placedPass == pass || !rt->GetSceneObject()->ActiveInHierarchy()) continue;
        l.placedPass = pass;
        // Emptied before the controllers run, so what NoteResized adds belongs to this element's
        // controllers alone.
        resized.clear();
        const Rect before = rt->GetRect();
        RunControllers(*rt, axis);
        ++stats.controllersRun;
        const Rect after = rt->GetRect();
        // What changed width may lay out its height differently (a grid's rows).
        if (axis == LayoutAxis::Horizontal && before.width != after.width) placedBefore.push_back(rt);
        // A fitter resized the element itself: what stretches with it follows.
        if ((axis == LayoutAxis::Horizontal ? before.width != after.width : before.height != after.height)) resized.push_back(rt);
        const auto follow = [&](RectTransform& c) {
            // Runs its controllers later in this run. After a width change they also run again for
            // the height, which may depend on it.
            placing.push({Depth(c), &c});
            if (axis == LayoutAxis::Horizontal) placedBefore.push_back(&c);
        };
        const auto axisBit = static_cast<uint8_t>(1 << static_cast<int>(axis));
        for (RectTransform* c : std::vector<RectTransform*>(resized)) {
            // The element itself has just run its controllers; only what stretches with it is
            // still to follow.
            if (c != rt) {
                if (HasController(*c)) follow(*c);
                // A new width can change the height an element asks for, as with wrapped text, so
                // it is measured again in the height run.
                if (axis == LayoutAxis::Horizontal && HasElement(*c)) sizeChanged.push_back(c);
            }
            // Stretched descendants resize with it, however deep; their controllers run too.
            ForStretchedControllers(*c, axisBit, [&](RectTransform& d, uint8_t) { follow(d); });
        }
        resized.clear();
    }
}

}  // namespace

namespace LayoutUtility {

// Each of the three values is picked on its own: the highest priority that gives one wins, equal
// priorities take the larger, and a negative value counts as not set. Priority 1 with min -1 and
// preferred 80, beside priority 0 with min 30 and preferred 120, gives min 30 and preferred 80.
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
    for (const auto& entry : L(rect).elements) {
        if (!entry.Live()) continue;
        const ILayoutElement* e = entry.item;
        const int p = e->LayoutPriority();
        take(h ? e->MinWidth() : e->MinHeight(), p, out.min, minPriority);
        take(h ? e->PreferredWidth() : e->PreferredHeight(), p, out.preferred, prefPriority);
        take(h ? e->FlexibleWidth() : e->FlexibleHeight(), p, out.flexible, flexPriority);
    }
    // Preferred is never below min: min 50 with preferred 30 gives 50.
    out.preferred = std::max(out.preferred, out.min);
    return out;
}

// Axis 0 is width and 1 is height. Each of these calls goes through all the elements again, so
// code that needs several values is better served by one GetLayoutProperties.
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
    // One live ignorer that says so is enough, whatever the others answer.
    for (const auto& i : L(rect).ignorers)
        if (i.Live() && i.item->IgnoreLayout()) return true;
    return false;
}

}  // namespace LayoutUtility

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    MarkLayoutForRebuild(rect, LayoutAxis::Horizontal);
    MarkLayoutForRebuild(rect, LayoutAxis::Vertical);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect, LayoutAxis axis) {
    // During a rebuild the controllers resize elements themselves; taking marks from that would
    // queue another rebuild for work already being done.
    if (!rect || !rect->GetSceneObject() || S().rebuilding) return;
    const RectTransform* parent = ParentRect(*rect);
    // Only elements that a controller reads or that hold one matter.
    if (!HasController(*rect) && !(parent && HasGroup(*parent))) return;
    EnsureService();
    LayoutComponents& l = rect->LayoutState();
    // The first mark puts the element on the list, later ones only add their axis: width and then
    // height leave one entry with bits 1 and 2 set.
    if (l.pendingAxes == 0) S().dirty.emplace_back(rect);
    l.pendingAxes |= static_cast<uint8_t>(1 << static_cast<int>(axis));
}

// For a size changed outside a rebuild. Controllers below that stretch with the element see a new
// size as well, so they are marked too, each on the axes it follows.
void LayoutRebuilder::MarkResized(RectTransform* rect, bool width, bool height) {
    if (!rect || !rect->GetSceneObject() || S().rebuilding || !(width || height)) return;
    if (width && height) MarkLayoutForRebuild(rect);
    else MarkLayoutForRebuild(rect, width ? LayoutAxis::Horizontal : LayoutAxis::Vertical);
    // Bit 1 is width and bit 2 is height, so 3 means both.
    const auto axes = static_cast<uint8_t>((width ? 1 : 0) | (height ? 2 : 0));
    ForStretchedControllers(*rect, axes, [](RectTransform& c, uint8_t follows) {
        if (follows == 3) MarkLayoutForRebuild(&c);
        else MarkLayoutForRebuild(&c, follows == 1 ? LayoutAxis::Horizontal : LayoutAxis::Vertical);
    });
}

bool LayoutRebuilder::IsRebuilding() { return S().rebuilding; }
bool LayoutRebuilder::HasPendingRebuilds() { return !S().dirty.empty(); }
LayoutRebuilder::Stats LayoutRebuilder::LastRebuild() { return S().last; }

void LayoutRebuilder::RebuildDirty() {
    RebuildState& s = S();
    if (s.dirty.empty() || s.rebuilding) return;
    std::vector<RectTransform*> dirty;
    // Drawn from the same counter as the pass numbers, so it cannot equal a mark left by an
    // earlier rebuild.
    const uint64_t mark = ++g_pass;
    for (const auto& ref : s.dirty)
        if (RectTransform* rt = ref.Get()) {
            LayoutComponents& l = rt->LayoutState();
            const uint8_t axes = l.pendingAxes;
            // Cleared for inactive elements too. MarkLayoutForRebuild adds an element only when no
            // axis is pending, so a leftover bit would keep it off the list for good. An inactive
            // element is dropped here and needs a new mark.
            l.pendingAxes = 0;
            if (!rt->GetSceneObject()->ActiveInHierarchy()) continue;
            dirty.push_back(rt);
            for (int a = 0; a < 2; ++a)
                if (axes & (1 << a)) l.dirtyPass[a] = mark;
        }
    s.dirty.clear();
    g_dirtyMark = mark;
    s.rebuilding = true;
    Stats stats;
    std::vector<RectTransform*> sizeChanged, placed;
    try {
        // Width goes first because heights may depend on it; the two lists carry the consequences
        // over to the height run.
        RebuildAxis(dirty, LayoutAxis::Horizontal, sizeChanged, placed, stats);
        RebuildAxis(dirty, LayoutAxis::Vertical, sizeChanged, placed, stats);
    } catch (...) {
        // Left set, the flag would turn away every later mark and rebuild.
        s.rebuilding = false;
        throw;
    }
    s.rebuilding = false;
    s.last = stats;
}

// Treats every controller and element found from the root down as dirty on both axes, marked or
// not, and rebuilds at once. The climb may go on into groups above the root. The pending list is
// left as it is, so marked elements still get their turn in the next RebuildDirty.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    RebuildState& s = S();
    std::vector<RectTransform*> all;
    for (RectTransform* rt : root->GetSceneObject()->GetComponentsInChildren<RectTransform>())
        if (HasController(*rt) || HasElement(*rt)) all.push_back(rt);
    const uint64_t mark = ++g_pass;
    for (RectTransform* rt : all) rt->LayoutState().dirtyPass[0] = rt->LayoutState().dirtyPass[1] = mark;
    // The mark and the flag are put back at the end, on failure too, because the call may come
    // while another rebuild is running and still needs them.
    const uint64_t savedMark = g_dirtyMark;
    g_dirtyMark = mark;
    const bool was = s.rebuilding;
    s.rebuilding = true;
    Stats stats;
    std::vector<RectTransform*> sizeChanged, placed;
    try {
        RebuildAxis(all, LayoutAxis::Horizontal, sizeChanged, placed, stats);
        RebuildAxis(all, LayoutAxis::Vertical, sizeChanged, placed, stats);
    } catch (...) {
        s.rebuilding = was;
        g_dirtyMark = savedMark;
        throw;
    }
    s.rebuilding = was;
    g_dirtyMark = savedMark;
    s.last = stats;
}

// The component lists are built on demand and kept until the change counter moves. The counter is
// shared by all scene objects, so a change on one makes the others look their components up again
// at their next use.
const LayoutComponents& RectTransform::Layout() const {
    if (m_layout.version == SceneObject::ComponentChangeCount()) return m_layout;
    LayoutComponents l;
    std::vector<LayoutComponents::Entry<ILayoutController>> groups;
    for (const auto& c : GetSceneObject()->Components()) {
        const auto* b = dynamic_cast<const Behaviour*>(c.get());
        if (auto* e = dynamic_cast<ILayoutElement*>(c.get())) l.elements.push_back({e, b});
        if (auto* i = dynamic_cast<ILayoutIgnorer*>(c.get())) l.ignorers.push_back({i, b});
        // Tested before the general controller, so a self controller is listed once and not also
        // as a group.
        if (auto* s = dynamic_cast<ILayoutSelfController*>(c.get())) l.controllers.push_back({s, b});
        else if (auto* g = dynamic_cast<ILayoutController*>(c.get())) groups.push_back({g, b});
    }
    // Taken before the groups are appended: this count is the split that HasSelfController and
    // HasGroup rely on.
    l.selfControllers = l.controllers.size();
    l.groups = !groups.empty();
    l.controllers.insert(l.controllers.end(), groups.begin(), groups.end());
    l.version = SceneObject::ComponentChangeCount();
    // The new lists must not lose the state of a rebuild. Without these copies, a refresh halfway
    // would forget that an element was queued, placed or dirty, and a pending mark would be lost.
    l.queuedPass = m_layout.queuedPass;
    l.controlPass = m_layout.controlPass;
    l.placedPass = m_layout.placedPass;
    l.dirtyPass[0] = m_layout.dirtyPass[0];
    l.dirtyPass[1] = m_layout.dirtyPass[1];
    l.pendingAxes = m_layout.pendingAxes;
    l.reported[0] = m_layout.reported[0];
    l.reported[1] = m_layout.reported[1];
    l.reportedValid[0] = m_layout.reportedValid[0];
    l.reportedValid[1] = m_layout.reportedValid[1];
    m_layout = std::move(l);
    return m_layout;
}

// Refreshes the lists first, so state written through the result is not written to an outdated
// cache.
LayoutComponents& RectTransform::LayoutState() {
    (void)Layout();
    return m_layout;
}

// Outside a rebuild nothing is recorded; MarkResized is the way in for those changes.
void RectTransform::NoteResized() {
    if (LayoutRebuilder::IsRebuilding()) ResizedDuringRebuild().push_back(this);
}

// Does nothing while the element has no scene object or no RectTransform.
void LayoutElement::SetDirty() {
    if (auto* rt = GetSceneObject() ? RectTransform::Of(*GetSceneObject()) : nullptr) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutElement::SetDirty(LayoutAxis axis) {
    if (auto* rt = GetSceneObject() ? RectTransform::Of(*GetSceneObject()) : nullptr) LayoutRebuilder::MarkLayoutForRebuild(rt, axis);
}

// Setting the same value again marks nothing. The last argument picks the axis: SetMinWidth marks
// the width only, while a setter without one, such as SetIgnoreLayout, marks both.
#define VELMORA_LAYOUT_SETTER(Name, field, T, ...) \
    void LayoutElement::Name(T value) {            \
        if (field == value) return;                \
        field = value;                             \
        SetDirty(__VA_ARGS__);                     \
    }
VELMORA_LAYOUT_SETTER(SetIgnoreLayout, ignoreLayout, bool)
VELMORA_LAYOUT_SETTER(SetMinWidth, minWidth, float, LayoutAxis::Horizontal)
VELMORA_LAYOUT_SETTER(SetMinHeight, minHeight, float, LayoutAxis::Vertical)
VELMORA_LAYOUT_SETTER(SetPreferredWidth, preferredWidth, float, LayoutAxis::Horizontal)
VELMORA_LAYOUT_SETTER(SetPreferredHeight, preferredHeight, float, LayoutAxis::Vertical)
VELMORA_LAYOUT_SETTER(SetFlexibleWidth, flexibleWidth, float, LayoutAxis::Horizontal)
VELMORA_LAYOUT_SETTER(SetFlexibleHeight, flexibleHeight, float, LayoutAxis::Vertical)
VELMORA_LAYOUT_SETTER(SetLayoutPriority, layoutPriority, int)
#undef VELMORA_LAYOUT_SETTER

}  // namespace Engine
