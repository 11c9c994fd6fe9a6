/*
 * Gives event tests two independent routers to send between, with every recorder writing to one
 * journal so that delivery order across routers can be compared as a single list. SetUp clears
 * global state before it creates the scene objects and asks for their routers. A test then makes
 * recorders with Listener(), registers them on a router, sends, and reads journal and errors.
 */
#pragma once
// Two routers on two scene objects ("UIRoot", "MapRoot"), recording listeners and captured
// error lines, on the simulated clock.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "framework/core/singleton.h"
#include "framework/events/events.h"

namespace EventsTesting {

using namespace GameFramework::EventSystem;
using Router = EventRouter<int>;
using Message = EventMessagePtr<int>;

// Appends "<name>:<event id>" to a shared journal; an optional action runs after that.
struct Recorder : IEventListener<int> {
    Recorder(std::string n, std::vector<std::string>& j) : name(std::move(n)), journal(j) {}
    void onRecvEvent(const Message& msg) override {
        journal.push_back(name + ":" + std::to_string(msg->EventType()));
        // Journal and last are both updated before the action, so a delivery is recorded even when
        // the action throws.
        last = msg;
        if (action) action(msg);
    }
    std::string name;
    // Held by reference, so the journal must outlive the recorder. The fixture declares journal
    // before listeners, which destroys it after them.
    std::vector<std::string>& journal;
    Message last;
    std::function<void(const Message&)> action;
};

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
        Engine::Runtime::UseSimulatedClock(1.0 / 60.0);
        Engine::Debug::SetConsoleOutput(false);
        logToken = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType t) {
            // Lines of other log types are dropped, so an empty errors list says nothing about
            // warnings.
            if (t == Engine::LogType::Error) errors.push_back(m);
        });
        uiRoot = Engine::SceneObject::Create("UIRoot");
        mapRoot = Engine::SceneObject::Create("MapRoot");
        ui = EventSystemEx::GetEventRouter<int>(uiRoot);
        map = EventSystemEx::GetEventRouter<int>(mapRoot);
    }
    void TearDown() override {
        Engine::Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
        Engine::Debug::RemoveLogListener(logToken);
        Engine::Debug::SetConsoleOutput(true);
    }

    // Tests hand the address of the result to routers while adding more recorders; a deque's
    // emplace_back leaves existing elements where they are.
    Recorder& Listener(const std::string& name) { return listeners.emplace_back(name, journal); }

    std::vector<std::string> journal;
    std::vector<std::string> errors;
    std::deque<Recorder> listeners;  // stable addresses
    Engine::SceneObject* uiRoot = nullptr;
    Engine::SceneObject* mapRoot = nullptr;
    Router* ui = nullptr;
    Router* map = nullptr;
    int logToken = 0;
};

using Journal = std::vector<std::string>;

}  // namespace EventsTesting
