// The recycling scroll view from Lua, frame by frame: the pool of visible rows + 2, recycling
// while scrolling and flinging, the end of the list, jumps, snapping (lists and grids), the
// count changing near the end, and the rest notification.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/lua/lua.h"
#include "engine/ui/rect_transform.h"
#include "framework/ui/scroll_view_extension.h"
#include "framework/ui/ui_lua.h"
#include "tests/support/ui_pointer.h"

namespace {

using namespace Engine;
using Game::UISystem::MoveToPosType;
using Game::UISystem::ScrollViewExtension;
using ::testing::ElementsAre;

class ScrollView : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Game::UISystem::RegisterLuaClasses();
        screen = TestUI::MakeScreen(800, 600, 96, 1.0 / 60.0);
        env = std::make_unique<LuaEnv>();
        // A 200 x 550 view with its top-left corner at (100, 580) on the screen, pivot at its centre.
        viewObject = TestUI::Box("View", screen.canvasObject, {100, 30, 200, 550}, false);
        auto* rt = viewObject->GetComponent<RectTransform>();
        rt->pivot = {0.5f, 0.5f};
        rt->SetAnchoredPosition({200, 305});
        item = TestUI::Box("Item", screen.canvasObject, {0, 0, 200, 100});
        env->Global().Set("viewGo", viewObject);
        env->Global().Set("itemGo", item);
        env->DoString(R"(
made, sets, ends = {}, {}, 0
function Create(go, n) local t = {n = n} made[#made + 1] = t return t end
function Set(t, k) sets[#sets + 1] = k end
function EndDrag() ends = ends + 1 end
)");
    }
    void TearDown() override {
        env.reset();
        Runtime::Reset();
    }
    ScrollViewExtension* Make(int count, int lineNum = 1, float w = 0, float h = 0) {
        env->DoString(fmt::format(R"(
view = CS.Game.UISystem.ScrollViewExtension.Create(viewGo, itemGo, Create, Set, {}, {})
view:SetOnEndDragFunc(EndDrag)
view:InitRankInfo(true, {}, {})
)", w, h, count, lineNum));
        Runtime::Step();  // the view's geometry is prepared, then the list laid out
        return viewObject->GetComponent<ScrollViewExtension>();
    }
    std::vector<int64_t> Sets() {
        std::vector<int64_t> out;
        LuaTable t = env->Global().GetTable("sets");
        for (int64_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<int64_t>(i));
        env->DoString("sets = {}");
        return out;
    }
    // The data indices the live instances show, in display order (hidden ones as -1).
    std::vector<int> Shown(ScrollViewExtension* v) {
        std::vector<int> out;
        for (const LuaTable& t : v->GetLuaTables()) {
            auto* tf = t.Get<Transform*>("selfRootTF");
            out.push_back(tf->GetSceneObject()->ActiveSelf() ? static_cast<int>(t.Get<int64_t>("index")) : -1);
        }
        return out;
    }
    // Every row that shows part of itself in the view has an instance placed at it.
    void ExpectViewCovered(ScrollViewExtension* v, const std::string& when) {
        const int L = v->lineNum;
        const float offset = v->Offset();
        const int firstRow = static_cast<int>(std::floor(std::max(offset, 0.0f) / 100.0f));
        const int lastRow = std::min(static_cast<int>(std::ceil((offset + 550.0f) / 100.0f)) - 1, (v->listCount + L - 1) / L - 1);
        std::set<int> rows;
        for (const LuaTable& t : v->GetLuaTables()) {
            auto* tf = t.Get<Transform*>("selfRootTF");
            if (!tf->GetSceneObject()->ActiveSelf()) continue;
            const int k = static_cast<int>(t.Get<int64_t>("index"));
            EXPECT_FLOAT_EQ(tf->LocalPosition().y, -100.0f * static_cast<float>(k / L)) << when;
            EXPECT_FLOAT_EQ(tf->LocalPosition().x, 100.0f * static_cast<float>(k % L) * (L > 1 ? 1.0f : 0.0f)) << when;
            rows.insert(k / L);
        }
        for (int r = firstRow; r <= lastRow; ++r) EXPECT_TRUE(rows.count(r)) << when << ": row " << r << " missing at offset " << offset;
    }
    float& ContentY(ScrollViewExtension* v) { return const_cast<float&>(v->Content()->anchoredPosition.y); }
    void ScrollTo(ScrollViewExtension* v, float offset) {
        v->Content()->SetAnchoredPosition({0, offset});
        Runtime::Step();
    }

    TestUI::Screen screen;
    std::unique_ptr<LuaEnv> env;
    SceneObject* viewObject = nullptr;
    SceneObject* item = nullptr;
};

TEST_F(ScrollView, FiveVisibleRowsMakeSevenInstancesAndScrollingMovesTheOnesThatLeft) {
    ScrollViewExtension* v = Make(100);
    EXPECT_EQ(v->displayItemCounts, 5);
    EXPECT_EQ(v->itemCreatCounts, 7);
    EXPECT_EQ(env->DoString("return #made")[0].As<int64_t>(), 7);
    EXPECT_THAT(Sets(), ElementsAre(1, 2, 3, 4, 5, 6, 7));
    EXPECT_FALSE(item->ActiveSelf());  // the template stays inactive
    // The view kept its place on the screen with its pivot moved to the top-left corner.
    EXPECT_FLOAT_EQ(viewObject->GetTransform()->LocalPosition().x, -300.0f);
    EXPECT_FLOAT_EQ(viewObject->GetTransform()->LocalPosition().y, 280.0f);
    env->DoString("first, second = view:GetLuaTables()[1], view:GetLuaTables()[2]");
    ScrollTo(v, 250);
    EXPECT_THAT(Shown(v), ElementsAre(2, 3, 4, 5, 6, 7, 8));
    EXPECT_THAT(Sets(), ElementsAre(8, 9));  // only the two that left the top, refilled at the bottom
    EXPECT_TRUE(env->DoString("local t = view:GetLuaTables() return t[6] == first and t[7] == second")[0].As<bool>());
    ExpectViewCovered(v, "after 250");
}

TEST_F(ScrollView, AFlingThroughAThousandItemsKeepsThePoolAndTheViewFilled) {
    ScrollViewExtension* v = Make(1000);
    Sets();
    TestUI::Drag({200, 150}, {200, 550}, 8);  // a fast upward flick: the content moves down the list
    int frames = 0;
    for (; frames < 600 && v->Velocity() != Vector2{}; ++frames) {
        Runtime::Step();
        ExpectViewCovered(v, "frame " + std::to_string(frames));
    }
    EXPECT_LT(frames, 600);
    EXPECT_GT(v->Offset(), 1000.0f);
    EXPECT_EQ(v->InstanceCount(), 7);
    EXPECT_EQ(env->DoString("return #made")[0].As<int64_t>(), 7);  // scrolling never instantiates
    // At the end the first shown index is clamped so the pool covers the last rows; the one past
    // the end is hidden.
    ScrollTo(v, 100000);
    v->StopMovement();
    ScrollTo(v, v->overtopLength);
    EXPECT_THAT(Shown(v), ElementsAre(994, 995, 996, 997, 998, 999, -1));
}

TEST_F(ScrollView, FewerItemsThanFitAreClampedAndDoNotRubberBand) {
    ScrollViewExtension* v = Make(3);
    EXPECT_EQ(v->movementType, MovementType::Clamped);
    EXPECT_THAT(Shown(v), ElementsAre(0, 1, 2, -1, -1, -1, -1));
    TestUI::Drag({200, 500}, {200, 300}, 4);  // pull down past the top
    EXPECT_FLOAT_EQ(v->Offset(), 0.0f);
    TestUI::Drag({200, 300}, {200, 500}, 4);
    EXPECT_FLOAT_EQ(v->Offset(), 0.0f);
}

TEST_F(ScrollView, FewerItemsNearTheEndPullTheContentBackAndRefillTheView) {
    ScrollViewExtension* v = Make(100);
    ScrollTo(v, v->overtopLength);  // 9450: rows 94..99 show
    v->ChangeListCount(60);
    EXPECT_FLOAT_EQ(v->Offset(), 6000.0f - 550.0f);
    Runtime::Step();
    // The rows of the new end show at once, not only after the next scroll.
    ExpectViewCovered(v, "after the count change");
    EXPECT_THAT(Shown(v), ElementsAre(54, 55, 56, 57, 58, 59, -1));
    // Down to fewer than fit: back to the start.
    v->ChangeListCount(2);
    EXPECT_FLOAT_EQ(v->Offset(), 0.0f);
    EXPECT_THAT(Shown(v), ElementsAre(0, 1, -1, -1, -1, -1, -1));
}

TEST_F(ScrollView, JumpsPlaceTheListOnAnItemAndStayInsideTheList) {
    ScrollViewExtension* v = Make(100);
    struct Case {
        const char* call;
        float offset;
    };
    const Case cases[] = {
        {"view:SetTopByIndex(1)", 0},
        {"view:SetTopByIndex(11)", 1000},
        {"view:SetTopByIndex(96)", 9450},   // the last full page: the largest offset, not past it
        {"view:SetTopByIndex(500)", 9450},
        {"view:SetCenterByIndex(20)", 1450},  // the item's far edge at the view's end
        {"view:SetBottomByIndex(20)", 1675},  // the item centred
        {"view:SetCenterByIndex(3)", 0},
    };
    for (const Case& c : cases) {
        env->DoString(c.call);
        EXPECT_FLOAT_EQ(v->Offset(), c.offset) << c.call;
        Runtime::Step();
        ExpectViewCovered(v, c.call);
    }
    struct Index {
        float offset;
        MoveToPosType type;
        int index;
    };
    const Index indices[] = {{0, MoveToPosType::Top, 1}, {1099, MoveToPosType::Top, 12}, {1050, MoveToPosType::Top, 11},
                             {1000, MoveToPosType::Center, 13}, {1000, MoveToPosType::Bottom, 15}, {0, MoveToPosType::None, 1}};
    for (const Index& i : indices) {
        v->Content()->SetAnchoredPosition({0, i.offset});
        EXPECT_EQ(v->GetCurIndex(i.type), i.index) << i.offset << " " << static_cast<int>(i.type);
    }
}

TEST_F(ScrollView, AFlingInTopModeRestsOnARowAndTellsTheScriptOnlyThen) {
    ScrollViewExtension* v = Make(100);
    env->DoString("view.MoveToPosType = CS.Game.UISystem.MoveToPosType.Top");
    TestUI::Drag({200, 150}, {200, 290}, 6);
    EXPECT_EQ(env->DoString("return ends")[0].As<int64_t>(), 0);
    const int frames = Runtime::RunUntil([&] { return env->DoString("return ends")[0].As<int64_t>() > 0; }, 600);
    EXPECT_LT(frames, 600);
    EXPECT_EQ(v->Velocity(), Vector2{});
    const float offset = v->Offset();
    EXPECT_NEAR(offset, std::round(offset / 100.0f) * 100.0f, 0.5f);
    Runtime::RunFrames(30);
    EXPECT_EQ(env->DoString("return ends")[0].As<int64_t>(), 1);
}

TEST_F(ScrollView, GridSnappingUsesItemIndicesAndComesToTheNearestRow) {
    // 3 items a row, 300 items: 100 rows of 100.
    viewObject->GetComponent<RectTransform>()->SetSizeDelta({300, 550});
    ScrollViewExtension* v = Make(300, 3, 100, 100);
    EXPECT_EQ(v->itemCreatCounts, 21);
    v->SetMoveToPosType(MoveToPosType::Top);
    v->Content()->SetAnchoredPosition({0, 1040});
    v->SetVelocity({0, 30});  // a slow glide that ends the movement near row 10
    Runtime::RunUntil([&] { return v->Velocity() == Vector2{}; }, 600);
    EXPECT_NEAR(v->Offset(), 1000.0f, 0.5f);
    ExpectViewCovered(v, "grid");
}

}  // namespace
