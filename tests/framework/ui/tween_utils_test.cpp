// TweenUtils from Lua on the simulated clock (0.05 s frames): values per step for a table of
// eases and durations, the from-to operations and their completion arguments, the OnUpdate error
// rule, control of finished tweens, the end-value change, the marquee and the reward effect.
#include <gmock/gmock.h>

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/math/random.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/scene_object_pool.h"
#include "framework/ui/tween_utils.h"
#include "tests/framework/ui/ui_fixture.h"
#include "tests/support/system_font.h"

namespace UITest {
namespace {

using Engine::Vector2;
using Engine::Vector3;
using ::testing::HasSubstr;

class TweenUtilsTest : public UITestBase {
protected:
    void SetUp() override {
        UITestBase::SetUp();
        Boot(kPrelude + "UIConfig = {Contexts = {}, Frameworks = {}} ModelConfig = {} TU = CS.Game.UISystem.TweenUtils");
        GameFramework::SceneObjectPool::Instance().Init();
        Engine::Text::SetDefaultFont(VelmoraTest::SystemFont());
        Frame();
        errors.clear();  // the boot's own complaints (no loading context)
    }
    // Values a script recorded, one per OnUpdate call.
    std::vector<double> Values(const std::string& table) {
        std::vector<double> out;
        const int n = Eval<int>("#" + table);
        for (int i = 1; i <= n; ++i) out.push_back(Eval<double>(table + "[" + std::to_string(i) + "]"));
        return out;
    }
    Engine::Transform* Obj(const std::string& name, Engine::Transform* parent = nullptr) {
        return Engine::SceneObject::Create(name, parent)->GetTransform();
    }
};

struct EaseCase {
    int ease;
    float duration;
    double (*curve)(double);
};

TEST_F(TweenUtilsTest, TweenFloatStepsFollowTheEaseFrameByFrameAndCompleteOnce) {
    const EaseCase cases[] = {
        {1, 0.5f, [](double t) { return t; }},
        {6, 0.5f, [](double t) { return 1 - (1 - t) * (1 - t); }},
        {6, 1.0f, [](double t) { return 1 - (1 - t) * (1 - t); }},
        {8, 0.25f, [](double t) { return t * t * t; }},
        {3, 1.0f, [](double t) { return std::sin(t * M_PI / 2); }},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE("ease " + std::to_string(c.ease) + " over " + std::to_string(c.duration));
        Lua("v = {} done = {} owner = {name = 'owner'}");
        Lua("TU.TweenFloat(10, 30, " + std::to_string(c.duration) +
            ", function(self, x, a, b, c, d) v[#v + 1] = x; assert(self == owner and a == 'a' and d == 4) end,"
            " function(self, a, b, c, d) done[#done + 1] = self.name .. a .. b .. c .. d end, owner, " +
            std::to_string(c.ease) + ", 0, 'a', 'b', 'c', 4)");
        const int steps = static_cast<int>(std::lround(c.duration / kStep));
        Frames(steps + 3);
        const std::vector<double> v = Values("v");
        // Made between frames: the next frame takes the first step; one value per frame after.
        ASSERT_EQ(v.size(), static_cast<size_t>(steps));
        for (int k = 1; k <= steps; ++k)
            EXPECT_NEAR(v[k - 1], 10 + 20 * c.curve(k * kStep / c.duration), 1e-3) << "step " << k;
        EXPECT_EQ(Eval<int>("#done"), 1);
        EXPECT_EQ(Eval<std::string>("done[1]"), "ownerabc4");
    }
}

TEST_F(TweenUtilsTest, OnUpdateErrorsAreLoggedAndTheTweenGoesOnAndOnUpdateIsRequired) {
    Lua("n = 0 finished = false TU.TweenInt(0, 4, 0.2, function(self, x) n = n + 1; last = x; error('boom ' .. x) end,"
        " function(self) finished = true end, nil)");
    Frames(6);
    EXPECT_EQ(Eval<int>("n"), 4);
    EXPECT_EQ(Eval<int>("last"), 4);
    EXPECT_TRUE(Eval<bool>("finished"));
    ASSERT_FALSE(errors.empty());
    EXPECT_THAT(errors.front(), HasSubstr("TweenInt OnUpdate"));
    EXPECT_THAT(errors.front(), HasSubstr("boom 1"));
    EXPECT_THAT(LuaError("TU.TweenFloat(0, 1, 1, nil)"), HasSubstr("ArgumentNullError"));
    EXPECT_THAT(LuaError("TU.TweenInt(0, 1, 1, nil)"), HasSubstr("OnUpdate is required"));
    EXPECT_THAT(LuaError("TU.TweenFloat(0, 1, 1, function() end, nil, nil, 99)"), HasSubstr("unknown ease 99"));
    // A refused number leaves no tween behind that calls the script anyway.
    EXPECT_THAT(LuaError("refused = 0 TU.TweenFloat(0, 1, 1, function() refused = refused + 1 end, nil, nil, 1, 7)"),
                HasSubstr("unknown update type 7"));
    Frames(3);
    EXPECT_EQ(Eval<int>("refused"), 0);
}

// The script's functions and values live exactly as long as the tween: through a dropped handle
// and a target or completion set on the handle, until the tween is killed, even from inside its
// own callbacks; then they are the script's again to collect.
TEST_F(TweenUtilsTest, TheScriptsValuesLiveAsLongAsTheTween) {
    Lua(R"(
held = setmetatable({}, {__mode = 'k'})
local function start(self, kill)
  held[self] = true
  return TU.TweenFloat(0, 1, 0.2, function(s, v, a) s.n = s.n + 1; s.a = a; if kill == 'update' then TU.Kill(s.t) end end,
                       function(s) s.done = true; if kill == 'complete' then TU.Kill(s.t) s.next = TU.TweenInt(0, 2, 1, function() end) end end,
                       self, 1, 0, 'ob1')
end
kept = {n = 0} start(kept)  -- handle dropped at once
targeted = {n = 0} targeted.t = start(targeted) targeted.t:SetTarget(targeted)
replaced = {n = 0} replaced.t = start(replaced) replaced.t:OnComplete(function() replaced.other = true end)
selfKilled = {n = 0} selfKilled.t = start(selfKilled, 'update')
completeKilled = {n = 0} completeKilled.t = start(completeKilled, 'complete')
collectgarbage() collectgarbage()
)");
    Frames(2);
    Lua("collectgarbage() collectgarbage()");
    Frames(4);
    EXPECT_EQ(Eval<int>("kept.n"), 4);  // one value per frame to its end
    EXPECT_TRUE(Eval<bool>("kept.done"));
    EXPECT_EQ(Eval<std::string>("kept.a"), "ob1");
    EXPECT_EQ(Eval<int>("targeted.n"), 4);
    EXPECT_TRUE(Eval<bool>("targeted.done"));
    EXPECT_TRUE(Eval<bool>("replaced.other"));
    EXPECT_EQ(Eval<int>("selfKilled.n"), 1);
    EXPECT_FALSE(Eval<bool>("selfKilled.done == true"));
    EXPECT_TRUE(Eval<bool>("completeKilled.done"));
    EXPECT_TRUE(Eval<bool>("TU.IsAlive(completeKilled.next)"));
    // Once the tweens are gone nothing holds the scripts' tables.
    Lua("kept, targeted, replaced, selfKilled, completeKilled = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Eval<int>("(function() local n = 0 for _ in pairs(held) do n = n + 1 end return n end)()"), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TweenUtilsTest, FromToTweensJumpToTheirStartAndHandBackSelfTargetAndParam) {
    Engine::Transform* box = Obj("box");
    box->SetLocalPosition({5, 5, 5});
    Lua("box = CS.Engine.SceneObject.Find('box').Transform calls = {}"
        " function Done(self, t, p) calls[#calls + 1] = self .. ':' .. t.SceneObject.Name .. ':' .. p end"
        " TU.TweenTransformLocalPosFromTo(box, CS.Engine.Vector3(0, 0, 0), CS.Engine.Vector3(10, 0, 0), 0.5, Done, 'me', 'p1')"
        " TU.TweenTransformLocalScaleFromTo(box, CS.Engine.Vector3(0, 0, 0), CS.Engine.Vector3(2, 2, 2), 0.5, Done, 'me', 'p2', 6)");
    EXPECT_EQ(box->LocalScale(), Vector3::Zero());  // set at once
    EXPECT_NEAR(box->LocalPosition().x, 5, 1e-4);  // moves from the start value at the first step
    Frame();
    EXPECT_NEAR(box->LocalPosition().x, 1, 1e-4);
    Frames(4);
    EXPECT_NEAR(box->LocalPosition().x, 5, 1e-3);
    EXPECT_NEAR(box->LocalScale().x, 2 * (1 - 0.25), 1e-3);  // quadratic ease-out at half time
    Frames(5);
    EXPECT_NEAR(box->LocalPosition().x, 10, 1e-4);
    EXPECT_EQ(Eval<std::string>("table.concat(calls, ',')"), "me:box:p1,me:box:p2");

    // With OnUpdate the rotation tweens report their value instead of setting it.
    Lua("angles = nil TU.TweenTransformLocalRotaTo(box, CS.Engine.Vector3(0, 90, 0), 0.2, function(self, a) angles = a end, nil, 's')");
    Frames(6);
    EXPECT_NEAR(Eval<double>("angles.y"), 90, 1e-3);
    EXPECT_NEAR(box->LocalEulerAngles().y, 0, 1e-3);
    Lua("TU.TweenTransformLocalRotationFromTo(box, CS.Engine.Quaternion.Euler(0, 0, 0), CS.Engine.Quaternion.Euler(0, 0, 40), 0.2)");
    Frames(6);
    EXPECT_NEAR(box->LocalEulerAngles().z, 40, 1e-2);
}

TEST_F(TweenUtilsTest, AlphaColourAndShakeTweens) {
    Engine::Transform* panel = Obj("panel");
    auto* group = panel->GetSceneObject()->AddComponent<Engine::CanvasGroup>();
    auto* text = Obj("label", panel)->GetSceneObject()->AddComponent<Engine::Text>();
    panel->SetPosition({3, 0, 7});
    Lua("panel = CS.Engine.SceneObject.Find('panel')"
        " local group = panel:GetComponent(typeof(CS.Engine.CanvasGroup))"
        " local label = panel.Transform:Find('label').SceneObject:GetComponent(typeof(CS.Engine.UI.Text))"
        " alphaDone = nil"
        " TU.TweenCanvasGroupAlpha(group, 1, 0, 0.2, function(self, g, p) alphaDone = p .. tostring(g == group) end, nil, 'ok')"
        " TU.TweenTextColor(label, '#FF0000', '#0000FF', 0.2)"
        " TU.TweenShake(panel.Transform, 0.5, function(self, p) shaken = p end, nil, 'shaken', 3, 10, 45, true)");
    float maxY = 0;
    for (int i = 0; i < 10; ++i) {
        Frame();
        EXPECT_FLOAT_EQ(panel->Position().x, 3);  // only the vertical component moves
        EXPECT_FLOAT_EQ(panel->Position().z, 7);
        maxY = std::max(maxY, std::fabs(panel->Position().y));
    }
    EXPECT_GT(maxY, 0.1f);
    EXPECT_NEAR(panel->Position().y, 0, 1e-4);  // a shake ends where it started
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0);
    EXPECT_EQ(Eval<std::string>("alphaDone"), "oktrue");
    EXPECT_EQ(Eval<std::string>("shaken"), "shaken");
    EXPECT_NEAR(text->GetColor().b, 1, 1e-4);
    EXPECT_NEAR(text->GetColor().r, 0, 1e-4);
    EXPECT_THAT(LuaError("TU.TweenTextColor(panel.Transform:Find('label').SceneObject:GetComponent(typeof(CS.Engine.UI.Text)),"
                         " 'nocolour', 'red', 1)"),
                HasSubstr("FormatError"));
}

TEST_F(TweenUtilsTest, ControlIgnoresFinishedTweensAndChangeEndValueHasOneMeaning) {
    Lua("x = 0 t = TU.TweenFloat(0, 1, 0.1, function(self, v) x = v end)");
    EXPECT_TRUE(Eval<bool>("TU.IsAlive(t)"));
    Frames(4);
    EXPECT_FALSE(Eval<bool>("TU.IsAlive(t)"));
    EXPECT_FALSE(Eval<bool>("TU.IsAlive(nil)"));
    Lua("TU.Kill(t, true) TU.Pause(t) TU.PlayForward(t) TU.PlayBackwards(t) TU.Kill(nil) TU.Pause(nil) x = 5");
    Frames(2);
    EXPECT_EQ(Eval<double>("x"), 5);  // nothing came back to life

    // Kill with completion jumps to the end; a paused tween stays put; loops repeat.
    Lua("k = 0 kt = TU.TweenFloat(0, 8, 1, function(self, v) k = v end, function() kdone = true end)");
    Frames(3);
    Lua("TU.Pause(kt)");
    const double paused = Eval<double>("k");
    Frames(3);
    EXPECT_EQ(Eval<double>("k"), paused);
    Lua("TU.Kill(kt, true)");
    EXPECT_EQ(Eval<double>("k"), 8);
    EXPECT_TRUE(Eval<bool>("kdone"));
    Lua("loops = 0 lt = TU.TweenFloat(0, 1, 0.1, function() end, function() loops = loops + 1 end) TU.SetLoop(lt, 3, 1)");
    Frames(8);
    EXPECT_EQ(Eval<int>("loops"), 1);  // one completion after the third loop
    EXPECT_FALSE(Eval<bool>("TU.IsAlive(lt)"));

    // End value: from the current value, or back to the start with snapStartValue.
    Lua("c = 0 ct = TU.TweenFloat(0, 1, 1, function(self, v) c = v end)");
    Frames(4);
    EXPECT_NEAR(Eval<double>("c"), 0.2, 1e-4);
    EXPECT_TRUE(Eval<bool>("TU.TweenChangeEndValue(ct, 2.2)"));
    Frame();
    EXPECT_NEAR(Eval<double>("c"), 0.2 + 0.05 * 2.0, 1e-4);
    Frames(2);
    EXPECT_TRUE(Eval<bool>("TU.TweenChangeEndValue(ct, 4, true)"));  // snaps back to its start, 0.2
    Frame();
    EXPECT_NEAR(Eval<double>("c"), 0.2 + 0.05 * 3.8, 1e-4);
    EXPECT_FALSE(Eval<bool>("TU.TweenChangeEndValue(ct, CS.Engine.Vector3(1, 1, 1))"));  // another value kind
    Lua("TU.Kill(ct)");
    EXPECT_FALSE(Eval<bool>("TU.TweenChangeEndValue(ct, 3)"));
}

TEST_F(TweenUtilsTest, GeometryHelpers) {
    struct Case {
        Vector2 start, end;
        float height, t;
        Vector2 expected;
    };
    const Case cases[] = {
        {{0, 0}, {100, 0}, 50, 0.5f, {50, 50}},    // the top of the arc
        {{0, 0}, {100, 40}, 50, 1.0f, {100, 40}},  // ends at the end
        {{0, 10}, {100, 40}, 50, 0.0f, {0, 10}},
        {{0, 0}, {100, 0}, 50, 1.5f, {100, -150}},  // x and the line clamp, the arc does not
    };
    for (const Case& c : cases) {
        const Vector2 p = Game::UISystem::TweenUtils::Parabola(c.start, c.end, c.height, c.t);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3) << c.t;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3) << c.t;
    }
    Engine::Screen::width = 1281;
    Engine::Screen::height = 720;
    // Overlay space (no camera): world units are pixels.
    const Vector2 vp = Game::UISystem::TweenUtils::WorldToViewportPoint(nullptr, {640 + 128.1f, 360 - 72, 0});
    EXPECT_NEAR(vp.x, 128.1 / 1281, 1e-5);
    EXPECT_NEAR(vp.y, -0.1, 1e-5);
    Engine::Transform* canvas = Obj("canvas");
    canvas->GetSceneObject()->AddComponent<Engine::Canvas>();
    Engine::Transform* panel = Obj("panel", canvas);
    auto* rect = panel->GetSceneObject()->AddComponent<Engine::RectTransform>();
    panel->SetPosition({100, 50, 0});
    panel->SetLocalScale({2, 2, 1});
    // An overlay canvas is drawn with its origin at the screen's centre.
    const Vector2 local = Game::UISystem::TweenUtils::ScreenPointToLocalPoint(*rect, {120, 40}, nullptr);
    EXPECT_NEAR(local.x, (120 - 640.5 - 100) / 2, 1e-3);
    EXPECT_NEAR(local.y, (40 - 360 - 50) / 2, 1e-3);
    const Vector3 world = Game::UISystem::TweenUtils::ScreenPointToWorldPoint(*rect, {120, 40}, nullptr);
    EXPECT_NEAR(world.x, 120 - 640.5, 1e-3);
    EXPECT_NEAR(world.y, 40 - 360, 1e-3);
    // Outside any canvas there is no answer.
    auto* loose = Obj("loose")->GetSceneObject()->AddComponent<Engine::RectTransform>();
    EXPECT_EQ(Game::UISystem::TweenUtils::ScreenPointToLocalPoint(*loose, {120, 40}, nullptr), Vector2::Zero());
    EXPECT_EQ(Game::UISystem::TweenUtils::ScreenPointToWorldPoint(*loose, {120, 40}, nullptr), Vector3::Zero());
    Engine::Screen::width = 1280;
}

// A mesh effect with a setting, to see the marquee's copy carry it.
struct Tint : Engine::Behaviour, Engine::IMeshModifier {
    VELMORA_TYPE(Tint, Engine::Behaviour)
public:
    float amount = 0;
    void ModifyMesh(Engine::VertexHelper&) override {}
};
VELMORA_DEFINE_TYPE(Tint, "UITest.Tint") { type.Field("amount", &Tint::amount); }

class Marquee : public TweenUtilsTest {
protected:
    Engine::Text* Label(const std::string& content, float width) {
        Engine::Transform* canvas = Obj("canvas");
        canvas->GetSceneObject()->AddComponent<Engine::Canvas>();
        Engine::Transform* t = Obj("label", canvas);
        t->GetSceneObject()->AddComponent<Engine::RectTransform>()->SetSizeDelta({width, 30});
        auto* text = t->GetSceneObject()->AddComponent<Engine::Text>();
        text->SetText(content);
        t->GetSceneObject()->AddComponent<Tint>()->amount = 0.75f;
        return text;
    }
    static Engine::Text* Copy(Engine::Text& text) {
        Engine::Transform* c = text.GetTransform()->Find(Game::UISystem::TweenUtils::kRollTextName);
        return c ? c->GetSceneObject()->GetComponent<Engine::Text>() : nullptr;
    }
    static float X(Engine::Text& copy) { return copy.GetSceneObject()->GetComponent<Engine::RectTransform>()->AnchoredPosition().x; }
    // The width a text of the label's font and size would want.
    float Measure(const std::string& content) {
        auto* probe = Obj("probe")->GetSceneObject()->AddComponent<Engine::Text>();
        probe->horizontalOverflow = Engine::HorizontalWrapMode::Overflow;
        probe->SetText(content);
        const float w = probe->PreferredWidth();
        Engine::Object::DestroyImmediate(probe->GetSceneObject());
        return w;
    }
};

TEST_F(Marquee, AFittingTextStaysAsItIs) {
    Engine::Text* text = Label("short", 300);
    Engine::Sequence seq = Game::UISystem::TweenUtils::TweenRollText(*text);
    EXPECT_TRUE(text->Enabled());
    EXPECT_EQ(Copy(*text), nullptr);
    EXPECT_EQ(seq.Duration(false), 0);
}

TEST_F(Marquee, RestartLoopScrollsOneTextWidthAndLoopsWithoutAJump) {
    const std::string s = "A headline far too long for its little box";
    Engine::Text* text = Label(s, 100);
    Lua("label = CS.Engine.SceneObject.Find('canvas').Transform:Find('label').SceneObject:GetComponent(typeof(CS.Engine.UI.Text))"
        " roll = TU.TweenRollText(label)");
    Engine::Text* copy = Copy(*text);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(text->Enabled());
    EXPECT_EQ(copy->GetText(), s + "     " + s);
    EXPECT_FLOAT_EQ(copy->GetSceneObject()->GetComponent<Tint>()->amount, 0.75f);  // the mesh effect came along
    EXPECT_NE(text->GetSceneObject()->GetComponent<Engine::RectMask2D>(), nullptr);  // the copy scrolls clipped
    const float g = Measure(s + "     ");
    const float scroll = static_cast<float>(s.size()) * 0.5f;  // one word time per character
    const int delayFrames = 60, scrollFrames = static_cast<int>(std::lround(scroll / kStep));
    Frames(delayFrames);
    EXPECT_NEAR(X(*copy), 0, 1e-3);
    Frames(scrollFrames / 2);
    EXPECT_NEAR(X(*copy), -g * (scrollFrames / 2) * kStep / scroll, 1e-2);
    Frames(scrollFrames - scrollFrames / 2 - 1);
    EXPECT_NEAR(X(*copy), -g * (scrollFrames - 1) * kStep / scroll, 1e-2);  // where the second copy sits at 0 next
    Frames(2);
    EXPECT_NEAR(X(*copy), 0, 1e-3);  // restarted: waits again
    EXPECT_TRUE(Eval<bool>("TU.IsAlive(roll)"));

    // Killing the text's tweens stops the marquee and brings the text back.
    Engine::Tweens::Kill(Engine::TweenFilter::Target(static_cast<Engine::Object*>(text)));
    EXPECT_TRUE(text->Enabled());
    EXPECT_FALSE(copy->GetSceneObject()->ActiveSelf());
    // A second call reuses the copy.
    Game::UISystem::TweenUtils::TweenRollText(*text, 1, 0.5f, 2);
    EXPECT_EQ(Copy(*text), copy);
    EXPECT_TRUE(copy->GetSceneObject()->ActiveSelf());
    Frame();
    EXPECT_LT(X(*copy), 0);  // loop type 2 starts without the delay
}

TEST_F(Marquee, BackAndForthTravelsTheOverhangBothWays) {
    const std::string s = "A headline far too long for its little box";
    Engine::Text* text = Label(s, 100);
    const float w = text->PreferredWidth();
    const float travel = w - 100;
    // A word time that makes each leg, (w - width) / w * length * oneWordTime, last one second.
    const float oneWordTime = w / (travel * static_cast<float>(s.size()));
    Game::UISystem::TweenUtils::TweenRollText(*text, 1, oneWordTime, 1);
    Engine::Text* copy = Copy(*text);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetText(), s);
    EXPECT_NEAR(copy->GetSceneObject()->GetComponent<Engine::RectTransform>()->Size().x, w, 1e-3);
    Frames(20);  // the first wait
    EXPECT_NEAR(X(*copy), 0, 1e-3);
    Frames(10);
    EXPECT_NEAR(X(*copy), -travel / 2, 1e-2);
    Frames(10);
    EXPECT_NEAR(X(*copy), -travel, 1e-2);
    Frames(20);  // the second wait
    EXPECT_NEAR(X(*copy), -travel, 1e-2);
    Frames(10);
    EXPECT_NEAR(X(*copy), -travel / 2, 1e-2);
    Frames(10);
    EXPECT_NEAR(X(*copy), 0, 1e-2);
    Frames(30);  // the loop starts over with the wait
    EXPECT_NEAR(X(*copy), -travel / 2, 1e-2);
}

class RewardEffect : public TweenUtilsTest {
protected:
    void SetUp() override {
        TweenUtilsTest::SetUp();
        Engine::Transform* canvas = Obj("main");
        canvas->GetSceneObject()->AddComponent<Engine::Canvas>();
        target = Obj("bag", canvas);
        Engine::SceneObject* made = Pool().Create("GoodsItem", "ui/main/mainview", canvas, true, Vector3::Zero());
        ASSERT_NE(made, nullptr);
        item = made->GetTransform();
        auto sprite = std::make_shared<Engine::Sprite>("gem", nullptr, Engine::SpriteRect{0, 0, 32, 24}, 0.5f, 0.5f);
        item->Find("icon")->GetSceneObject()->GetComponent<Engine::Image>()->SetSprite(sprite);
    }
    static GameFramework::SceneObjectPool& Pool() { return GameFramework::SceneObjectPool::Instance(); }
    // The copies flying now: active GoodsItem instances other than the item.
    std::vector<Engine::Transform*> Copies() const {
        std::vector<Engine::Transform*> out;
        Engine::Transform* canvas = Engine::SceneObject::Find("main")->GetTransform();
        for (int i = 0; i < canvas->ChildCount(); ++i) {
            Engine::Transform* c = canvas->GetChild(i);
            if (c != item && c->GetSceneObject()->ActiveSelf() && c->Find("icon")) out.push_back(c);
        }
        return out;
    }
    Engine::Transform* item = nullptr;
    Engine::Transform* target = nullptr;
};

TEST_F(RewardEffect, ThreeCopiesHopFlyAndSquashTheTarget) {
    const Vector3 start{600, 100, 0}, targetPos{500, 300, 0};
    item->SetLocalPosition(start);
    // The random draws of each drop, in order: offset, two hop heights, the arc's height.
    Engine::Random::InitState(42);
    std::vector<int> offsets;
    for (int i = 0; i < 3; ++i) {
        offsets.push_back(Engine::Random::Range(-50, 50));
        for (int j = 0; j < 3; ++j) (void)Engine::Random::Range(0, 1000);
    }
    Engine::Random::InitState(42);
    Lua("arrived = 0 item = CS.Engine.SceneObject.Find('main').Transform:GetChild(1)"
        " TU.PlayItemEffects(3, item, CS.Engine.SceneObject.Find('main').Transform:Find('bag'),"
        " CS.Engine.Vector3(500, 300, 0), function() arrived = arrived + 1 end)");
    EXPECT_EQ(item->LocalScale(), Vector3::Zero());

    // One copy per 0.05 s loop; the item goes back to the pool after the third.
    std::vector<Engine::Transform*> copies;
    for (int f = 1; f <= 3; ++f) {
        Frame();
        copies = Copies();
        ASSERT_EQ(copies.size(), static_cast<size_t>(f)) << "frame " << f;
    }
    EXPECT_FALSE(item->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(item->Parent(), Pool().CacheRoot());
    Engine::Transform* first = copies[0];
    EXPECT_EQ(first->Find("icon")->GetSceneObject()->GetComponent<Engine::Image>()->GetSprite()->GetName(), "gem");
    EXPECT_EQ(first->Find("icon")->GetSceneObject()->GetComponent<Engine::RectTransform>()->Size(), Vector2(32, 24));

    // The first copy was made in frame 1's tween step and advances from frame 2: it pops up in
    // 0.1 s, hops twice left (the item lies right of the target), then flies 1 s to the target.
    Frames(1);  // frame 4
    EXPECT_NEAR(first->LocalScale().x, 1, 1e-4);
    Frames(7);  // frame 11: 0.5 s
    EXPECT_NEAR(first->LocalPosition().x, start.x + offsets[0] - 200, 1e-2);
    EXPECT_NEAR(first->LocalPosition().y, start.y, 1e-2);
    Frames(10);  // 1.0 s
    EXPECT_NEAR(first->LocalPosition().x, start.x + offsets[0] - 300, 1e-2);
    Frames(10);  // 1.5 s: halfway along the arc, above the line
    EXPECT_NEAR(first->LocalPosition().x, (start.x + offsets[0] - 300 + targetPos.x) / 2, 1e-2);
    EXPECT_GT(first->LocalPosition().y, (start.y + targetPos.y) / 2 + 79);
    EXPECT_EQ(Eval<int>("arrived"), 0);
    Frames(10);  // 2.0 s: arrived; the target squashes while the copy shrinks
    EXPECT_NEAR(first->LocalPosition().x, targetPos.x, 1e-2);
    EXPECT_NEAR(first->LocalPosition().y, targetPos.y, 1e-2);
    Frames(2);  // the copy has shrunk in 0.1 s
    EXPECT_EQ(Eval<int>("arrived"), 1);
    EXPECT_FALSE(first->GetSceneObject()->ActiveSelf());  // back in the pool
    // Each arrival restarts the target's squash; the last one plays out.
    Frame();
    EXPECT_EQ(Eval<int>("arrived"), 2);
    EXPECT_NEAR(target->LocalScale().x, 1.05f, 1e-4);
    EXPECT_NEAR(target->LocalScale().y, 0.95f, 1e-4);
    Frame();
    EXPECT_EQ(Eval<int>("arrived"), 3);
    EXPECT_NEAR(target->LocalScale().x, 1, 1e-4);
    EXPECT_EQ(Pool().Parked("ui/main/mainview_GoodsItem"), 4u);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(RewardEffect, AnItemLeftOfTheTargetHopsRight) {
    item->SetLocalPosition({100, 0, 0});
    Engine::Random::InitState(7);
    const int offset = Engine::Random::Range(-50, 50);
    Engine::Random::InitState(7);
    Game::UISystem::TweenUtils::PlayItemEffects(1, *item, *target, {100, 300, 0});
    Frame();
    ASSERT_EQ(Copies().size(), 1u);
    Engine::Transform* copy = Copies()[0];
    Frames(10);
    EXPECT_NEAR(copy->LocalPosition().x, 100 + offset + 200, 1e-2);  // at the target's x counts as left
    Frames(10);
    EXPECT_NEAR(copy->LocalPosition().x, 100 + offset + 300, 1e-2);
}

}  // namespace
}  // namespace UITest
