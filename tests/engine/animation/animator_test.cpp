// Animators frame by frame on the simulated clock (1/16 s): parameters set by game code take
// effect in the same frame, transitions cut or blend, triggers are spent, exit times return,
// clips move transforms, swap sprite frames and fade colours; bad controllers are refused with
// the asset and the state named, and the object lives on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "engine/animation/animation_lua.h"
#include "engine/animation/animator.h"
#include "engine/bundle/asset.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/render/sprite_renderer.h"

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The clips are built so that each effect can be read from one number. Walk lifts Body from 0 to
// 0.5 in 0.25 s and back by 0.5 s, swapping its sprite at the top. Idle holds y at 0, which gives
// the blend a fixed target. Attack changes nothing but alpha and does not loop, so its exit time
// of 1 is reached after 0.25 s.
constexpr const char* kHero = R"({
  "parameters": [
    {"name": "isWalking", "type": "bool"},
    {"name": "attack", "type": "trigger"},
    {"name": "level", "type": "int", "default": 2},
    {"name": "speed", "type": "float", "default": 0.5}
  ],
  "defaultState": "Idle",
  "states": [
    {"name": "Idle", "clip": "idle"},
    {"name": "Walk", "clip": "walk"},
    {"name": "Attack", "clip": "attack"}
  ],
  "transitions": [
    {"from": "Any", "to": "Attack", "conditions": [{"parameter": "attack", "mode": "if"}]},
    {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "isWalking", "mode": "if"}]},
    {"from": "Walk", "to": "Idle", "duration": 0.25, "conditions": [{"parameter": "isWalking", "mode": "ifNot"}]},
    {"from": "Attack", "to": "Idle", "exitTime": 1}
  ],
  "clips": {
    "idle": {"length": 1, "loop": true, "curves": [
      {"path": "Body", "property": "localPosition.y", "keys": [[0, 0], [1, 0]]}]},
    "walk": {"length": 0.5, "loop": true,
      "curves": [{"path": "Body", "property": "localPosition.y", "keys": [[0, 0], [0.25, 0.5], [0.5, 0]]}],
      "sprites": [{"path": "Body", "keys": [[0, "walk_0"], [0.25, "walk_1"]]}]},
    "attack": {"length": 0.25, "curves": [
      {"path": "Body", "component": "SpriteRenderer", "property": "color.a", "keys": [[0, 1], [0.25, 0]]}]}
  }
})";

class AnimatorFrames : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        // A sixteenth of a second is exact in binary, so the times and heights add up without
        // rounding and can be compared as text. A quarter second is 4 frames.
        Runtime::UseSimulatedClock(1.0 / 16.0);
        hero = SceneObject::Create("Hero");
        body = SceneObject::Create("Body", hero->GetTransform());
        renderer = body->AddComponent<SpriteRenderer>();
        for (const char* name : {"walk_0", "walk_1"}) sprites[name] = std::make_shared<Sprite>(name, nullptr, SpriteRect{}, 0.5f, 0.5f);
        animator = hero->AddComponent<Animator>();
        // The count comes first because sprites[n] on an unknown name would add an empty entry to
        // the map. An unknown name gives null.
        animator->SetSpriteLookup([this](const std::string& n) { return sprites.count(n) ? sprites[n] : nullptr; });
        ASSERT_TRUE(animator->LoadController(kHero, "hero"));
    }
    void TearDown() override { Runtime::Reset(); }

    // "<state> y=<body y> <sprite>" after each of `frames` frames, with `before` run before each.
    std::vector<std::string> Frames(int frames, const std::function<void(int)>& before = nullptr) {
        std::vector<std::string> out;
        for (int f = 1; f <= frames; ++f) {
            // Runs ahead of the step with the frame's number, counted from 1, so a parameter set
            // for frame f has to show in the line of that same frame.
            if (before) before(f);
            Runtime::Step();
            const Sprite* s = renderer->GetSprite();
            // During a blend both states are named, as in "Walk>Idle y=0.375 walk_1 a=1". A dash
            // stands for no sprite, and the g format drops trailing zeros.
            out.push_back(fmt::format("{}{} y={:g} {} a={:g}", animator->CurrentStateName(), animator->IsInTransition() ? ">" + animator->NextStateName() : "",
                                      body->GetTransform()->LocalPosition().y, s ? s->GetName() : "-", renderer->color.a));
        }
        return out;
    }

    SceneObject *hero = nullptr, *body = nullptr;
    SpriteRenderer* renderer = nullptr;
    Animator* animator = nullptr;
    std::map<std::string, std::shared_ptr<Sprite>> sprites;
};

TEST_F(AnimatorFrames, ParametersTakeEffectInTheFrameTheyAreSet) {
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->GetInteger("level"), 2);
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.5f);
    // Walk is entered in frame 2 at time 0, so frame 6 is 4/16 = 0.25 s into it: the height is at
    // its peak of 0.5 and the second sprite key has just been reached.
    const auto frames = Frames(6, [&](int f) {
        if (f == 2) animator->SetBool("isWalking", true);
    });
    // Walking from frame 2 at time 0; 0.5 per 0.25 s up, the second frame from 0.25 s on.
    EXPECT_THAT(frames, ElementsAre("Idle y=0 - a=1", "Walk y=0 walk_0 a=1", "Walk y=0.125 walk_0 a=1", "Walk y=0.25 walk_0 a=1",
                                    "Walk y=0.375 walk_0 a=1", "Walk y=0.5 walk_1 a=1"));
    // 0.25 s of a clip 0.5 s long.
    EXPECT_NEAR(animator->NormalizedTime(), 0.5, 1e-6);
}

TEST_F(AnimatorFrames, ATransitionWithADurationBlendsBothStates) {
    // The start is given as a share of the clip: 0.5 of 0.5 s.
    animator->Play("Walk", 0.5f);  // at 0.25 s: y 0.5, going down
    // Idle's share is 0 in the first frame and grows by 1/16 over 0.25 = 0.25 a frame. In frame 2
    // Walk alone stands at 0.25, and 0.25 * 0.75 gives 0.1875; in frame 3 it is 0.125 * 0.5 =
    // 0.0625. Frame 5 reaches the full share, so Idle is the current state.
    const auto frames = Frames(5, [&](int f) {
        if (f == 1) animator->SetBool("isWalking", false);
    });
    // Walk goes on (0.375, 0.25, 0.125, then 0 as it loops) while Idle (y 0) takes over in
    // 0.25 s; Idle shows no sprite frames, so Walk's stay.
    EXPECT_THAT(frames, ElementsAre("Walk>Idle y=0.375 walk_1 a=1", "Walk>Idle y=0.1875 walk_1 a=1", "Walk>Idle y=0.0625 walk_1 a=1",
                                    "Walk>Idle y=0 walk_0 a=1", "Idle y=0 walk_0 a=1"));
}

TEST_F(AnimatorFrames, ATriggerIsSpentAndTheExitTimeReturns) {
    // The trigger is set a single time. Were it not spent, the transition from Any would start
    // Attack again later. Alpha falls by 0.25 a frame, and the fifth frame, at 0.25 s, already
    // belongs to Idle, so the clip's final 0 is not drawn and 0.25 remains.
    const auto frames = Frames(6, [&](int f) {
        if (f == 1) animator->SetTrigger("attack");
    });
    // From any state, once; fading for 0.25 s, back to idle in the frame the clip's end is
    // reached (Idle has no colour curve: the alpha stays as last drawn).
    EXPECT_THAT(frames, ElementsAre("Attack y=0 - a=1", "Attack y=0 - a=0.75", "Attack y=0 - a=0.5", "Attack y=0 - a=0.25",
                                    "Idle y=0 - a=0.25", "Idle y=0 - a=0.25"));
}

TEST_F(AnimatorFrames, WrongParameterNamesAndTypesAreLoggedNotApplied) {
    std::vector<std::string> warnings;
    // The listener writes to a local list, so it is removed before that list goes out of scope.
    const int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType type) {
        if (type == LogType::Warning) warnings.push_back(m);
    });
    animator->SetBool("isRunning", true);
    // The parameter exists but is a bool; the 1 is not converted to true, as GetBool confirms
    // below.
    animator->SetFloat("isWalking", 1);
    animator->Play("Fly");
    Debug::RemoveLogListener(token);
    EXPECT_THAT(warnings, ElementsAre("Animator.SetBool: no parameter \"isRunning\" in \"hero\"",
                                      "Animator.SetFloat: parameter \"isWalking\" is a bool, not a float",
                                      "Animator.Play: no state \"Fly\" in \"hero\""));
    EXPECT_FALSE(animator->GetBool("isWalking"));
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

// The error is a part of the logged message, so a case can leave out the prefix that names the
// asset.
struct BadController {
    const char* json;
    const char* error;
};

TEST_F(AnimatorFrames, BadControllersNameTheAssetAndStateAndTheObjectLivesOn) {
    // Faults in a clip are reported through the state that uses it, hence the state's name in
    // front of the clip's. A case should hold one fault, because exactly one logged error is
    // accepted for it.
    const BadController cases[] = {
        {"{", "animator controller \"hero\": not JSON"},
        {R"({"states": []})", "animator controller \"hero\": \"states\" must be a list of at least one state"},
        {R"({"states": [{"name": "Walk", "clip": "walk"}]})", "animator controller \"hero\": state \"Walk\": no clip \"walk\""},
        {R"({"states": [{"name": "Walk", "clip": "walk"}], "clips": {"walk": {"length": 0}}})",
         "state \"Walk\": clip \"walk\": \"length\" must be above 0"},
        {R"({"states": [{"name": "Walk", "clip": "walk"}], "clips": {"walk": {"curves": [{"property": "localPosition.q", "keys": [[0, 1]]}]}}})",
         "state \"Walk\": clip \"walk\": property \"localPosition.q\": unknown channel \"q\""},
        {R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Run", "exitTime": 1}]})",
         "state \"Idle\": transition to \"Run\": no such state"},
        {R"({"states": [{"name": "Idle"}, {"name": "Run"}], "transitions": [{"from": "Idle", "to": "Run"}]})",
         "state \"Idle\": transition to \"Run\": a transition needs conditions or an \"exitTime\""},
        {R"({"parameters": [{"name": "n", "type": "int"}], "states": [{"name": "Idle"}, {"name": "Run"}],
            "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "n", "mode": "if"}]}]})",
         "parameter \"n\": mode \"if\" does not fit its type"},
        {R"({"parameters": [{"name": "x", "type": "double"}], "states": [{"name": "Idle"}]})",
         "parameter \"x\": type \"double\" is not bool, int, float or trigger"},
        {R"({"states": [{"name": ["Idle"]}]})", "state \"\": \"name\" must be a string"},
        {R"({"states": [{"name": "Idle", "clip": "c"}], "clips": {"c": {"sprites": [7]}}})", "a sprite track is an object"},
    };
    for (const BadController& c : cases) {
        // Each case has its own list and listener, so an error is counted for the controller that
        // caused it.
        std::vector<std::string> errors;
        const int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType type) {
            if (type == LogType::Error) errors.push_back(m);
        });
        EXPECT_FALSE(animator->LoadController(c.json, "hero")) << c.json;
        Debug::RemoveLogListener(token);
        EXPECT_THAT(errors, ElementsAre(HasSubstr(c.error))) << c.json;
        // A refused load also drops the controller that was there before: SetUp had loaded a good
        // one, and after the first case it is gone.
        EXPECT_EQ(animator->Controller(), nullptr);
    }
    Runtime::Step();  // an animator without a controller does nothing
    EXPECT_EQ(SceneObject::Find("Hero"), hero);
    EXPECT_EQ(animator->CurrentStateName(), "");
}

TEST_F(AnimatorFrames, ScriptsSetParametersAndReadTheState) {
    // The binding is done before the environment is created and the animator handed to it.
    Lua::BindAnimation();
    LuaEnv env;
    env.Global().Set("animator", animator);
    env.DoString("animator:SetBool('isWalking', true)", "walk");
    Runtime::Step();
    // Scripts read the state name and the time as properties, with a dot, while GetBool is a
    // method called with a colon.
    const auto out = env.DoString("return animator.CurrentStateName, animator:GetBool('isWalking'), animator.NormalizedTime", "read");
    EXPECT_EQ(out.at(0).As<std::string>(), "Walk");
    EXPECT_TRUE(out.at(1).As<bool>());
    // Walk was entered in the one frame that ran, so its time is still 0.
    EXPECT_EQ(out.at(2).As<double>(), 0);
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty text and no error; for the document this shows when
// its heading is not found.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What game teams copy must load: the documented example and the sample game's controller.
TEST(AnimatorControllers, TheDocumentedAndTheSampleControllersLoad) {
    const std::string doc = ReadText(std::string(VELMORA_SOURCE_DIR) + "/docs/animation.md");
    const auto section = doc.find("## The controller format");
    ASSERT_NE(section, std::string::npos);
    // The search starts at the heading, so JSON blocks earlier in the document are passed over.
    // The 8 skips the opening fence: three backticks, "json" and the line break.
    const auto begin = doc.find("```json\n", section) + 8;
    const auto end = doc.find("\n```", begin);
    const auto documented = AnimatorController::Parse(doc.substr(begin, end - begin), "documented");
    EXPECT_EQ(documented->States().size(), 3u);
    const auto sample = AnimatorController::Parse(ReadText(std::string(VELMORA_SOURCE_DIR) + "/game/bundles/walk/hero.controller.json"), "hero");
    // The lookups return an index, so 0 is a valid find. The sample's state is spelled in lower
    // case, unlike "Walk" in kHero.
    EXPECT_GE(sample->FindState("walk"), 0);
    EXPECT_GE(sample->FindParameter("isWalking"), 0);
}

}  // namespace
