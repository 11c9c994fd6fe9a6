/*
 * Behaviours write each handler call into one shared journal, and tests compare that journal with
 * the expected order. Make creates an object with a tagged Recorder, frames or direct calls add
 * entries, and Take hands them over and empties the journal for the next check.
 */
#pragma once
// Shared fixture: a fresh world on the simulated clock, and a behaviour that records its handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace EngineTest {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

class Recorder : public Engine::Behaviour {
    VELMORA_TYPE(Recorder, Engine::Behaviour)
public:
    static inline std::string nextTag = "r";  // tags are set before Awake runs
    // Copied while the component is constructed, so a tag set on it later is too late for an Awake
    // that runs inside AddComponent.
    std::string tag = nextTag;
    int counter = 0;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const std::string& what) {
        // Gives entries such as "a.Update@2": tag, handler and frame number.
        Journal().push_back(tag + "." + what + "@" + std::to_string(Engine::Time::FrameCount()));
    }
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        // A step of 0.125 is exact in binary, so sums of steps carry no rounding.
        Engine::Runtime::UseSimulatedClock(0.125);
        Journal().clear();
    }
    void TearDown() override { Engine::Runtime::Reset(); }

    static Recorder* Make(const std::string& name, const std::string& tag, Engine::Transform* parent = nullptr) {
        auto* object = Engine::SceneObject::Create(name, parent);
        Recorder::nextTag = tag;
        auto* r = object->AddComponent<Recorder>();
        // Back to the default, which tests that add a Recorder directly rely on.
        Recorder::nextTag = "r";
        return r;
    }
    static std::vector<std::string> Take() {
        auto out = Journal();
        Journal().clear();
        return out;
    }
};

}  // namespace EngineTest
