/*
 * Exercises three ways of sharing one instance: a plain class, a component created under a common
 * parent object, and a component looked up among those already placed. Each test drives creation
 * through Instance(), then compares pointers, lifecycle counters and captured log lines to tell
 * which path was taken. The runtime and the singleton state outlive a test body, so the fixture
 * resets both before and after it. The dispose counter is static and is not covered by those
 * resets, so the test that reads it sets it to zero first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "framework/core/singleton.h"

using namespace Engine;
using namespace GameFramework;

namespace {

struct Counter : SingletonClass<Counter> {
    int value = 0;
};

class Manager : public SceneSingleton<Manager> {
    VELMORA_TYPE(Manager, SceneSingleton<Manager>)
public:
    int inits = 0;
    // Kept outside the instance: Dispose runs just before the instance is destroyed.
    static inline int disposes = 0;
    void Init() override { ++inits; }
    void Dispose() override {
        ++disposes;
        // Sampled inside the callback, since neither condition can be asked of the instance
        // afterwards. It is true only if the scene object is still reachable and the singleton
        // still counts as present.
        disposedWhileAlive = GetSceneObject() != nullptr && Manager::HasInstance();
    }
    static inline bool disposedWhileAlive = false;
};
VELMORA_DEFINE_TYPE(Manager, "Test.Manager") {}

// Adds nothing to its base, so the tests using it see the base's own lookup, creation and logging.
class Locked : public SingletonObject<Locked> {
    VELMORA_TYPE(Locked, SingletonObject<Locked>)
};
VELMORA_DEFINE_TYPE(Locked, "Test.Locked") {}

class SingletonTest : public ::testing::Test {
protected:
    std::vector<std::pair<LogType, std::string>> logs;
    int token = 0;
    void SetUp() override {
        Runtime::Reset();
        ResetSingletonsForTests();
        Debug::SetConsoleOutput(false);
        // Attached after both resets, so lines they log do not end up in logs.
        token = Debug::AddLogListener([this](const std::string& m, const std::string&, LogType t) { logs.emplace_back(t, m); });
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to go before the fixture is destroyed.
        Debug::RemoveLogListener(token);
        Debug::SetConsoleOutput(true);
        Runtime::Reset();
        ResetSingletonsForTests();
    }
};

}  // namespace

TEST_F(SingletonTest, SingletonClassIsCreatedOnceOnFirstAccess) {
    // HasInstance only asks; if it created the object, this check before the first access would
    // fail.
    EXPECT_FALSE(Counter::HasInstance());
    Counter::Instance().value = 3;
    EXPECT_EQ(&Counter::Instance(), &Counter::GetInstance());
    EXPECT_EQ(Counter::Instance().value, 3);
}

TEST_F(SingletonTest, SceneSingletonGathersUnderBootAndSurvivesSceneChanges) {
    Manager* m = Manager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->inits, 1);
    EXPECT_EQ(m->GetSceneObject()->GetName(), "Manager");
    Transform* parent = m->GetTransform()->Parent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetSceneObject()->GetName(), "Boot");
    EXPECT_EQ(m->GetSceneObject()->GetScene(), &SceneManager::PersistentScene());
    EXPECT_EQ(Manager::Instance(), m);
}

TEST_F(SingletonTest, DuplicateSceneSingletonRemovesItsOwnObject) {
    Manager* first = Manager::Instance();
    auto* other = SceneObject::Create("placed");
    // Taken before AddComponent because the object is destroyed within that call. Afterwards the
    // raw pointer dangles, while the Ref tests false.
    Ref<SceneObject> otherRef(other);
    other->AddComponent<Manager>();
    EXPECT_FALSE(otherRef);  // destroyed at once
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_EQ(first->inits, 1);
}

TEST_F(SingletonTest, DestroySelfAndDelayDestroySelf) {
    // The count may carry over from earlier tests, and the expectations below are absolute: 1
    // after DestroySelf, 2 after the delayed one.
    Manager::disposes = 0;
    Manager* m = Manager::Instance();
    Ref<Manager> ref(m);
    m->DestroySelf();
    EXPECT_EQ(Manager::disposes, 1);
    EXPECT_TRUE(Manager::disposedWhileAlive);  // before the instance went
    EXPECT_FALSE(ref);
    // Explicit destruction does not block the singleton: the next access builds a fresh object,
    // whose own inits goes from 0 to 1.
    Manager* again = Manager::Instance();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(again->inits, 1);
    Ref<Manager> againRef(again);
    again->DelayDestroySelf();
    EXPECT_TRUE(againRef);
    EXPECT_EQ(Manager::disposes, 1);  // not yet
    Runtime::Step();
    EXPECT_EQ(Manager::disposes, 2);
    EXPECT_FALSE(againRef);  // one frame later
    EXPECT_FALSE(Manager::HasInstance());
}

TEST_F(SingletonTest, SingletonObjectLogsAndRefusesAfterQuit) {
    auto* placed = SceneObject::Create("placedLocked");
    placed->AddComponent<Locked>();
    // The lookup adopts the placed component instead of creating one, and logs the name of the
    // object it sits on.
    Locked* found = Locked::Instance();
    EXPECT_EQ(found->GetSceneObject(), placed);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().second, "[Singleton] Using instance already created: placedLocked");
    // Takes the component along with its object. From then on Instance() warns and returns null
    // instead of creating a replacement, until the singleton state is reset.
    Object::DestroyImmediate(placed);
    EXPECT_EQ(Locked::Instance(), nullptr);
    EXPECT_EQ(logs.back().first, LogType::Warning);
    EXPECT_EQ(logs.back().second,
              "[Singleton] Instance 'Locked' already destroyed on application quit. Won't create again - returning null.");
}

TEST_F(SingletonTest, SingletonObjectReportsDuplicates) {
    SceneObject::Create("a")->AddComponent<Locked>();
    SceneObject::Create("b")->AddComponent<Locked>();
    EXPECT_NE(Locked::Instance(), nullptr);
    // Two copies still yield a usable pointer; the duplicate shows up in the log. The text is
    // compared exactly, so its spelling and double space matter.
    EXPECT_EQ(logs.back().second,
              "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopenning the scene might fix it.");
}

TEST_F(SingletonTest, SingletonObjectCreatesWhenNoneExists) {
    Locked* made = Locked::Instance();
    ASSERT_NE(made, nullptr);
    // The new object is named after the class, not after the registered type name "Test.Locked".
    EXPECT_EQ(made->GetSceneObject()->GetName(), "Locked");
    EXPECT_EQ(made->GetSceneObject()->GetScene(), &SceneManager::PersistentScene());
}
