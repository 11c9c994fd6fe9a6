#pragma once
// The Android bridge on the simulated clock, with a scene object that keeps what it receives and
// every log line.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/android/android_bridge.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"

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
        m_listener = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType t) {
            std::lock_guard lock(m_logLock);
            m_log.push_back((t == Engine::LogType::Error ? "E " : t == Engine::LogType::Warning ? "W " : "L ") + m);
        });
    }
    void TearDown() override {
        Engine::Android::WaitForUiThread();
        Engine::BackgroundWork::SetLockstep(false);
        Engine::Android::Player::SetCurrentActivity(nullptr);
        Engine::Runtime::Reset();
        Engine::MainThread::Deliver();
        Engine::Debug::RemoveLogListener(m_listener);
        Engine::Debug::SetConsoleOutput(true);
    }
    std::vector<std::string> Log() {
        std::lock_guard lock(m_logLock);
        return m_log;
    }
    bool Logged(const std::string& line) {
        for (const auto& l : Log())
            if (l == line) return true;
        return false;
    }

    std::mutex m_logLock;
    std::vector<std::string> m_log;
    int m_listener = 0;
};

}  // namespace VelmoraTest
