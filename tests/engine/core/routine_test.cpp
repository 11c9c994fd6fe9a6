/*
 * Drives coroutines through the simulated frame loop and checks in which frame each stretch of
 * their code runs. Routine bodies append "what@frame" entries to a shared journal, a test steps
 * the runtime, and Take() hands over what has gathered since the previous call and empties the
 * journal. Starting a routine runs it in the current frame up to its first wait; after that it
 * moves on only when the test steps. The other tests cover how a routine ends: with its host's
 * destruction or deactivation, or by an exception.
 */
#include "core_fixture.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"

using namespace Engine;
using EngineTest::CoreTest;
using EngineTest::Journal;
using ::testing::ElementsAre;

namespace {

// The frame number is read when the entry is written, so an entry shows both that a line ran and
// in which frame.
void Note(const std::string& what) { Journal().push_back(what + "@" + std::to_string(Time::FrameCount())); }

// Registers no type of its own and reports that of its base; it exists to have routines started on
// it.
struct Host : Behaviour {
    const TypeInfo& GetType() const override { return Behaviour::StaticType(); }
};

// Waits once per loop turn: started in frame 0, Inner(2) ends in frame 2. With 0 it never suspends
// and writes both entries in the same frame.
Routine Inner(int frames) {
    Note("inner begin");
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    Note("inner end");
}

// The wait after "outer after" separates the frame in which the inner routine hands back control
// from the frame in which the outer one ends.
Routine Outer(int frames) {
    Note("outer begin");
    co_await Inner(frames);
    Note("outer after");
    co_await NextFrame{};
    Note("outer end");
}

class RoutineTest : public CoreTest {
protected:
    Host* host = nullptr;
    // The base set-up goes first, so that the host is created in the state it leaves behind.
    void SetUp() override {
        CoreTest::SetUp();
        host = SceneObject::Create("host")->AddComponent<Host>();
    }
};

}  // namespace

TEST_F(RoutineTest, RunsToFirstWaitAtOnceThenOncePerFrame) {
    host->StartRoutine(Inner(2));
    EXPECT_THAT(Take(), ElementsAre("inner begin@0"));
    // Frame 1 resumes the loop only to wait a second time, hence no entry; frame 2 leaves the
    // loop.
    Runtime::Step();
    EXPECT_TRUE(Take().empty());
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("inner end@2"));
}

TEST_F(RoutineTest, OuterContinuesInTheFrameTheInnerEnds) {
    // The inner routine ends in frame 2, the outer one goes on in that same frame and its own wait
    // carries it to frame 3. The fourth frame shows that nothing runs after that.
    auto handle = host->StartRoutine(Outer(2));
    Runtime::RunFrames(4);
    EXPECT_THAT(Take(), ElementsAre("outer begin@0", "inner begin@0", "inner end@2", "outer after@2", "outer end@3"));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, InnerThatNeverWaitsDoesNotCostAFrame) {
    // Nothing suspends before the outer routine's own NextFrame. No frame is stepped here, so
    // "outer end" must be absent.
    host->StartRoutine(Outer(0));
    EXPECT_THAT(Take(), ElementsAre("outer begin@0", "inner begin@0", "inner end@0", "outer after@0"));
}

TEST_F(RoutineTest, AwaitingAStartedRoutineHandle) {
    auto inner = host->StartRoutine(Inner(3));
    // The handle is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, a temporary that is gone by the time the
    // routine resumes.
    host->StartRoutine([](RoutineHandle h) -> Routine {
        co_await h;
        Note("waited");
    }(inner));
    Runtime::RunFrames(3);
    EXPECT_THAT(Take(), ElementsAre("inner begin@0", "inner end@3", "waited@3"));
}

// A routine awaiting one on another host used to wait for good once that host was destroyed.
TEST_F(RoutineTest, AwaitingARoutineWhoseHostIsDestroyedGoesOnInTheNextFrame) {
    auto* other = SceneObject::Create("other")->AddComponent<Host>();
    auto inner = other->StartRoutine(Inner(5));
    host->StartRoutine([](RoutineHandle h) -> Routine {
        co_await h;
        Note("waited");
    }(inner));
    Runtime::Step();
    Object::Destroy(other->GetSceneObject());  // stops the inner routine at the end of frame 2
    Runtime::Step();
    // The handle can still be asked after its host is gone. The missing "inner end" shows that the
    // routine was cut off and did not run out.
    EXPECT_FALSE(inner.IsRunning());
    EXPECT_THAT(Take(), ElementsAre("inner begin@0"));
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("waited@3"));
}

TEST_F(RoutineTest, WaitsTable) {
    // make is a factory because the routine has to be built after the loop below has reset the
    // runtime; expectedFrame counts from that reset.
    struct Case {
        const char* name;
        std::function<Routine()> make;
        int64_t expectedFrame;
    };
    static bool flag = false;
    std::vector<Case> cases = {
        {"next frame", [] { return []() -> Routine { co_await NextFrame{}; Note("x"); }(); }, 1},
        // 0.125 s per frame: half a second has passed in frame 4
        {"seconds", [] { return []() -> Routine { co_await WaitForSeconds{0.5}; Note("x"); }(); }, 4},
        {"zero seconds", [] { return []() -> Routine { co_await WaitForSeconds{0}; Note("x"); }(); }, 1},
        {"until", [] { return []() -> Routine { co_await WaitUntil{[] { return Time::FrameCount() >= 3; }}; Note("x"); }(); }, 3},
        {"until already true", [] { return []() -> Routine { co_await WaitUntil{[] { return true; }}; Note("x"); }(); }, 1},
        // started outside the frame loop: the first end of frame is frame 1's
        {"end of frame", [] { return []() -> Routine { co_await EndOfFrame{}; Note("x"); }(); }, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime::Reset();
        // 0.125 is exact in binary, so four frames add up to exactly 0.5 and rounding cannot move
        // the "seconds" case into frame 5.
        Runtime::UseSimulatedClock(0.125);
        Journal().clear();
        auto* h = SceneObject::Create("h")->AddComponent<Host>();
        h->StartRoutine(c.make());
        // Six frames go beyond the longest wait, so a routine that resumed twice would leave a
        // second entry and fail the match.
        Runtime::RunFrames(6);
        EXPECT_THAT(Take(), ElementsAre("x@" + std::to_string(c.expectedFrame)));
    }
    (void)flag;
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdate) {
    auto* r = host->GetSceneObject()->AddComponent<EngineTest::Recorder>();
    r->tag = "r";
    // Runs the recorder's first frame and drops its entries, so that the journal below holds frame
    // 2 alone.
    Runtime::Step();
    Take();
    // Started in frame 1. In frame 2 NextFrame resumes between Update and LateUpdate, and
    // EndOfFrame still comes in that same frame.
    host->StartRoutine([]() -> Routine {
        co_await NextFrame{};
        Note("routine");
        co_await EndOfFrame{};
        Note("end");
    }());
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("r.Update@2", "routine@2", "r.LateUpdate@2", "end@2"));
}

TEST_F(RoutineTest, StopsWithHostDestroyOrDeactivate) {
    // Lives in the suspended coroutine's frame, so its destructor writes an entry only when that
    // frame is really destroyed, not when the routine is merely no longer resumed.
    struct Guard {
        ~Guard() { Note("frame destroyed"); }
    };
    auto forever = []() -> Routine {
        Guard g;
        for (;;) co_await NextFrame{};
    };
    auto h1 = host->StartRoutine(forever());
    // Deactivating stops the routine at once, without a step: the entry carries frame 0. Destroy
    // below takes effect in the next step, so that entry carries frame 1.
    host->GetSceneObject()->SetActive(false);
    EXPECT_FALSE(h1.IsRunning());
    EXPECT_THAT(Take(), ElementsAre("frame destroyed@0"));

    // Needed before the second half, since starting a routine on an inactive host throws.
    host->GetSceneObject()->SetActive(true);
    auto h2 = host->StartRoutine(forever());
    Object::Destroy(host->GetSceneObject());
    Runtime::Step();
    EXPECT_FALSE(h2.IsRunning());
    EXPECT_THAT(Take(), ElementsAre("frame destroyed@1"));
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnHostStopsSafely) {
    host->StartRoutine([](Host* h) -> Routine {
        co_await NextFrame{};
        // This stops the routine whose body is executing right now. The body still runs on to its
        // next co_await, so the following entry is written, and it is never resumed from there.
        h->GetSceneObject()->SetActive(false);
        Note("after deactivate");
        co_await NextFrame{};
        Note("never");
    }(host));
    Runtime::RunFrames(3);
    EXPECT_THAT(Take(), ElementsAre("after deactivate@1"));
}

TEST_F(RoutineTest, StartOnInactiveHostIsAnError) {
    host->GetSceneObject()->SetActive(false);
    EXPECT_THROW(host->StartRoutine(Inner(1)), InvalidOperationError);
}

TEST_F(RoutineTest, ErrorInInnerPropagatesToOuterAndIsLoggedOnce) {
    std::vector<std::string> errors;
    // Console output is a process-wide setting: it is silenced for the expected error and must be
    // switched on again below for the tests that follow.
    Debug::SetConsoleOutput(false);
    int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) errors.push_back(m);
    });
    host->StartRoutine([]() -> Routine {
        try {
            // The exception leaves the inner routine in frame 1 and comes out of this co_await,
            // where an ordinary catch takes it. A caught error must not reach the log.
            co_await []() -> Routine {
                co_await NextFrame{};
                throw ArgumentError("bad");
            }();
        } catch (const ArgumentError&) {
            Note("caught");
        }
        // Nobody catches this one, so it ends the outer routine as well. It passes through two
        // routines but may be logged once only, with the host's name.
        co_await []() -> Routine {
            co_await NextFrame{};
            throw KeyNotFoundError("missing");
        }();
        Note("never");
    }());
    Runtime::RunFrames(3);
    Debug::RemoveLogListener(token);
    Debug::SetConsoleOutput(true);
    EXPECT_THAT(Take(), ElementsAre("caught@1"));
    // Stops the test here if nothing was logged, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "KeyNotFoundError in routine on \"host\": missing");
}
