/*
 * Tests the bundle manager on a packed copy of the fixture game: loading with dependencies,
 * sharing, delayed unloading, failures, and the choice of place a bundle is read from. A request
 * returns a visitor that holds a reference while it lives, and visitors of one bundle share an
 * entity in the manager's pool. Opens run on worker threads, and frames let the manager pick up
 * their results. Boot must bring in the manifest first, except for requests marked independent by
 * a second argument of true. The clock moves half a second per frame, so waits are counted in
 * frames.
 */
#include "tests/framework/assets/asset_fixture.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/errors.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "framework/assets/asset_bundle_shell_header.h"

namespace AssetTest {

// Registers the component under the type name given here, along with its sprite field. The
// template in the login bundle is loaded with this component, so its reference can be filled in.
VELMORA_DEFINE_TYPE(IconHolder, "Fixture.IconHolder") { type.Field("sprite", &IconHolder::sprite); }

using namespace GameFramework::AssetSystem;

namespace {

// Returns the message of what the call throws, or an empty string when it throws nothing, so a
// comparison with an expected message also fails if no error came.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST_F(AssetsTest, ManifestFirstThenBundlesWithDependencies) {
    // Before the manifest is in, an asynchronous request returns null and logs the reason, while
    // the synchronous one throws the same text.
    EXPECT_EQ(Bundles().LoadAssetBundleAsync("ui/login"), nullptr);
    EXPECT_TRUE(Logged(kManifestNotInitialized));
    EXPECT_EQ(ErrorOf([] { Bundles().LoadAssetBundle("ui/login"); }), kManifestNotInitialized);
    EXPECT_EQ(ErrorOf([] { Bundles().GetAssetBundleAllDependenciesWithRemap("ui/login"); }), kManifestNotInitialized);
    auto independent = Bundles().LoadAssetBundle("lua_velmora", true);  // works without the manifest
    EXPECT_TRUE(independent->IsDone());
    EXPECT_EQ(independent->ListAssets(), (std::vector<std::string>{"Game.lua.bytes", "LoginView.lua.bytes", "LuaSourcePaths"}));

    Boot();
    EXPECT_EQ(Bundles().GetAssetBundleDirectDependenciesWithRemap("ui/login"), (std::vector<std::string>{"ui/common"}));
    auto login = Bundles().LoadAssetBundleAsync("UI/Login");  // names are lower-cased
    ASSERT_TRUE(login);
    EXPECT_EQ(login->AssetBundleName(), "ui/login");
    // The request only starts the work. The visitor cannot be done before a frame has run.
    EXPECT_FALSE(login->IsDone());
    EXPECT_EQ(ErrorOf([&] { login->LoadAsset<Engine::TextAsset>("x"); }), "AssetBundle is not Done!");
    // A name the manager does not know raises an error. A bundle that is known but unfinished just
    // gives false, as on the next line.
    EXPECT_THROW(Bundles().checkDependensLoaded({"nowhere"}), Engine::Exception);
    EXPECT_FALSE(Bundles().checkDependensLoaded({"ui/common", "ui/login"}));
    Frame();
    EXPECT_TRUE(login->IsDone());
    EXPECT_FLOAT_EQ(login->Progress(), 1.0f);
    EXPECT_TRUE(Bundles().checkDependensLoaded({"ui/common", "ui/login"}));
    // The template's reference into ui/common resolved while loading.
    auto tmpl = login->LoadAsset<Engine::SceneObjectTemplate>("LoginPanel");
    ASSERT_TRUE(tmpl) << (logs.empty() ? "" : logs.back());
    auto* holder = tmpl->GetRoot()->GetComponentInChildren<IconHolder>(true);
    // Only ui/login was requested. The sprite "coin" lives in ui/common, so a filled reference
    // shows that the dependency was loaded too.
    ASSERT_TRUE(holder && holder->sprite);
    EXPECT_EQ(holder->sprite->GetName(), "coin");
}

TEST_F(AssetsTest, SharedEntitiesUnloadFiveSecondsAfterTheLastVisitor) {
    Boot();
    const std::string removed = "==============>>> Remove AssetBundle ui/common <<==============";
    auto a = Bundles().LoadAssetBundle("ui/common");
    auto b = Bundles().LoadAssetBundle("ui/common");
    auto entity = Bundles().FindEntity("ui/common");
    // Two requests for one name give two visitors but a single entity, counted twice.
    EXPECT_EQ(entity->m_ReferencedCount, 2);
    a.reset();
    // 12 frames are 6 seconds, longer than the unload delay, so only the reference still held by b
    // can keep the bundle in the pool.
    Frames(12);
    EXPECT_TRUE(Bundles().HasEntity("ui/common"));
    b.reset();  // at t = 6.5: due after 11.5
    const double dropped = Engine::Time::RealtimeSinceStartup();
    // 14 frames allow 7 seconds, a little more than the upper bound checked below, so a late
    // unload fails on the bound and not on the wait.
    ASSERT_TRUE(FramesUntil([] { return !Bundles().HasEntity("ui/common"); }, 14));
    EXPECT_GE(Engine::Time::RealtimeSinceStartup(), dropped + 5.0);
    // The extra second leaves room for the half-second frames at which the manager can notice that
    // the delay is over.
    EXPECT_LE(Engine::Time::RealtimeSinceStartup(), dropped + 6.0);
    EXPECT_TRUE(Logged(removed));
    // The test's own pointer keeps the entity alive after it left the pool, which makes it
    // possible to see that the bundle inside was released.
    EXPECT_TRUE(entity->m_AssetBundle == nullptr);

    // Dropped and taken again within 5 s: the check finds it referenced and leaves it.
    logs.clear();
    auto c = Bundles().LoadAssetBundle("ui/common");
    c.reset();
    // Two frames are 1 second, well inside the delay.
    Frames(2);
    auto d = Bundles().LoadAssetBundle("ui/common");
    // 7 more seconds pass, beyond the moment when the first drop would have led to an unload.
    Frames(14);
    EXPECT_TRUE(Bundles().HasEntity("ui/common"));
    EXPECT_FALSE(Logged(removed));
}

TEST_F(AssetsTest, ProgressCountsDependencies) {
    Boot();
    // Loading the dependency beforehand fixes half of the progress that is measured below.
    auto common = Bundles().LoadAssetBundle("ui/common");
    std::shared_ptr<IAssetBundleVisitor> login;
    {
        WorkerGate gate;  // the open of ui/login waits in the queue: the visitor is half loaded
        login = Bundles().LoadAssetBundleAsync("ui/login");
        // Called directly because Frame waits for idle workers, and the gate holds them until this
        // block ends.
        Bundles().Update();
        EXPECT_EQ(Bundles().FindEntity("ui/login")->m_EntityType, AssetBundleEntityType::TYPE_LOADING);
        EXPECT_FALSE(login->IsDone());
        // One of two bundles is ready, so the share is 1 / 2.
        EXPECT_FLOAT_EQ(login->Progress(), 0.5f);  // ui/common loaded, ui/login not begun
        // One reference belongs to the visitor taken above, the other to ui/login, which holds its
        // dependency while still loading.
        EXPECT_EQ(Bundles().FindEntity("ui/common")->m_ReferencedCount, 2);
    }
    ASSERT_TRUE(FramesUntil([&] { return login->IsDone(); }, 2));
    EXPECT_FALSE(login->IsFailed());
    EXPECT_FLOAT_EQ(login->Progress(), 1.0f);
}

TEST_F(AssetsTest, UpdateFolderComesFirstAndMissingBundlesFail) {
    // A newer ui/common in the update folder (a copy with a marker in its header).
    auto bytes = VelmoraTest::ReadBytes(dir / "out/GameRes/ui/common.abws");
    VelmoraTest::WriteBytes(dir / "data/velmora/ui/common.abws", bytes);
    EXPECT_EQ(AssetBundleManager::Locate("ui/common").path, dir / "data/velmora/ui/common.abws");
    // The bundle data begins after a 256-byte header, so an open must start there and not at the
    // beginning of the file.
    EXPECT_EQ(AssetBundleManager::Locate("ui/common").offset, 256u);
    EXPECT_EQ(AssetBundleManager::Locate("ui/login").path, dir / "out/GameRes/ui/login.abws");
    // A name that climbs out of the folders gives an empty path, not an error.
    EXPECT_EQ(AssetBundleManager::Locate("../../escape").path, "");
    Boot();
    auto visitor = std::dynamic_pointer_cast<AssetBundleVisitor>(Bundles().LoadAssetBundle("ui/common"));
    // Locate only names a place. The path of the opened bundle shows that the load really used it.
    EXPECT_EQ(visitor->GetAssetBundle().GetPath(), dir / "data/velmora/ui/common.abws");

    EXPECT_EQ(ErrorOf([] { Bundles().LoadAssetBundle("nope", true); }), "Load AssetBundle \"nope\" faild");
    // The failed entity stays in the pool, marked as failed, even though the call threw.
    EXPECT_TRUE(Bundles().FindEntity("nope")->IsFailed());
    // Nobody holds it: it leaves the pool like any unreferenced bundle.
    EXPECT_TRUE(FramesUntil([] { return !Bundles().HasEntity("nope"); }, 12));
}

TEST_F(AssetsTest, AManifestBundleThatCannotLoadSaysWhy) {
    // 300 zero bytes are the 256 of the header plus 44 that do not form a bundle. The file must be
    // replaced before Initialize starts reading it.
    VelmoraTest::WriteBytes(dir / "out/GameRes/GameRes.abws", std::vector<uint8_t>(300, 0));  // a header and nothing else
    auto manifest = Bundles().Initialize();
    ASSERT_TRUE(FramesUntil([&] { return manifest->IsDone(); }, 2));
    // Failure also counts as done; otherwise code waiting for the manifest would never get an
    // answer.
    EXPECT_TRUE(manifest->IsFailed());
    EXPECT_FALSE(manifest->IsAssetBundleManifestReady());
    try {
        manifest->LoadAssetBundleManifestAsync();
        FAIL();
    } catch (const Engine::IOError& e) {
        // The error names the bundle and carries the underlying cause after it. Only the beginning
        // is compared, so the detail may vary.
        EXPECT_EQ(std::string(e.what()).rfind("the manifest bundle \"GameRes\" cannot be loaded: FormatError: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(ErrorsWith("Load AssetBundle \"GameRes\" faild"), 1);
}

// Guards against one bundle that cannot be opened freezing every asynchronous load.
TEST_F(AssetsTest, AFailedLoadFinishesItsVisitorsAndEveryOtherLoadGoesOn) {
    Boot();
    const std::string audioFile = dir / "out/GameRes/audio.abws";
    const auto good = VelmoraTest::ReadBytes(audioFile);
    // Keeps the 256-byte header and 16 bytes of data, so the file is found and opened but cannot
    // be parsed.
    VelmoraTest::WriteBytes(audioFile, std::vector<uint8_t>(good.begin(), good.begin() + 256 + 16));  // cut short

    // Five requests are pending together: a missing bundle, a damaged one, a good one, and two
    // assets, one of them from the damaged bundle.
    auto missing = Bundles().LoadAssetBundleAsync("nowhere", true);
    auto damaged = Bundles().LoadAssetBundleAsync("audio");
    auto login = Bundles().LoadAssetBundleAsync("ui/login");
    auto clip = Assets().LoadAssetAsync<Engine::AudioClip>("click", "audio");
    auto glow = Assets().LoadAssetAsync<Engine::Material>("Glow", "ui/common");
    ASSERT_TRUE(FramesUntil([&] { return missing->IsDone() && damaged->IsDone() && login->IsDone(); }, 2));
    EXPECT_TRUE(missing->IsFailed());
    EXPECT_TRUE(damaged->IsFailed());
    EXPECT_FALSE(login->IsFailed());
    EXPECT_TRUE(login->LoadAsset<Engine::SceneObjectTemplate>("LoginPanel"));
    // An unfinished visitor throws when asked for an asset, but a failed one is finished and
    // answers null.
    EXPECT_EQ(missing->LoadAsset<Engine::TextAsset>("x"), nullptr);  // null assets, no error
    EXPECT_EQ(damaged->LoadAsset<Engine::AudioClip>("click"), nullptr);
    EXPECT_FALSE(Bundles().checkDependensLoaded({"audio"}));

    ASSERT_TRUE(FramesUntil([&] { return clip->IsDone() && glow->IsDone(); }, 2));
    // The asset request ends along with its failed bundle and gives null, while the material from
    // a good bundle arrives normally.
    EXPECT_EQ(clip->Asset(), nullptr);
    EXPECT_EQ(clip->CreateAssetInstance(), nullptr);
    EXPECT_TRUE(glow->Asset());
    Frames(4);  // one error per failed bundle, naming it, not one per frame
    EXPECT_EQ(ErrorsWith("Load AssetBundle \"nowhere\" faild: FileNotFoundError"), 1) << ::testing::PrintToString(errors);
    EXPECT_EQ(ErrorsWith("Load AssetBundle \"audio\" faild: FormatError"), 1) << ::testing::PrintToString(errors);
    // The asset that failed with its bundle adds no error of its own, so the total is exactly one
    // per broken bundle.
    EXPECT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);

    // Once the file is whole again, a later request opens it; the failed visitors stay failed.
    VelmoraTest::WriteBytes(audioFile, good);
    auto again = Assets().LoadAssetAsync<Engine::AudioClip>("click", "audio");
    // The old request is still held, yet the new one gets a separate entity. Sharing the failed
    // one would make the retry fail as well.
    EXPECT_NE(again->Entity(), clip->Entity());
    EXPECT_FALSE(again->IsDone());
    ASSERT_TRUE(FramesUntil([&] { return again->IsDone(); }, 3));
    ASSERT_TRUE(again->Asset());
    // The frequency comes from the repaired file, so a real clip was decoded.
    EXPECT_EQ(again->Asset()->Frequency(), 8000);
    EXPECT_TRUE(damaged->IsFailed());
    EXPECT_TRUE(Bundles().LoadAssetBundle("audio")->IsDone());
}

// Follows the places a bundle can come from as the container is loaded, enabled and reset, first
// with a folder of assets and then with a package.
TEST_F(AssetsTest, ContainerWhenEnabledAndPackageInPlace) {
    VelmoraPack::PackOptions options;
    options.gameDir = kFixture;
    options.outDir = dir / "obb";
    options.containerName = "main.obb";
    VelmoraPack::Pack(options);
    auto& obb = ObbManager::GetInstance();
    obb.LoadObb(dir / "obb/main.obb");
    // Loading a container is not enough: until it is enabled, the assets folder still wins.
    EXPECT_EQ(AssetBundleManager::Locate("ui/common").path, dir / "out/GameRes/ui/common.abws");
    obb.isEnabled = true;
    // Once enabled, the container comes before the assets folder.
    EXPECT_EQ(AssetBundleManager::Locate("ui/common").path, dir / "obb/main.obb");
    obb.Reset();

    // A container stored inside the package: its bundles are read in place, through the entry.
    ASSERT_EQ(VelmoraTest::RunPython(dir, R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'a') as z:
    z.write(sys.argv[2], 'assets/main.obb', zipfile.ZIP_STORED)
)", VelmoraTest::Quoted(dir / "out/app.apk") + " " + VelmoraTest::Quoted(dir / "obb/main.obb")), 0);
    UsePackageProfile();
    obb.LoadObbFromAndroidAssets("/main.obb");
    obb.isEnabled = true;
    // The path names the package and the entry inside it, so nothing has to be copied out before
    // reading.
    EXPECT_EQ(obb.ObbFilePath, "jar:file://" + (dir / "out/app.apk") + "!/assets/main.obb");
    {
        // The block limits the visitor's life, so it lets go of its bundle before the managers are
        // reset below.
        Boot();
        auto common = std::dynamic_pointer_cast<AssetBundleVisitor>(Bundles().LoadAssetBundle("ui/common"));
        EXPECT_EQ(common->GetAssetBundle().GetPath(), obb.ObbFilePath);
        EXPECT_TRUE(common->LoadAsset<Engine::Sprite>("coin"));
    }
    // The managers go first, since the bundles they hold were opened through the container that is
    // reset after them.
    AssetManager::ResetInstance();
    AssetBundleManager::ResetInstance();
    obb.Reset();

    // With the container gone, the same bundle name leads back to its own entry in the package.
    EXPECT_EQ(AssetBundleManager::Locate("gameconfigure").path, "jar:file://" + (dir / "out/app.apk") + "!/assets/GameRes/gameconfigure.abws");
    Boot();
    auto config = Bundles().LoadAssetBundle("GameConfigure");
    auto item = config->LoadAsset<Engine::TextAsset>("ItemConfig");
    ASSERT_TRUE(item);
    EXPECT_NE(item->Text().find("Sword"), std::string::npos);
    EXPECT_TRUE(AssetManager::CheckAssetBundleExist("gameconfigure"));
    EXPECT_FALSE(AssetManager::CheckAssetBundleExist("nothing"));
}

TEST_F(AssetsTest, SynchronousLoadOvertakesAnAsynchronousOne) {
    Boot();
    auto async = Bundles().LoadAssetBundleAsync("audio");
    // The synchronous request does not wait for a frame: it returns with the bundle loaded, even
    // though a background open was already asked for.
    auto sync = Bundles().LoadAssetBundle("audio");  // while the background open may still run
    EXPECT_TRUE(sync->IsDone());
    EXPECT_TRUE(Bundles().FindEntity("audio")->IsLoaded());
    // These frames let the background open finish, so its late result gets the chance to disturb
    // the loaded entity.
    Frames(2);
    EXPECT_TRUE(async->IsDone());
    // Both visitors share one entity, so the overtaken request still holds its reference.
    EXPECT_EQ(Bundles().FindEntity("audio")->m_ReferencedCount, 2);
    EXPECT_EQ(Engine::AssetBundle::GetAllLoadedAssetBundles().size(), 2u);  // GameRes and audio, once: the overtaken open was dropped
}

TEST_F(AssetsTest, SceneLoadsFromItsBundle) {
    Engine::Runtime::SetPlaying(false);
    Boot();
    // No bundle is requested here. After Boot, the scene's name alone has to lead to the bundle
    // that holds it.
    Engine::SceneManager::LoadScene("Main");
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Main");
    // The active scene's name alone would not show that its content arrived, so three of its
    // objects are looked up as well.
    EXPECT_TRUE(Engine::SceneObject::Find("EventSystem"));
    EXPECT_TRUE(Engine::SceneObject::Find("InitCanvas"));
    EXPECT_TRUE(Engine::SceneObject::Find("GameRoot"));
    // The playing flag is global to the runtime, so it is put back before the test ends.
    Engine::Runtime::SetPlaying(true);
}

}  // namespace
}  // namespace AssetTest
