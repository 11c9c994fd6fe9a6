/*
 * Checks how transforms, lookups, cloning and scene changes treat a tree of objects. Placement
 * tests compare world and local values within a small tolerance, while the others compare pointers
 * or watch Ref handles to see which objects survive. Scene loads go through providers that fill a
 * scene for a name they know; the load is requested first and takes effect at the end of the next
 * frame, or at once through ProcessPendingLoad. The journal of the shared fixture shows when
 * handlers ran.
 */
#include "core_fixture.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"

using namespace Engine;
using EngineTest::CoreTest;
using EngineTest::Recorder;
using ::testing::ElementsAre;

namespace {
// Holds one reference into the cloned subtree and one out of it, so a clone can be checked for
// treating the two differently.
struct Pointer : Behaviour {
    VELMORA_TYPE(Pointer, Behaviour)
public:
    Ref<Transform> target;
    Ref<Transform> outside;
};
VELMORA_DEFINE_TYPE(Pointer, "EngineTest.Pointer") {
    type.Field("target", &Pointer::target).Field("outside", &Pointer::outside);
}

// Rotations go through floating-point trigonometry, so exact equality would be too strict.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST_F(CoreTest, WorldPlacementFollowsParents) {
    auto* parent = SceneObject::Create("p")->GetTransform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 2});
    auto* child = SceneObject::Create("c", parent)->GetTransform();
    child->SetLocalPosition({0, 0, 1});
    // y rotation by 90 degrees turns +z into +x; scale 2 doubles the offset.
    ExpectNear(child->Position(), {12, 0, 0});
    ExpectNear(child->LossyScale(), {2, 2, 2});
    // A transform's own position is the origin of its local space, whatever its parents do.
    ExpectNear(child->InverseTransformPoint(child->Position()), {0, 0, 0});
    child->SetPosition({10, 5, 0});
    // The new position lies 5 above the parent. Turning about y leaves that direction alone, and
    // the parent's scale of 2 halves it to 2.5.
    ExpectNear(child->LocalPosition(), {0, 2.5f, 0});
}

TEST_F(CoreTest, SetParentKeepsWorldPlacementOrLocalValues) {
    auto* a = SceneObject::Create("a")->GetTransform();
    a->SetLocalPosition({5, 0, 0});
    auto* b = SceneObject::Create("b")->GetTransform();
    b->SetLocalPosition({1, 1, 1});
    b->SetParent(a, true);
    ExpectNear(b->Position(), {1, 1, 1});
    // The world position stays at (1, 1, 1), so the local one becomes its difference to the
    // parent: 1 - 5 = -4 in x.
    ExpectNear(b->LocalPosition(), {-4, 1, 1});
    auto* c = SceneObject::Create("c")->GetTransform();
    c->SetLocalPosition({1, 1, 1});
    c->SetParent(a, false);
    // Here the local values stay and the object moves: 5 + 1 = 6 in x.
    ExpectNear(c->Position(), {6, 1, 1});
    EXPECT_EQ(a->ChildCount(), 2);
    // "c" is already a child of "a", so this would close a loop in the hierarchy.
    EXPECT_THROW(a->SetParent(c), InvalidOperationError);
    c->SetParent(nullptr);
    EXPECT_EQ(c->Parent(), nullptr);
    // Only "b" is left under "a".
    EXPECT_EQ(a->ChildCount(), 1);
}

TEST_F(CoreTest, FindByPathAndName) {
    auto* root = SceneObject::Create("root");
    auto* a = SceneObject::Create("a", root->GetTransform());
    auto* b = SceneObject::Create("b", a->GetTransform());
    // The path is relative to the transform it is called on and leaves out that transform's own
    // name, unlike the full path from the root used below.
    EXPECT_EQ(root->GetTransform()->Find("a/b"), b->GetTransform());
    EXPECT_EQ(root->GetTransform()->Find("a/x"), nullptr);
    EXPECT_EQ(SceneObject::Find("b"), b);
    EXPECT_EQ(SceneObject::Find("root/a/b"), b);
    // "b" itself stays switched on; it drops out of the global search because its parent is
    // inactive.
    a->SetActive(false);
    EXPECT_EQ(SceneObject::Find("b"), nullptr);  // only active objects are found
    // A search from a transform follows names and pays no heed to activity.
    EXPECT_EQ(root->GetTransform()->Find("a/b"), b->GetTransform());
}

TEST_F(CoreTest, ComponentLookups) {
    auto* root = SceneObject::Create("root");
    auto* child = SceneObject::Create("child", root->GetTransform());
    auto* r = child->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    // The upward search begins with the object itself, so the child's own transform is the answer,
    // not the root's.
    EXPECT_EQ(child->GetComponentInParent<Transform>(), child->GetTransform());
    EXPECT_EQ(child->GetComponent(Recorder::StaticType()), r);
    // A lookup by a base type finds components of derived types.
    EXPECT_EQ(child->GetComponent(Behaviour::StaticType()), r);
    child->SetActive(false);
    // Searching the children skips inactive objects unless the caller passes true.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
    EXPECT_EQ(root->GetComponentsInChildren<Transform>(true).size(), 2u);
    EXPECT_EQ(TypeRegistry::Find("EngineTest.Recorder"), &Recorder::StaticType());
    // A type can be found by its full registered name or by the part after the dot.
    EXPECT_EQ(TypeRegistry::Find("Recorder"), &Recorder::StaticType());
}

TEST_F(CoreTest, InstantiateClonesSubtreeFieldsAndInnerReferences) {
    auto* parentOutside = SceneObject::Create("outside");
    // A scene that is not the active one serves as storage: objects in it can be set up without
    // any of their handlers running.
    Scene templates("templates");
    auto* original = SceneObject::CreateIn(templates, "item");
    auto* rec = original->AddComponent<Recorder>();
    rec->tag = "clone";
    rec->counter = 7;
    auto* inner = SceneObject::Create("inner", original->GetTransform());
    inner->GetTransform()->SetLocalPosition({1, 2, 3});
    auto* pointer = original->AddComponent<Pointer>();
    pointer->target = inner->GetTransform();
    pointer->outside = parentOutside->GetTransform();
    // Moves the clock to frame 1, which is why the clone's entries below carry @1.
    Runtime::Step();
    EXPECT_TRUE(Take().empty());  // templates never run handlers

    auto* parent = SceneObject::Create("parent");
    SceneObject* copy = SceneObject::Instantiate(*original, parent->GetTransform());
    // The tag "clone" is already in place when Awake runs, so field values are copied before any
    // handler is called. The original adds no entries.
    EXPECT_THAT(Take(), ElementsAre("clone.Awake@1", "clone.OnEnable@1"));
    EXPECT_EQ(copy->GetTransform()->Parent(), parent->GetTransform());
    auto* copied = copy->GetComponent<Recorder>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, rec);
    EXPECT_EQ(copied->counter, 7);
    Transform* copiedInner = copy->GetTransform()->Find("inner");
    ASSERT_NE(copiedInner, nullptr);
    EXPECT_NE(copiedInner, inner->GetTransform());
    ExpectNear(copiedInner->LocalPosition(), {1, 2, 3});
    EXPECT_EQ(copy->GetName(), "item");
    auto* copiedPointer = copy->GetComponent<Pointer>();
    EXPECT_EQ(copiedPointer->target.Get(), copiedInner);  // inner references follow the clone
    // A reference that leaves the subtree still points at the same object as in the original.
    EXPECT_EQ(copiedPointer->outside.Get(), parentOutside->GetTransform());
}

TEST_F(CoreTest, SceneChangesKeepSurvivors) {
    SceneManager::AddSceneProvider([](std::string_view name, Scene& scene) {
        // A provider answers false for names it doesn't know, so adding it claims no other scene.
        if (name != "Next") return false;
        // The tag is set after AddComponent and still shows in the Awake entry, since handlers of
        // a scene being filled wait until the scene takes over.
        SceneObject::CreateIn(scene, "fresh")->AddComponent<Recorder>()->tag = "fresh";
        return true;
    });
    auto* keep = Make("keep", "keep");
    auto* lose = Make("lose", "lose");
    // Keeps the root out of the scene that is about to be replaced; "lose" has no such protection.
    SceneManager::DontDestroyOnLoad(keep->GetSceneObject());
    Ref<Recorder> keepRef(keep), loseRef(lose);
    Runtime::Step();
    Take();
    SceneManager::LoadScene("Next");
    EXPECT_TRUE(loseRef);  // applied at the end of the frame
    // Frame 2 runs in the old scene first, and the change follows at its end, so both the
    // destruction and the new Awake are stamped @2.
    Runtime::Step();
    EXPECT_TRUE(keepRef);
    EXPECT_FALSE(loseRef);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Next");
    EXPECT_NE(SceneObject::Find("fresh"), nullptr);
    EXPECT_NE(SceneObject::Find("keep"), nullptr);
    auto log = Take();
    // Searches for single entries because the surviving object writes its own into the same
    // journal.
    EXPECT_NE(std::find(log.begin(), log.end(), "lose.OnDestroy@2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "fresh.Awake@2"), log.end());
}

// A root that keeps itself across scene changes in its Awake used to make the next root of a
// loaded scene miss its Awake altogether.
class Survivor : public Recorder {
    VELMORA_TYPE(Survivor, Recorder)
public:
    void Awake() override {
        Recorder::Awake();
        // Moves the object to the persistent scene while the loaded scene's roots are still being
        // woken. That takes it out of the list of roots, so the waking must not depend on
        // positions in that list.
        SceneManager::DontDestroyOnLoad(GetSceneObject());
    }
};
VELMORA_DEFINE_TYPE(Survivor, "EngineTest.Survivor") {}

TEST_F(CoreTest, EveryRootOfALoadedSceneAwakesWhenOneKeepsItselfAcrossChanges) {
    SceneManager::AddSceneProvider([](std::string_view name, Scene& scene) {
        if (name != "Boot") return false;
        // Both components differ only by tag, so it is switched before each one is constructed and
        // put back at the end.
        Recorder::nextTag = "root";
        SceneObject::CreateIn(scene, "root")->AddComponent<Survivor>();
        Recorder::nextTag = "after";
        SceneObject::CreateIn(scene, "after")->AddComponent<Recorder>();
        Recorder::nextTag = "r";
        return true;
    });
    SceneManager::LoadScene("Boot");
    // Applies the load without running a frame, so the entries carry @0 and contain no Start or
    // Update.
    SceneManager::ProcessPendingLoad();
    const auto log = Take();
    EXPECT_EQ(log, (std::vector<std::string>{"root.Awake@0", "root.OnEnable@0", "after.Awake@0", "after.OnEnable@0"}));
    EXPECT_EQ(SceneObject::Find("root")->GetScene(), &SceneManager::PersistentScene());
}

TEST_F(CoreTest, FailingSceneProviderKeepsTheCurrentScene) {
    int token = SceneManager::AddSceneProvider([](std::string_view name, Scene&) -> bool {
        if (name == "Broken") throw FormatError("bad scene data");
        return false;
    });
    // The failures below are expected, so their messages are kept off the console.
    Debug::SetConsoleOutput(false);
    auto* keep = SceneObject::Create("keep");
    Ref<SceneObject> ref(keep);
    // The provider throws for this name. The exception must end in a finished, failed operation
    // and not escape from the frame.
    auto op = SceneManager::LoadSceneAsync("Broken");
    Runtime::Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    EXPECT_TRUE(ref);
    // No provider knows this name, a different failure from a throw, yet the current scene has to
    // survive it too.
    SceneManager::LoadScene("Nowhere");
    Runtime::Step();
    EXPECT_TRUE(ref);
    Debug::SetConsoleOutput(true);
    SceneManager::RemoveSceneProvider(token);
}
