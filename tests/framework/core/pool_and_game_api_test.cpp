/*
 * Checks the scene object pool, the GameAPI loading calls and their asynchronous forms against a
 * booted asset system. Recovered instances are parked inactive under the pool's root, filed by
 * bundle and name, and a later Create takes them out before a new one is made. Deferred
 * destruction takes effect at the end of a frame, and asynchronous callbacks need a host component
 * and a later frame, so the tests advance frames before they check. The pool and GameAPI are
 * global, so the fixture resets them around each test.
 */
#include "tests/framework/assets/asset_fixture.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "framework/assets/weak_ref_object_utils.h"
#include "framework/core/game_api.h"
#include "framework/core/routine_host.h"
#include "framework/core/scene_object_pool.h"

namespace AssetTest {

VELMORA_DEFINE_TYPE(IconHolder, "Fixture.IconHolder") { type.Field("sprite", &IconHolder::sprite); }

// An empty behaviour: RoutineHost needs a component on a scene object to run the asynchronous
// loads.
class Host : public Engine::Behaviour {
    VELMORA_TYPE(Host, Engine::Behaviour)
};
VELMORA_DEFINE_TYPE(Host, "Test.Host") {}

namespace {

using GameFramework::GameAPI;
using GameFramework::SceneObjectPool;
using GameFramework::SceneObjectPoolItem;

class PoolTest : public AssetsTest {
protected:
    // The resets come before Boot and Init so that they cannot undo what those two set up.
    // TearDown resets the global state first and leaves the base fixture for last.
    void SetUp() override {
        AssetsTest::SetUp();
        GameFramework::ResetSingletonsForTests();
        GameAPI::ResetForTests();
        Boot();
        Pool().Init();
    }
    void TearDown() override {
        GameAPI::ResetForTests();
        GameFramework::ResetSingletonsForTests();
        AssetsTest::TearDown();
    }
    static SceneObjectPool& Pool() { return SceneObjectPool::Instance(); }
};

TEST_F(PoolTest, CreateRecoverReuse) {
    auto* parent = Engine::SceneObject::Create("Parent");
    auto* a = Pool().Create("LoginPanel", "ui/login", parent->GetTransform(), true, Engine::Vector3(1, 2, 3));
    ASSERT_TRUE(a);
    // The key is the bundle, an underscore and the name, so equal names from different bundles are
    // parked apart.
    EXPECT_EQ(a->GetComponent<SceneObjectPoolItem>()->cacheKey, "ui/login_LoginPanel");
    EXPECT_EQ(a->GetTransform()->Parent(), parent->GetTransform());
    EXPECT_FLOAT_EQ(a->GetTransform()->LocalPosition().y, 2.0f);
    EXPECT_TRUE(a->ActiveInHierarchy());

    Pool().Recover(a);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_EQ(a->GetTransform()->Parent(), Pool().CacheRoot());
    Pool().Recover(a);  // twice: pushed twice
    EXPECT_EQ(Pool().Parked("ui/login_LoginPanel"), 2u);
    // Entries are handed out in turn without a check for duplicates, so both calls return the same
    // instance, first inactive and then active. Callers should recover an instance once per
    // Create.
    EXPECT_EQ(Pool().Create("LoginPanel", "ui/login", nullptr, false, {}), a);
    EXPECT_EQ(Pool().Create("LoginPanel", "ui/login", nullptr, true, {}), a);
    EXPECT_EQ(a->GetTransform()->Parent(), Pool().CacheRoot());  // no parent: lives under the root

    auto* stranger = Engine::SceneObject::Create("Stranger");
    // An object that the pool did not create carries no SceneObjectPoolItem, so Recover has no key
    // for it and leaves it active.
    Pool().Recover(stranger);
    Pool().Recover(nullptr);
    EXPECT_TRUE(stranger->ActiveSelf());

    // A parked instance destroyed meanwhile is skipped.
    auto* b = Pool().Create("LoginPanel", "ui/login", nullptr, true, {});
    EXPECT_NE(b, a);
    Pool().Recover(b);
    // DestroyImmediate does not wait for the end of the frame, so the parked entry now refers to a
    // dead object. Create has to drop that entry and make a new instance, which leaves nothing
    // parked.
    Engine::Object::DestroyImmediate(b);
    auto* c = Pool().Create("LoginPanel", "ui/login", nullptr, true, {});
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(Pool().Parked("ui/login_LoginPanel"), 0u);
}

TEST_F(PoolTest, AutoClearAndDestroy) {
    auto* parked = Pool().Create("LoginPanel", "ui/login", nullptr, true, {});
    // A Ref reads as false once its object is destroyed, which a plain pointer could not show.
    Engine::Ref<Engine::SceneObject> watch(parked);
    Pool().Recover(parked);
    // The pool hands back the instance just parked, so watch and inUse follow the same object.
    Engine::Ref<Engine::SceneObject> inUse(Pool().Create("LoginPanel", "ui/login", nullptr, true, {}));
    Pool().Update(29.0f);
    // Clearing needs more than 30: 29 + 1 keeps everything, and another 0.5 makes 30.5, which
    // clears the cache and sets countTime back to 0.
    Pool().Update(1.0f);  // exactly 30: not yet
    EXPECT_TRUE(watch);
    Pool().Update(0.5f);
    EXPECT_FLOAT_EQ(Pool().countTime, 0.0f);
    Engine::Runtime::Step();  // destruction is deferred to the end of the frame
    EXPECT_FALSE(watch);
    EXPECT_FALSE(inUse);  // created without a parent: under the root, cleared like a parked one

    Engine::Ref<Engine::SceneObject> again(Pool().Create("LoginPanel", "ui/login", nullptr, true, {}));
    Pool().Destroy();
    EXPECT_FALSE(Pool().HasKey("ui/login_LoginPanel"));
    EXPECT_TRUE(again);  // deferred to the end of the frame
    Engine::Runtime::Step();
    EXPECT_FALSE(again);  // under the root: Destroy cleared it with the cache
    EXPECT_EQ(Pool().CacheRoot()->ChildCount(), 0);
    auto* holder = Engine::SceneObject::Create("Holder");
    Engine::Ref<Engine::SceneObject> late(Pool().Create("LoginPanel", "ui/login", holder->GetTransform(), true, {}));
    Pool().Destroy();
    Engine::Runtime::Step();
    EXPECT_TRUE(late);  // in use elsewhere: Destroy leaves it
    Pool().Recover(late.Get());  // its key is gone: it cannot be parked, so it goes
    Engine::Runtime::Step();
    EXPECT_FALSE(late);
}

TEST_F(PoolTest, GameApiHoldsNonTemplateAssets) {
    auto clip = GameAPI::LoadAsset<Engine::AudioClip>("click", "audio");
    ASSERT_TRUE(clip);
    GameAPI::LoadAudioClip("click", "audio", [&](std::shared_ptr<Engine::AudioClip> again) { EXPECT_EQ(again, clip); });
    EXPECT_EQ(GameAPI::HeldCount(), 1u);  // the second load replaced the first
    Engine::SceneObject* panel = GameAPI::LoadAsset<Engine::SceneObjectTemplate>("LoginPanel", "ui/login");
    EXPECT_TRUE(panel);
    EXPECT_EQ(GameAPI::HeldCount(), 1u);  // instances hold their template themselves
    // Releasing something that was not loaded is accepted and leaves the other holds alone.
    GameAPI::ReleaseAsset("never", "loaded");
    GameAPI::ReleaseAsset("click", "audio");
    EXPECT_EQ(GameAPI::HeldCount(), 0u);
    const std::string key = "AudioClip_audio_click";
    // This key is made of type, bundle and name. clip still points to the asset here, yet the
    // prototype is removed: a shared pointer in a caller's hands does not keep it registered.
    Frames(6);  // 3 s
    EXPECT_FALSE(Assets().HasPrototype(key));
    EXPECT_TRUE(Logged("===>> Remove Prototype : " + key));

    GameFramework::Base::UWeakRefObject ref{"", "ui/common", "Glow"};
    EXPECT_FALSE(GameFramework::Base::UWeakRefObjectUtils::HasValidRef(ref));
    ref.refGuid = "0001";
    // Just refGuid changes between the two checks, so it decides validity; a bundle and a name
    // alone are not enough.
    EXPECT_TRUE(GameFramework::Base::UWeakRefObjectUtils::HasValidRef(ref));
    EXPECT_EQ(GameFramework::Base::UWeakRefObjectUtils::CreateInstance<Engine::Material>(ref)->ShaderName(), "UI/Glow");
}

TEST_F(PoolTest, AsynchronousFormsRunOnTheRoot) {
    // Without a host the call throws at once instead of silently dropping the request.
    EXPECT_THROW(GameAPI::LoadAudioClipAsync("click", "audio", nullptr), Engine::InvalidOperationError);
    auto* root = Engine::SceneObject::Create("GameRoot");
    GameFramework::RoutineHost::Set(root->AddComponent<Host>());

    auto* parent = Engine::SceneObject::Create("Parent");
    parent->GetTransform()->SetLocalPosition(Engine::Vector3(4, 5, 6));
    Engine::SceneObject* made = nullptr;
    std::shared_ptr<Engine::Material> material;
    GameAPI::InstantiateAsync("LoginPanel", "ui/login", parent->GetTransform(), [&](Engine::SceneObject* o) { made = o; });
    GameAPI::LoadMaterialAsync("Glow", "ui/common", [&](std::shared_ptr<Engine::Material> m) { material = m; });
    bool nothing = false;
    GameAPI::LoadAssetAsync<Engine::TextAsset>("missing", "gameconfigure", [&](std::shared_ptr<Engine::TextAsset>) { nothing = true; });
    EXPECT_EQ(made, nullptr);  // never in the calling frame
    Frames(4);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetTransform()->Parent(), parent->GetTransform());
    // The instance sits at its parent's origin: the parent was moved to (4, 5, 6), so the world x
    // is 4.
    EXPECT_FLOAT_EQ(made->GetTransform()->Position().x, 4.0f);
    EXPECT_FLOAT_EQ(made->GetTransform()->LocalScale().z, 1.0f);
    ASSERT_TRUE(material);
    EXPECT_FALSE(nothing);  // a failed load never calls back
    EXPECT_EQ(GameAPI::HeldCount(), 2u);  // the material, and the missing text's visitor
}

// Guards against the asynchronous forms calling back inside the call when the asset is cached.
TEST_F(PoolTest, AsynchronousFormsCallBackInTheNextFrameEvenWhenCached) {
    auto* root = Engine::SceneObject::Create("GameRoot");
    GameFramework::RoutineHost::Set(root->AddComponent<Host>());
    auto clip = GameAPI::LoadAsset<Engine::AudioClip>("click", "audio");
    auto material = GameAPI::LoadAsset<Engine::Material>("Glow", "ui/common");
    auto text = GameAPI::LoadAsset<Engine::TextAsset>("ItemConfig", "gameconfigure");
    auto panel = Assets().GetSceneObjectVisitor("LoginPanel", "ui/login");  // every asset is in memory now

    // Taken before the requests, so a callback in the next frame records called + 1. The lambdas
    // capture locals by reference, which holds because the callbacks run inside the Frame call
    // below.
    const int64_t called = Engine::Time::FrameCount();
    std::map<std::string, int64_t> frames;
    auto seen = [&](const std::string& what) { frames[what] = Engine::Time::FrameCount(); };
    GameAPI::LoadAudioClipAsync("click", "audio", [&](std::shared_ptr<Engine::AudioClip> c) {
        EXPECT_EQ(c, clip);
        seen("clip");
    });
    GameAPI::LoadMaterialAsync("Glow", "ui/common", [&](std::shared_ptr<Engine::Material> m) {
        EXPECT_EQ(m, material);
        seen("material");
    });
    GameAPI::LoadAssetAsync<Engine::TextAsset>("ItemConfig", "gameconfigure", [&](std::shared_ptr<Engine::TextAsset> t) {
        EXPECT_EQ(t, text);
        seen("text");
    });
    GameAPI::InstantiateAsync("LoginPanel", "ui/login", [&](Engine::SceneObject* o) {
        EXPECT_TRUE(o && o->ActiveSelf());
        seen("instance");
    });
    EXPECT_TRUE(frames.empty());  // not inside the calls
    Frame();
    const std::map<std::string, int64_t> next{{"clip", called + 1}, {"instance", called + 1}, {"material", called + 1}, {"text", called + 1}};
    // Comparing the whole map also catches a callback that did not come, since its name would be
    // missing.
    EXPECT_EQ(frames, next);
}

}  // namespace
}  // namespace AssetTest
