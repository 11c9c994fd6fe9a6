// The world follows the scene: transforms, activation, destruction, layers, triggers, clones and
// scene descriptions; frame by frame on the simulated clock.
#include <gtest/gtest.h>

#include <functional>

#include "engine/bundle/scene_description.h"
#include "engine/core/errors.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"

namespace {

using namespace Engine;

// Runs a function in its Update or LateUpdate: the frame's other behaviours see its effects in
// creation order.
class Step : public Behaviour {
    VELMORA_TYPE(Step, Behaviour)
public:
    // Either one may be left empty. Calling an empty std::function throws, so Update and
    // LateUpdate test theirs before the call.
    std::function<void()> update, lateUpdate;
    void Update() override {
        if (update) update();
    }
    void LateUpdate() override {
        if (lateUpdate) lateUpdate();
    }
};
VELMORA_DEFINE_TYPE(Step, "Test.PhysicsStep") {}

// Queries here run against the live world, mostly with no frame stepped in between. Tests that
// need frames step them by hand, so FrameCount is 1 in the first one.
class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Runtime::UseSimulatedClock(0.125);
        // A static that outlives a single test. LayerMasksAndTriggers changes it, so it is put
        // back both before and after each test.
        Physics::queriesHitTriggers = true;
    }
    void TearDown() override {
        Runtime::Reset();
        Physics::queriesHitTriggers = true;
    }
    // The size is left at its default, a unit cube, so a box at the origin covers x and z from
    // -0.5 to 0.5 with its top at y 0.5.
    static BoxCollider* Box(const std::string& name, Vector3 position, Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->GetTransform()->SetPosition(position);
        return o->AddComponent<BoxCollider>();
    }
    // The order of Stepper calls in a test is the order the callbacks run in within a frame. The
    // callbacks capture the test's locals by reference, so no frame may run after the test body
    // returns.
    static Step* Stepper(std::function<void()> update, std::function<void()> lateUpdate = {}) {
        auto* s = SceneObject::Create("step")->AddComponent<Step>();
        s->update = std::move(update);
        s->lateUpdate = std::move(lateUpdate);
        return s;
    }
    // The collider a ray straight down from high above x, z meets first.
    static Collider* Down(float x, float z, int layerMask = Physics::DefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        // The ray starts at y 100 and reaches 1000 down, far past the boxes these tests place. A
        // miss gives null, which lets a test compare the result with a collider or with nullptr.
        RaycastHit hit;
        return Physics::Raycast(Ray({x, 100, z}, {0, -1, 0}), hit, 1000, layerMask, triggers) ? hit.collider : nullptr;
    }
};

TEST_F(PhysicsWorldTest, HitReportsColliderPointNormalAndDistance) {
    BoxCollider* box = Box("crate", {0, 0, 0});
    // The box is centred on its object, so height 4 puts the top face at y 2, and the ray from y
    // 10 travels 8.
    box->SetSize({2, 4, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.GetTransform(), box->GetTransform());
    EXPECT_FLOAT_EQ(hit.distance, 8);
    EXPECT_EQ(hit.point, Vector3(0, 2, 0));
    EXPECT_EQ(hit.normal, Vector3(0, 1, 0));
    EXPECT_FALSE(Physics::Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit, 7.9f));  // beyond maxDistance
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, -1, 0}), hit));        // starts inside
    EXPECT_FALSE(Physics::Raycast(Ray({0, 10, 0}, {0, 1, 0}), hit));        // looks away
    EXPECT_FALSE(Physics::Raycast(Ray({0, 10, 0}, {0, 0, 0}), hit));        // no direction
    // This asks one collider rather than the world. From x 5 to the face at x 1 is a distance of
    // 4.
    EXPECT_TRUE(box->Raycast(Ray({5, 0, 0}, {-1, 0, 0}), hit, 10));
    EXPECT_FLOAT_EQ(hit.distance, 4);
    // The second argument of Bounds is half the size: {2, 4, 2} gives extents {1, 2, 1}.
    EXPECT_EQ(box->GetBounds(), Bounds({0, 0, 0}, {1, 2, 1}));
}

// No frame is stepped here, so each query has to pick up the transform or shape change made just
// before it.
TEST_F(PhysicsWorldTest, MovedTurnedAndScaledObjectsAreFoundWhereTheyAreNow) {
    Transform* root = SceneObject::Create("root")->GetTransform();
    BoxCollider* box = Box("crate", {0, 0, 0}, root);
    EXPECT_EQ(Down(0, 0), box);
    root->SetPosition({10, 0, 0});  // the parent carries it
    EXPECT_EQ(Down(0, 0), nullptr);
    EXPECT_EQ(Down(10, 0), box);
    // Six units wide around x 10 is x 7 to 13, so 12.9 is just inside.
    box->GetTransform()->SetLocalScale({6, 1, 1});
    EXPECT_EQ(Down(12.9f, 0), box);
    box->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));  // the long side now runs along z
    // After the turn the box covers only x 9.5 to 10.5, while z runs from -3 to 3.
    EXPECT_EQ(Down(12.9f, 0), nullptr);
    EXPECT_EQ(Down(10, 2.9f), box);
    // The scale along local z is 1, so the offset stays one unit long and the box now covers x
    // 10.5 to 11.5.
    box->SetCenter({0, 0, 1});  // one unit along local z, which the turn points along world x
    EXPECT_EQ(Down(11, 2.9f), box);
    // Local z lies along world x, so a depth of 0.1 leaves only x 10.95 to 11.05 covered.
    box->SetSize({1, 1, 0.1f});
    EXPECT_EQ(Down(10, 2.9f), nullptr);
    // All these changes must update the one registered collider and not add further entries.
    EXPECT_EQ(Physics::ColliderCount(), 1);
}

TEST_F(PhysicsWorldTest, ActivationAndDestructionTakeCollidersInAndOut) {
    BoxCollider* box = Box("crate", {0, 0, 0});
    box->SetEnabled(false);
    EXPECT_EQ(Down(0, 0), nullptr);
    box->SetEnabled(true);
    EXPECT_EQ(Down(0, 0), box);
    // Deactivating the object has the same effect as disabling the component: the collider leaves
    // the world and the count, and comes back on activation.
    box->GetSceneObject()->SetActive(false);
    EXPECT_EQ(Down(0, 0), nullptr);
    EXPECT_EQ(Physics::ColliderCount(), 0);
    box->GetSceneObject()->SetActive(true);
    EXPECT_EQ(Down(0, 0), box);

    // Destroy while playing waits for the end of the frame; immediate destroy takes it at once.
    BoxCollider* other = Box("other", {5, 0, 0});
    Collider* seenThisFrame = nullptr;
    Stepper([&] {
        // The frame test also guards the pointer. The step runs again in the second frame, when
        // box has already been destroyed and must not be dereferenced.
        if (Time::FrameCount() == 1) Object::Destroy(box->GetSceneObject());
        seenThisFrame = Down(0, 0);
    });
    Runtime::Step();
    // Down ran after Destroy in the same Update and still found the box. From here on box is only
    // compared as an address.
    EXPECT_EQ(seenThisFrame, box);
    EXPECT_EQ(Down(0, 0), nullptr);
    // Only the collider component is destroyed, which alone must take it out of the world.
    Object::DestroyImmediate(other);
    EXPECT_EQ(Down(5, 0), nullptr);
    EXPECT_EQ(Physics::ColliderCount(), 0);
    // One more frame runs the step's query against a world that has lost both colliders.
    Runtime::Step();
}

TEST_F(PhysicsWorldTest, AQueryAfterAMoveInTheSameFrameSeesTheMove) {
    BoxCollider* box = Box("crate", {0, 0, 0});
    std::vector<std::string> seen;
    // Records phase@frame:place, where the place is 0 or 3 for the x at which the box is found and
    // - for neither.
    auto where = [&](const char* phase) {
        const std::string at = Down(0, 0) == box ? "0" : Down(3, 0) == box ? "3" : "-";
        seen.push_back(std::string(phase) + "@" + std::to_string(Time::FrameCount()) + ":" + at);
    };
    // The mover is created first, so its Update runs before the probe's in every frame.
    Stepper([&] {
        if (Time::FrameCount() == 2) box->GetTransform()->SetPosition({3, 0, 0});
    }, [&] {
        if (Time::FrameCount() == 3) box->GetTransform()->SetPosition({0, 0, 0});
    });
    Stepper([&] { where("update"); }, [&] { where("late"); });
    Runtime::RunFrames(4);
    // The move in Update of frame 2 is seen by the probe's Update in that frame. The move back
    // happens in LateUpdate of frame 3, after every Update has run, so update@3 still reports 3
    // and late@3 reports 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"update@1:0", "late@1:0", "update@2:3", "late@2:3", "update@3:3",
                                              "late@3:0", "update@4:0", "late@4:0"}));
}

TEST_F(PhysicsWorldTest, LayerMasksAndTriggers) {
    BoxCollider* ground = Box("ground", {0, 0, 0});
    BoxCollider* zone = Box("zone", {0, 3, 0});
    zone->SetIsTrigger(true);
    // Layer 5 is bit 1 << 5 in a mask. The ground keeps its default layer, which that bit does not
    // select.
    zone->GetSceneObject()->SetLayer(5);
    using Q = QueryTriggerInteraction;
    // The trigger zone sits above the ground: a ray from above meets it first when it counts.
    struct Case {
        int mask;
        Q triggers;
        bool global;
        Collider* ray;
        std::vector<Collider*> overlap;
    } cases[] = {
        {Physics::AllLayers, Q::UseGlobal, true, zone, {ground, zone}},
        {Physics::AllLayers, Q::UseGlobal, false, ground, {ground}},
        {Physics::AllLayers, Q::Ignore, true, ground, {ground}},
        {Physics::AllLayers, Q::Collide, false, zone, {ground, zone}},
        {~(1 << 5), Q::Collide, true, ground, {ground}},
        {1 << 5, Q::Collide, true, zone, {zone}},
        {1 << 5, Q::Ignore, true, nullptr, {}},
        {0, Q::Collide, true, nullptr, {}},
    };
    for (const Case& c : cases) {
        Physics::queriesHitTriggers = c.global;
        EXPECT_EQ(Down(0, 0, c.mask, c.triggers), c.ray) << c.mask << " " << static_cast<int>(c.triggers) << " " << c.global;
        // The sphere spans y -1.5 to 4.5 and so reaches both the ground's top at 0.5 and the
        // zone's underside at 2.5. The vectors compare in order, so the ground, created first, has
        // to come first.
        EXPECT_EQ(Physics::OverlapSphere({0, 1.5f, 0}, 3, c.mask, c.triggers), c.overlap) << c.mask;
    }
}

TEST_F(PhysicsWorldTest, OverlapsOfEachShape) {
    BoxCollider* box = Box("box", {0, 0, 0});                            // unit cube
    auto* sphere = SceneObject::Create("sphere")->AddComponent<SphereCollider>();
    sphere->GetTransform()->SetPosition({4, 0, 0});                       // radius 0.5
    auto* capsule = SceneObject::Create("capsule")->AddComponent<CapsuleCollider>();
    capsule->GetTransform()->SetPosition({0, 0, 4});                      // upright, y from -1 to 1
    const std::vector<Collider*> none;
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0), std::vector<Collider*>{box});  // a point inside
    // The nearest point of the box is {0.5, 0.5, 0.5}, exactly 1 away, so touching counts as
    // overlap.
    EXPECT_EQ(Physics::OverlapSphere({1.5f, 0.5f, 0.5f}, 1.0f), std::vector<Collider*>{box});  // touches a face
    // The nearest corner is about 1.73 away, though the sphere's bounding box does touch it.
    EXPECT_EQ(Physics::OverlapSphere({1.5f, 1.5f, 1.5f}, 1.0f), none);                       // misses the corner
    // Sphere and capsule are each about 2.83 away from centre to centre, less their radius of 0.5,
    // so 2.33 is within 2.4. The results come in creation order.
    EXPECT_EQ(Physics::OverlapSphere({2, 0, 2}, 2.4f), (std::vector<Collider*>{box, sphere, capsule}));
    EXPECT_EQ(Physics::OverlapSphere({0, 1.6f, 4}, 0.5f), none);  // above the capsule's cap (its top is at 1)
    EXPECT_EQ(Physics::OverlapSphere({0, 1.4f, 4}, 0.5f), std::vector<Collider*>{capsule});
    // A box turned 45 degrees reaches a corner-first point an unturned one does not.
    const Quaternion turn = Quaternion::Euler(0, 45, 0);
    // Unturned, the query box starts at x 0.8 and misses the face at 0.5. Turned, its edge reaches
    // 1.41 from its centre, to about x 0.39.
    EXPECT_EQ(Physics::OverlapBox({1.8f, 0, 0}, {1, 1, 1}, Quaternion::Identity()), none);
    EXPECT_EQ(Physics::OverlapBox({1.8f, 0, 0}, {1, 1, 1}, turn), std::vector<Collider*>{box});
    // The query's underside is at y 0.9, above the sphere's top at 0.5. In the next query it drops
    // to 0.4.
    EXPECT_EQ(Physics::OverlapBox({4, 1.4f, 0}, {0.5f, 0.5f, 0.5f}), none);        // above the sphere
    EXPECT_EQ(Physics::OverlapBox({4, 0.9f, 0}, {0.5f, 0.5f, 0.5f}), std::vector<Collider*>{sphere});
    EXPECT_EQ(Physics::OverlapBox({1.4f, 0, 4}, {0.5f, 2, 0.5f}), none);          // beside the capsule
    EXPECT_EQ(Physics::OverlapBox({0.9f, 0, 4}, {0.5f, 2, 0.5f}), std::vector<Collider*>{capsule});
}

TEST_F(PhysicsWorldTest, CollidersAreRegistryTypesThatClonesAndDescriptionsCarry) {
    // The lookup works by the short name as well as by a full name such as Engine.Collider below.
    const TypeInfo* type = TypeRegistry::Find("BoxCollider");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->IsA(Collider::StaticType()));
    EXPECT_FALSE(TypeRegistry::Find("Engine.Collider")->factory);  // abstract

    SceneAsset scene("Field", R"({"objects":[
        {"name":"Wall","components":[{"type":"BoxCollider","fields":{"size":[4,1,1],"center":[0,0.5,0]}}]},
        {"name":"Zone","components":[{"type":"SphereCollider","fields":{"radius":2,"isTrigger":true}}]},
        {"name":"Post","components":[{"type":"CapsuleCollider","fields":{"radius":0.25,"height":3,"direction":2}}]}]})");
    // Building into the active scene is what makes the three colliders count in the world.
    scene.BuildInto(SceneManager::GetActiveScene());
    auto* wall = SceneObject::Find("Wall")->GetComponent<BoxCollider>();
    auto* zone = SceneObject::Find("Zone")->GetComponent<SphereCollider>();
    auto* post = SceneObject::Find("Post")->GetComponent<CapsuleCollider>();
    EXPECT_EQ(wall->Size(), Vector3(4, 1, 1));
    EXPECT_EQ(wall->Center(), Vector3(0, 0.5f, 0));
    EXPECT_TRUE(zone->IsTrigger());
    EXPECT_EQ(post->GetDirection(), CapsuleCollider::Direction::Z);
    EXPECT_EQ(Physics::ColliderCount(), 3);

    SceneObject* copy = SceneObject::Instantiate(*wall->GetSceneObject());
    copy->GetTransform()->SetPosition({0, 0, 10});
    auto* copied = copy->GetComponent<BoxCollider>();
    EXPECT_EQ(copied->Size(), Vector3(4, 1, 1));
    // The wall is 4 wide, so x 1.9 hits only if the clone's collider took the copied size into the
    // world and not just into its fields.
    EXPECT_EQ(Down(1.9f, 10), copied);
    EXPECT_EQ(Physics::ColliderCount(), 4);

    // Objects of a scene that is not loaded (a template's) are not in the world.
    Scene templates("Templates");
    SceneObject::CreateIn(templates, "Template")->AddComponent<BoxCollider>();
    EXPECT_EQ(Physics::ColliderCount(), 4);

    EXPECT_THROW(post->SetRadius(-1), ArgumentOutOfRangeError);
    // One negative component is enough for the whole size to be refused.
    EXPECT_THROW(wall->SetSize({1, -1, 1}), ArgumentOutOfRangeError);
}

}  // namespace
