// The recycling scroll view as scripts see it: CS.Game.UISystem.ScrollViewExtension,
// ScrollViewSlider, MoveToPosType.
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_events_lua.h"
#include "framework/ui/scroll_view_extension.h"
#include "framework/ui/scroll_view_slider.h"
#include "framework/ui/ui_lua.h"

namespace Game::UISystem {

using Engine::LuaFunction;
using Engine::LuaValue;
using Engine::SceneObject;
using Engine::Transform;
using Engine::Vector3;
namespace Lua = Engine::Lua;

namespace {
// Lets a null Transform through as a null object, so the Transform overload of Create meets a
// missing _go the same way the SceneObject overload does.
SceneObject* Of(Transform* t) { return t ? t->GetSceneObject() : nullptr; }
}  // namespace

// The registrations sit in the initialiser of a function-local static, so they run on the first
// call only and later calls fall straight through.
void BindScrollViewClasses() {
    static const bool done = [] {
        Lua::BindUIEvents();
        using S = ScrollViewExtension;
        Lua::Enum<MoveToPosType>("Game.UISystem.MoveToPosType")
            .Value("None", MoveToPosType::None)
            .Value("Top", MoveToPosType::Top)
            .Value("Center", MoveToPosType::Center)
            .Value("Bottom", MoveToPosType::Bottom);
        // Both Create overloads share these names, which must stay in the order of the lambdas'
        // eight parameters.
        const auto names = Lua::Names{"_go", "_goItem", "_funcCreate", "_funcSet", "_itemWidth", "_itemHeight", "_scale", "slider"};
        // Fills the last four parameters, so a script may stop after _funcSet and gets width 0,
        // height 0, a zero scale and no slider. The cast gives the null default the type
        // SceneObject*, where a bare nullptr would have its own type. Keep these values equal to
        // the defaults in the header, because C++ default arguments are not part of a function's
        // type and do not reach the binder.
        const auto defaults = Lua::Defaults(0.0f, 0.0f, Vector3{}, static_cast<SceneObject*>(nullptr));
        // Defaults fill trailing parameters: InitRankInfo(true, 50) runs with one line, clamped,
        // and without items that have no data. ChangeListCount(30) passes a line count of 1, not
        // the current lineNum, so a grid of three must pass 3 again. GetLuaTables hands over a
        // copy of the vector, so a list fetched earlier does not follow later changes to itemList.
        // The count properties have a getter only.
        Lua::Class<S>("Game.UISystem.ScrollViewExtension")
            .Base<Engine::ScrollRect>()
            .Static("Create",
                    [](SceneObject* go, SceneObject* item, LuaFunction c, LuaFunction s, float w, float h, Vector3 scale, SceneObject* slider) {
                        return S::Create(go, item, c, s, w, h, scale, slider);
                    },
                    defaults, names)
            .Static("Create",
                    [](Transform* go, Transform* item, LuaFunction c, LuaFunction s, float w, float h, Vector3 scale, SceneObject* slider) {
                        // Only the first two arguments are converted; the slider is a SceneObject
                        // in this overload too.
                        return S::Create(Of(go), Of(item), c, s, w, h, scale, slider);
                    },
                    defaults, names)
            .Method("InitRankInfo", &S::InitRankInfo, Lua::Defaults(1, true, false),
                    Lua::Names{"_isVertical", "_listCount", "_lineNum", "_isClamped", "_isShowNotDataItem"})
            .Method("SetInitCallBack", &S::SetInitCallBack, Lua::Defaults(LuaValue()), Lua::Names{"luafunc", "self", "param"})
            .Method("ChangeListCount", &S::ChangeListCount, Lua::Defaults(1), Lua::Names{"nCurListCount", "nlineNum"})
            .Method("UpdateRankItem", &S::UpdateRankItem, Lua::Defaults(0), Lua::Names{"_index"})
            .Method("SetOnEndDragFunc", &S::SetOnEndDragFunc, Lua::Names{"func"})
            .Method("SetTopByIndex", &S::SetTopByIndex, Lua::Names{"nIndex"})
            .Method("SetCenterByIndex", &S::SetCenterByIndex, Lua::Names{"nIndex"})
            .Method("SetBottomByIndex", &S::SetBottomByIndex, Lua::Names{"nIndex"})
            .Method("GetTopPos", &S::GetTopPos, Lua::Names{"nIndex"})
            .Method("GetCenterPos", &S::GetCenterPos, Lua::Names{"nIndex"})
            .Method("GetBottomPos", &S::GetBottomPos, Lua::Names{"nIndex"})
            .Method("GetCurIndex", &S::GetCurIndex, Lua::Names{"toType"})
            .Method("GetLuaTables", &S::GetLuaTables)
            .Property("MoveToPosType", &S::GetMoveToPosType, &S::SetMoveToPosType)
            .Property("listCount", [](const S& s) { return s.listCount; })
            .Property("itemCreatCounts", [](const S& s) { return s.itemCreatCounts; })
            .Property("displayItemCounts", [](const S& s) { return s.displayItemCounts; })
            .Property("overTopCount", [](const S& s) { return s.overTopCount; });
        Lua::Class<ScrollViewSlider>("Game.UISystem.ScrollViewSlider")
            .Base<Engine::Behaviour>()
            .Property("mValueChangeFlag", [](const ScrollViewSlider& s) { return s.mValueChangeFlag; })
            .Property("mValueChangeScrollViewFlag", [](const ScrollViewSlider& s) { return s.mValueChangeScrollViewFlag; });
        // The value carries no meaning; it only gives the static something to hold.
        return true;
    }();
    (void)done;
}

}  // namespace Game::UISystem
