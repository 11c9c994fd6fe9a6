// Selectables, buttons and scroll rectangles driven by scripted touches and the mouse, frame by
// frame: clicks, interactable flags and canvas groups, colour states, a drag that starts on a
// button inside a scroll view, flings with inertia, elastic return, clamping, the wheel, the
// normalised position and a linked scrollbar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar_link.h"
#include "tests/support/ui_pointer.h"

using namespace Engine;
using ::testing::ElementsAre;

namespace {

class WidgetsPointer : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        screen = TestUI::MakeScreen();
    }
    void TearDown() override { Runtime::Reset(); }

    Button* MakeButton(const std::string& name, SceneObject* parent, Rect r) {
        auto* b = TestUI::Box(name, parent, r)->AddComponent<Button>();
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }

    // A 200 x 300 view at (100, 100) whose content (200 x rows * 100, top-left pivot) holds a
    // button per row.
    ScrollRect* MakeList(int rows) {
        SceneObject* view = TestUI::Box("View", screen.canvasObject, {100, 100, 200, 300});
        auto* scroll = view->AddComponent<ScrollRect>();
        SceneObject* content = SceneObject::Create("Content", view->GetTransform());
        auto* crt = content->AddComponent<RectTransform>();
        crt->anchorMin = crt->anchorMax = crt->pivot = {0, 1};
        crt->sizeDelta = {200, static_cast<float>(rows) * 100};
        crt->SetAnchoredPosition({0, 0});
        scroll->content = crt;
        scroll->horizontal = false;
        for (int i = 0; i < rows; ++i) {
            Button* b = MakeButton("Row" + std::to_string(i), content, {0, 0, 200, 100});
            auto* rt = b->GetSceneObject()->GetComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
            rt->SetAnchoredPosition({0, -100.0f * static_cast<float>(i)});
        }
        return scroll;
    }
    static float ContentY(ScrollRect* s) { return s->Content()->AnchoredPosition().y; }

    TestUI::Screen screen;
    std::vector<std::string> clicks;
};

TEST_F(WidgetsPointer, ButtonsClickOnlyWhenInteractableAndTheirGroupsAllowIt) {
    Button* ok = MakeButton("OK", screen.canvasObject, {100, 100, 200, 80});
    Runtime::Step();
    TestUI::Tap({150, 120});
    EXPECT_THAT(clicks, ElementsAre("OK"));
    ok->SetInteractable(false);
    TestUI::Tap({150, 120});
    EXPECT_EQ(ok->CurrentSelectionState(), SelectionState::Disabled);
    ok->SetInteractable(true);
    auto* group = screen.canvasObject->AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    TestUI::Tap({150, 120});
    EXPECT_EQ(ok->CurrentSelectionState(), SelectionState::Disabled);
    group->SetInteractable(true);
    TestUI::Tap({150, 120});
    EXPECT_THAT(clicks, ElementsAre("OK", "OK"));
    // A group that does not block rays lets the press through to nothing below.
    group->SetBlocksRaycasts(false);
    TestUI::Tap({150, 120});
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(WidgetsPointer, ColourTintFollowsHoverPressAndDisableWithItsFade) {
    Button* b = MakeButton("B", screen.canvasObject, {100, 100, 200, 80});
    b->colors.fadeDuration = 0.1f;
    Graphic* g = b->TargetGraphic();
    ASSERT_NE(g, nullptr);
    Runtime::Step();
    EXPECT_EQ(g->CurrentTint(), b->colors.normalColor);
    TestUI::MouseMove({150, 120});
    Runtime::Step();
    EXPECT_EQ(b->CurrentSelectionState(), SelectionState::Highlighted);
    Runtime::RunFrames(6);  // the fade takes 0.1 s
    EXPECT_EQ(g->CurrentTint(), b->colors.highlightedColor);
    TestUI::MouseDown({150, 120});
    Runtime::Step();
    EXPECT_EQ(b->CurrentSelectionState(), SelectionState::Pressed);
    Runtime::RunFrames(3);  // half way
    const Color half = g->CurrentTint();
    EXPECT_NEAR(half.r, (b->colors.highlightedColor.r + b->colors.pressedColor.r) / 2, 0.01f);
    TestUI::MouseUp({150, 120});
    Runtime::RunFrames(8);
    // Released and still over it: selected by the press.
    EXPECT_EQ(b->CurrentSelectionState(), SelectionState::Selected);
    EXPECT_EQ(g->CurrentTint(), b->colors.selectedColor);
    b->SetInteractable(false);
    Runtime::RunFrames(8);
    EXPECT_EQ(g->CurrentTint(), b->colors.disabledColor);
}

TEST_F(WidgetsPointer, ADragStartingOnAButtonInsideAListScrollsItAndDoesNotClick) {
    ScrollRect* list = MakeList(10);
    Runtime::Step();
    TestUI::Drag({200, 350}, {200, 450}, 5);
    EXPECT_TRUE(clicks.empty());
    EXPECT_GT(ContentY(list), 90.0f);
    // A tap on a row still clicks it: rows 0..2 are visible, the top one now scrolled partly out.
    list->StopMovement();
    list->Content()->SetAnchoredPosition({0, 0});
    Runtime::Step();
    TestUI::Tap({200, 250});  // the second row
    EXPECT_THAT(clicks, ElementsAre("Row1"));
}

TEST_F(WidgetsPointer, AFlingGlidesOnSlowingByTheDecelerationRate) {
    ScrollRect* list = MakeList(100);
    Runtime::Step();
    TestUI::Drag({200, 150}, {200, 350}, 10);  // 20 px a frame upwards, then release
    std::vector<float> steps;
    float last = ContentY(list);
    for (int i = 0; i < 30; ++i) {
        Runtime::Step();
        steps.push_back(ContentY(list) - last);
        last = ContentY(list);
    }
    const float perFrame = std::pow(list->decelerationRate, 1.0f / 60.0f);
    ASSERT_GT(steps[0], 5.0f);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] / steps[i - 1], perFrame, 1e-3) << "frame " << i;
    // It comes to rest: the velocity goes to zero below 1 unit a second.
    EXPECT_LT(Runtime::RunUntil([&] { return list->Velocity() == Vector2{}; }, 600), 600);
}

TEST_F(WidgetsPointer, PulledPastItsEdgeTheContentSpringsBackUnlessClampedOrFree) {
    struct Case {
        MovementType type;
    };
    // 120 px of finger, of which the first 20 go to the drag threshold (the drag starts there).
    const Case cases[] = {{MovementType::Elastic}, {MovementType::Clamped}, {MovementType::Unrestricted}};
    for (const Case& c : cases) {
        Runtime::Reset();
        screen = TestUI::MakeScreen();
        ScrollRect* list = MakeList(10);
        list->movementType = c.type;
        Runtime::Step();
        TestUI::Drag({200, 350}, {200, 230}, 6, 0, false);  // downwards: past the top
        const float pulled = ContentY(list);
        TestUI::TouchUp({200, 230});
        Runtime::Step();
        if (c.type == MovementType::Elastic) {
            // Resisting: less than the finger moved, but some.
            EXPECT_LT(pulled, 0.0f);
            EXPECT_GT(pulled, -100.0f);
            // Back at the edge within about ten times the elasticity, never overshooting.
            float lowest = pulled;
            for (int i = 0; i < 60; ++i) {
                Runtime::Step();
                EXPECT_LE(ContentY(list), 0.001f);
                lowest = std::min(lowest, ContentY(list));
            }
            EXPECT_NEAR(ContentY(list), 0.0f, 0.5f);
            EXPECT_GE(lowest, pulled);
        } else if (c.type == MovementType::Clamped) {
            EXPECT_EQ(pulled, 0.0f);
        } else {
            // Follows the finger, and glides on with its fling.
            EXPECT_FLOAT_EQ(pulled, -100.0f);
            Runtime::RunFrames(30);
            EXPECT_LT(ContentY(list), pulled);
        }
    }
}

TEST_F(WidgetsPointer, TheWheelScrollsBySensitivityAndTheNormalisedPositionReadsBack) {
    ScrollRect* list = MakeList(10);  // 1000 of content in 300 of view: 700 hidden
    list->scrollSensitivity = 35;
    Runtime::Step();
    EXPECT_FLOAT_EQ(list->VerticalNormalizedPosition(), 1.0f);
    TestUI::Wheel({200, 200}, {0, -2});  // towards the user: further down the list
    Runtime::Step();
    EXPECT_FLOAT_EQ(ContentY(list), 70.0f);
    EXPECT_FLOAT_EQ(list->VerticalNormalizedPosition(), 0.9f);
    list->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(ContentY(list), 700.0f);
    list->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(ContentY(list), 350.0f);
}

// A scrollbar as the widget will be: value and size set by the list, value changes by the player.
class FakeBar : public Behaviour, public IScrollbarLink {
    VELMORA_TYPE(FakeBar, Behaviour)
public:
    float GetValue() const override { return value; }
    void SetValueWithoutNotify(float v) override { value = v; }
    void SetSize(float s) override { size = s; }
    int AddValueChangedListener(std::function<void(float)> fn) override { return changed.AddListener(std::move(fn)); }
    void RemoveValueChangedListener(int token) override { changed.RemoveListener(token); }
    void PlayerSets(float v) {
        value = v;
        changed.Invoke(v);
    }
    float value = -1, size = -1;
    UIEvent<float> changed;
};
VELMORA_DEFINE_TYPE(FakeBar, "EngineTest.FakeBar") {}

TEST_F(WidgetsPointer, ALinkedScrollbarFollowsMovesAndHidesWhenAllFits) {
    ScrollRect* list = MakeList(10);
    SceneObject* barObject = TestUI::Box("Bar", screen.canvasObject, {300, 100, 20, 300});
    auto* bar = barObject->AddComponent<FakeBar>();
    list->SetVerticalScrollbar(bar);
    list->verticalScrollbarVisibility = ScrollbarVisibility::AutoHide;
    std::vector<Vector2> changes;
    list->onValueChanged.AddListener([&](Vector2 v) { changes.push_back(v); });
    Runtime::Step();
    EXPECT_FLOAT_EQ(bar->value, 1.0f);
    EXPECT_FLOAT_EQ(bar->size, 0.3f);
    ASSERT_EQ(changes.size(), 1u);
    bar->PlayerSets(0.0f);
    EXPECT_FLOAT_EQ(ContentY(list), 700.0f);
    Runtime::Step();
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_TRUE(barObject->ActiveSelf());
    // Content that fits needs no bar.
    list->Content()->SetSizeDelta({200, 200});
    list->Content()->SetAnchoredPosition({0, 0});
    Runtime::Step();
    EXPECT_FALSE(barObject->ActiveSelf());
}

}  // namespace
