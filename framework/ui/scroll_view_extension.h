#pragma once
// The list and grid view of the game's screens: a scroll rectangle with a recycling item list
// driven by Lua. It makes only enough item instances for the visible rows plus two spare rows;
// as the content scrolls, instances that leave the window move to the other end and the script
// fills them with the data of their new index. It positions the list on an item, reports the
// item at the top, centre or bottom, snaps to item boundaries when a fling ends, tells the
// script when a drag has come to rest, and keeps a companion slider in step.
#include <vector>

#include "engine/math/vector.h"
#include "engine/ui/scroll_rect.h"
#include "framework/ui/lua_callback.h"

namespace Engine {
class RectTransform;
}

namespace Game::UISystem {

class ScrollViewSlider;

enum class MoveToPosType : int32_t { None = 0, Top = 1, Center = 2, Bottom = 3 };

class ScrollViewExtension : public Engine::ScrollRect {
    VELMORA_TYPE(ScrollViewExtension, Engine::ScrollRect)
public:
    // Null when _go is missing or either function is missing; otherwise the object's component
    // (added when absent), initialised, with the slider (a scene object carrying a
    // ScrollViewSlider) linked when given.
    static ScrollViewExtension* Create(Engine::SceneObject* _go, Engine::SceneObject* _goItem, const Engine::LuaFunction& _funcCreate,
                                       const Engine::LuaFunction& _funcSet, float _itemWidth = 0, float _itemHeight = 0,
                                       Engine::Vector3 _scale = {}, Engine::SceneObject* slider = nullptr);

    void Init(Engine::RectTransform* item, const Engine::LuaFunction& create, const Engine::LuaFunction& set, float width, float height,
              Engine::Vector3 scale);
    void InitRankInfo(bool _isVertical, int _listCount, int _lineNum = 1, bool _isClamped = true, bool _isShowNotDataItem = false);
    void SetInitCallBack(const Engine::LuaFunction& luafunc, const Engine::LuaValue& self, const Engine::LuaValue& param);
    void ChangeListCount(int nCurListCount, int nlineNum = 1);
    void UpdateRankItem(int _index = 0);
    void SetOnEndDragFunc(const Engine::LuaFunction& func) { funcEndDrag = func; }
    // 1-based item numbers.
    void SetTopByIndex(int nIndex);
    void SetCenterByIndex(int nIndex);
    void SetBottomByIndex(int nIndex);
    Engine::Vector2 GetTopPos(int nIndex) const;
    Engine::Vector2 GetCenterPos(int nIndex) const;
    Engine::Vector2 GetBottomPos(int nIndex) const;
    int GetCurIndex(MoveToPosType toType) const;
    std::vector<Engine::LuaTable> GetLuaTables() const { return itemList; }
    void LinkSlider(ScrollViewSlider* s);

    MoveToPosType GetMoveToPosType() const { return moveToPosType; }
    void SetMoveToPosType(MoveToPosType value) { moveToPosType = value; }
    // The content's scroll offset along the axis (its y, or minus its x).
    float Offset() const;
    int InstanceCount() const { return static_cast<int>(itemList.size()); }

    Engine::Ref<Engine::RectTransform> goItem;
    Engine::Ref<ScrollViewSlider> slider;
    bool isVertical = true;
    bool isClamped = true;
    int listCount = 0;
    int lineNum = 1;
    bool isShowNotDataItem = false;
    LuaCallback initFun;
    Engine::LuaFunction funcCreate, funcSet, funcEndDrag;
    bool isInit = true;
    bool isLateInit = true;
    bool isLateInitInfo = true;
    std::vector<Engine::LuaTable> itemList;
    std::vector<int> curIndexArray;
    float itemWidth = 0, itemHeight = 0;
    Engine::Vector3 mScale{1, 1, 1};
    float scrollViewWidth = 0, scrollViewHeight = 0;
    float contentWidth = 0, contentHeight = 0;
    float scrollLength = 0, contentLength = 0;
    float itemUnitLength = 0;
    int displayItemCounts = 0;
    int itemCreatCounts = 0;
    int extraCount = 2;
    float overtopLength = 0;
    int overTopCount = 0;
    float normalVal = 0, vectorPos = -1;
    bool is0To1 = false;
    MoveToPosType moveToPosType = MoveToPosType::None;
    bool m_DraggEnd = false;

    void OnInitializePotentialDrag(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    void LateUpdate() override;
    void OnDisable() override;

protected:
    void InertiaStep(int axis, float& position, float& velocity, float dt) override;
    void AfterValueChanged() override;

private:
    void PrepareView();
    void LayOut();
    void Recycle(Engine::Vector2 normalized);
    // The first shown data index for an offset (recycling's rule, clamped to the pool).
    int FirstShownFor(float offset) const;
    void Place(size_t position);
    void SetData(size_t position);
    void ShowFrom(int first);
    void SetContentOffset(float offset);
    Engine::Vector2 PosOfOffset(float offset) const;
    Engine::RectTransform* ContentRect() const;
    void JumpTo(Engine::Vector2 contentPosition);

    std::vector<Engine::Ref<Engine::SceneObject>> m_instances;  // beside itemList, same order
    bool m_listening = false;
    bool m_layoutPending = false;
};

}  // namespace Game::UISystem
