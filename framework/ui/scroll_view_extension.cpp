/*
 * Shows a long list with a small pool of reused item instances. Init stores the template and
 * script callbacks, InitRankInfo the counts, and LayOut then sizes the content and fills the pool,
 * at once or in the next LateUpdate after PrepareView. itemList, m_instances and curIndexArray run
 * in parallel: a position in them stands for one instance, its script table and the list index it
 * shows. Scrolling goes through Recycle, which reuses the instances that left the view, while
 * jumps and count changes renumber the positions. Offset reduces both axes to one distance that
 * grows toward the list's end.
 */
#include "framework/ui/scroll_view_extension.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/ui/rect_transform.h"
#include "framework/ui/scroll_view_slider.h"

namespace Game::UISystem {

using namespace Engine;

VELMORA_DEFINE_TYPE(ScrollViewExtension, "Game.UISystem.ScrollViewExtension") {
    type.Field("goItem", &ScrollViewExtension::goItem)
        .Field("isVertical", &ScrollViewExtension::isVertical)
        .Field("isClamped", &ScrollViewExtension::isClamped)
        .Field("lineNum", &ScrollViewExtension::lineNum)
        .Field("extraCount", &ScrollViewExtension::extraCount)
        .Field("moveToPosType", &ScrollViewExtension::moveToPosType);
}

namespace {
// Going through double rounds negative values upward too: CeilDiv(7, 3) is 3 and CeilDiv(-3, 2) is
// -1.
int CeilDiv(int a, int b) { return static_cast<int>(std::ceil(static_cast<double>(a) / static_cast<double>(b))); }
// Plain integer division would truncate toward zero; this gives FloorDiv(-1, 3) = -1.
int FloorDiv(int a, int b) { return static_cast<int>(std::floor(static_cast<double>(a) / static_cast<double>(b))); }

// Top-left pivot and point anchors, the transform left where it is.
void PinTopLeft(RectTransform& rt) {
    rt.pivot = {0, 1};
    rt.anchorMin = rt.anchorMax = {0, 1};
}

// Places a top-left-anchored rectangle so that its pivot sits at `local` in its parent.
void PlaceAt(RectTransform& rt, Vector2 local) {
    // The anchor is the parent's top-left corner, (p.x, p.y + p.height). For a parent rect at
    // (-100, -50) sized 200 x 100, local (-100, 50) becomes anchored (0, 0).
    const Rect p = rt.ParentRect();
    rt.SetAnchoredPosition({local.x - p.x, local.y - (p.y + p.height)});
}
}  // namespace

// --- creation

ScrollViewExtension* ScrollViewExtension::Create(SceneObject* go, SceneObject* goItemObject, const LuaFunction& create, const LuaFunction& set,
                                                 float width, float height, Vector3 scale, SceneObject* sliderObject) {
    if (!go || create.IsNil() || set.IsNil()) return nullptr;
    auto* view = go->GetComponent<ScrollViewExtension>();
    // An existing component is reused, and Init then starts its list afresh.
    if (!view) view = go->AddComponent<ScrollViewExtension>();
    RectTransform* item = goItemObject ? goItemObject->GetComponent<RectTransform>() : nullptr;
    if (!item) throw ArgumentNullError("_goItem");
    view->Init(item, create, set, width, height, scale);
    if (sliderObject)
        if (auto* s = sliderObject->GetComponent<ScrollViewSlider>()) view->LinkSlider(s);
    return view;
}

void ScrollViewExtension::Init(RectTransform* item, const LuaFunction& create, const LuaFunction& set, float width, float height,
                               Vector3 scale) {
    funcCreate = create;
    funcSet = set;
    goItem = item;
    // The template itself stays hidden; its copies are activated in LayOut or SetData.
    item->GetSceneObject()->SetActive(false);
    PinTopLeft(*item);
    item->ApplyPosition();
    const Vector2 size = item->Size();
    // Zero means "take the template's own size".
    itemWidth = width != 0 ? width : size.x;
    itemHeight = height != 0 ? height : size.y;
    // A zero scale leaves mScale as it was.
    if (!(scale == Vector3::Zero())) mScale = scale;
    // A fresh list: what the content held goes at once (the template stays, wherever it lives).
    if (RectTransform* c = content.Get()) {
        Transform* ct = c->GetTransform();
        // Counted down because DestroyImmediate shortens the child list; counting up would skip
        // children.
        for (int i = ct->ChildCount() - 1; i >= 0; --i) {
            Transform* child = ct->GetChild(i);
            if (item->GetTransform() == child || item->GetTransform()->IsChildOf(*child)) continue;
            Object::DestroyImmediate(child->GetSceneObject());
        }
    }
    normalVal = 0;
    // Outside the usual 0 to 1 range, so the next scroll value is not mistaken for a repeat.
    vectorPos = -1;
    curIndexArray.clear();
    itemList.clear();
    m_instances.clear();
    isShowNotDataItem = false;
    // While isInit is set there is no layout yet: recycling, jumps and position queries return
    // early. isLateInit makes the next LateUpdate run PrepareView first.
    isInit = true;
    isLateInit = true;
}

void ScrollViewExtension::LinkSlider(ScrollViewSlider* s) {
    slider = s;
    if (s) s->mScrollRect = this;
}

// Called as luafunc(self, param) at the end of each LayOut, not just the first.
void ScrollViewExtension::SetInitCallBack(const LuaFunction& luafunc, const LuaValue& self, const LuaValue& param) {
    initFun = {self, luafunc, param};
}

// --- geometry

RectTransform* ScrollViewExtension::ContentRect() const { return content.Get(); }

void ScrollViewExtension::PrepareView() {
    RectTransform* rt = GetSceneObject()->GetComponent<RectTransform>();
    // isLateInit is still set here, so the next frame tries again.
    if (!rt) return;
    isLateInit = false;
    rt->FollowParent();
    const Vector2 pivot = rt->pivot;
    // Size and position are read before the anchors change, since a stretched rectangle takes its
    // size from its parent and would otherwise lose it.
    const Vector2 size = rt->Size();
    const Vector3 local = rt->GetTransform()->LocalPosition();
    PinTopLeft(*rt);
    rt->SetSize(size);
    // Works out the top-left corner from the old pivot: pivot (0.5, 0.5), size 200 x 100 and local
    // (0, 0) give (-100, 50).
    PlaceAt(*rt, {local.x - pivot.x * size.x, local.y - (pivot.y - 1) * size.y});
    scrollViewWidth = size.x;
    scrollViewHeight = size.y;
    if (!content) {
        SceneObject* c = SceneObject::Create("Content", GetTransform());
        content = c->AddComponent<RectTransform>();
    }
    RectTransform* c = content.Get();
    PinTopLeft(*c);
    c->SetAnchoredPosition({0, 0});
    if (m_layoutPending) LayOut();
}

// Content moves up (+y) or left (-x) as the list advances, hence the sign change: x = -300 is an
// offset of 300. PosOfOffset is the inverse.
float ScrollViewExtension::Offset() const {
    const RectTransform* c = content.Get();
    if (!c) return 0;
    return isVertical ? c->AnchoredPosition().y : -c->AnchoredPosition().x;
}

Vector2 ScrollViewExtension::PosOfOffset(float offset) const { return isVertical ? Vector2{0, offset} : Vector2{-offset, 0}; }

void ScrollViewExtension::InitRankInfo(bool _isVertical, int _listCount, int _lineNum, bool _isClamped, bool _isShowNotDataItem) {
    isVertical = _isVertical;
    listCount = std::max(_listCount, 0);
    // At least one item per row, as lineNum is a divisor throughout.
    lineNum = std::max(_lineNum, 1);
    isClamped = _isClamped;
    isShowNotDataItem = _isShowNotDataItem;
    if (isLateInit) {
        // Laid out once the view's geometry is ready, in the next late update.
        m_layoutPending = true;
        isLateInitInfo = false;
        return;
    }
    LayOut();
}

void ScrollViewExtension::LayOut() {
    m_layoutPending = false;
    isLateInitInfo = true;
    RectTransform* c = ContentRect();
    if (!c) return;
    if (isInit) {
        vertical = isVertical;
        horizontal = !isVertical;
        if (const RectTransform* rt = GetSceneObject()->GetComponent<RectTransform>()) {
            scrollViewWidth = rt->Size().x;
            scrollViewHeight = rt->Size().y;
        }
        c->SetAnchoredPosition({0, 0});
        curIndexArray.clear();
    }
    overTopCount = 0;
    itemUnitLength = isVertical ? itemHeight : itemWidth;
    scrollLength = isVertical ? scrollViewHeight : scrollViewWidth;
    // Stands in for a zero unit length, which would otherwise be divided by.
    const float u = itemUnitLength > 0 ? itemUnitLength : 1.0f;
    // A partly filled row counts in full: 10 items at 3 per row make 4 rows, 400 pixels long at
    // 100 each.
    const int rows = CeilDiv(listCount, lineNum);
    if (isVertical) c->SetSizeDelta({scrollViewWidth, u * static_cast<float>(rows)});
    else c->SetSizeDelta({u * static_cast<float>(rows), scrollViewHeight});
    contentWidth = c->sizeDelta.x;
    contentHeight = c->sizeDelta.y;
    contentLength = isVertical ? contentHeight : contentWidth;
    c->SetAnchoredPosition({0, 0});
    for (size_t p = 0; p < curIndexArray.size(); ++p) curIndexArray[p] = static_cast<int>(p);
    overtopLength = std::max(contentLength - scrollLength, 0.0f);
    // With a view of 450, unit 100, 2 per row and extraCount 2, there are 4 whole rows, so 8 items
    // count as displayed and 2 x (4 + 2) = 12 instances are created.
    const int visibleRows = static_cast<int>(std::floor(scrollLength / u));
    displayItemCounts = visibleRows * lineNum;
    itemCreatCounts = lineNum * (visibleRows + extraCount);
    // The pool is created only when empty, so a further InitRankInfo without Init reuses the same
    // instances.
    if (itemList.empty()) {
        RectTransform* item = goItem.Get();
        if (!item) throw InvalidOperationError("ScrollViewExtension: the item template is gone");
        for (int i = 0; i < itemCreatCounts; ++i) {
            SceneObject* instance = SceneObject::Instantiate(*item->GetSceneObject(), c->GetTransform());
            instance->GetTransform()->SetLocalScale(mScale);
            if (isShowNotDataItem) instance->SetActive(true);
            // The script gets the instance and its 1-based pool number, and must return a table.
            // Otherwise the instance is destroyed before the error is raised.
            const std::vector<LuaValue> made = funcCreate.Call(instance, static_cast<int64_t>(i + 1));
            if (made.empty() || made[0].Type() != LUA_TTABLE) {
                Object::DestroyImmediate(instance);
                throw InvalidOperationError("ScrollViewExtension: funcCreate must return the item's table");
            }
            LuaTable table = made[0].As<LuaTable>();
            table.Set("selfRootTF", instance->GetTransform());
            // All three lists grow together, keeping their positions aligned.
            itemList.push_back(table);
            m_instances.emplace_back(instance);
            curIndexArray.push_back(i);
        }
    }
    for (size_t p = 0; p < itemList.size(); ++p) {
        Place(p);
        SetData(p);
    }
    // Clamped needs both the request and a list that fits: with 8 displayed, 8 items clamp and 9
    // are elastic.
    movementType = isClamped && displayItemCounts >= listCount ? MovementType::Clamped : MovementType::Elastic;
    // Added once per component; a second listener after another Init would run Recycle twice for
    // each change.
    if (!m_listening) {
        m_listening = true;
        onValueChanged.AddListener([this](Vector2 v) { Recycle(v); });
    }
    // Cleared before initFun runs, so that callback can already jump or query positions.
    isInit = false;
    if (initFun.IsSet()) CallLogged(initFun.func, *this, "initFun", initFun.self, initFun.param);
}

void ScrollViewExtension::Place(size_t p) {
    SceneObject* o = m_instances[p].Get();
    RectTransform* rt = o ? o->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    // The remainder picks the place across the scroll axis and the quotient the row along it. In a
    // vertical list with 3 per row, width 80 and unit 100, index 7 lands at (80, -200).
    const int k = curIndexArray[p];
    const int L = lineNum;
    const float u = itemUnitLength;
    Vector2 pos;
    if (isVertical) pos = L == 1 ? Vector2{0, -u * static_cast<float>(k)}
                                 : Vector2{itemWidth * static_cast<float>(k % L), -u * static_cast<float>(FloorDiv(k, L))};
    else pos = L == 1 ? Vector2{u * static_cast<float>(k), 0}
                      : Vector2{u * static_cast<float>(FloorDiv(k, L)), -itemHeight * static_cast<float>(k % L)};
    rt->SetAnchoredPosition(pos);
}

void ScrollViewExtension::SetData(size_t p) {
    const int k = curIndexArray[p];
    LuaTable& table = itemList[p];
    // The table holds the 0-based index, which Recycle reads back, while funcSet receives the
    // 1-based number.
    table.Set("index", static_cast<int64_t>(k));
    // Normally an instance past the end of the list is hidden and not filled. With
    // isShowNotDataItem set, funcSet is called for it as well.
    if (!isShowNotDataItem) {
        if (SceneObject* o = m_instances[p].Get()) {
            o->SetName(std::to_string(k));
            o->SetActive(k < listCount);
        }
        if (k >= listCount) return;
    }
    CallLogged(funcSet, *this, "funcSet", table, static_cast<int64_t>(k + 1));
}

// --- recycling

int ScrollViewExtension::FirstShownFor(float offset) const {
    const float u = itemUnitLength > 0 ? itemUnitLength : 1.0f;
    // Always the first item of a row: offset 250 at unit 100 with 2 per row gives 2 x 2 = 4.
    int first = static_cast<int>(std::floor(offset / u)) * lineNum;
    if (first <= 0) return 0;
    // Stops the window one row before the last full page. For 20 items, 2 per row and 8 displayed,
    // m is 10, so a computed 12 is pulled back to 10.
    const int m = listCount - displayItemCounts - lineNum;
    if (first >= m) first = CeilDiv(m, lineNum) * lineNum;
    // Fewer items than a page: the list starts at its first item.
    return std::max(first, 0);
}

void ScrollViewExtension::Recycle(Vector2 normalized) {
    if (isInit || itemList.empty()) return;
    // Vertical positions run from 1 at the top to 0 at the bottom; the flip makes v grow toward
    // the end on both axes.
    const float v = isVertical ? 1 - normalized.y : normalized.x;
    const float previous = normalVal;
    is0To1 = normalVal < v;
    normalVal = v;
    if (v == vectorPos) return;
    vectorPos = v;
    const int first = FirstShownFor(Offset());
    if (first == overTopCount) return;
    // A move longer than the pool refills each instance once at most.
    const int n = std::min(itemCreatCounts, std::abs(overTopCount - first));
    overTopCount = first;
    const bool towardEnd = !(previous > v);
    const size_t count = itemList.size();
    const size_t moved = static_cast<size_t>(n);
    const float u = itemUnitLength > 0 ? itemUnitLength : 1.0f;
    if (towardEnd) {
        const int target = first + static_cast<int>(std::ceil(scrollLength / u)) * lineNum;
        if (itemList[moved - 1].Get<int64_t>("index") == target) return;
    } else {
        if (itemList[count - 1].Get<int64_t>("index") == first) return;
    }
    // Positions are renumbered from the new first index; the rotation below then brings the
    // instances in line with these numbers.
    for (size_t p = 0; p < count; ++p) curIndexArray[p] = first + static_cast<int>(p);
    if (towardEnd) {
        // Going from first 4 to 6 with 12 instances, the two at the front move to the back and
        // take 16 and 17. The other ten already show 6 to 15 and need no call into the script.
        // Both lists must rotate alike, or tables and instances part ways.
        std::rotate(itemList.begin(), itemList.begin() + static_cast<std::ptrdiff_t>(moved), itemList.end());
        std::rotate(m_instances.begin(), m_instances.begin() + static_cast<std::ptrdiff_t>(moved), m_instances.end());
        for (size_t p = count - moved; p < count; ++p) {
            SetData(p);
            Place(p);
        }
    } else {
        // The mirror case: going from 6 back to 4, the last two instances come to the front and
        // take 4 and 5.
        std::rotate(itemList.begin(), itemList.end() - static_cast<std::ptrdiff_t>(moved), itemList.end());
        std::rotate(m_instances.begin(), m_instances.end() - static_cast<std::ptrdiff_t>(moved), m_instances.end());
        for (size_t p = 0; p < moved; ++p) {
            SetData(p);
            Place(p);
        }
    }
}

// Unlike Recycle this rotates nothing: an instance keeps its position and takes on a new index.
// Positions whose index stays the same are not refilled.
void ScrollViewExtension::ShowFrom(int first) {
    // Every position whose index changes is placed and filled again.
    overTopCount = first;
    for (size_t p = 0; p < curIndexArray.size(); ++p) {
        const int k = first + static_cast<int>(p);
        if (curIndexArray[p] == k) continue;
        curIndexArray[p] = k;
        Place(p);
        SetData(p);
    }
}

void ScrollViewExtension::SetContentOffset(float offset) {
    if (RectTransform* c = content.Get()) c->SetAnchoredPosition(PosOfOffset(offset));
}

void ScrollViewExtension::JumpTo(Vector2 position) {
    RectTransform* c = content.Get();
    if (isInit || !c) return;
    // Leftover velocity would otherwise carry the content away from the new position.
    StopMovement();
    c->SetAnchoredPosition(position);
    ShowFrom(FirstShownFor(Offset()));
}

void ScrollViewExtension::ChangeListCount(int count, int L) {
    if (isInit) return;
    count = std::max(count, 0);
    L = std::max(L, 1);
    if (count != listCount || L != lineNum) {
        const float axis = itemUnitLength * static_cast<float>(CeilDiv(count, L));
        if (RectTransform* c = content.Get()) {
            if (isVertical) c->SetSizeDelta({scrollViewWidth, axis});
            else c->SetSizeDelta({axis, scrollViewHeight});
            contentWidth = c->sizeDelta.x;
            contentHeight = c->sizeDelta.y;
        }
        contentLength = axis;
        // Negative when everything fits. Cutting a list to 6 rows of 100 in a view of 450 gives
        // 150, so an offset of 550 is pulled back to 150.
        const float largest = axis - scrollLength;
        // Pulled back so the last row ends at the view's end (to the start when all fits).
        if (Offset() > largest) SetContentOffset(std::max(largest, 0.0f));
        listCount = count;
        lineNum = L;
        overtopLength = std::max(largest, 0.0f);
    }
    // The shown rows follow the offset as it is now: the normalised position may not have moved,
    // so recycling would not notice.
    overTopCount = FirstShownFor(Offset());
    vectorPos = -1;
    // Runs even when neither count changed, so the call also serves to refresh the shown items.
    for (size_t p = 0; p < curIndexArray.size(); ++p) {
        curIndexArray[p] = overTopCount + static_cast<int>(p);
        Place(p);
        SetData(p);
    }
}

// index is 1-based and 0 refreshes all positions. An item that no instance currently holds is left
// alone, as it is filled when it scrolls in.
void ScrollViewExtension::UpdateRankItem(int index) {
    if (isInit) return;
    for (size_t p = 0; p < curIndexArray.size(); ++p)
        if (index == 0 || curIndexArray[p] + 1 == index) SetData(p);
}

// --- positions

Vector2 ScrollViewExtension::GetTopPos(int k) const {
    if (isInit) return {};
    // k is 0-based. With 20 single-item rows of 100 and a view of 450, k = 7 gives 700, while k =
    // 17 lies past the last full page and gives 2000 - 450 = 1550.
    float offset = 0;
    if (k <= 0 || displayItemCounts >= listCount) offset = 0;
    else if (listCount - displayItemCounts < k) offset = contentLength - scrollLength;
    else offset = itemUnitLength * static_cast<float>(FloorDiv(k, lineNum));
    // The last full page lies at the largest offset, not past it.
    return PosOfOffset(std::clamp(offset, 0.0f, overtopLength));
}

Vector2 ScrollViewExtension::GetCenterPos(int n) const {
    if (isInit) return {};
    const float u = itemUnitLength;
    // n is 1-based here. With one item per row, unit 100 and a view of 400, item 6 has its middle
    // at 550, so the offset is 550 - 200 = 350. Items too near either end to be centred give the
    // start or the largest offset.
    const float half = scrollLength * 0.5f;
    const int c = FloorDiv(n, lineNum);
    float offset;
    if (half >= u * (static_cast<float>(c) - 0.5f)) offset = 0;
    else if (half >= (static_cast<float>(listCount - n) / static_cast<float>(lineNum) + 0.5f) * u) offset = overtopLength;
    else offset = (static_cast<float>(c) - 0.5f) * u - half;
    return PosOfOffset(offset);
}

Vector2 ScrollViewExtension::GetBottomPos(int n) const {
    if (isInit) return {};
    // The far edge of the row. With unit 100, one per row and a view of 400, item 6 ends at 600
    // and gives offset 200.
    const float b = itemUnitLength * static_cast<float>(FloorDiv(n, lineNum));
    float offset;
    if (scrollLength >= b) offset = 0;
    else if (n < listCount) offset = isVertical ? std::floor(b - scrollLength) : std::floor(b) - scrollLength;
    else offset = overtopLength;
    return PosOfOffset(offset);
}

// Turns the 1-based item number into the 0-based index GetTopPos expects.
void ScrollViewExtension::SetTopByIndex(int n) { JumpTo(GetTopPos(n - 1)); }
// The centre operation aligns the item's far edge and the bottom one centres it: scripts rely
// on these two as they are.
void ScrollViewExtension::SetCenterByIndex(int n) { JumpTo(GetBottomPos(n)); }
void ScrollViewExtension::SetBottomByIndex(int n) { JumpTo(GetCenterPos(n)); }

int ScrollViewExtension::GetCurIndex(MoveToPosType toType) const {
    const double u = itemUnitLength > 0 ? itemUnitLength : 1.0;
    const double offset = Offset();
    const int L = lineNum;
    switch (toType) {
    case MoveToPosType::Top: {
        // Returns the 1-based number of the row's last item. At unit 100 and one per row, offset
        // 250 gives 3; offset 299 is within the 0.98 tolerance of the next row and gives 4.
        const double x = std::max(offset / u, 0.0);
        int a = static_cast<int>(std::floor(x));
        if (x - a > 0.98) ++a;
        return L * (a + 1);
    }
    case MoveToPosType::Center: {
        const double x = std::max((offset + scrollLength * 0.5) / u, 0.0);
        return L * (static_cast<int>(std::floor(x)) + 1);
    }
    case MoveToPosType::Bottom: {
        // No row is added here, since an edge at exactly 4 units closes row 4. A view of 450 at
        // offset 0 also gives 4, the last row wholly in view.
        const double x = std::max((offset + scrollLength) / u, 0.0);
        int a = static_cast<int>(std::floor(x));
        if (x - a > 0.98) ++a;
        return L * std::max(a, 1);
    }
    case MoveToPosType::None: break;
    }
    return L;
}

// --- the frame

void ScrollViewExtension::InertiaStep(int axis, float& position, float& velocity, float dt) {
    // Axis 1 is vertical. The cross axis, and a list without snapping, keep the base class's
    // inertia.
    const bool scrollAxis = (axis == 1) == isVertical;
    if (moveToPosType == MoveToPosType::None || !scrollAxis || isInit) {
        ScrollRect::InertiaStep(axis, position, velocity, dt);
        return;
    }
    // Raising the rate to dt makes the decay independent of frame rate: a rate of 0.25 over half a
    // second halves the velocity.
    velocity *= std::pow(decelerationRate, dt);
    if (std::fabs(velocity) < 1) velocity = 0;
    // The snap target, recomputed every frame from where the content is; rows become item
    // indices (times the line count) for the position queries.
    const float u = itemUnitLength > 0 ? itemUnitLength : 1.0f;
    const float offset = Offset();
    Vector2 target;
    switch (moveToPosType) {
    // Adding 0.5 picks the nearest row: offset 260 at unit 100 gives row 3, so the list settles at
    // 300.
    case MoveToPosType::Top: target = GetTopPos(std::max(static_cast<int>(std::floor(offset / u + 0.5f)), 0) * lineNum); break;
    case MoveToPosType::Center:
        target = GetCenterPos(std::max(static_cast<int>(std::floor((offset + scrollLength * 0.5f) / u)) + 1, 0) * lineNum);
        break;
    case MoveToPosType::Bottom:
        target = GetBottomPos(std::max(static_cast<int>(std::floor((offset + scrollLength) / u + 0.5f)), 0) * lineNum);
        break;
    case MoveToPosType::None: break;
    }
    const float goal = axis == 1 ? target.y : target.x;
    position = Mathf::SmoothDamp(position, goal, velocity, elasticity, Time::UnscaledDeltaTime());
    if (std::fabs(velocity) < 1) velocity = 0;
}

void ScrollViewExtension::AfterValueChanged() {
    ScrollViewSlider* s = slider.Get();
    RectTransform* c = content.Get();
    // The slider can switch this feedback off through its own flag.
    if (!s || !c || !s->mValueChangeScrollViewFlag) return;
    const float range = contentLength - scrollLength;
    const Vector3 local = c->GetTransform()->LocalPosition();
    // A list exactly as long as the view has no range, and 0 is sent instead of dividing by it.
    s->SetValueFromList(range != 0 ? (isVertical ? local.y : local.x) / range : 0.0f);
}

void ScrollViewExtension::LateUpdate() {
    // PrepareView carries out a pending layout itself; the second branch serves a view whose
    // geometry was already prepared. Both come before the base update, which then works on the
    // finished layout.
    if (isLateInit) PrepareView();
    else if (m_layoutPending) LayOut();
    ScrollRect::LateUpdate();
    // funcEndDrag waits until the list has come to rest after the release, not for the release
    // itself. The flag is cleared first, so one drag reports once.
    if (m_DraggEnd && Velocity().SqrMagnitude() < 1e-10f) {
        m_DraggEnd = false;
        CallLogged(funcEndDrag, *this, "funcEndDrag");
    }
}

void ScrollViewExtension::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    // A new press before the list has settled cancels the pending end-of-drag call.
    m_DraggEnd = false;
    ScrollRect::OnInitializePotentialDrag(eventData);
}

void ScrollViewExtension::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button == InputButton::Left)
        if (ScrollViewSlider* s = slider.Get()) s->mValueChangeFlag = false;
    ScrollRect::OnBeginDrag(eventData);
}

void ScrollViewExtension::OnEndDrag(PointerEventData& eventData) {
    if (ScrollViewSlider* s = slider.Get()) s->mValueChangeFlag = true;
    if (eventData.button != InputButton::Left) return;
    m_DraggEnd = true;
    ScrollRect::OnEndDrag(eventData);
}

void ScrollViewExtension::OnDisable() {
    // A list disabled while still gliding does not report the end of that drag once it is enabled
    // again.
    m_DraggEnd = false;
    ScrollRect::OnDisable();
}

}  // namespace Game::UISystem
