#include "tests/framework/assets/asset_fixture.h"

#include "engine/core/errors.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "framework/assets/asset_bundle_shell_header.h"

namespace AssetTest {

VELMORA_DEFINE_TYPE(IconHolder, "Fixture.IconHolder") { type.Field("sprite", &IconHolder::sprite); }

using namespace GameFramework::AssetSystem;

namespace {

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST_F(AssetsTest, ManifestFirstThenBundlesWithDependencies) {
    EXPECT_EQ(Bundles().LoadAssetBundleAsync("ui/login"), nullptr);
    EXPECT_TRUE(Logged(kManifestNotInitialized));
    EXPECT_EQ(ErrorOf([] { Bundles().LoadAssetBundle("ui/login"); }), kManifestNotInitialized);
    EXPECT_EQ(ErrorOf([] { Bundles().GetAssetBundleAllDependenciesWithRemap("ui/login"); }), kManifestNotInitialized);
    auto independent = Bundles().LoadAssetBundle("lua_velmora", true);  // works without the manifest
    EXPECT_TRUE(independent->IsDone());
    EXPECT_EQ(independent->ListAssets(), (std::vector<std::string>{"Game.lua.bytes", "LoginView.lua.bytes"}));

    Boot();
    EXPECT_EQ(Bundles().GetAssetBundleDirectDependenciesWithRemap("ui/login"), (std::vector<std::string>{"ui/common"}));
    auto login = Bundles().LoadAssetBundleAsync("UI/Login");  // names are lower-cased
    ASSERT_TRUE(login);
    EXPECT_EQ(login->AssetBundleName(), "ui/login");
    EXPECT_FALSE(login->IsDone());
    EXPECT_EQ(ErrorOf([&] { login->LoadAsset<Engine::TextAsset>("x"); }), "AssetBundle is not Done!");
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
    ASSERT_TRUE(holder && holder->sprite);
    EXPECT_EQ(holder->sprite->GetName(), "coin");
}

TEST_F(AssetsTest, SharedEntitiesUnloadFiveSecondsAfterTheLastVisitor) {
    Boot();
    const std::string removed = "==============>>> Remove AssetBundle ui/common <<==============";
    auto a = Bundles().LoadAssetBundle("ui/common");
    auto b = Bundles().LoadAssetBundle("ui/common");
    auto entity = Bundles().FindEntity("ui/common");
    EXPECT_EQ(entity->m_ReferencedCount, 2);
    a.reset();
    Frames(12);
    EXPECT_TRUE(Bundles().HasEntity("ui/common"));
    b.reset();  // at t = 6.5: due after 11.5
    const double dropped = Engine::Time::RealtimeSinceStartup();
    while (Bundles().HasEntity("ui/common")) Frame();
    EXPECT_GE(Engine::Time::RealtimeSinceStartup(), dropped + 5.0);
    EXPECT_LE(Engine::Time::RealtimeSinceStartup(), dropped + 6.0);
    EXPECT_TRUE(Logged(removed));
    EXPECT_TRUE(entity->m_AssetBundle == nullptr);

    // Dropped and taken again within 5 s: the check finds it referenced and leaves it.
    logs.clear();
    auto c = Bundles().LoadAssetBundle("ui/common");
    c.reset();
    Frames(2);
    auto d = Bundles().LoadAssetBundle("ui/common");
    Frames(14);
    EXPECT_TRUE(Bundles().HasEntity("ui/common"));
    EXPECT_FALSE(Logged(removed));
}

TEST_F(AssetsTest, ProgressCountsDependencies) {
    auto main = std::make_shared<AssetBundleEntity>("main", nullptr);
    auto dep1 = std::make_shared<AssetBundleEntity>("d1", nullptr);
    auto dep2 = std::make_shared<AssetBundleEntity>("d2", nullptr);
    main->m_EntityType = AssetBundleEntityType::TYPE_LOADED;
    dep1->m_EntityType = AssetBundleEntityType::TYPE_LOADED;
    AssetBundleWithDependesVisitor visitor(main, {dep1, dep2});
    visitor.Update();
    EXPECT_FALSE(visitor.IsDone());
    EXPECT_FLOAT_EQ(visitor.Progress(), 2.0f / 3.0f);
    main->m_EntityType = AssetBundleEntityType::TYPE_STANDBY;
    dep2->m_EntityType = AssetBundleEntityType::TYPE_LOADED;
    dep1->m_EntityType = AssetBundleEntityType::TYPE_STANDBY;
    visitor.Update();
    EXPECT_FLOAT_EQ(visitor.Progress(), 1.0f / 3.0f);
    EXPECT_EQ(dep1->m_ReferencedCount, 1);
}

TEST_F(AssetsTest, UpdateFolderComesFirstAndMissingBundlesFail) {
    // A newer ui/common in the update folder (a copy with a marker in its header).
    auto bytes = VelmoraTest::ReadBytes(dir / "out/GameRes/ui/common.abws");
    VelmoraTest::WriteBytes(dir / "data/velmora/ui/common.abws", bytes);
    EXPECT_EQ(AssetBundleManager::Locate("ui/common").path, dir / "data/velmora/ui/common.abws");
    EXPECT_EQ(AssetBundleManager::Locate("ui/common").offset, 256u);
    EXPECT_EQ(AssetBundleManager::Locate("ui/login").path, dir / "out/GameRes/ui/login.abws");
    EXPECT_EQ(AssetBundleManager::Locate("../../escape").path, "");
    Boot();
    auto visitor = std::dynamic_pointer_cast<AssetBundleVisitor>(Bundles().LoadAssetBundle("ui/common"));
    EXPECT_EQ(visitor->GetAssetBundle().GetPath(), dir / "data/velmora/ui/common.abws");

    EXPECT_EQ(ErrorOf([] { Bundles().LoadAssetBundle("nope", true); }), "Load AssetBundle \"nope\" faild");
    auto later = Bundles().LoadAssetBundleAsync("nope2", true);
    Engine::WorkerPool::WaitIdle();
    EXPECT_EQ(ErrorOf([] { Bundles().Update(); }), "Load AssetBundle \"nope2\" faild");
    EXPECT_EQ(ErrorOf([] { Bundles().Update(); }), "Load AssetBundle \"nope2\" faild");  // stays queued
    EXPECT_FALSE(later->IsDone());
}

TEST_F(AssetsTest, ContainerWhenEnabledAndPackageInPlace) {
    VelmoraPack::PackOptions options;
    options.gameDir = kFixture;
    options.outDir = dir / "obb";
    options.containerName = "main.obb";
    VelmoraPack::Pack(options);
    auto& obb = ObbManager::GetInstance();
    obb.LoadObb(dir / "obb/main.obb");
    EXPECT_EQ(AssetBundleManager::Locate("ui/common").path, dir / "out/GameRes/ui/common.abws");
    obb.isEnabled = true;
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
    EXPECT_EQ(obb.ObbFilePath, "jar:file://" + (dir / "out/app.apk") + "!/assets/main.obb");
    {
        Boot();
        auto common = std::dynamic_pointer_cast<AssetBundleVisitor>(Bundles().LoadAssetBundle("ui/common"));
        EXPECT_EQ(common->GetAssetBundle().GetPath(), obb.ObbFilePath);
        EXPECT_TRUE(common->LoadAsset<Engine::Sprite>("coin"));
    }
    AssetManager::ResetInstance();
    AssetBundleManager::ResetInstance();
    obb.Reset();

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
    auto sync = Bundles().LoadAssetBundle("audio");  // while the background open may still run
    EXPECT_TRUE(sync->IsDone());
    EXPECT_TRUE(Bundles().FindEntity("audio")->IsLoaded());
    Frames(2);
    EXPECT_TRUE(async->IsDone());
    EXPECT_EQ(Bundles().FindEntity("audio")->m_ReferencedCount, 2);
    EXPECT_EQ(Engine::AssetBundle::GetAllLoadedAssetBundles().size(), 2u);  // GameRes and audio, once: the overtaken open was dropped
}

TEST_F(AssetsTest, SceneLoadsFromItsBundle) {
    Engine::Runtime::SetPlaying(false);
    Boot();
    Engine::SceneManager::LoadScene("Main");
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Main");
    EXPECT_TRUE(Engine::SceneObject::Find("EventSystem"));
    EXPECT_TRUE(Engine::SceneObject::Find("InitCanvas"));
    EXPECT_TRUE(Engine::SceneObject::Find("GameRoot"));
    Engine::Runtime::SetPlaying(true);
}

}  // namespace
}  // namespace AssetTest
