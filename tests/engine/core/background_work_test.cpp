// Background work in lockstep (reproducible runs) and without: when work starts, when its
// results arrive, and that waiting for it on the main thread never deadlocks.
#include "core_fixture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/core/threads.h"

namespace {

using namespace std::chrono_literals;

class BackgroundWorkTest : public EngineTest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Engine::BackgroundWork::SetLockstep(true);
    }
    void TearDown() override {
        Engine::BackgroundWork::SetLockstep(false);
        Engine::WorkerPool::WaitIdle();
        CoreTest::TearDown();
    }

    // A worker job that takes `time`, then posts its tag to the main thread.
    void Job(std::string tag, std::chrono::milliseconds time) {
        Engine::WorkerPool::Run([this, tag, time] {
            std::this_thread::sleep_for(time);
            {
                std::lock_guard lock(mutex);
                ran.push_back(tag);
            }
            Engine::MainThread::Post([this, tag] { delivered.push_back(tag + "@" + std::to_string(Engine::Time::FrameCount())); });
        });
    }
    std::vector<std::string> Ran() {
        std::lock_guard lock(mutex);
        return ran;
    }

    std::mutex mutex;
    std::vector<std::string> ran;        // in the order the jobs ran
    std::vector<std::string> delivered;  // main thread
};

}  // namespace

// Guards against fixed-step runs whose results arrive whenever the work happens to finish.
TEST_F(BackgroundWorkTest, WorkHandedOverInAFrameRunsBetweenFramesAndArrivesInTheNext) {
    Engine::Runtime::Step();  // frame 1
    Job("slow", 40ms);
    Job("fast", 0ms);
    std::this_thread::sleep_for(60ms);  // the rest of frame 1: nothing runs behind its back
    EXPECT_TRUE(Ran().empty());
    EXPECT_TRUE(delivered.empty());

    Engine::Runtime::Step();  // frame 2: waits for both, one after the other, in hand-over order
    EXPECT_EQ(Ran(), (std::vector<std::string>{"slow", "fast"}));
    EXPECT_EQ(delivered, (std::vector<std::string>{"slow@2", "fast@2"}));
}

TEST_F(BackgroundWorkTest, WaitingOnTheMainThreadRunsHeldWorkInsteadOfDeadlocking) {
    std::atomic<bool> nestedRan{false};
    Engine::WorkerPool::Run([&] {
        // Work a job hands on from its worker runs at once and is waited for with it.
        Engine::WorkerPool::Run([&] {
            std::this_thread::sleep_for(20ms);
            nestedRan = true;
        });
    });
    Engine::WorkerPool::WaitIdle();
    EXPECT_TRUE(nestedRan);

    // An operation outside the pool holds a ticket until it is over; the frame waits for it.
    std::atomic<bool> threadDone{false};
    std::thread other;
    Engine::BackgroundWork::Start([&] {
        auto ticket = std::make_shared<Engine::BackgroundWork::Ticket>();
        other = std::thread([&, ticket] {
            std::this_thread::sleep_for(30ms);
            threadDone = true;
            ticket->Release();
        });
    });
    EXPECT_FALSE(other.joinable());  // held until the next frame
    Engine::Runtime::Step();
    EXPECT_TRUE(threadDone);
    other.join();
}

TEST_F(BackgroundWorkTest, WithoutLockstepWorkStartsAtOnce) {
    Engine::BackgroundWork::SetLockstep(false);
    Job("now", 0ms);
    for (int i = 0; i < 2000 && Ran().empty(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(Ran(), std::vector<std::string>{"now"});
    EXPECT_TRUE(delivered.empty());  // messages still wait for a frame
    Engine::Runtime::Step();
    EXPECT_EQ(delivered, std::vector<std::string>{"now@1"});
}
