// Queries on random scenes against testing every collider (reference.h).
#include <gtest/gtest.h>

#include <random>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "reference.h"

namespace {

using namespace Engine;
using namespace PhysicsTesting;

// Builds a random scene and keeps a list of its colliders for the reference functions to scan one
// by one, then compares the engine's queries with that scan. The runtime is reset on both sides of
// each test, so no object leaks from one scene into the next.
class RandomScene : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Reset(); }
    void TearDown() override { Runtime::Reset(); }

    float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // A braced list is evaluated left to right, so x, y and z take their draws in that order.
    Vector3 V(float lo, float hi) { return {U(lo, hi), U(lo, hi), U(lo, hi)}; }
    Quaternion Q() { return Quaternion::Euler(U(0, 360), U(0, 360), U(0, 360)); }

    // Boxes, spheres and capsules under turned, uniformly scaled parents, each with a scale of
    // its own (parents keep their scale uniform: a turned non-uniform parent would shear).
    void Build(int count) {
        // The null entry stands for no parent. Each new group joins the list, so later groups may
        // nest under earlier ones and some objects stay at the root.
        std::vector<Transform*> parents{nullptr};
        for (int i = 0; i < 6; ++i) {
            Transform* p = SceneObject::Create("group", parents[rng() % parents.size()])->GetTransform();
            p->SetLocalPosition(V(-20, 20));
            p->SetLocalRotation(Q());
            const float s = U(0.5f, 2);
            p->SetLocalScale({s, s, s});
            parents.push_back(p);
        }
        for (int i = 0; i < count; ++i) {
            SceneObject* o = SceneObject::Create("c" + std::to_string(i), parents[rng() % parents.size()]);
            Transform* t = o->GetTransform();
            t->SetLocalPosition(V(-30, 30));
            t->SetLocalRotation(Q());
            // Cycling by index gives the three shapes equal shares, 100 each in a scene of 300.
            switch (i % 3) {
                case 0: {
                    t->SetLocalScale(V(0.3f, 3));
                    auto* box = o->AddComponent<BoxCollider>();
                    box->SetSize(V(0.2f, 4));
                    box->SetCenter(V(-1, 1));
                    colliders.push_back(box);
                    break;
                }
                case 1: {
                    t->SetLocalScale(V(0.3f, 3));
                    auto* sphere = o->AddComponent<SphereCollider>();
                    sphere->SetRadius(U(0.2f, 2));
                    sphere->SetCenter(V(-1, 1));
                    colliders.push_back(sphere);
                    break;
                }
                default: {
                    t->SetLocalScale(V(0.3f, 3));
                    auto* capsule = o->AddComponent<CapsuleCollider>();
                    capsule->SetRadius(U(0.2f, 1.5f));
                    // The height may be less than twice the radius, even 0. The capsule then
                    // shrinks to a sphere, a case CapsuleOf handles by clamping its half length to
                    // 0.
                    capsule->SetHeight(U(0, 6));
                    capsule->SetDirection(static_cast<CapsuleCollider::Direction>(rng() % 3));
                    capsule->SetCenter(V(-1, 1));
                    colliders.push_back(capsule);
                }
            }
        }
    }
    // The direction is not aimed at the scene, so these rays test misses as well as hits.
    Ray RandomRay() { return Ray(V(-60, 60), V(-1, 1)); }

    // The nearest hit of `rays` random rays through the middle of the scene is the nearest of
    // `colliders`; returns the hits.
    int ExpectNearestOfEvery(int rays) {
        int hits = 0;
        for (int i = 0; i < rays; ++i) {
            const Vector3 from = V(-60, 60);
            // Aims at a point near the middle, which raises the share of hits over RandomRay.
            const Ray ray(from, V(-15, 15) - from);
            std::optional<Hit> best;
            for (Collider* c : colliders)
                if (auto h = RayAny(*c, ray, 200); h && (!best || h->distance < best->distance)) best = h;
            RaycastHit hit;
            const bool found = Physics::Raycast(ray, hit, 200);
            EXPECT_EQ(found, best.has_value()) << "ray " << i;
            // EXPECT_EQ does not stop the test, so a disagreement has to be skipped here before
            // the empty side is read.
            if (!found || !best) continue;
            ++hits;
            // The allowance grows with distance: at 100 units it is 0.001 + 0.003 = 0.004.
            EXPECT_NEAR(hit.distance, best->distance, 1e-3f + 3e-5f * best->distance) << "ray " << i;
        }
        return hits;
    }

    // The fixed seed makes a failing ray or object index reproducible. Adding or reordering draws
    // changes everything that follows.
    std::mt19937 rng{20261225};
    // Must mirror the scene: a test that destroys or disables a collider has to drop it from here,
    // since the reference scan would still read it.
    std::vector<Collider*> colliders;
};

TEST_F(RandomScene, NearestHitIsTheNearestOfEveryCollider) {
    Build(300);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const Ray ray = RandomRay();
        // Every fourth ray gets a finite reach of 5 to 60, so hits beyond the limit have to be
        // rejected; the others are unlimited.
        const float maxDistance = i % 4 == 0 ? U(5, 60) : std::numeric_limits<float>::infinity();
        std::optional<Hit> best;
        for (Collider* c : colliders)
            if (auto h = RayAny(*c, ray, maxDistance); h && (!best || h->distance < best->distance)) best = h;
        RaycastHit hit;
        const bool found = Physics::Raycast(ray, hit, maxDistance);
        // ASSERT_EQ rather than EXPECT_EQ, because the lines below read best whenever the engine
        // reports a hit.
        ASSERT_EQ(found, best.has_value()) << "ray " << i << (best ? " misses " + best->collider->GetSceneObject()->GetName() : "");
        if (!found) continue;
        ++hits;
        // Float rounding grows with the distance from the origin.
        const float tolerance = 1e-3f + 3e-5f * best->distance;
        EXPECT_NEAR(hit.distance, best->distance, tolerance) << "ray " << i;
        // Normals and points are compared only on the same collider, since two shapes entered at
        // one distance can face different ways.
        if (hit.collider == best->collider) {
            EXPECT_LT((hit.normal - best->normal).Magnitude(), 2e-2f) << "ray " << i << " on " << hit.collider->GetSceneObject()->GetName();
            EXPECT_LT((hit.point - ray.GetPoint(best->distance)).Magnitude(), tolerance) << "ray " << i;
        }  // else two colliders the ray enters at the same distance, to rounding
    }
    EXPECT_GT(hits, 600);  // the scene is dense enough to mean something
}

// Thousands made where a template stands and moved into place before any query, then destroyed,
// disabled, resized and moved in bulk between queries: the world keeps only what is there.
TEST_F(RandomScene, CollidersMadeInBulkThenScatteredAndThinnedOut) {
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 3000; ++i) {
        SceneObject* o = SceneObject::Create("c" + std::to_string(i));
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize({1, 1, 1});
        o->GetTransform()->SetPosition(V(-25, 25));
        objects.push_back(o);
    }
    // A third goes before the world ever saw it.
    for (std::size_t i = 0; i < objects.size(); i += 3) Object::DestroyImmediate(objects[i]);
    // The objects list still holds pointers to the destroyed third, so the same i % 3 test passes
    // over them. 2000 of the 3000 boxes remain.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (i % 3 != 0) colliders.push_back(objects[i]->GetComponent<Collider>());
    // The first query of this test, so the world has to take in the creations, moves and removals
    // together.
    EXPECT_GT(ExpectNearestOfEvery(400), 100);

    std::vector<Collider*> kept;
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        Collider* c = colliders[i];
        // Each fifth, 400 boxes, gets a different change: destroyed, disabled, resized, moved or
        // left alone. The three groups that can still be hit go into kept.
        switch (i % 5) {
            case 0: Object::DestroyImmediate(c->GetSceneObject()); break;
            case 1: c->GetSceneObject()->SetActive(false); break;
            case 2: static_cast<BoxCollider*>(c)->SetSize(V(0.5f, 4)); kept.push_back(c); break;
            case 3: c->GetTransform()->SetPosition(V(-25, 25)); kept.push_back(c); break;
            default: kept.push_back(c);
        }
    }
    // A stale entry for a removed box, or an old place or size, would now show up as a hit that
    // differs from the scan.
    colliders = kept;
    EXPECT_GT(ExpectNearestOfEvery(400), 50);
}

TEST_F(RandomScene, AllHitsAreEveryColliderTheRayEnters) {
    Build(150);
    for (int i = 0; i < 1000; ++i) {
        const Ray ray = RandomRay();
        std::vector<Hit> expected;
        for (Collider* c : colliders)
            if (auto h = RayAny(*c, ray, 80)) expected.push_back(*h);
        // Sorting puts the reference in the nearest-first order that RaycastAll must give. Only
        // distances are compared, so colliders at equal distances may come in either order.
        std::sort(expected.begin(), expected.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
        const auto hits = Physics::RaycastAll(ray, 80);
        // Stops on a difference, because the loop below uses one index for both lists.
        ASSERT_EQ(hits.size(), expected.size()) << "ray " << i;
        for (std::size_t k = 0; k < hits.size(); ++k)
            EXPECT_NEAR(hits[k].distance, expected[k].distance, 1e-3f + 3e-5f * expected[k].distance) << "ray " << i;
    }
}

TEST_F(RandomScene, OverlapsFindEveryColliderInReach) {
    Build(300);
    int found = 0;
    for (int i = 0; i < 600; ++i) {
        const Vector3 p = V(-50, 50);
        const float r = U(0.5f, 12);
        // Shapes within rounding of the sphere's surface may go either way.
        std::vector<Collider*> sure, maybe;
        for (Collider* c : colliders) {
            const float d = DistanceTo(*c, p);
            // Colliders more than 0.001 inside the radius must be found; those within 0.001 either
            // side of it may be.
            if (d <= r - 1e-3f) sure.push_back(c);
            else if (d <= r + 1e-3f) maybe.push_back(c);
        }
        const auto hits = Physics::OverlapSphere(p, r);
        found += static_cast<int>(hits.size());
        // Checks both directions: nothing certain is left out, and nothing reported is out of
        // reach.
        for (Collider* c : sure) EXPECT_NE(std::find(hits.begin(), hits.end(), c), hits.end()) << "sphere " << i;
        for (Collider* c : hits)
            EXPECT_TRUE(std::find(sure.begin(), sure.end(), c) != sure.end() || std::find(maybe.begin(), maybe.end(), c) != maybe.end())
                << "sphere " << i;
        // Results come in rising instance ID, an order that does not depend on how the search
        // visits the scene.
        EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](Collider* a, Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); }));
    }
    EXPECT_GT(found, 300);

    // Boxes: a point-sized box is a point; a box is the points it holds (sampled inside it).
    for (int i = 0; i < 300; ++i) {
        const Vector3 p = V(-50, 50);
        std::vector<Collider*> inside;
        for (Collider* c : colliders)
            if (DistanceTo(*c, p) == 0) inside.push_back(c);
        // The lists are compared whole, so their order counts too: inside follows the order in
        // which the colliders were made.
        EXPECT_EQ(Physics::OverlapBox(p, Vector3::Zero(), Q()), inside) << "point " << i;
        const Vector3 half = V(0.5f, 6);
        const Quaternion turn = Q();
        const auto hits = Physics::OverlapBox(p, half, turn);
        const auto reach = Physics::OverlapSphere(p, half.Magnitude() + 1e-3f);  // the box's bounding sphere
        // A one-sided check: whatever touches the box must also touch the sphere around it. It
        // catches hits that are too far away, while the sampling below catches missing ones.
        for (Collider* c : hits) EXPECT_NE(std::find(reach.begin(), reach.end(), c), reach.end()) << "box " << i;
        for (int k = 0; k < 40; ++k) {
            // Scales a point of the unit cube by the half extents, then turns and moves it like
            // the box, so q lies inside the box. A collider that contains q must therefore be
            // among the hits.
            const Vector3 q = p + turn * Vector3::Scale(half, V(-1, 1));
            for (Collider* c : colliders) {
                if (DistanceTo(*c, q) == 0) {
                    EXPECT_NE(std::find(hits.begin(), hits.end(), c), hits.end()) << "box " << i;
                }
            }
        }
    }
}

}  // namespace
