// Calls on the activity's UI thread and messages back to a named scene object, frame by frame.
#include <atomic>

#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "tests/engine/android/bridge_fixture.h"

namespace VelmoraTest {

VELMORA_DEFINE_TYPE(MessageSink, "Test.MessageSink") {}

namespace {

// An activity whose one method answers on the UI thread with its argument.
class EchoActivity : public Engine::Android::Activity {
public:
    void Call(const std::string& method, const std::vector<std::string>& args) override {
        // The refusal is an exception on the UI thread, which the failing-task test uses.
        if (method != "echo") throw Engine::NotSupportedError(method);
        onUiThread = std::this_thread::get_id() != mainThread;
        // The first argument is the message and an optional second one its delay in seconds, so
        // {"late", "0.5"} sends "late" half a second later.
        Engine::Android::SendMessage("Sink", "OnMessage", args.at(0), args.size() > 1 ? std::stod(args[1]) : 0);
    }
    // Taken where the activity is constructed, which in these tests is the bound main thread; Call
    // compares its own thread with it.
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> onUiThread{false};
};

// The task holds its own reference to the activity and a copy of the arguments, since it runs
// after this function has returned.
void CallOnUi(const std::shared_ptr<EchoActivity>& activity, std::vector<std::string> args) {
    activity->RunOnUiThread([activity, args] { activity->Call("echo", args); });
}

}  // namespace

TEST_F(BridgeTest, LockstepAnswersArriveOnTheMainThreadInTheNextFrameAndAfterTheirDelay) {
    Engine::BackgroundWork::SetLockstep(true);
    auto* sink = Engine::SceneObject::Create("Sink")->AddComponent<MessageSink>();
    auto activity = std::make_shared<EchoActivity>();
    Engine::Runtime::Step();  // frame 1
    // Queued first but delivered last: the delay moves it behind the two undelayed messages.
    CallOnUi(activity, {"late", "0.5"});
    CallOnUi(activity, {"first"});
    CallOnUi(activity, {"second"});
    Engine::Runtime::Step();  // frame 2: the calls run and their answers arrive
    ASSERT_EQ(sink->got.size(), 2u);
    EXPECT_TRUE(activity->onUiThread);
    EXPECT_EQ(sink->got[0].message, "first");
    EXPECT_EQ(sink->got[1].message, "second");
    for (const auto& g : sink->got) {
        EXPECT_EQ(g.frame, 2);
        EXPECT_TRUE(g.mainThread);
    }
    // Half a second of frames after the frame it would have arrived in: frame 2 + 30.
    Engine::Runtime::RunFrames(29);
    // The frame count is now 31, one short: 0.5 s at 60 frames a second is 30 frames, and 2 + 30 =
    // 32.
    EXPECT_EQ(sink->got.size(), 2u);
    Engine::Runtime::Step();
    ASSERT_EQ(sink->got.size(), 3u);
    EXPECT_EQ(sink->got[2].message, "late");
    EXPECT_EQ(sink->got[2].frame, 32);
}

TEST_F(BridgeTest, FreeRunningAnswersArriveInOrderWithinBoundedFrames) {
    auto* sink = Engine::SceneObject::Create("Sink")->AddComponent<MessageSink>();
    auto activity = std::make_shared<EchoActivity>();
    for (int i = 0; i < 20; ++i) CallOnUi(activity, {std::to_string(i)});
    // Without lockstep the tasks run at their own pace, so all 20 have to be done before the limit
    // of 10 begins to count.
    Engine::Android::WaitForUiThread();
    Engine::Runtime::RunUntil([&] { return sink->got.size() == 20; }, 10);
    ASSERT_EQ(sink->got.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(sink->got[i].message, std::to_string(i));
        EXPECT_TRUE(sink->got[i].mainThread);
    }
}

TEST_F(BridgeTest, UnknownTargetsAndFailingTasksAreLoggedAndTheGameGoesOn) {
    Engine::BackgroundWork::SetLockstep(true);
    Engine::SceneObject::Create("Plain");
    Engine::Android::SendMessage("Nobody", "OnMessage", "x");
    // This object exists but carries no MessageSink, so it gets a different error from the missing
    // object.
    Engine::Android::SendMessage("Plain", "OnMessage", "x");
    auto activity = std::make_shared<EchoActivity>();
    activity->RunOnUiThread([activity] { activity->Call("missing", {}); });
    Engine::Runtime::Step();
    EXPECT_TRUE(Logged("E SendMessage: object Nobody not found!"));
    EXPECT_TRUE(Logged("E SendMessage: object Plain has no receiver for method OnMessage!"));
    EXPECT_TRUE(Logged("E Android UI thread task failed: NotSupportedError: missing"));
}

TEST_F(BridgeTest, AMessageFromARunThatEndedIsNotDelivered) {
    auto activity = std::make_shared<EchoActivity>();
    // 0.1 s is 6 frames, so the 20 frames run after the reset would be enough to deliver this
    // message had it survived.
    Engine::Android::SendMessage("Sink", "OnMessage", "stale", 0.1);
    Engine::Runtime::Step();  // waiting for its delay
    // No step follows before the reset, so this one is still pending without having seen a frame.
    Engine::Android::SendMessage("Sink", "OnMessage", "stale too");
    Engine::Runtime::Reset();
    Engine::Runtime::UseSimulatedClock(1.0 / 60);
    // The new sink has the same object name the old messages were sent to; a leftover message
    // would find a receiver and show up here.
    auto* sink = Engine::SceneObject::Create("Sink")->AddComponent<MessageSink>();
    Engine::Runtime::RunFrames(20);
    EXPECT_TRUE(sink->got.empty());
}

}  // namespace VelmoraTest
