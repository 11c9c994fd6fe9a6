// Screen effects on the simulated clock, frame by frame: the wipe's radius per frame and its
// completion frame, the wipe's states, the blur fade, the two-panel background (both panels
// moving, no gap), the drop-in, the spin and the timed destruction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_blur.h"
#include "framework/effects/circle_wipe.h"
#include "framework/effects/decorations.h"

namespace {

using namespace Game::UI::Effects;
using Engine::Runtime;

class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Runtime::UseSimulatedClock(1.0 / 30);
        Engine::Screen::width = 1280;
        Engine::Screen::height = 720;
    }
    void TearDown() override { Runtime::Reset(); }
    static CircleWipe* Wipe() {
        auto* o = Engine::SceneObject::Create("UICamera");
        o->AddComponent<Engine::Camera>();
        return o->AddComponent<CircleWipe>();
    }
};

TEST_F(Effects, WipeClosesOneStepPerFrameAndEndsExactlyAtItsRadius) {
    CircleWipe* wipe = Wipe();
    EXPECT_NE(wipe->MaterialInUse(), nullptr);  // the built-in wipe shader
    int done = 0, doneFrame = -1;
    std::vector<float> radii;
    wipe->FadeOut([&] { ++done, doneFrame = static_cast<int>(radii.size()); }, {0.2f, -0.1f}, 0.5f);
    EXPECT_TRUE(wipe->Enabled());
    // The routine takes its first step in the next frame's routine step.
    for (int f = 0; f < 40 && !done; ++f) {
        Runtime::Step();
        radii.push_back(wipe->Radius());
    }
    ASSERT_EQ(done, 1);
    // lerp(2, 0.5, t) with t growing by 1/30 per step; the step at which t reaches 1 ends there.
    for (size_t k = 0; k + 1 < radii.size(); ++k) EXPECT_NEAR(radii[k], 2 - 1.5f * k / 30.0f, 1e-4) << "step " << k;
    EXPECT_EQ(radii.back(), 0.5f);
    EXPECT_GE(doneFrame, 30);  // frames before the one it ends in: about 30 steps
    EXPECT_LE(doneFrame, 31);
    Runtime::RunFrames(5);
    EXPECT_TRUE(wipe->Enabled());  // stays covered
    EXPECT_EQ(wipe->Radius(), 0.5f);

    // A second FadeOut while covered does nothing; FadeIn opens and stops drawing.
    int again = 0;
    wipe->FadeOut([&] { ++again; });
    Runtime::RunFrames(40);
    EXPECT_EQ(again, 0);
    int opened = 0;
    wipe->SetFadeDuration(0.5f);
    wipe->FadeIn([&] { ++opened; });
    EXPECT_EQ(wipe->Radius(), 0);
    Runtime::RunFrames(14);
    EXPECT_TRUE(wipe->Enabled());
    EXPECT_NEAR(wipe->Radius(), 2 * 14 / 15.0f, 1e-3);
    Runtime::RunFrames(2);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(wipe->Enabled());
    EXPECT_EQ(wipe->Radius(), CircleWipe::MaxRadius);
}

TEST_F(Effects, FadeInWithoutFadeOutAndDisablingMidway) {
    CircleWipe* wipe = Wipe();
    int calls = 0;
    wipe->FadeIn([&] { ++calls; });
    Runtime::RunFrames(40);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(wipe->Enabled());

    wipe->FadeOut([&] { ++calls; });
    Runtime::RunFrames(10);
    wipe->SetEnabled(true);  // any value: stop drawing now
    EXPECT_FALSE(wipe->Enabled());
    Runtime::RunFrames(30);
    EXPECT_EQ(calls, 1);  // the running fade still ends and calls back
}

TEST_F(Effects, BlurFadeFollowsTheBlurFrameByFrame) {
    auto* o = Engine::SceneObject::Create("popup");
    o->AddComponent<Engine::RectTransform>();
    auto* blur = o->AddComponent<Engine::UIBlur>();
    auto* group = o->AddComponent<Engine::CanvasGroup>();
    auto* fade = o->AddComponent<UIBlurFade>();
    fade->fadeSpeed = 2;  // a full blur in 0.5 s: 1/15 a frame at 30 frames a second
    std::vector<std::string> seen;
    std::vector<float> changed;
    blur->onBlurBegan.AddListener([&] { seen.push_back("began"); });
    blur->onBlurChanged.AddListener([&](float v) { changed.push_back(v); });
    blur->onBlurEnded.AddListener([&] { seen.push_back("ended@" + std::to_string(changed.size())); });
    for (int frame = 1; frame <= 20; ++frame) {
        Runtime::Step();
        // Start sets it up and the same frame's update takes the first step.
        const float expected = std::min(1.0f, static_cast<float>(frame) / 15);
        ASSERT_NEAR(blur->GetIntensity(), expected, 1e-5) << "frame " << frame;
        EXPECT_FLOAT_EQ(blur->BackdropBlur(), blur->GetIntensity()) << "drawn as set, frame " << frame;
        EXPECT_FLOAT_EQ(group->GetAlpha(), blur->GetIntensity()) << "frame " << frame;
        EXPECT_EQ(group->blocksRaycasts, frame < 15) << "frame " << frame;
    }
    EXPECT_EQ(changed.size(), 15u);  // one value a frame until it arrives, none after
    EXPECT_FLOAT_EQ(changed.back(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"began", "ended@15"}));

    // Going back down notifies the same way and ends drawn clear.
    blur->EndBlur(3);
    Runtime::RunFrames(10);
    EXPECT_FLOAT_EQ(blur->BackdropBlur(), 0);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"began", "ended@15", "began", "ended@25"}));
}

TEST_F(Effects, TheTwoBackgroundPanelsCoverTheScreenWithoutAGap) {
    Engine::Screen::width = 1000;
    Engine::Screen::height = 540;
    auto* root = Engine::SceneObject::Create("bg");
    auto panel = [&](const char* name) {
        auto* o = Engine::SceneObject::Create(name, root->GetTransform());
        auto* r = o->AddComponent<Engine::RectTransform>();
        r->SetSizeDelta({1920, 1080});
        return r;
    };
    Engine::RectTransform* a = panel("a");
    Engine::RectTransform* b = panel("b");
    // Fields are set before creation, as scene data does.
    root->SetActive(false);
    auto* bg = root->AddComponent<ParallaxBackground>();
    bg->first = a;
    bg->second = b;
    bg->timeOfDuration = 4;
    root->SetActive(true);
    EXPECT_FLOAT_EQ(a->Size().x, 1000);
    EXPECT_FLOAT_EQ(a->Size().y, 540);  // 1080 * 540 / 1080
    const auto x = [](Engine::RectTransform* r) { return r->GetTransform()->LocalPosition().x; };
    EXPECT_FLOAT_EQ(x(b), 1000);
    float bMin = 1e9f;
    for (int f = 0; f < 30 * 9; ++f) {
        Runtime::Step();
        // One panel always spans the screen's left edge, the other follows it at one width.
        const float left = std::min(x(a), x(b)), right = std::max(x(a), x(b));
        EXPECT_NEAR(right - left, 1000, 1.0f) << "frame " << f;
        EXPECT_LE(left, 0.5f) << "frame " << f;
        bMin = std::min(bMin, x(b));
    }
    EXPECT_LT(bMin, -900);  // the second panel moves too
}

TEST_F(Effects, DropInSpinAndTimedDestruction) {
    auto* list = Engine::SceneObject::Create("list");
    list->AddComponent<Engine::RectTransform>()->SetSizeDelta({100, 50});
    list->GetTransform()->SetLocalPosition({3, 20, 0});
    list->SetActive(false);
    auto* drop = list->AddComponent<ListDownMoveAnimate>();
    list->SetActive(true);
    EXPECT_FLOAT_EQ(list->GetTransform()->LocalPosition().y, -100);
    EXPECT_FLOAT_EQ(list->GetTransform()->LocalPosition().x, 3);
    Runtime::RunFrames(9);
    EXPECT_NEAR(list->GetTransform()->LocalPosition().y, 20, 1e-3);
    (void)drop;

    auto* spinner = Engine::SceneObject::Create("spinner");
    spinner->GetTransform()->SetLocalEulerAngles({10, 0, 0});
    spinner->AddComponent<Rotate>();
    Runtime::RunFrames(16);  // Start, then 15 updates of 1/30 s
    EXPECT_NEAR(spinner->GetTransform()->LocalEulerAngles().y, 100 * 16 / 30.0f, 0.05f);
    EXPECT_NEAR(spinner->GetTransform()->LocalEulerAngles().x, 10, 0.05f);

    Engine::Ref<Engine::SceneObject> doomed(Engine::SceneObject::Create("doomed"));
    doomed->AddComponent<DellDestroy>()->duration = 0.5f;
    Engine::Ref<Engine::SceneObject> kept(Engine::SceneObject::Create("kept"));
    kept->AddComponent<DellDestroy>();
    Runtime::RunFrames(14);
    EXPECT_TRUE(doomed);
    Runtime::RunFrames(3);
    EXPECT_FALSE(doomed);
    EXPECT_TRUE(kept);
}

}  // namespace
