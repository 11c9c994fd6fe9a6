/*
 * Runs the asset manager frame by frame on a booted fixture, where a simulated frame lasts half a
 * second, and checks how visitors, shared entities and bundles live and die. A request gives a
 * visitor, and visitors for the same type, bundle and asset share one reference-counted entity.
 * That entity becomes ready at once for a synchronous request, or over later frames for an
 * asynchronous one. When its last reference goes, the prototype is removed after a delay, and its
 * bundle after a further one. Instances made from a template count as references too, through a
 * component they carry.
 */
#include "tests/framework/assets/asset_fixture.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace AssetTest {

using namespace GameFramework::AssetSystem;
using Engine::SceneObjectTemplate;
using Engine::Sprite;
using Engine::Texture2D;

namespace {

TEST_F(AssetsTest, OneEntityPerTypeBundleAndAsset) {
    Boot();
    // The bundle name is compared without case, so "UI/Common" and "ui/common" meet in one entity.
    // The type is part of the key, so the texture named coin gets an entity of its own.
    auto a = Assets().GetObjectVisitor<Sprite>("coin", "UI/Common");
    auto b = Assets().LoadAssetAsync<Sprite>("coin", "ui/common");
    auto texture = Assets().GetObjectVisitor<Texture2D>("coin", "ui/common");
    EXPECT_EQ(a->Entity(), b->Entity());
    EXPECT_NE(a->Entity(), texture->Entity());
    // Two visitors, a and b; the texture's visitor counts on the other entity.
    EXPECT_EQ(a->Entity()->m_ReferencedCount, 2);
    EXPECT_EQ(a->Entity()->PoolKey(), "Sprite_ui/common_coin");
    // A visitor's key is the type name put before the entity's key: "Sprite" +
    // "Sprite_ui/common_coin".
    EXPECT_EQ(a->GetPoolKey(), "SpriteSprite_ui/common_coin");
    EXPECT_EQ(AssetVisitor<Sprite>::GetPoolKey("coin", "UI/Common"), a->GetPoolKey());
    EXPECT_TRUE(b->IsDone());  // the synchronous request came first
    EXPECT_EQ(a->CreateAssetInstance(), a->Asset());  // a non-template gives the shared asset
    EXPECT_EQ(a->Asset()->GetTexture(), texture->Asset());
}

TEST_F(AssetsTest, AsynchronousLoadsFinishInLaterFramesOrAtOnceWhenForced) {
    Boot();
    auto async = Assets().LoadAssetAsync<Engine::Material>("Glow", "ui/common");
    EXPECT_FALSE(async->IsDone());
    // No frame has run since the request, so the entity is still waiting for its bundle.
    EXPECT_EQ(async->Entity()->mEntityLoadType, AssetPrototypeEntity_Type::TYPE_WAIT_ASSETBUNDLE);
    EXPECT_FLOAT_EQ(async->Progress(), 0.0f);
    Frames(3);
    ASSERT_TRUE(async->IsDone());
    EXPECT_EQ(async->Asset()->ShaderName(), "UI/Glow");

    auto pending = Assets().LoadAssetAsync<Engine::AudioClip>("click", "audio");
    auto now = Assets().GetObjectVisitor<Engine::AudioClip>("click", "audio");  // overtakes the request
    EXPECT_TRUE(pending->IsDone());
    EXPECT_EQ(now->Asset()->Frequency(), 8000);
    EXPECT_EQ(now->Asset()->Samples(), 800);
    Frames(2);  // the queued step sees a ready entity and drops it
    EXPECT_TRUE(pending->IsDone());
}

// A misspelt asset name gave nothing and said nothing: both load paths now say which and where.
TEST_F(AssetsTest, AnAssetTheBundleDoesNotHoldIsNamedInAWarning) {
    Boot();
    auto now = Assets().GetObjectVisitor<Sprite>("coni", "ui/common");
    auto later = Assets().LoadAssetAsync<Engine::Material>("Glwo", "ui/common");
    Frames(3);
    // A failed load still ends as done, with a null asset, so a caller has to test Asset() and not
    // only IsDone().
    ASSERT_TRUE(later->IsDone());
    EXPECT_EQ(now->Asset(), nullptr);
    EXPECT_EQ(later->Asset(), nullptr);
    for (const auto& [name, type] : {std::pair{"coni", "Sprite"}, std::pair{"Glwo", "Material"}})
        EXPECT_TRUE(Logged(std::string("Load Asset ") + name + " of AssetBundle \"ui/common\" gave nothing: the bundle holds no " + type +
                           " of that name, or it failed to load (see above); velmora-pack list --assets shows what a bundle holds"))
            << name;
}

TEST_F(AssetsTest, UnreferencedPrototypesGoTwoSecondsLater) {
    Boot();
    auto visitor = Assets().GetObjectVisitor<Texture2D>("coin", "ui/common");
    // Held weakly, because a shared pointer here would itself keep the asset alive and expired()
    // below could never be true.
    std::weak_ptr<Engine::Asset> asset = visitor->GetAsset();
    const std::string key = "Texture2D_ui/common_coin";
    visitor.reset();
    Frames(3);  // 1.5 s
    EXPECT_TRUE(Assets().HasPrototype(key));
    auto again = Assets().GetObjectVisitor<Texture2D>("coin", "ui/common");  // taken back in time
    // Two more seconds, 3.5 s after the first release: past the 2 s limit, so survival shows that
    // the new visitor cancelled the removal.
    Frames(4);
    EXPECT_TRUE(Assets().HasPrototype(key));
    again.reset();
    const double dropped = Engine::Time::RealtimeSinceStartup();
    // Six frames are 3 s, enough room for a removal due by 2.5 s.
    ASSERT_TRUE(FramesUntil([&] { return !Assets().HasPrototype(key); }, 6));
    EXPECT_GT(Engine::Time::RealtimeSinceStartup(), dropped + 2.0);
    EXPECT_LE(Engine::Time::RealtimeSinceStartup(), dropped + 2.5);  // the first update after 2 s
    EXPECT_TRUE(Logged("===>> Remove Prototype : " + key));
    EXPECT_TRUE(asset.expired());  // nothing used it: freed with the unused assets
    // The bundle itself goes 5 s after the prototype gave it back, in the first update after that.
    const double released = Engine::Time::RealtimeSinceStartup();
    EXPECT_TRUE(Bundles().HasEntity("ui/common"));
    ASSERT_TRUE(FramesUntil([] { return !Bundles().HasEntity("ui/common"); }, 12));
    EXPECT_GT(Engine::Time::RealtimeSinceStartup(), released + 5.0);
    EXPECT_LE(Engine::Time::RealtimeSinceStartup(), released + 5.5);
    EXPECT_TRUE(Logged("==============>>> Remove AssetBundle ui/common <<=============="));
}

TEST_F(AssetsTest, TemplateInstancesHoldTheirPrototype) {
    Boot();
    Engine::SceneObject* active = Assets().LoadSceneObjectAsset("LoginPanel", "ui/login");
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->ActiveSelf());
    auto* quoter = active->GetComponent<SceneObjectPrototypeQuoter>();
    ASSERT_TRUE(quoter);
    EXPECT_EQ(quoter->mVisitorKey, "SceneObject_ui/login_LoginPanel");
    EXPECT_TRUE(quoter->theVisitor);
    EXPECT_TRUE(active->GetComponentInChildren<IconHolder>()->sprite);

    auto visitor = Assets().GetSceneObjectVisitor("LoginPanel", "ui/login");
    // Taken with the visitor and the first instance already counted, so the checks below look only
    // at the change.
    const int before = visitor->Entity()->m_ReferencedCount;
    Engine::SceneObject* parked = visitor->CreateAssetInstance(false);
    EXPECT_FALSE(parked->ActiveSelf());
    EXPECT_TRUE(visitor->Asset()->GetRoot()->ActiveSelf());  // the template stays active
    EXPECT_EQ(visitor->Entity()->m_ReferencedCount, before);   // no reference until first active
    parked->SetActive(true);
    EXPECT_EQ(visitor->Entity()->m_ReferencedCount, before + 1);
    // Destroyed immediately, since the count is read on the next line with no frame in between.
    Engine::Object::DestroyImmediate(parked);
    EXPECT_EQ(visitor->Entity()->m_ReferencedCount, before);

    // The one-argument form takes a whole pool key and only finds what exists; an unknown key
    // throws instead of starting a load.
    EXPECT_THROW(Assets().GetSceneObjectVisitor("SceneObject_nowhere_x"), Engine::KeyNotFoundError);
    auto* parent = Engine::SceneObject::Create("Parent");
    parent->GetTransform()->SetLocalPosition(Engine::Vector3(5, 0, 0));
    Engine::SceneObject* child = Assets().LoadSceneObjectAsset("LoginPanel", "ui/login", parent->GetTransform());
    EXPECT_EQ(child->GetTransform()->Parent(), parent->GetTransform());
    // The instance sits at its parent's origin. Had it kept a world position of 0 under a parent
    // at 5, its local x would be -5.
    EXPECT_FLOAT_EQ(child->GetTransform()->LocalPosition().x, 0.0f);
}

TEST_F(AssetsTest, InstancesBeforeReadyAreRefused) {
    Boot();
    auto visitor = Assets().LoadAssetAsync<SceneObjectTemplate>("LoginPanel", "ui/login");
    // Caught by hand because the message matters: it names the load state the entity is stuck in.
    try {
        visitor->CreateAssetInstance();
        FAIL();
    } catch (const Engine::Exception& e) {
        EXPECT_STREQ(e.what(), "Cant Create Instance From a TYPE_WAIT_ASSETBUNDLE Entity");
    }
    // Completes the pending load in place, with no frame run, after which the same visitor can
    // create instances.
    visitor->ForceLoadImmediately();
    EXPECT_TRUE(visitor->CreateAssetInstance());
    // Names come in byte order, capitals first, and coin is listed once although it can be loaded
    // as a sprite and as a texture.
    EXPECT_EQ(Assets().ListAssets("ui/common"), (std::vector<std::string>{"Glow", "coin"}));
}

}  // namespace
}  // namespace AssetTest
