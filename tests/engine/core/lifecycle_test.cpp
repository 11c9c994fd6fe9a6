/*
 * Pins down when behaviour handlers run: at creation, on activation, in each phase of a frame and
 * at destruction. Most tests create recorders, step the runtime and compare the whole journal, so
 * an extra call fails as surely as a missing one. Calls made between frames are stamped with the
 * number of the last frame, which separates handlers that run at once from those that wait for the
 * next Step. Small local behaviours cover what a Recorder can't: throwing, spawning and
 * application notifications.
 */
#include "core_fixture.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"

using namespace Engine;
using EngineTest::CoreTest;
using EngineTest::Recorder;
using ::testing::ElementsAre;

// The single definition of the type declared in the shared header. The hierarchy tests look it up
// by this name, and the registered fields include the tag their clones are checked by.
VELMORA_DEFINE_TYPE(Recorder, "EngineTest.Recorder") {
    type.Field("tag", &Recorder::tag).Field("counter", &Recorder::counter);
}

TEST_F(CoreTest, HandlersRunInFrameOrder) {
    Make("a", "a");
    Make("b", "b");
    EXPECT_THAT(Take(), ElementsAre("a.Awake@0", "a.OnEnable@0", "b.Awake@0", "b.OnEnable@0"));
    Runtime::Step();
    // Each phase passes over all objects before the next begins: both Starts come before the first
    // Update, and both Updates before the first LateUpdate.
    EXPECT_THAT(Take(), ElementsAre("a.Start@1", "b.Start@1", "a.Update@1", "b.Update@1", "a.LateUpdate@1",
                                    "b.LateUpdate@1"));
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("a.Update@2", "b.Update@2", "a.LateUpdate@2", "b.LateUpdate@2"));
}

TEST_F(CoreTest, InactiveObjectAwakesOnFirstActivation) {
    auto* object = SceneObject::Create("x");
    object->SetActive(false);
    // On an inactive object AddComponent runs no handler at all, not even Awake.
    auto* r = object->AddComponent<Recorder>();
    Runtime::Step();
    EXPECT_TRUE(Take().empty());
    object->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("r.Awake@1", "r.OnEnable@1"));
    object->SetActive(false);
    object->SetActive(true);
    // Awake runs once in a component's life; switching the object off and on again repeats only
    // the disable and enable pair.
    EXPECT_THAT(Take(), ElementsAre("r.OnDisable@1", "r.OnEnable@1"));
    Runtime::Step();
    // Start waits for a frame in which the component is active, and comes right before its first
    // Update.
    EXPECT_THAT(Take(), ElementsAre("r.Start@2", "r.Update@2", "r.LateUpdate@2"));
    EXPECT_TRUE(r->IsActiveAndEnabled());
}

TEST_F(CoreTest, DisabledComponentAwakesButDoesNotStart) {
    auto* object = SceneObject::Create("x");
    object->SetActive(false);
    auto* r = object->AddComponent<Recorder>();
    r->SetEnabled(false);
    object->SetActive(true);
    Runtime::Step();
    // Awake depends on the object being active, not on the component being enabled; OnEnable and
    // Start need both.
    EXPECT_THAT(Take(), ElementsAre("r.Awake@0"));
    r->SetEnabled(true);
    Runtime::Step();
    // Enabling takes effect at once, in frame 1, while Start belongs to the following frame.
    EXPECT_THAT(Take(), ElementsAre("r.OnEnable@1", "r.Start@2", "r.Update@2", "r.LateUpdate@2"));
}

TEST_F(CoreTest, ParentDeactivationDisablesChildren) {
    auto* parent = Make("p", "p");
    auto* child = Make("c", "c", parent->GetTransform());
    Runtime::Step();
    Take();
    parent->GetSceneObject()->SetActive(false);
    EXPECT_FALSE(child->GetSceneObject()->ActiveInHierarchy());
    // The child's own switch stays on; it is inactive only through its parent, yet it gets
    // OnDisable all the same.
    EXPECT_TRUE(child->GetSceneObject()->ActiveSelf());
    EXPECT_THAT(Take(), ElementsAre("p.OnDisable@1", "c.OnDisable@1"));
    Runtime::Step();
    EXPECT_TRUE(Take().empty());
}

TEST_F(CoreTest, DestroyIsDeferredToEndOfFrame) {
    auto* a = Make("a", "a");
    Ref<Recorder> ref(a);
    Runtime::Step();
    Take();
    Object::Destroy(a->GetSceneObject());
    EXPECT_TRUE(ref);  // still there until the frame ends
    Runtime::Step();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(IsNull(ref));
    // Destroy was called after frame 1, so the object lives through the whole of frame 2, updates
    // included, before it is disabled and destroyed.
    EXPECT_THAT(Take(), ElementsAre("a.Update@2", "a.LateUpdate@2", "a.OnDisable@2", "a.OnDestroy@2"));
}

TEST_F(CoreTest, DestroyImmediateRemovesSubtreeAndHandlesReadNull) {
    auto* parent = Make("p", "p");
    auto* child = Make("c", "c", parent->GetTransform());
    Ref<SceneObject> childObject(child->GetSceneObject());
    Ref<Transform> childTransform(child->GetTransform());
    Object::DestroyImmediate(parent->GetSceneObject());
    EXPECT_FALSE(childObject);
    EXPECT_FALSE(childTransform);
    // The removal is complete when the call returns, with no frame in between.
    EXPECT_EQ(SceneManager::GetActiveScene().RootCount(), 0);
    auto log = Take();
    EXPECT_EQ(log.back(), "c.OnDestroy@0");  // parents first
}

TEST_F(CoreTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Behaviour {
        // Reports the base type, so a behaviour local to a test needs no type definition of its
        // own.
        const TypeInfo& GetType() const override { return Behaviour::StaticType(); }
        bool done = false;
        void Update() override {
            // Without this flag every frame would add another Recorder and the second check would
            // see more than one.
            if (done) return;
            done = true;
            Recorder::nextTag = "late";
            GetSceneObject()->AddComponent<Recorder>();
            Recorder::nextTag = "r";
        }
    };
    SceneObject::Create("s")->AddComponent<Spawner>();
    Runtime::Step();
    // The new component wakes inside the running Update but gets neither Start nor LateUpdate in
    // that frame.
    EXPECT_THAT(Take(), ElementsAre("late.Awake@1", "late.OnEnable@1"));
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("late.Start@2", "late.Update@2", "late.LateUpdate@2"));
}

TEST_F(CoreTest, FailingHandlerIsLoggedAndFrameGoesOn) {
    struct Thrower : Behaviour {
        const TypeInfo& GetType() const override { return Behaviour::StaticType(); }
        void Update() override { throw InvalidOperationError("boom"); }
    };
    SceneObject::Create("t")->AddComponent<Thrower>();
    // Created after the thrower, so its Update is due after the exception and shows that the loop
    // went on.
    Make("after", "after");
    std::vector<std::string> errors;
    Debug::SetConsoleOutput(false);
    int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) errors.push_back(m);
    });
    Runtime::Step();
    // The listener refers to a local vector, so it is removed before the test ends.
    Debug::RemoveLogListener(token);
    Debug::SetConsoleOutput(true);
    ASSERT_EQ(errors.size(), 1u);
    // The type reads "Behaviour" because Thrower reports its base's type; the object's name tells
    // which one failed.
    EXPECT_EQ(errors[0], "InvalidOperationError in Behaviour.Update on \"t\": boom");
    auto log = Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "after.Update@1"), log.end());
}

TEST_F(CoreTest, TimeAdvancesByTheSimulatedStepAndScale) {
    Runtime::Step();
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_DOUBLE_EQ(Time::GameTime(), 0.125);
    Time::SetTimeScale(0.5f);
    Runtime::Step();
    // Scaled time: 0.125 * 0.5 = 0.0625, so game time becomes 0.125 + 0.0625 = 0.1875. Unscaled
    // time ignores the factor and reaches 0.25.
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.0625f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.125f);
    EXPECT_DOUBLE_EQ(Time::GameTime(), 0.1875);
    EXPECT_DOUBLE_EQ(Time::UnscaledTime(), 0.25);
    // Real time follows the simulated clock too, so the result doesn't depend on the speed of the
    // machine.
    EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartup(), 0.25);
}

TEST_F(CoreTest, ServicesRunAtTheirPhase) {
    Make("a", "a");
    int t1 = Runtime::AddService(FramePhase::Input, [] { EngineTest::Journal().push_back("input"); });
    int t2 = Runtime::AddService(FramePhase::AfterRoutines, [] { EngineTest::Journal().push_back("timers"); });
    int t3 = Runtime::AddService(FramePhase::EndOfFrame, [] { EngineTest::Journal().push_back("end"); });
    // Drops the Awake and OnEnable entries from Make, leaving only what the frame writes.
    Take();
    Runtime::Step();
    // Input services run even before Start, AfterRoutines falls between Update and LateUpdate, and
    // EndOfFrame comes last.
    EXPECT_THAT(Take(), ElementsAre("input", "a.Start@1", "a.Update@1", "timers", "a.LateUpdate@1", "end"));
    for (int t : {t1, t2, t3}) Runtime::RemoveService(t);
}

TEST_F(CoreTest, ApplicationNotificationsReachLiveBehaviours) {
    struct Watcher : Behaviour {
        const TypeInfo& GetType() const override { return Behaviour::StaticType(); }
        std::vector<std::string> seen;
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { seen.push_back("quit"); }
    };
    auto* w = SceneObject::Create("w")->AddComponent<Watcher>();
    // Notifications are delivered during the call itself; no frame is stepped in this test.
    Runtime::SendApplicationPause(true);
    Runtime::SendApplicationPause(false);
    Runtime::Quit();
    // Quit tells the behaviours and records the request, but the object is still there to be read.
    EXPECT_THAT(w->seen, ElementsAre("pause", "resume", "quit"));
    EXPECT_TRUE(Runtime::QuitRequested());
}
