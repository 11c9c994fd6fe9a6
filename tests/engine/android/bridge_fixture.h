/*
 * Runs bridge tests on a simulated clock of 60 frames a second, with the test's thread bound as
 * the main thread and log lines captured instead of printed. A test puts the sink on a scene
 * object, sends messages to that object by name, steps frames and then reads what arrived, in
 * which frame and on which thread.
 */
#pragma once
// The Android bridge on the simulated clock, with a scene object that keeps what it receives and
// every log line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/android/android_bridge.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"
#include "tests/support/log_lines.h"

namespace VelmoraTest {

// Receives "OnMessage" and notes the frame and thread each message arrived in.
class MessageSink : public Engine::Behaviour, public Engine::Android::MessageReceiver {
    VELMORA_TYPE(MessageSink, Engine::Behaviour)
public:
    struct Got {
        std::string message;
        int64_t frame;
        bool mainThread;
    };
    bool ReceiveMessage(const std::string& method, const std::string& message) override {
        // Another method name is declined with false and leaves no entry in got.
        if (method != "OnMessage") return false;
        got.push_back({message, Engine::Time::FrameCount(), Engine::MainThread::IsMainThread()});
        return true;
    }
    std::vector<Got> got;
};

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(1.0 / 60);
        Engine::MainThread::BindToCurrentThread();
        Engine::Debug::SetConsoleOutput(false);
        m_log = std::make_unique<LogLines>();
    }
    void TearDown() override {
        // UI tasks still running may send messages or log, so they finish before the activity, the
        // runtime and the log capture are taken down.
        Engine::Android::WaitForUiThread();
        Engine::BackgroundWork::SetLockstep(false);
        Engine::Android::Player::SetCurrentActivity(nullptr);
        Engine::Runtime::Reset();
        Engine::MainThread::Deliver();
        m_log.reset();
        Engine::Debug::SetConsoleOutput(true);
    }
    std::vector<std::string> Log() const { return m_log->Lines(); }
    bool Logged(const std::string& line) const { return m_log->Has(line); }

    std::unique_ptr<LogLines> m_log;
};

}  // namespace VelmoraTest
