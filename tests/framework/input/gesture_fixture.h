#pragma once
// Gestures frame by frame: an input script replayed on the simulated clock (1/16 s per frame, so
// that the recognisers' time limits fall exactly on frames) at 200 dpi, where one unit is 200
// pixels.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "framework/input/any_input_system.h"
#include "framework/input/gesture_kinds.h"

namespace GestureTest {

inline constexpr double kStep = 1.0 / 16.0;

inline const char* StateName(AnyInput::GestureState s) {
    switch (s) {
        case AnyInput::GestureState::Possible: return "Possible";
        case AnyInput::GestureState::Began: return "Began";
        case AnyInput::GestureState::Executing: return "Executing";
        case AnyInput::GestureState::Ended: return "Ended";
        case AnyInput::GestureState::EndPending: return "EndPending";
        case AnyInput::GestureState::Failed: return "Failed";
    }
    return "?";
}

class GestureFrames : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(kStep);
        Engine::Screen::width = 1000;
        Engine::Screen::height = 800;
        Engine::Screen::dpi = 200;
        system = AnyInput::AnyInputSystem::Instance();
        ASSERT_NE(system, nullptr);
    }
    void TearDown() override {
        AnyInput::AnyInputSystem::SetUIRaycast(nullptr);
        Engine::Runtime::Reset();
    }

    // Registers the gesture and writes "<State>@<frame>" for each change it reports, with what
    // `extra` adds (a value read inside the listener).
    template <typename G>
    std::shared_ptr<G> Watch(std::shared_ptr<G> gesture, std::vector<std::string>& log,
                             std::function<std::string(const G&)> extra = nullptr) {
        G* raw = gesture.get();
        gesture->AddStateUpdated([raw, &log, extra](AnyInput::GestureState s) {
            std::string line = fmt::format("{}@{}", StateName(s), Engine::Time::FrameCount());
            if (extra) line += " " + extra(*raw);
            log.push_back(line);
        });
        EXPECT_TRUE(system->AddGesture(gesture));
        return gesture;
    }

    void Play(const std::string& script, int frames) {
        Engine::Input::Play(Engine::InputScript::Parse(script, "gestures.jsonl"));
        Engine::Runtime::RunFrames(frames);
    }

    AnyInput::AnyInputSystem* system = nullptr;
};

}  // namespace GestureTest
