// Input frame by frame on the simulated clock, fed by input scripts: touch phases, deltas, tap
// counts, several fingers, the mouse apart from the touches, keys and text, bad script lines,
// application events, and a recording that replays to the same frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/files/file_io.h"
#include "engine/input/application_events.h"
#include "engine/input/input.h"
#include "engine/input/input_lua.h"
#include "engine/input/input_script.h"
#include "engine/lua/lua.h"
#include "tests/support/temp_dir.h"

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Keeps the application callbacks in the order they arrive, one word each, so that a test can
// compare the whole sequence.
struct AppListener : Behaviour {
    VELMORA_TYPE(AppListener, Behaviour)
public:
    std::vector<std::string> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};
VELMORA_DEFINE_TYPE(AppListener, "EngineTest.AppListener") {}

const char* PhaseName(TouchPhase p) {
    // Indexed by the enum's value, so the order here must match that of TouchPhase.
    static const char* const names[] = {"began", "moved", "stationary", "ended", "canceled"};
    return names[static_cast<int>(p)];
}

// What one frame shows, as text.
std::string Snapshot() {
    // Each part ends in "; " and is left out when it has nothing to show, so a frame without input
    // gives an empty text. Numbers use {:g}, which prints 10 and not 10.000000.
    std::string s;
    for (const Touch& t : Input::Touches())
        s += fmt::format("#{} {} ({:g},{:g}) d({:g},{:g}) x{}; ", t.fingerId, PhaseName(t.phase), t.position.x, t.position.y,
                         t.deltaPosition.x, t.deltaPosition.y, t.tapCount);
    if (Input::MousePresent()) {
        s += fmt::format("mouse ({:g},{:g})", Input::MousePosition().x, Input::MousePosition().y);
        // Down, held and up are asked separately because they can be true together: the frame of a
        // press shows "down1 held1".
        for (int b = 0; b < 3; ++b) {
            if (Input::GetMouseButtonDown(b)) s += fmt::format(" down{}", b);
            if (Input::GetMouseButton(b)) s += fmt::format(" held{}", b);
            if (Input::GetMouseButtonUp(b)) s += fmt::format(" up{}", b);
        }
        if (Input::MouseScrollDelta().y != 0) s += fmt::format(" wheel {:g}", Input::MouseScrollDelta().y);
        s += "; ";
    }
    // Only the two keys that the tests use are looked at. A press and a repeat exclude each other
    // here, the press winning; a release is shown on its own.
    for (const char* k : {"a", "return"}) {
        if (Input::GetKeyDown(k)) s += fmt::format("{} down; ", k);
        else if (Input::GetKeyRepeat(k)) s += fmt::format("{} repeated; ", k);
        if (Input::GetKeyUp(k)) s += fmt::format("{} up; ", k);
    }
    if (!Input::InputString().empty()) s += "text " + Input::InputString() + "; ";
    if (!Input::CompositionString().empty()) s += fmt::format("composing {}@{}; ", Input::CompositionString(), Input::CompositionCursor());
    return s;
}

class InputFrames : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        // Frame n is at n * 0.1 s. The screen size turns "frac" positions into pixels and the dpi
        // sets how far apart taps may be. These are global values that a script can change, so
        // they are set again for each test.
        Runtime::UseSimulatedClock(0.1);
        Screen::width = 800;
        Screen::height = 600;
        Screen::dpi = 160;
    }
    void TearDown() override { Runtime::Reset(); }
    // Plays a script and returns what each of the next `frames` frames shows.
    std::vector<std::string> Run(const std::string& script, int frames) {
        // Script frames are the runtime's frame numbers. After the reset in SetUp the first step
        // is frame 1, so out[0] shows frame 1.
        Input::Play(InputScript::Parse(script, "test.jsonl"));
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i) {
            Runtime::Step();
            out.push_back(Snapshot());
        }
        return out;
    }
};

}  // namespace

TEST_F(InputFrames, TouchPhasesAndDeltasFrameByFrame) {
    const auto frames = Run(R"(
{"frame": 1, "kind": "touch-down", "finger": 0, "pos": [100, 100]}
{"frame": 3, "kind": "touch-move", "finger": 0, "pos": [106, 103]}
{"frame": 3, "kind": "touch-move", "finger": 0, "pos": [110, 105]}
{"frame": 4, "kind": "touch-up", "finger": 0, "pos": [120, 105]}
)",
                            5);
    // The two moves of frame 3 merge into one with the summed delta, (100,100) to (110,105). The
    // release has a delta of its own, from 110 to 120, and the finger is gone in the frame after.
    EXPECT_THAT(frames, ElementsAre("#0 began (100,100) d(0,0) x1; ", "#0 stationary (100,100) d(0,0) x1; ",
                                    "#0 moved (110,105) d(10,5) x1; ", "#0 ended (120,105) d(10,0) x1; ", ""));
}

TEST_F(InputFrames, APressAndReleaseInOneFrameStillShowBothPhases) {
    const auto frames = Run(R"(
{"frame": 2, "kind": "touch-down", "pos": [10, 10]}
{"frame": 2, "kind": "touch-up", "pos": [10, 10]}
{"frame": 2, "kind": "mouse-down", "button": 1, "pos": [5, 5]}
{"frame": 2, "kind": "mouse-up", "button": 1}
)",
                            4);
    // The release waits for frame 3, because the touch began in frame 2. Events keep their order,
    // so the mouse press behind it waits as well, and the mouse release then moves on to frame 4
    // for the same reason. "finger" is left out and counts as 0.
    EXPECT_THAT(frames, ElementsAre("", "#0 began (10,10) d(0,0) x1; ", "#0 ended (10,10) d(0,0) x1; mouse (5,5) down1 held1; ",
                                    "mouse (5,5) up1; "));
}

TEST_F(InputFrames, TapCountsGrowForQuickTapsCloseTogether) {
    // 0.25 inch at 160 dpi is 40 pixels; taps continue within 0.5 s.
    const auto frames = Run(R"(
{"frame": 1, "kind": "touch-down", "pos": [100, 100]}
{"frame": 2, "kind": "touch-up", "pos": [100, 100]}
{"frame": 4, "kind": "touch-down", "pos": [120, 110]}
{"frame": 5, "kind": "touch-up", "pos": [120, 110]}
{"frame": 6, "kind": "touch-down", "pos": [125, 110]}
{"frame": 7, "kind": "touch-up", "pos": [125, 110]}
{"frame": 8, "kind": "touch-down", "pos": [300, 300]}
{"frame": 9, "kind": "touch-up", "pos": [300, 300]}
{"frame": 16, "kind": "touch-down", "pos": [300, 300]}
)",
                            16);
    // The list index is one below the frame number. From (100,100) to (120,110) is about 22
    // pixels, and the next tap is 5 pixels further on, both within 40. The last tap is at the
    // right place but starts in frame 16, seven frames after the release in frame 9.
    EXPECT_THAT(frames[3], HasSubstr("x2"));
    EXPECT_THAT(frames[5], HasSubstr("x3"));
    EXPECT_THAT(frames[7], HasSubstr("x1"));   // too far
    EXPECT_THAT(frames[15], HasSubstr("x1"));  // too late (0.7 s)
}

TEST_F(InputFrames, SeveralFingersAndTheMouseStayApart) {
    const auto frames = Run(R"(
{"frame": 1, "kind": "mouse", "present": true}
{"frame": 1, "kind": "touch-down", "finger": 0, "pos": [10, 10]}
{"frame": 2, "kind": "touch-down", "finger": 1, "frac": [0.5, 0.25]}
{"frame": 2, "kind": "mouse-move", "pos": [50, 60]}
{"frame": 3, "kind": "touch-move", "finger": 1, "pos": [410, 150]}
{"frame": 3, "kind": "touch-cancel", "finger": 0, "pos": [10, 10]}
{"frame": 3, "kind": "mouse-down", "button": 0}
{"frame": 3, "kind": "wheel", "delta": [0, -2]}
{"time": 0.35, "kind": "mouse-up", "button": 0, "pos": [55, 60]}
)",
                            5);
    // The fraction (0.5, 0.25) of 800 by 600 is (400,150). The event at 0.35 s comes in frame 4,
    // the first whose time, 0.4 s, has reached it. A cancelled finger shows once as canceled and
    // is then gone.
    EXPECT_THAT(frames,
                ElementsAre("#0 began (10,10) d(0,0) x1; mouse (0,0); ",
                            "#0 stationary (10,10) d(0,0) x1; #1 began (400,150) d(0,0) x1; mouse (50,60); ",
                            "#0 canceled (10,10) d(0,0) x1; #1 moved (410,150) d(10,0) x1; mouse (50,60) down0 held0 wheel -2; ",
                            "#1 stationary (410,150) d(0,0) x1; mouse (55,60) up0; ",
                            "#1 stationary (410,150) d(0,0) x1; mouse (55,60); "));
    // GetTouch takes an index into the current touches, not a finger id: finger 1 is the only one
    // left and sits at index 0, so index 1 is out of range.
    EXPECT_EQ(Input::TouchCount(), 1);
    EXPECT_THROW(Input::GetTouch(1), ArgumentOutOfRangeError);
}

TEST_F(InputFrames, KeysTextAndTheScreen) {
    const auto frames = Run(R"(
# a comment, then a blank line

{"frame": 1, "kind": "screen", "width": 1024, "height": 768, "dpi": 320}
{"frame": 1, "kind": "key-down", "key": "a"}
{"frame": 1, "kind": "text", "text": "he"}
{"frame": 1, "kind": "text", "text": "ro"}
{"frame": 2, "kind": "key-up", "key": "a"}
{"frame": 2, "kind": "key-down", "key": "return"}
{"frame": 2, "kind": "composition", "text": "ni", "cursor": 2}
{"frame": 3, "kind": "touch-down", "frac": [1, 1]}
{"frame": 4, "kind": "composition", "text": "nih", "cursor": 1}
{"frame": 5, "kind": "text", "text": "你"}
{"frame": 6, "kind": "composition", "text": "x"}
{"frame": 6, "kind": "composition", "text": ""}
)",
                            6);
    // A composition lasts until the next one or until typed text commits it.
    EXPECT_THAT(frames, ElementsAre("a down; text hero; ", "a up; return down; composing ni@2; ",
                                    "#0 began (1024,768) d(0,0) x1; composing ni@2; ", "#0 stationary (1024,768) d(0,0) x1; composing nih@1; ",
                                    "#0 stationary (1024,768) d(0,0) x1; text 你; ", "#0 stationary (1024,768) d(0,0) x1; "));
    // No release was scripted for "return", so it is still held after the last frame, although it
    // showed as down only in frame 2.
    EXPECT_TRUE(Input::GetKey("return"));
    EXPECT_TRUE(Input::AnyKey());
    // The screen event changed the global values, which is also why the fraction (1,1) in frame 3
    // came out as (1024,768) and not (800,600).
    EXPECT_FLOAT_EQ(Screen::dpi, 320);
    // The script counts as playing only while events are left, and the last ones were used in
    // frame 6.
    EXPECT_FALSE(Input::Playing());
}

TEST(InputScripts, BadLinesNameTheLineAndWhatIsWrong) {
    // message is a part of the expected error text, not the whole of it, so wording around it may
    // change.
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"{\"frame\": 1, \"kind\": \"tap\", \"pos\": [1, 1]}", "unknown event kind \"tap\""},
        {"{\"kind\": \"quit\"}", "give either \"frame\" or \"time\""},
        {"{\"frame\": 1, \"time\": 2, \"kind\": \"quit\"}", "give either \"frame\" or \"time\""},
        {"{\"frame\": -1, \"kind\": \"quit\"}", "\"frame\" must be from 0"},
        {"{\"frame\": 1.5, \"kind\": \"quit\"}", "\"frame\" must be a whole number"},
        {"{\"time\": \"soon\", \"kind\": \"quit\"}", "\"time\" must be a number"},
        {"{\"frame\": 1}", "\"kind\" is missing"},
        {"{\"frame\": 1, \"kind\": \"touch-down\"}", "\"touch-down\" needs \"pos\" (pixels) or \"frac\""},
        {"{\"frame\": 1, \"kind\": \"touch-down\", \"pos\": [1]}", "\"pos\" must be two numbers"},
        {"{\"frame\": 1, \"kind\": \"touch-down\", \"pos\": [1, 1], \"frac\": [0, 0]}", "either \"pos\""},
        {"{\"frame\": 1, \"kind\": \"mouse-down\", \"button\": 3}", "\"button\" must be from 0 to 2"},
        {"{\"frame\": 1, \"kind\": \"key-down\", \"key\": \"\"}", "\"key\" must be a non-empty text"},
        {"{\"frame\": 1, \"kind\": \"mouse\"}", "\"mouse\" needs \"present\""},
        {"{\"frame\": 1, \"kind\": \"quit\", \"fingers\": 2}", "\"quit\" takes no member \"fingers\""},
        {"{\"frame\": 1, \"kind\": \"screen\", \"dpi\": 0}", "\"dpi\" must be above 0"},
        {"{\"frame\": 1, \"kind\": \"touch-up\", \"pos\": [1e300, 1]}", "(at most 1e7 each)"},
        {"{\"time\": 1e999, \"kind\": \"quit\"}", "not JSON"},
        {"[1, 2]", "a line must be a JSON object"},
        {"{\"frame\": 1, \"kind\": ", "not JSON"},
        {"{\"frame\": 1, \"kind\": \"composition\"}", "\"composition\" needs \"text\""},
        {"{\"frame\": 1, \"kind\": \"composition\", \"text\": \"a\", \"cursor\": -1}", "\"cursor\" must be from 0"},
    };
    for (const auto& c : cases) {
        // The tested line comes third, after a valid line and a blank one, so the expected number
        // also shows that blank lines are counted.
        const std::string script = "{\"frame\": 1, \"kind\": \"quit\"}\n\n" + std::string(c.line) + "\n";
        // A try block instead of EXPECT_THROW, because the text of the error is checked as well.
        // Reaching the line after Parse means the bad line was accepted.
        try {
            InputScript::Parse(script, "play.jsonl");
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const FormatError& e) {
            EXPECT_THAT(e.what(), HasSubstr("play.jsonl line 3: ")) << c.line;
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.line;
        }
    }
    EXPECT_THROW(InputScript::Load("/nonexistent/play.jsonl"), FileNotFoundError);
}

TEST_F(InputFrames, ApplicationEventsReachSubscribersAndBehaviours) {
    // The same events are observed on two paths, a subscriber function and the callbacks of a
    // component in the scene, and both must see them in script order.
    auto* listener = SceneObject::Create("app")->AddComponent<AppListener>();
    std::vector<std::string> told;
    // The kind is written as its enum number: 0 for pause, 1 for focus, 2 for quit. The value
    // tells entering from leaving.
    const int token = ApplicationEvents::Subscribe([&](const ApplicationEvent& e) {
        told.push_back(fmt::format("{}:{}@{}", static_cast<int>(e.kind), e.value, Time::FrameCount()));
    });
    // The snapshots are not needed; the run only drives the events. A "pause" without "paused"
    // counts as true.
    Run(R"(
{"frame": 2, "kind": "pause"}
{"frame": 3, "kind": "pause", "paused": false}
{"frame": 3, "kind": "focus", "focused": false}
{"frame": 4, "kind": "quit"}
)",
        4);
    // The subscriber holds a reference to the local list, so it has to be removed before the test
    // returns.
    ApplicationEvents::Unsubscribe(token);
    EXPECT_THAT(told, ElementsAre("0:true@2", "0:false@3", "1:false@3", "2:true@4"));
    EXPECT_THAT(listener->seen, ElementsAre("pause", "resume", "blur", "quit"));
    // Quitting is only a request that the program's loop can read; the runtime does not end the
    // process itself.
    EXPECT_TRUE(Runtime::QuitRequested());
}

namespace {
// Finger 1's event (or another kind) at a position.
InputEvent Event(InputEventKind kind, Vector2 position) {
    // Finger 1 is used instead of the default 0, so the snapshots show that the fed finger id is
    // kept. Fields not set here keep their defaults.
    InputEvent e;
    e.kind = kind;
    e.finger = 1;
    e.position = position;
    return e;
}
}  // namespace

// Guards against losing what a listener feeds while the frame's events apply, and against it
// overtaking an event deferred in that frame.
TEST_F(InputFrames, EventsFedWhileApplyingComeNextFrameAfterTheDeferredOnes) {
    const int token = ApplicationEvents::Subscribe([](const ApplicationEvent& e) {
        if (e.kind != ApplicationEventKind::Pause) return;
        // Feeds from inside the delivery of an event, while the input step is still working
        // through the frame's own events. The check above keeps it to the single pause event, so
        // just one touch is added.
        Input::Feed(Event(InputEventKind::TouchDown, {300, 300}));
    });
    InputEvent pause = Event(InputEventKind::Pause, {});
    pause.flag = true;
    // In frame 1 the press and the pause apply and the release is put off. Frame 2 begins with
    // that release; the fed press follows it in the queue and is put off in turn, as the same
    // finger has just ended, so it begins in frame 3.
    Input::Feed(Event(InputEventKind::TouchDown, {10, 10}));
    Input::Feed(pause);
    Input::Feed(Event(InputEventKind::TouchUp, {20, 20}));  // waits: a touch never ends in the frame it began
    std::vector<std::string> frames;
    for (int i = 0; i < 3; ++i) {
        Runtime::Step();
        frames.push_back(Snapshot());
    }
    ApplicationEvents::Unsubscribe(token);
    EXPECT_THAT(frames, ElementsAre("#1 began (10,10) d(0,0) x1; ", "#1 ended (20,20) d(10,10) x1; ", "#1 began (300,300) d(0,0) x1; "));
}

TEST_F(InputFrames, ARecordingReplaysToTheSameFrames) {
    VelmoraTest::TempDir dir;
    const std::string path = dir / "session.jsonl";
    // A window session: events arrive between frames, some in bursts.
    std::vector<std::vector<InputEvent>> session(12);
    // Events at index n are fed before step n + 1, so live[n] is what they produce, in runtime
    // frame n + 1. The event is passed by value: the caller goes on changing its own copy.
    auto at = [&](int frame, InputEvent e) { session[static_cast<std::size_t>(frame)].push_back(std::move(e)); };
    InputEvent e;
    // In the lines below the commas chain assignments, and a field keeps its value until "e = {}"
    // clears them all. The release at index 3 therefore still has finger 3 and position (15,30).
    e.kind = InputEventKind::MousePresence, e.flag = true, at(0, e);
    e = {}, e.kind = InputEventKind::TouchDown, e.finger = 3, e.position = {10.5f, 20}, at(1, e);
    e.kind = InputEventKind::TouchMove, e.position = {12, 25}, at(2, e);
    e.position = {15, 30}, at(2, e);
    e.kind = InputEventKind::TouchUp, at(3, e);
    e.kind = InputEventKind::TouchDown, at(3, e);  // the next touch of that finger waits a frame
    e.kind = InputEventKind::TouchUp, at(5, e);
    e = {}, e.kind = InputEventKind::MouseDown, e.button = 2, e.position = {1, 2}, at(6, e);
    // Press and release come in one burst, so the release shows a frame later, at index 7. The
    // recording has to reproduce such shifts too.
    e.kind = InputEventKind::MouseUp, at(6, e);
    e = {}, e.kind = InputEventKind::KeyDown, e.key = "a", at(7, e);
    e = {}, e.kind = InputEventKind::Text, e.text = "名字\"x\"", at(7, e);
    e = {}, e.kind = InputEventKind::Wheel, e.wheel = {0, 1.5f}, at(8, e);
    e = {}, e.kind = InputEventKind::KeyDown, e.key = "a", e.flag = true, at(8, e);  // the platform repeats the held key
    e = {}, e.kind = InputEventKind::Composition, e.text = "zhong", e.cursor = 3, at(9, e);

    InputRecorder recorder(path);
    // The runtime is given a plain pointer, so recording is switched off below while the recorder
    // still exists.
    Input::Record(&recorder);
    std::vector<std::string> live;
    for (auto& frame : session) {
        for (auto& ev : frame) Input::Feed(ev);
        Runtime::Step();
        live.push_back(Snapshot());
    }
    Input::Record(nullptr);
    // The file is read back while the recorder is still alive, so its lines have to be written out
    // first.
    recorder.Flush();

    // Puts the frame count back to its start, so that the recorded frame numbers meet the same
    // frames again, and clears the fingers and keys left from the live run.
    Runtime::Reset();
    const auto replayed = Run(Files::ReadAllText(path), static_cast<int>(session.size()));
    // Live and replayed frames are compared in full. The checks below pin down some contents,
    // since two runs that both lost an event would still be equal.
    EXPECT_EQ(replayed, live);
    EXPECT_THAT(live[3], HasSubstr("#3 ended (15,30)"));
    // The press was fed together with the release at index 3, yet may only begin one frame later.
    EXPECT_THAT(live[4], HasSubstr("#3 began (15,30)"));
    EXPECT_THAT(live[7], HasSubstr("text 名字\"x\""));
    EXPECT_THAT(live[9], HasSubstr("composing zhong@3"));
    EXPECT_THAT(live[8], HasSubstr("a repeated"));
}

TEST_F(InputFrames, ScriptsReadInputThroughLua) {
    Lua::BindInput();
    LuaEnv env;
    // After this one frame the state of the input stays readable, so the Lua code can query it
    // outside the frame loop.
    Run(R"(
{"frame": 1, "kind": "touch-down", "finger": 2, "pos": [30, 40]}
{"frame": 1, "kind": "mouse-down", "button": 0, "pos": [7, 8]}
{"frame": 1, "kind": "text", "text": "ok"}
)",
        1);
    // The touch index starts at 0 here, unlike the Lua table whose length is taken. "paused" is a
    // Lua global on purpose: the second DoString below is a separate chunk and could not see a
    // local.
    env.DoString(R"(
        local Input = CS.Engine.Input
        assert(Input.TouchCount == 1)
        local t = Input.GetTouch(0)
        assert(t.fingerId == 2 and t.phase == CS.Engine.TouchPhase.Began and t.position.x == 30 and t.tapCount == 1)
        assert(#Input.Touches == 1)
        assert(Input.MousePresent and Input.GetMouseButtonDown(0) and Input.MousePosition.y == 8)
        assert(Input.InputString == "ok" and not Input.GetKey("a"))
        assert(Input.ScreenWidth == 800 and Input.ScreenDpi == 160)
        paused = nil
        CS.Engine.ApplicationEvents.Subscribe(function(kind, value)
            if kind == CS.Engine.ApplicationEventKind.Pause then paused = value end
        end)
    )");
    // Reaches the Lua subscriber directly, without a script or another frame. DoString then
    // returns the chunk's results, the first being "paused".
    ApplicationEvents::Raise({ApplicationEventKind::Pause, true});
    EXPECT_TRUE(env.DoString("return paused")[0].As<bool>());
}

TEST_F(InputFrames, OtherServicesOfTheInputStepSeeThisFramesInput) {
    std::vector<int> counts;
    // Runs in the same phase as the input system's own step and must come after it: with the order
    // reversed the first count would be 0, not 1.
    const int token = Runtime::AddService(FramePhase::Input, [&] { counts.push_back(Input::TouchCount()); });
    InputEvent down;
    down.kind = InputEventKind::TouchDown;
    down.position = {5, 5};
    Input::Feed(down);
    // The finger is never lifted, so it is counted in both frames: first as it begins, then as it
    // rests.
    Runtime::RunFrames(2);
    // The service refers to the local list, so it must not stay registered after the test.
    Runtime::RemoveService(token);
    EXPECT_THAT(counts, ElementsAre(1, 1));
}
